#pragma once

#include "RecordIndex.h"
#include "Storage.h"

#include <string>
#include <string_view>

namespace velmo::pack {

// A record as the editor shows it.
struct LoadedRecord {
    RecordPlace place;
    std::string bytes;   // the record's bytes in the pack, as they are
    std::u16string text; // as shown: up to the first zero byte, every line break CR LF
};

// The bytes of a record as the editor holds them: cut at the first zero byte, and every lone
// carriage return or line feed made the pair.
[[nodiscard]] std::string shownBytes(std::string_view bytes);

[[nodiscard]] LoadedRecord loadRecord(Storage& pack, const RecordPlace& place);

} // namespace velmo::pack
