#include "Layout.h"

#include "LittleEndian.h"
#include "PackError.h"
#include "PackMessages.h"
#include "Scanner.h"

#include <cstring>
#include <limits>

namespace velmo::pack {
namespace {

// The pairs, as distances from the first byte of the directory name.
constexpr std::int64_t kItemPairAt = -24;
constexpr std::int64_t kFirstPeriodPairAt = 104;
constexpr std::int64_t kEntrySize = 64;
// From the item pair's first byte to the last period pair's end: 104 + 4 * 64 + 8 + 24 = 392
// bytes.
constexpr std::int64_t kPairsSpan =
    kFirstPeriodPairAt + (kPeriodCount - 1) * kEntrySize + 8 - kItemPairAt;

// The cast keeps the sign, so a stored 0xFFFFFFFF becomes -1 and checkRange refuses it.
std::int32_t int32At(const std::string& bytes, std::int64_t at) {
    return static_cast<std::int32_t>(
        readLittleEndian<std::uint32_t>(bytes, static_cast<std::size_t>(at)));
}

FileRange pairAt(const std::string& bytes, std::int64_t at) {
    return {int32At(bytes, at + 4), int32At(bytes, at)}; // size first, then offset
}

} // namespace

std::optional<PackLayout> locateDirectory(Storage& pack) {
    // Every command of a process starts here, so the window is small: its buffer is touched for
    // the first time by the kernel's copy, a page fault for each of its pages. 64 KiB is
    // where a `velmo-pack locate` is fastest, as dd is with 64 KiB blocks (tools/bench-compare.sh
    // measures the two side by side).
    constexpr std::size_t kDirectoryWindow = 64u << 10;
    Scanner scanner(pack, pack.size(), kDirectoryWindow);
    const std::optional<std::int64_t> name = scanner.find(kDirectoryMarker, kDirectoryScanStart);
    if (!name) {
        return std::nullopt;
    }
    const std::int64_t first = *name + kItemPairAt;
    if (first + kPairsSpan > pack.size()) {
        throw PackError(messages::Phrase(
            messages::kDirectoryCutShort,
            {std::to_string(*name), std::to_string(pack.size() - *name), pack.name()}));
    }
    const std::string pairs = pack.read(first, static_cast<std::size_t>(kPairsSpan));
    PackLayout layout;
    layout.item = pairAt(pairs, 0);
    checkRange(layout.item, pack.size(), messages::kItemFileInDirectory);
    for (int k = 0; k < kPeriodCount; ++k) {
        layout.periods[k] = pairAt(pairs, kFirstPeriodPairAt + k * kEntrySize - kItemPairAt);
        checkRange(
            layout.periods[k], pack.size(),
            messages::Phrase(messages::kPeriodInDirectory, {messages::Phrase(periodName(k + 1))}));
    }
    return layout;
}

void checkRange(const FileRange& range, std::int64_t packSize, const messages::Phrase& what) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const messages::Phrase described(messages::kRangeDescribed, {what, std::to_string(range.offset),
                                                                 std::to_string(range.size)});
    // Must come before end() is used: with both values within 31 bits, their 64-bit sum cannot
    // overflow.
    if (range.offset < 0 || range.size < 0 || range.offset > kMax || range.size > kMax) {
        throw PackError(messages::Phrase(messages::kRangeNotANumber, {described}));
    }
    if (range.end() > kMax) {
        throw PackError(messages::Phrase(messages::kRangeBeyond32Bits, {described}));
    }
    // An empty range starting exactly at the pack's end passes.
    if (range.end() > packSize) {
        throw PackError(
            messages::Phrase(messages::kRangeBeyondPack, {described, std::to_string(packSize)}));
    }
}

const messages::Message& periodName(int period) {
    static_assert(std::size(messages::kPeriodNames) == kPeriodCount);
    return messages::kPeriodNames[period - 1];
}

} // namespace velmo::pack
