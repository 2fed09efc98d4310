#pragma once

#include "EditingSession.h"
#include "OriginalRecords.h"
#include "PackRecords.h"
#include "Transaction.h"

#include <QString>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmo::editor {

// An inner file's records as a view shows them: the file's id and their places (the view's,
// alive while they are compared).
struct ShownRecords {
    std::string file; // "item", "period1" … "period5"
    const pack::RecordIndex* places = nullptr;
};

// The records that differ from the pack at `original` among those shown: the session's item
// index, its chosen period's index, and `more` (a file the session indexes already is looked at
// once), with the original's bytes of each as they were read. They are compared through the
// places already held, so that this costs little more than reading both inner files. PackError
// or ModdingError when a pack cannot be read or compared.
struct ShownComparison {
    std::set<records::RecordId> changed;
    OriginalRecords originals;
};
[[nodiscard]] ShownComparison changedRecordsShown(EditingSession& session, const QString& original,
                                                  const std::vector<ShownRecords>& more);

// Every record in which the session's pack differs from the pack at `original`.
[[nodiscard]] std::set<records::RecordId> changedRecordsAgainst(EditingSession& session,
                                                                const QString& original);

// The patch file at `path` read, parsed and planned over the session's pack under a read lock;
// FileError or ModdingError when it cannot be read or used.
[[nodiscard]] records::Plan planPatchFile(EditingSession& session, const QString& path);

// The patch that turns the pack at `original` into the session's pack, and how many records it
// holds (none when they are the same).
struct PatchText {
    std::string text;
    std::size_t records = 0;
};
[[nodiscard]] PatchText patchAgainst(EditingSession& session, const QString& original);

} // namespace velmo::editor
