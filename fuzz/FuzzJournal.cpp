// The save journal reader: a journal is accepted only when it is exactly what the writer makes
// of its contents; anything corrupt is rejected, never applied.
#include "Journal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velmo::pack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Journal> journal = parseJournal(bytes);
    if (!journal) {
        return 0;
    }
    unsigned char nonce[16];
    std::memcpy(nonce, data + 16, 16);
    if (serializeJournal(*journal, nonce) != bytes) {
        std::abort();
    }
    return 0;
}
