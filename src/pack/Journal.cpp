#include "Journal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velmo::pack {
namespace {

constexpr std::string_view kMagic = "VELMOJNL";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 96;
constexpr std::size_t kChecksumAt = 88;
constexpr std::int64_t kFingerprintSpan = 64 * 1024;
// A journal holds a few blocks; anything far larger is not one of ours.
constexpr std::int64_t kLargestJournalBlock = 64 * 1024 * 1024;

void put64(std::string& out, std::size_t at, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) {
        out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFFu);
    }
}

void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFFu);
    }
}

std::uint64_t get64(std::string_view in, std::size_t at) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) {
        v = v << 8 | static_cast<unsigned char>(in[at + k]);
    }
    return v;
}

std::uint32_t get32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        v = v << 8 | static_cast<unsigned char>(in[at + k]);
    }
    return v;
}

const std::array<std::uint64_t, 256>& crcTable() {
    static const auto table = [] {
        std::array<std::uint64_t, 256> t{};
        constexpr std::uint64_t kPolynomial = 0xC96C5795D7870F42u; // CRC-64/XZ, reflected
        for (std::uint64_t i = 0; i < 256; ++i) {
            std::uint64_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

std::uint64_t crc64(std::string_view bytes, std::uint64_t crc) {
    const auto& table = crcTable();
    crc = ~crc;
    for (const char c : bytes) {
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint64_t packFingerprint(Storage& pack, std::int64_t skipFrom, std::int64_t skipLength) {
    std::string start =
        pack.readUpTo(0, static_cast<std::size_t>(std::min(kFingerprintSpan, pack.size())));
    const std::int64_t from = std::clamp<std::int64_t>(skipFrom, 0, start.size());
    const std::int64_t to = std::clamp<std::int64_t>(skipFrom + skipLength, 0, start.size());
    std::fill(start.begin() + from, start.begin() + std::max(from, to), '\0');
    return crc64(start);
}

Journal journalFor(Storage& pack, std::uint64_t inode, const RecordPlace& record) {
    Journal j;
    j.packSize = pack.size();
    j.packInode = inode;
    j.record = record;
    j.blockOffset = record.offset / kJournalBlock * kJournalBlock;
    const std::int64_t blockEnd = std::min((record.offset + record.length + kJournalBlock - 1) /
                                               kJournalBlock * kJournalBlock,
                                           pack.size());
    j.oldBytes = pack.read(j.blockOffset, static_cast<std::size_t>(blockEnd - j.blockOffset));
    j.packFingerprint =
        packFingerprint(pack, j.blockOffset, static_cast<std::int64_t>(j.oldBytes.size()));
    return j;
}

std::string serializeJournal(const Journal& j, const unsigned char nonce[16]) {
    std::string out(kHeaderSize, '\0');
    std::memcpy(out.data(), kMagic.data(), kMagic.size());
    put32(out, 8, kVersion);
    put32(out, 12, static_cast<std::uint32_t>(kHeaderSize));
    std::memcpy(out.data() + 16, nonce, 16);
    put64(out, 32, static_cast<std::uint64_t>(j.packSize));
    put64(out, 40, j.packInode);
    put64(out, 48, j.packFingerprint);
    put64(out, 56, static_cast<std::uint64_t>(j.record.offset));
    put64(out, 64, static_cast<std::uint64_t>(j.record.length));
    put64(out, 72, static_cast<std::uint64_t>(j.blockOffset));
    put64(out, 80, static_cast<std::uint64_t>(j.oldBytes.size()));
    put64(out, kChecksumAt, crc64(j.oldBytes, crc64(std::string_view(out).substr(0, kChecksumAt))));
    out += j.oldBytes;
    return out;
}

std::optional<Journal> parseJournal(std::string_view in) {
    if (in.size() < kHeaderSize || in.substr(0, kMagic.size()) != kMagic ||
        get32(in, 8) != kVersion || get32(in, 12) != kHeaderSize) {
        return std::nullopt;
    }
    Journal j;
    j.packSize = static_cast<std::int64_t>(get64(in, 32));
    j.packInode = get64(in, 40);
    j.packFingerprint = get64(in, 48);
    j.record.offset = static_cast<std::int64_t>(get64(in, 56));
    j.record.length = static_cast<std::int64_t>(get64(in, 64));
    j.blockOffset = static_cast<std::int64_t>(get64(in, 72));
    const auto blockLength = static_cast<std::int64_t>(get64(in, 80));
    if (blockLength < 0 || blockLength > kLargestJournalBlock ||
        in.size() != kHeaderSize + static_cast<std::size_t>(blockLength) || j.blockOffset < 0 ||
        j.packSize < 0 || j.blockOffset > j.packSize - blockLength) {
        return std::nullopt;
    }
    const std::uint64_t checksum = crc64(in.substr(kHeaderSize), crc64(in.substr(0, kChecksumAt)));
    if (checksum != get64(in, kChecksumAt)) {
        return std::nullopt;
    }
    j.oldBytes = std::string(in.substr(kHeaderSize));
    return j;
}

} // namespace velmo::pack
