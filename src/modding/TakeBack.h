#pragma once

#include "History.h"
#include "Merge.h"
#include "Patch.h"
#include "Transaction.h"

#include <string>
#include <vector>

// Taking entries of the pack's history back: one records transaction that gives each record the
// bytes it had before, key by key where it changed since (see TakeBack.cpp).
namespace velmo::modding {

struct TakeBackOptions {
    // Who wins a key changed since the entry: nobody (refused), the entry's before value
    // (MergePreference::Change), the pack's value (MergePreference::Current).
    MergePreference preference = MergePreference::None;
    bool fit = false; // a length that no longer fits is fitted on the record's filler line
};

// The plan taking back `entries`, newest first (each entry's records): each record over what the
// entries after it left, as one transaction. Only reads.
[[nodiscard]] records::Plan
planTakeBack(pack::Storage& pack, const std::vector<std::vector<records::HistoryRecord>>& entries,
             const TakeBackOptions& options);

// One record of an entry as the key-level merge sees it: its block from the bytes before to the
// bytes after (texts as a patch carries them); nothing when either is not such text.
[[nodiscard]] std::optional<PatchRecord> blockOf(const records::HistoryRecord& record);

// The keys (and keyless lines, "#N") whose values differ between the record's bytes before and
// after, each with both values (none: the text lacks it).
struct KeyChange {
    std::u16string key;
    std::optional<std::u16string> before;
    std::optional<std::u16string> after;
};
[[nodiscard]] std::vector<KeyChange> keyChanges(const records::HistoryRecord& record);

// Takes back entry `id` of the pack's history as one transaction and one history entry (what
// `revert`), or with `checkOnly` says what that would do, writing nothing. A ModdingError, and
// nothing written, for an entry the history lacks, one without records, or one of a mod's
// install or uninstall. The install entry of a mod still installed is taken back by uninstalling
// the mod (uninstallMod: the mods list stays true; the entry is then mods-uninstall).
[[nodiscard]] records::TransactionReport takeBackEntry(pack::OpenPack& pack,
                                                       records::History& history, std::int64_t id,
                                                       const TakeBackOptions& options,
                                                       bool checkOnly);

// Takes back every entry after the newest mark named `mark`, newest first, as one transaction
// and one history entry (what `back`), refused whole when any record is; the same refusals.
[[nodiscard]] records::TransactionReport goBackTo(pack::OpenPack& pack, records::History& history,
                                                  const std::string& mark,
                                                  const TakeBackOptions& options, bool checkOnly);

} // namespace velmo::modding
