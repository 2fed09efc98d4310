#include "Journal.h"

#include "LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <lzma.h>
#include <stdexcept>

namespace velmo::pack {
namespace {

// The file: a header with its own checksum, then the old bytes of every block, then a checksum
// of everything before it.
//   0 "VELMOJNL"  8 version  12 header length  16 nonce  32 device  40 inode  48 pack size
//   56 record count  60 block count  64 records (offset, length)  blocks (offset, length)
//   sector hashes (old, new) of every block in order  header checksum
constexpr std::string_view kMagic = "VELMOJNL";
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kFixedHeader = 64;
// A journal holds no limit of its own that a save could pass: it may name as many records and
// blocks as the pack has room for. Its fields are checked against the pack's size instead.
// A journal of the first format held one block of at most this much.
constexpr std::int64_t kFirstFormatMostBytes = 64 * 1024 * 1024;
// How much of a header whose stated length cannot be true is read for the records it names.
constexpr std::size_t kUnverifiedHeaderBytes = 1024 * 1024;
// The piece in which a journal's body is checked (whole sectors).
constexpr std::size_t kBodyPiece = 1024 * 1024;

std::size_t sectorCount(std::int64_t length) {
    return static_cast<std::size_t>((length + kSector - 1) / kSector);
}

std::string_view sectorOf(std::string_view bytes, std::size_t sector) {
    return bytes.substr(std::min(bytes.size(), sector * kSector), kSector);
}

void append64(std::string& out, std::uint64_t v) {
    out.resize(out.size() + 8);
    writeLittleEndian(out, out.size() - 8, v);
}

std::uint64_t at64(std::string_view in, std::size_t at) {
    return readLittleEndian<std::uint64_t>(in, at);
}

// Reads the header fields in order; `ok` falls once a field would lie past the end or breaks a
// limit, and the fields read so far stay.
JournalReading readHeader(std::string_view in, std::size_t& headerEnd) {
    JournalReading r;
    Journal& j = r.journal;
    headerEnd = 0;
    if (in.size() < kFixedHeader || in.substr(0, kMagic.size()) != kMagic ||
        readLittleEndian<std::uint32_t>(in, 8) != kVersion) {
        return r;
    }
    j.packDevice = at64(in, 32);
    j.packInode = at64(in, 40);
    j.packSize = static_cast<std::int64_t>(at64(in, 48));
    const auto records = readLittleEndian<std::uint32_t>(in, 56);
    const auto blocks = readLittleEndian<std::uint32_t>(in, 60);
    // Every record and block is at least one byte of the pack.
    if (j.packSize < 0 || records > j.packSize || blocks > j.packSize) {
        return r;
    }
    std::size_t at = kFixedHeader;
    for (std::uint32_t n = 0; n < records && at + 16 <= in.size(); ++n, at += 16) {
        const RecordPlace place{static_cast<std::int64_t>(at64(in, at)),
                                static_cast<std::int64_t>(at64(in, at + 8))};
        if (place.offset < 0 || place.length <= 0 || place.offset > j.packSize - place.length) {
            return r;
        }
        j.records.push_back(place);
    }
    if (j.records.size() != records) {
        return r;
    }
    std::int64_t total = 0;
    for (std::uint32_t n = 0; n < blocks && at + 16 <= in.size(); ++n, at += 16) {
        JournalBlock b;
        b.offset = static_cast<std::int64_t>(at64(in, at));
        b.length = static_cast<std::int64_t>(at64(in, at + 8));
        // Compared by subtraction: no sum of a damaged journal's fields may overflow.
        if (b.offset < 0 || b.length <= 0 || b.offset > j.packSize - b.length ||
            b.length > j.packSize - total) {
            return r;
        }
        total += b.length;
        j.blocks.push_back(std::move(b));
    }
    if (j.blocks.size() != blocks) {
        return r;
    }
    for (JournalBlock& b : j.blocks) {
        const std::size_t sectors = sectorCount(b.length);
        if (at + sectors * 16 > in.size()) {
            return r;
        }
        for (std::size_t s = 0; s < sectors; ++s, at += 16) {
            b.sectors.push_back({at64(in, at), at64(in, at + 8)});
        }
    }
    if (at + 8 > in.size() || readLittleEndian<std::uint32_t>(in, 12) != at + 8 ||
        crc64(in.substr(0, at)) != at64(in, at)) {
        return r;
    }
    headerEnd = at + 8;
    r.state = JournalReading::State::HeaderOnly;
    return r;
}

// The first format: one record, one block, no sector hashes, a fingerprint of the pack's start.
//   0 "VELMOJNL"  8 version 1  12 header length 96  16 nonce  32 pack size  40 inode
//   48 fingerprint  56 record offset  64 record length  72 block offset  80 block length
//   88 checksum of the header and the block  96 the block's old bytes
std::optional<Journal> readFirstFormat(std::string_view in) {
    constexpr std::size_t kHeader = 96;
    if (in.size() < kHeader || in.substr(0, kMagic.size()) != kMagic ||
        readLittleEndian<std::uint32_t>(in, 8) != 1 ||
        readLittleEndian<std::uint32_t>(in, 12) != kHeader) {
        return std::nullopt;
    }
    Journal j;
    j.packSize = static_cast<std::int64_t>(at64(in, 32));
    j.packInode = at64(in, 40);
    const RecordPlace record{static_cast<std::int64_t>(at64(in, 56)),
                             static_cast<std::int64_t>(at64(in, 64))};
    JournalBlock b;
    b.offset = static_cast<std::int64_t>(at64(in, 72));
    b.length = static_cast<std::int64_t>(at64(in, 80));
    if (b.length < 0 || b.length > kFirstFormatMostBytes ||
        in.size() != kHeader + static_cast<std::size_t>(b.length) ||
        crc64(in.substr(kHeader), crc64(in.substr(0, 88))) != at64(in, 88) || record.offset < 0 ||
        record.length < 0 || record.offset > j.packSize - record.length) {
        return std::nullopt;
    }
    b.oldBytes = std::string(in.substr(kHeader));
    j.records.push_back(record);
    j.blocks.push_back(std::move(b));
    return j;
}

} // namespace

// liblzma's CRC-64 is the same CRC-64/XZ, chained the same way, and about 19 times as fast as a
// byte-at-a-time table (measured on 512-byte sectors): a save hashes every sector it journals.
std::uint64_t crc64(std::string_view bytes, std::uint64_t crc) {
    return lzma_crc64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), crc);
}

