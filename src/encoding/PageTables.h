#pragma once

#include "CodePage.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmo::encoding::detail {

// Lookup tables taken once from ICU's own mapping of a page, so that the common case (a valid
// character) costs one array access instead of a trip through the converter. Each is built on
// first use, with a handful of bulk conversions.
//
// Byte sequences are indexed as trail << 8 | lead for double-byte characters (their two bytes
// read as a little-endian number) and as the byte itself for the ASCII range, which is never a
// lead byte in either page. A packed entry below (first byte low) is the index of its bytes.

// The character of each sequence that ICU decodes cleanly to one BMP unit; 0 otherwise.
using UnitTable = std::array<char16_t, 65536>;
[[nodiscard]] const UnitTable& unitTable(CodePage page);
// Whether unitTable(page) has been built (by this thread or another), without building it.
[[nodiscard]] bool hasUnitTable(CodePage page);

// The page's bytes for each BMP unit, fallbacks included, packed: byte 1 in bits 0-7, byte 2 in
// bits 8-15, length (1 or 2) in bits 16-17, and kHeld when the bytes decode back to the same
// unit. 0 for a lone surrogate.
using BytesTable = std::array<std::uint32_t, 65536>;
[[nodiscard]] const BytesTable& bytesTable(CodePage page);

inline constexpr std::uint32_t kHeld = 0x8000'0000u;
[[nodiscard]] constexpr std::size_t packedLength(std::uint32_t e) {
    return (e >> 16) & 3u;
}

// Bytes of `from` straight to bytes of `to` (same index and packing as above), for the two
// code page conversions, with kHeld when the character comes through as itself. 0 where the
// sequence needs ICU. An entry is never longer than its sequence and holds no zero byte.
using DirectTable = std::array<std::uint32_t, 65536>;
[[nodiscard]] const DirectTable& directTable(CodePage from, CodePage to);

// True when every byte 0x01-0x7F converts to itself, so that runs of them can be copied as is.
[[nodiscard]] bool asciiPassesUnchanged(CodePage from, CodePage to);

[[nodiscard]] constexpr std::size_t sequenceIndex(unsigned char lead, unsigned char trail) {
    return static_cast<std::size_t>(trail) << 8 | lead;
}

// The index of the double-byte sequence at `p`: one two-byte load on a little-endian machine.
[[nodiscard]] inline std::size_t sequenceIndexAt(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return sequenceIndex(p[0], p[1]);
    }
}

// Where a run that the tables cannot handle, starting at `begin`, can safely be cut for ICU:
// the next byte below 0x40. Such a byte is never a trail byte in either page, so ICU always
// starts a new character there (it backs out of an unfinished lead byte before it).
[[nodiscard]] inline std::size_t segmentEnd(std::string_view bytes, std::size_t begin) {
    std::size_t i = begin + 1;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x40) {
        ++i;
    }
    return i;
}

} // namespace velmo::encoding::detail
