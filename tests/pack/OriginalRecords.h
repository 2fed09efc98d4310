#pragma once

#include "OpenPack.h"
#include "PackRecords.h"
#include "PackTestSupport.h"

#include <filesystem>
#include <map>
#include <string>

// The records of a fixture pack as it was written, before a test changes it: what the mods and
// history tests compare the pack's records with.
namespace testsupport {

struct OriginalRecord {
    std::u16string name;
    velmo::pack::RecordPlace place;
    std::string bytes;
};
using OriginalRecords = std::map<velmo::records::RecordId, OriginalRecord>;

// Items 0 to 3 and records 0 to 3 of period1, as `pack` holds them.
inline OriginalRecords readOriginals(velmo::pack::OpenPack& pack) {
    OriginalRecords originals;
    const velmo::records::RecordLookup lookup(pack);
    for (const std::string file : {"item", "period1"}) {
        for (int n = 0; n < 4; ++n) {
            const auto entry = lookup.find(file, n);
            originals[{file, n}] = {
                entry->name, entry->place,
                pack.read(entry->place.offset, static_cast<std::size_t>(entry->place.length))};
        }
    }
    return originals;
}

// The bytes the pack at `packPath` holds now where `record` was.
inline std::string bytesNow(const std::filesystem::path& packPath, const OriginalRecord& record) {
    return readFileBytes(packPath, record.place.offset,
                         static_cast<std::size_t>(record.place.length));
}

} // namespace testsupport