JournalBlock journalBlock(std::int64_t offset, std::string oldBytes, std::string_view newBytes) {
    JournalBlock b;
    b.offset = offset;
    b.length = static_cast<std::int64_t>(oldBytes.size());
    for (std::size_t s = 0; s < sectorCount(b.length); ++s) {
        b.sectors.push_back({crc64(sectorOf(oldBytes, s)), crc64(sectorOf(newBytes, s))});
    }
    b.oldBytes = std::move(oldBytes);
    return b;
}

SectorState sectorState(const JournalBlock& block, std::size_t sector, std::string_view now) {
    const bool old = block.oldBytes.empty() ? crc64(now) == block.sectors[sector].oldHash
                                            : now == sectorOf(block.oldBytes, sector);
    if (old) {
        return SectorState::Old;
    }
    return crc64(now) == block.sectors[sector].newHash ? SectorState::New : SectorState::Other;
}

std::filesystem::path unfinishedJournalPath(const std::filesystem::path& journal) {
    std::filesystem::path unfinished = journal;
    unfinished += ".partial";
    return unfinished;
}

std::string serializeJournal(const Journal& j, const unsigned char nonce[16]) {
    std::string out(kFixedHeader, '\0');
    std::memcpy(out.data(), kMagic.data(), kMagic.size());
    writeLittleEndian<std::uint32_t>(out, 8, kVersion);
    std::memcpy(out.data() + 16, nonce, 16);
    writeLittleEndian<std::uint64_t>(out, 32, j.packDevice);
    writeLittleEndian<std::uint64_t>(out, 40, j.packInode);
    writeLittleEndian<std::uint64_t>(out, 48, static_cast<std::uint64_t>(j.packSize));
    writeLittleEndian<std::uint32_t>(out, 56, static_cast<std::uint32_t>(j.records.size()));
    writeLittleEndian<std::uint32_t>(out, 60, static_cast<std::uint32_t>(j.blocks.size()));
    for (const RecordPlace& r : j.records) {
        append64(out, static_cast<std::uint64_t>(r.offset));
        append64(out, static_cast<std::uint64_t>(r.length));
    }
    for (const JournalBlock& b : j.blocks) {
        append64(out, static_cast<std::uint64_t>(b.offset));
        append64(out, static_cast<std::uint64_t>(b.length));
    }
    for (const JournalBlock& b : j.blocks) {
        for (const SectorHashes& s : b.sectors) {
            append64(out, s.oldHash);
            append64(out, s.newHash);
        }
    }
    if (out.size() + 8 > UINT32_MAX) {
        throw std::length_error("a journal header longer than its length field can say");
    }
    writeLittleEndian<std::uint32_t>(out, 12, static_cast<std::uint32_t>(out.size() + 8));
    append64(out, crc64(out));
    for (const JournalBlock& b : j.blocks) {
        out += b.oldBytes;
    }
    append64(out, crc64(out));
    return out;
}

