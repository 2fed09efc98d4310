#pragma once

#include "Patch.h"
#include "RecordIndex.h"
#include "RecordTable.h"
#include "Save.h"
#include "Storage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::modding {

// One record write a plan asks for. The writer saves `newText` over `place` only while the
// record's bytes still have the SHA-256 `expectedSha256` (checked in the same locked operation).
struct PlannedEdit {
    std::string file; // "item", "period1" … "period5"
    int number = 0;
    std::u16string name;
    pack::RecordPlace place;
    std::u16string newText; // CR LF lines; its BIG5 form is exactly place.length bytes
    std::string expectedSha256;
    std::string oldBytes; // the record's bytes the plan was made from (their SHA-256 above)
};

// What a plan says about one record it looked at.
struct RecordReport {
    enum class Outcome {
        Unchanged, // nothing to write
        Planned,   // an edit of the plan
        Refused,   // cannot be written; `message` says why
    };
    std::string file;
    int number = 0;
    std::u16string name;
    Outcome outcome = Outcome::Unchanged;
    std::string message; // UTF-8, for the user
};

// The edits to make, all or nothing, and a report on every record looked at, in input order.
struct Plan {
    std::vector<PlannedEdit> edits;
    std::vector<RecordReport> reports;
    [[nodiscard]] bool anyRefused() const;
};

// Length fitting applied to every new text whose length is not its record's (the line KEY=...).
struct FitRequest {
    std::u16string key;
    std::optional<char> filler;
};

// "KEY" or "KEY:CHAR" as a user writes it (CHAR one visible ASCII character or a space); nothing
// for anything else.
[[nodiscard]] std::optional<FitRequest> parseFitRequest(std::string_view text);

// The records of an export folder (its manifest and its record files) whose text differs from
// the record's text in the pack. A record's file is found by its folder and number (the name after
// the number may have changed); a record without a file is left alone. Refused: a record whose
// pack bytes no longer match the manifest (unless its file is still as exported), whose file
// cannot be read or is not UTF-8 text, that two files stand for, or whose text cannot be saved
// (length, characters BIG5 lacks, unstable bytes). A ModdingError when the manifest cannot be
// read. In every plan, a record named more than once is refused each time.
[[nodiscard]] Plan planFromExport(pack::Storage& pack, const std::filesystem::path& folder,
                                  const std::optional<FitRequest>& fit = {});

// The rows of a table of inner file `file` whose cells differ from their record.
[[nodiscard]] Plan planFromTable(pack::Storage& pack, const std::string& file,
                                 const RecordTable& table,
                                 const std::optional<FitRequest>& fit = {});

// The records of a patch: refused when the record's bytes are not those the patch was made
// against; unchanged when they are already the patch's new bytes.
[[nodiscard]] Plan planFromPatch(pack::Storage& pack, const std::vector<PatchRecord>& patch);

// One record's new text, as a single import brings it (CR LF lines). When `expectedSha256` is
// given, refused unless the record's bytes now have that SHA-256.
[[nodiscard]] Plan planFromText(pack::Storage& pack, const std::string& file, int number,
                                std::u16string text, const std::optional<FitRequest>& fit = {},
                                const std::optional<std::string>& expectedSha256 = {});

// The plan's edits as one transaction for pack::saveRecords or pack::checkRecords: each expects
// the bytes its plan was made from, so that a record changed in between is refused.
[[nodiscard]] std::vector<pack::RecordEdit> recordEdits(const Plan& plan);

} // namespace velmo::modding
