#pragma once

#include "Catalogue.h"
#include "Layout.h"
#include "Storage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::pack {

// Where a record lies in the pack.
struct RecordPlace {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    friend bool operator==(const RecordPlace&, const RecordPlace&) = default;
};

// "偏移 N，长度 M": how messages name a record's place.
[[nodiscard]] messages::Phrase describePlace(const RecordPlace& place);

// The records of one inner file: where each starts, closed by the end mark (one past the inner
// file's last byte), and each record's name (none when the index was built without names).
// Record n runs from starts[n] to starts[n + 1].
struct RecordIndex {
    std::vector<std::int64_t> starts;
    std::vector<std::u16string> names;

    [[nodiscard]] std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
    // The place of record n (n < count()).
    [[nodiscard]] RecordPlace place(std::size_t n) const;
};

// Whether an index decodes every record's name, or leaves `names` empty for a caller that wants
// the places only (and the names of a few records, from recordName()).
enum class RecordNames { Decoded, Skipped };

// Item records: each opens with "[ITEM]"; the scan starts at the first one found 4600 bytes into
// the item file and its name is the value of the record's third line.
[[nodiscard]] RecordIndex buildItemIndex(Storage& pack, const FileRange& itemFile,
                                         RecordNames names = RecordNames::Decoded);

// Period records: the scan starts 15 bytes after the first "WISESKILL=8" found 16000 bytes into
// the period file; each record opens with "[" and its name stands 30 bytes into it.
[[nodiscard]] RecordIndex buildPeriodIndex(Storage& pack, const FileRange& periodFile,
                                           RecordNames names = RecordNames::Decoded);

// The name of the record that opens at `start` in the item file or a period file, as the index
// reads it.
[[nodiscard]] std::u16string itemRecordName(Storage& pack, const FileRange& itemFile,
                                            std::int64_t start);
[[nodiscard]] std::u16string periodRecordName(Storage& pack, const FileRange& periodFile,
                                              std::int64_t start);

} // namespace velmo::pack
