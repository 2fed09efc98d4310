#include "Layout.h"

#include "LittleEndian.h"
#include "PackError.h"
#include "Scanner.h"

#include <cstring>
#include <limits>

namespace velmo::pack {
namespace {

// The pairs, as distances from the first byte of the directory name.
constexpr std::int64_t kItemPairAt = -24;
constexpr std::int64_t kFirstPeriodPairAt = 104;
constexpr std::int64_t kEntrySize = 64;
constexpr std::int64_t kPairsSpan =
    kFirstPeriodPairAt + (kPeriodCount - 1) * kEntrySize + 8 - kItemPairAt;

std::int32_t int32At(const std::string& bytes, std::int64_t at) {
    return static_cast<std::int32_t>(
        readLittleEndian<std::uint32_t>(bytes, static_cast<std::size_t>(at)));
}

FileRange pairAt(const std::string& bytes, std::int64_t at) {
    return {int32At(bytes, at + 4), int32At(bytes, at)}; // size first, then offset
}

} // namespace

std::optional<PackLayout> locateDirectory(Storage& pack) {
    Scanner scanner(pack, pack.size());
    const std::optional<std::int64_t> name = scanner.find(kDirectoryMarker, kDirectoryScanStart);
    if (!name) {
        return std::nullopt;
    }
    const std::int64_t first = *name + kItemPairAt;
    if (first + kPairsSpan > pack.size()) {
        throw PackError("数据包的目录不完整：在偏移 " + std::to_string(*name) +
                        " 找到目录，但数据包在其后 " + std::to_string(pack.size() - *name) +
                        " 字节处就结束了");
    }
    const std::string pairs = pack.read(first, static_cast<std::size_t>(kPairsSpan));
    PackLayout layout;
    layout.item = pairAt(pairs, 0);
    checkRange(layout.item, pack.size(), "数据包目录中物品文件的位置");
    for (int k = 0; k < kPeriodCount; ++k) {
        layout.periods[k] = pairAt(pairs, kFirstPeriodPairAt + k * kEntrySize - kItemPairAt);
        checkRange(layout.periods[k], pack.size(),
                   "数据包目录中时期“" + std::string(periodName(k + 1)) + "”的位置");
    }
    return layout;
}

void checkRange(const FileRange& range, std::int64_t packSize, const std::string& what) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::string described = what + "（偏移 " + std::to_string(range.offset) + "，长度 " +
                                  std::to_string(range.size) + "）";
    if (range.offset < 0 || range.size < 0 || range.offset > kMax || range.size > kMax) {
        throw PackError(described + "不是有效的数值");
    }
    if (range.end() > kMax) {
        throw PackError(described + "超出了32位偏移的范围");
    }
    if (range.end() > packSize) {
        throw PackError(described + "超出了数据包的末尾（数据包共 " + std::to_string(packSize) +
                        " 字节）");
    }
}

std::string_view periodName(int period) {
    static constexpr std::string_view kNames[kPeriodCount] = {"黄巾之乱", "讨伐董卓", "群雄割据",
                                                              "赤壁之战", "三国归魏"};
    return kNames[period - 1];
}

} // namespace velmo::pack
