#pragma once

#include "Patch.h"
#include "RecordIndex.h"
#include "RecordTable.h"
#include "Storage.h"
#include "Transaction.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::modding {

using records::FitRequest;
using records::Plan;

// Plans of the modding inputs, for records::commit and records::check.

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

// A record to put back as the original pack has it (恢复原版): this pack's record as it was read
// (a write goes only over those bytes, at that place) and the original's bytes of it as they were
// read for the comparison the user saw (what is written, whatever the original holds later).
struct RecordToRestore {
    records::CurrentRecord read;
    std::string originalBytes;
};

// The records back to their original bytes. Refused, by name: a record that the pack no longer
// holds as it was read (another program changed it since), and one whose original bytes are no
// text a record can be written as; unchanged: one that already holds them.
[[nodiscard]] Plan planRestore(pack::Storage& pack, const std::vector<RecordToRestore>& records);

} // namespace velmo::modding
