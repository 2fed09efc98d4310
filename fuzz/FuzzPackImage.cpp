// The directory locator, both record indexes and record loads on pack images built around a
// valid skeleton: the fuzzer's bytes become the directory's pairs, the item file and a period
// file, so that it reaches the record scans.
#include "CodePage.h"
#include "Layout.h"
#include "PackError.h"
#include "Record.h"
#include "RecordIndex.h"
#include "Save.h"
#include "Storage.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace velmo::pack;

namespace {

constexpr std::int64_t kBase = kDirectoryScanStart - 16; // the image's first byte
constexpr std::int64_t kNameAt = kDirectoryScanStart + 200;

void putPair(std::string& image, std::int64_t at, std::int32_t size, std::int32_t offset) {
    std::memcpy(image.data() + (at - kBase), &size, 4);
    std::memcpy(image.data() + (at - kBase) + 4, &offset, 4);
}

void exercise(Storage& pack, const RecordIndex& index) {
    for (std::size_t n = 0; n < index.count(); ++n) {
        const LoadedRecord record = loadRecord(pack, index.place(n));
        (void)velmo::encoding::firstUnstableByte(velmo::encoding::CodePage::Big5,
                                                 shownBytes(record.bytes));
        (void)checkText(record.text, index.place(n).length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool rawDirectory = data[0] & 1;
    const std::size_t split = 1 + (size - 1) * data[1] / 256;

    // Skeleton: the directory, then the item file, then one period file used for all five.
    std::string image(static_cast<std::size_t>(kNameAt - kBase + 512), '\0');
    std::memcpy(image.data() + (kNameAt - kBase), kDirectoryMarker.data(), kDirectoryMarker.size());
    const std::string item = input.substr(2, split > 2 ? split - 2 : 0);
    const std::string period = input.substr(std::min(split, size));
    const std::int64_t itemAt = kBase + static_cast<std::int64_t>(image.size());
    const std::int64_t periodAt = itemAt + static_cast<std::int64_t>(item.size());
    putPair(image, kNameAt - 24, static_cast<std::int32_t>(item.size()),
            static_cast<std::int32_t>(itemAt));
    for (int k = 0; k < kPeriodCount; ++k) {
        putPair(image, kNameAt + 104 + 64 * k, static_cast<std::int32_t>(period.size()),
                static_cast<std::int32_t>(periodAt));
    }
    if (rawDirectory) {
        // The fuzzer's bytes stand in the directory itself, pairs and all.
        const std::size_t n = std::min<std::size_t>(size - 2, 420);
        std::memcpy(image.data() + (kNameAt - kBase) - 32, data + 2, n);
    }
    image += item;
    image += period;

    MemoryStorage pack(std::move(image), kBase);
    try {
        const auto layout = locateDirectory(pack);
        if (!layout) {
            return 0;
        }
        exercise(pack, buildItemIndex(pack, layout->item));
        for (const FileRange& p : layout->periods) {
            exercise(pack, buildPeriodIndex(pack, p));
        }
    } catch (const PackError&) {
        // A clear refusal is a fine answer to a broken pack.
    }
    return 0;
}
