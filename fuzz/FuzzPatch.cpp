// The patch parser on any bytes: it parses or refuses with a ModdingError, and the records it
// parsed are written and parsed back exactly.
#include "ModdingError.h"
#include "Patch.h"

#include <cstdint>
#include <cstdlib>

using namespace velmo::modding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<PatchRecord> records;
    try {
        records = parsePatch(bytes);
    } catch (const ModdingError&) {
        return 0;
    }
    if (parsePatch(writePatch(records)) != records) {
        std::abort();
    }
    return 0;
}
