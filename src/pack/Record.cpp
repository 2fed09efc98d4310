#include "Record.h"

#include "CodePage.h"
#include "PackError.h"

namespace velmo::pack {

std::string shownBytes(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string shown;
    shown.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            shown += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            shown += c;
        }
    }
    return shown;
}

LoadedRecord loadRecord(Storage& pack, const RecordPlace& place) {
    checkRange({place.offset, place.length}, pack.size(), "记录的位置");
    LoadedRecord record{place, pack.read(place.offset, static_cast<std::size_t>(place.length)), {}};
    // Straight from BIG5 to Unicode: a detour through GBK would lose what GBK lacks.
    record.text = encoding::decode(encoding::CodePage::Big5, shownBytes(record.bytes));
    return record;
}

} // namespace velmo::pack
