#pragma once

#include "PackRecords.h"
#include "Plans.h"
#include "RecordIndex.h"
#include "Storage.h"
#include "Transaction.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo::editor {

// The original pack's bytes of the records the window compared with it, as they were read then:
// those its marks found different and the one 与原版对照 showed. 恢复原版 writes these, whatever
// the original holds by the time it writes; a record of a compared inner file that is not
// remembered was found as the original has it.
class OriginalRecords {
public:
    // Nothing compared: the comparison is made again, or could not be made.
    void clear();
    // Record `id` at `place` as `original` holds it now.
    void remember(pack::Storage& original, const records::RecordId& id,
                  const pack::RecordPlace& place);
    void remember(const records::RecordId& id, std::string bytes);
    // Every record of inner file `file` that differs from the original is remembered.
    void compared(const std::string& file) { comparedFiles_.insert(file); }

    // Each of `records` (this pack's as they were read) with the original's bytes remembered for
    // it; those found as the original has them are left out. Nothing when one of them was never
    // compared: what the original holds for it was never shown.
    [[nodiscard]] std::optional<std::vector<modding::RecordToRestore>>
    toRestore(std::vector<records::CurrentRecord> records) const;

private:
    std::map<records::RecordId, std::string> bytes_;
    std::set<std::string> comparedFiles_;
};

} // namespace velmo::editor