namespace {

// The journal behind `read`, `size` bytes long; the blocks' old bytes are kept when `keep`.
JournalReading scan(const JournalReader& read, std::int64_t size, bool keep) {
    const auto readString = [&](std::int64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
        bytes.resize(read(offset, bytes));
        return bytes;
    };
    const std::string fixed = readString(0, kFixedHeader);
    if (fixed.size() == kFixedHeader && fixed.substr(0, kMagic.size()) == kMagic &&
        readLittleEndian<std::uint32_t>(fixed, 8) == 1 && size <= 96 + kFirstFormatMostBytes) {
        if (std::optional<Journal> first =
                readFirstFormat(readString(0, static_cast<std::size_t>(size)))) {
            return {0, JournalReading::State::OlderFormat, std::move(*first)};
        }
    }
    // The header as long as it says it is, or, when that cannot be, a piece of it to tell which
    // records it names.
    const std::uint32_t stated =
        fixed.size() == kFixedHeader ? readLittleEndian<std::uint32_t>(fixed, 12) : 0;
    const std::string header = readString(
        0, stated >= kFixedHeader + 8 && stated <= size
               ? stated
               : static_cast<std::size_t>(std::min<std::int64_t>(size, kUnverifiedHeaderBytes)));
    std::size_t headerEnd = 0;
    JournalReading r = readHeader(header, headerEnd);
    if (r.state != JournalReading::State::HeaderOnly) {
        return r;
    }
    r.bodyOffset = static_cast<std::int64_t>(headerEnd);
    std::int64_t body = 0;
    for (const JournalBlock& b : r.journal.blocks) {
        body += b.length;
    }
    if (size - r.bodyOffset < 8 || body != size - r.bodyOffset - 8) {
        return r;
    }
    std::uint64_t crc = crc64(std::string_view(header).substr(0, headerEnd));
    std::vector<std::string> old;
    std::int64_t at = r.bodyOffset;
    for (const JournalBlock& b : r.journal.blocks) {
        old.emplace_back();
        for (std::int64_t done = 0; done < b.length;) {
            const auto length =
                static_cast<std::size_t>(std::min<std::int64_t>(kBodyPiece, b.length - done));
            const std::string piece = readString(at + done, length);
            if (piece.size() != length) {
                return r;
            }
            crc = crc64(piece, crc);
            const auto first = static_cast<std::size_t>(done / kSector);
            for (std::size_t s = 0; s < sectorCount(static_cast<std::int64_t>(length)); ++s) {
                if (crc64(sectorOf(piece, s)) != b.sectors[first + s].oldHash) {
                    return r; // checksums that hold over contents that do not agree: not ours
                }
            }
            if (keep) {
                old.back() += piece;
            }
            done += static_cast<std::int64_t>(length);
        }
        at += b.length;
    }
    const std::string trailer = readString(at, 8);
    if (trailer.size() != 8 || at64(trailer, 0) != crc) {
        return r;
    }
    if (keep) {
        for (std::size_t n = 0; n < old.size(); ++n) {
            r.journal.blocks[n].oldBytes = std::move(old[n]);
        }
    }
    r.state = JournalReading::State::Whole;
    return r;
}

} // namespace

JournalReading readJournal(std::string_view in) {
    const JournalReader fromMemory = [in](std::int64_t offset, std::span<char> buffer) {
        const std::string_view piece =
            in.substr(std::min(in.size(), static_cast<std::size_t>(offset)), buffer.size());
        std::copy(piece.begin(), piece.end(), buffer.begin());
        return piece.size();
    };
    return scan(fromMemory, static_cast<std::int64_t>(in.size()), true);
}

JournalReading scanJournal(const JournalReader& read, std::int64_t size) {
    return scan(read, size, false);
}

std::optional<Journal> parseJournal(std::string_view bytes) {
    JournalReading r = readJournal(bytes);
    if (r.state != JournalReading::State::Whole) {
        return std::nullopt;
    }
    return std::move(r.journal);
}

} // namespace velmo::pack
