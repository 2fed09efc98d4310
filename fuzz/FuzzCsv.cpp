// The table reader on any bytes: it reads or refuses with a ModdingError, and what it read is
// written and read back cell for cell.
#include "Csv.h"
#include "ModdingError.h"

#include <cstdint>
#include <cstdlib>

using namespace velmo::modding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<CsvRow> rows;
    try {
        rows = readCsv(bytes);
    } catch (const ModdingError&) {
        return 0;
    }
    if (readCsv(writeCsv(rows)) != rows) {
        std::abort();
    }
    return 0;
}
