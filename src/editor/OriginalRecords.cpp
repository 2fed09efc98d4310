/*
 * Keeps original records' bytes in memory, so that toRestore can pair them with current records
 * without reading the original pack again.
 */
#include "OriginalRecords.h"

namespace velmo::editor {

void OriginalRecords::clear() {
    bytes_.clear();
    comparedFiles_.clear();
}

void OriginalRecords::remember(pack::Storage& original, const records::RecordId& id,
                               const pack::RecordPlace& place) {
    remember(id, original.read(place.offset, static_cast<std::size_t>(place.length)));
}

void OriginalRecords::remember(const records::RecordId& id, std::string bytes) {
    // A record remembered twice keeps the later bytes.
    bytes_.insert_or_assign(id, std::move(bytes));
}

std::optional<std::vector<modding::RecordToRestore>>
OriginalRecords::toRestore(std::vector<records::CurrentRecord> records) const {
    std::vector<modding::RecordToRestore> back;
    for (records::CurrentRecord& r : records) {
        if (const auto original = bytes_.find(r.id); original != bytes_.end()) {
            back.push_back({std::move(r), original->second});
        } else if (!comparedFiles_.contains(r.id.file)) {
            // One record never compared voids the whole answer; an empty list instead means that
            // nothing differs.
            return std::nullopt;
        }
    }
    return back;
}

} // namespace velmo::editor
