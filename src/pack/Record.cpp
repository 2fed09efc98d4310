#include "Record.h"

#include "CodePage.h"
#include "PackError.h"
#include "PackMessages.h"

namespace velmo::pack {

std::string shownBytes(std::string_view bytes) {
    return encoding::textAsShown(bytes);
}

LoadedRecord loadRecord(Storage& pack, const RecordPlace& place) {
    checkRange({place.offset, place.length}, pack.size(), messages::kRecordPlaceWhat);
    LoadedRecord record{place, pack.read(place.offset, static_cast<std::size_t>(place.length)), {}};
    // Straight from BIG5 to Unicode: a detour through GBK would lose what GBK lacks.
    record.text = encoding::decode(encoding::CodePage::Big5, shownBytes(record.bytes));
    return record;
}

} // namespace velmo::pack
