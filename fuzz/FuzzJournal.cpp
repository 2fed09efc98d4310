// The save journal reader: a journal is accepted only when it is exactly what the writer makes
// of its contents; anything corrupt is rejected, never applied. What a damaged journal still
// tells stays within the pack it names.
#include "Journal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velmo::pack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const JournalReading reading = readJournal(bytes);
    for (const RecordPlace& r : reading.journal.records) {
        if (r.offset < 0 || r.length < 0 || r.offset + r.length > reading.journal.packSize) {
            std::abort();
        }
    }
    if (reading.state != JournalReading::State::Whole) {
        return 0;
    }
    for (const JournalBlock& b : reading.journal.blocks) {
        if (static_cast<std::int64_t>(b.oldBytes.size()) != b.length ||
            b.sectors.size() != static_cast<std::size_t>((b.length + kSector - 1) / kSector) ||
            b.offset + b.length > reading.journal.packSize) {
            std::abort();
        }
    }
    unsigned char nonce[16];
    std::memcpy(nonce, data + 16, 16);
    if (serializeJournal(reading.journal, nonce) != bytes) {
        std::abort();
    }
    return 0;
}
