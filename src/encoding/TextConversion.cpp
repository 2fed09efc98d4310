#include "TextConversion.h"

#include "ChineseForms.h"
#include "CodePage.h"
#include "IcuConverter.h"
#include "PageTables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using velmo::encoding::CodePage;
using velmo::encoding::Substitutes;
namespace detail = velmo::encoding::detail;

std::string_view upToFirstZero(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

std::string cutAtFirstZero(std::string s) {
    if (const auto zero = s.find('\0'); zero != std::string::npos) {
        s.resize(zero);
    }
    return s;
}

// Output of the code page conversions, written in place. A table hit never yields more bytes
// than it consumes, so the input's size (plus slack that lets a hit store two bytes blindly)
// is enough for clean text; a run converted by ICU may need more and grows the string. Room is
// made (zero-filled, as a string must be) a stretch at a time just before it is written over,
// while it is still in the cache: filled all at once, a large output went through memory twice.
class Output {
public:
    explicit Output(std::size_t inputSize) { bytes_.reserve(inputSize + kSlack); }

    // Room for `count` more bytes at `at` (and the slack after them); returns where `at` now is.
    char* reserve(char* at, std::size_t count) {
        const std::size_t used = static_cast<std::size_t>(at - bytes_.data());
        if (used + count + kSlack > bytes_.size()) {
            bytes_.resize(used + count + kSlack);
        }
        return bytes_.data() + used;
    }
    char* begin() { return bytes_.data(); }

    // The bytes up to `end`, cut at the first zero byte if `mayHoldZero`. The capacity taken
    // for the input's size is given back when the text ended far before it (at a zero byte).
    std::string take(char* end, bool mayHoldZero) {
        bytes_.resize(static_cast<std::size_t>(end - bytes_.data()));
        if (bytes_.capacity() > 2 * (bytes_.size() + kSlack) && textCutShort_) {
            bytes_.shrink_to_fit();
        }
        return mayHoldZero ? cutAtFirstZero(std::move(bytes_)) : std::move(bytes_);
    }
    void textCutShort() { textCutShort_ = true; }

private:
    static constexpr std::size_t kSlack = 16;
    std::string bytes_;
    bool textCutShort_ = false;
};

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::uint64_t load8(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Bit 7 of each of the eight bytes of a word loaded by load8(), and of those at offsets 0, 2,
// 4 and 6 only.
constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080u;
constexpr std::uint64_t kEvenHighBits =
    kLittleEndian ? 0x0080'0080'0080'0080u : 0x8000'8000'8000'8000u;

// Offset of the first byte whose bit 7 is among `high` (bits of kHighBits, at least one).
std::size_t firstHighByte(std::uint64_t high) {
    return static_cast<std::size_t>(kLittleEndian ? std::countr_zero(high)
                                                  : std::countl_zero(high)) /
           8;
}

// Writes both bytes of a table entry; the second is dropped again when the entry has one.
void putPair(char* o, std::uint32_t e) {
    if constexpr (kLittleEndian) {
        std::memcpy(o, &e, 2);
    } else {
        o[0] = static_cast<char>(e & 0xFFu);
        o[1] = static_cast<char>((e >> 8) & 0xFFu);
    }
}

// What a table entry must hold for a double-byte character to be written without a closer
// look: two bytes out (one byte is the substitute or a best fit, and moves what follows) and the
// character's own (anything else is counted as a substitute).
constexpr std::uint32_t kPlainPair = (2u << 16) | detail::kHeld;

constexpr std::size_t kBlock = 64;
// The conversion makes room for its output this many input bytes at a time.
constexpr std::size_t kStretch = 16 << 10;

// Bit k set where byte k of the kBlock bytes at `p` is 0x80 or above.
std::uint64_t highBytes(const unsigned char* p) {
#if defined(__SSE2__)
    const auto sixteen = [p](std::size_t k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(v))) << k;
    };
    static_assert(kBlock == 64);
    return sixteen(0) | sixteen(16) | sixteen(32) | sixteen(48);
#else
    std::uint64_t high = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
        high |= static_cast<std::uint64_t>(p[k] >> 7) << k;
    }
    return high;
#endif
}

// The lead bytes of a block whose bytes of 0x80 and above are `high`. Its first byte starts a
// character, or is the second byte of one begun in the block before when `trailFirst` (0 or 1)
// is 1. Each run of such bytes then begins at a character's start (a byte below 0x80 before it
// is a character by itself or ends a double-byte one), so every other byte of a run, from its
// first one, is a lead byte: those at even offsets in runs that begin at an even offset, those
// at odd offsets in the others. Adding its first bit to a run clears it, so adding the first
// bits of the runs at odd offsets leaves the runs at even offsets alone.
std::uint64_t leadBytes(std::uint64_t high, std::uint64_t trailFirst) {
    constexpr std::uint64_t kEven = 0x5555'5555'5555'5555u;
    high &= ~trailFirst;
    const std::uint64_t runStarts = high & ~(high << 1);
    const std::uint64_t evenRuns = high & (high + (runStarts & ~kEven));
    return (evenRuns & kEven) | (high & ~evenRuns & ~kEven);
}

struct Position {
    std::size_t in;
    char* out;
};

// Converts text a block of kBlock bytes at a time from `i`, a character's start, for as long as
// every character keeps its place: the ASCII characters pass unchanged (the caller makes sure)
// and each double-byte character becomes two bytes, its entry of kPlainPair. A block is copied
// and its double-byte characters then written over their own bytes. Returns the start of the
// first character of the block it stopped at (a block that holds any other character, or the
// last kBlock bytes of the text), with the output written up to there.
//
// The text of a pack is mostly such characters. Found by bit arithmetic on a whole block, the
// lead bytes need no branch on each character's kind, which the character-at-a-time loop below
// takes (and mispredicts wherever ASCII and double-byte characters meet). Neither ICU nor
// iconv converts between the two pages at anything like this speed (a fifth of it or less,
// bench/EncodingBench.cpp), hence code of its own. Kept out of line, so that the calls into ICU
// in the caller's loop take none of its registers.
[[gnu::noinline]] Position convertBlocks(const unsigned char* p, std::size_t n, std::size_t i,
                                         char* o, const detail::DirectTable& direct) {
    // (a lead byte at the end of a block reads one byte more)
    if (i + kBlock >= n) {
        return {i, o};
    }
    std::memcpy(o, p + i, kBlock);
    std::uint64_t trailFirst = 0;
    for (;;) {
        const unsigned char* const block = p + i;
        const std::uint64_t leads = leadBytes(highBytes(block), trailFirst);
        // The next block is copied before this one's characters are written: that way a
        // character at the end writes the next block's first byte after the copy, and the bytes
        // read below were not stored to just before at the same place of a 4 KiB page (which,
        // input and output being alike in alignment, can hold the reads up).
        const bool more = i + 2 * kBlock < n;
        if (more) {
            std::memcpy(o + kBlock, block + kBlock, kBlock);
        } else {
            std::memcpy(o + kBlock, block + kBlock, n - i - kBlock);
        }
        std::uint32_t all = ~0u;
        for (std::uint64_t l = leads; l != 0; l &= l - 1) {
            const unsigned k = static_cast<unsigned>(std::countr_zero(l));
            const std::uint32_t e = direct[detail::sequenceIndexAt(block + k)];
            all &= e;
            putPair(o + k, e);
        }
        if ((all & kPlainPair) != kPlainPair) {
            break;
        }
        trailFirst = leads >> (kBlock - 1);
        i += kBlock;
        o += kBlock;
        if (!more) {
            break;
        }
    }
    return {i + trailFirst, o + trailFirst};
}

// Appends what a plain ICU round trip gives for a run the direct table does not cover, keeping
// room for `rest` more input bytes after it. Sets `zeroWritten` if that holds a zero byte.
char* convertRunThroughIcu(std::string_view run, std::size_t rest, CodePage from, CodePage to,
                           Output& out, char* o, Substitutes& substitutes, bool& zeroWritten) {
    const std::u16string text = detail::threadConverter(from).toUnicode(run);
    for (const auto& unheld : velmo::encoding::encode(to, text).unheld) {
        substitutes.add(unheld.character);
    }
    const std::string bytes = detail::threadConverter(to).fromUnicode(text);
    zeroWritten = zeroWritten || bytes.find('\0') != std::string::npos;
    o = out.reserve(o, bytes.size() + rest);
    std::memcpy(o, bytes.data(), bytes.size());
    return o + bytes.size();
}

// BIG5 <-> GBK: each valid character through the direct table, anything else (invalid or
// unassigned bytes) through ICU, decoded and encoded back exactly as a plain ICU round trip does.
std::string convertPage(std::string_view input, CodePage from, CodePage to,
                        Substitutes& substitutes) {
    const detail::DirectTable& direct = detail::directTable(from, to);
    const bool asciiUnchanged = detail::asciiPassesUnchanged(from, to);
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    // The text ends at the first zero byte. It is searched for a stretch at a time, with a block
    // beyond it that the stretch's last characters may read, just before they are converted:
    // searched all at once, a large text went through memory twice on the way in. (Where the
    // rest is not yet searched, only segmentEnd() reads on, and it stops at a zero byte.)
    std::size_t n = input.size();
    std::size_t searched = 0;
    std::string_view in = input;

    Output out(n);
    char* o = out.begin();
    bool zeroWritten = false; // table hits never write one
    std::size_t i = 0;
    while (i < n) {
        searched = std::max(searched, i);
        if (const std::size_t ahead = std::min(n, i + kStretch + kBlock); searched < ahead) {
            if (const void* zero = std::memchr(p + searched, 0, ahead - searched)) {
                n = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - p);
                in = input.substr(0, n);
                out.textCutShort();
                if (i == n) {
                    break;
                }
            }
            searched = ahead;
        }
        const std::size_t stretchEnd = std::min(n, i + kStretch);
        o = out.reserve(o, stretchEnd - i);
        if (asciiUnchanged) {
            const Position at = convertBlocks(p, stretchEnd, i, o, direct);
            i = at.in;
            o = at.out;
        }
        // Character by character through the block that stopped the above, or to the end of the
        // stretch. (A write of eight bytes from before `until` stays in the room and its slack.)
        const std::size_t until = std::min(stretchEnd, i + kBlock);
        while (i < until) {
            if (p[i] < 0x80) {
                // Keys, numbers and line breaks: eight bytes are copied at a time and those
                // before the first high byte kept (the output has room for all eight).
                if (asciiUnchanged && i + 8 <= n) {
                    const std::uint64_t word = load8(p + i);
                    std::memcpy(o, &word, 8);
                    const std::uint64_t high = word & kHighBits;
                    const std::size_t kept = high == 0 ? 8 : firstHighByte(high);
                    o += kept;
                    i += kept;
                    continue;
                }
            } else {
                // Four double-byte characters at a time while each is a lead byte's pair that
                // the table turns into two bytes. Each lead byte is at a character's start, so
                // the byte two further on is the next one's.
                for (; i < until && i + 8 <= n; i += 8, o += 8) {
                    if ((load8(p + i) & kEvenHighBits) != kEvenHighBits) {
                        break;
                    }
                    const std::uint32_t e0 = direct[detail::sequenceIndexAt(p + i)];
                    const std::uint32_t e1 = direct[detail::sequenceIndexAt(p + i + 2)];
                    const std::uint32_t e2 = direct[detail::sequenceIndexAt(p + i + 4)];
                    const std::uint32_t e3 = direct[detail::sequenceIndexAt(p + i + 6)];
                    if ((e0 & e1 & e2 & e3 & kPlainPair) != kPlainPair) {
                        break;
                    }
                    putPair(o, e0);
                    putPair(o + 2, e1);
                    putPair(o + 4, e2);
                    putPair(o + 6, e3);
                }
                if (i >= until) {
                    continue;
                }
            }
            // One character, whichever kind.
            std::uint32_t e = 0;
            std::size_t consumed = 1;
            if (p[i] < 0x80) {
                e = direct[p[i]];
            } else if (i + 1 < n) {
                e = direct[detail::sequenceIndex(p[i], p[i + 1])];
                consumed = 2;
            }
            if (e != 0) [[likely]] {
                if (!(e & detail::kHeld)) [[unlikely]] {
                    const std::size_t index =
                        consumed == 1 ? p[i] : detail::sequenceIndex(p[i], p[i + 1]);
                    substitutes.add(detail::unitTable(from)[index]);
                }
                putPair(o, e);
                o += detail::packedLength(e);
                i += consumed;
                continue;
            }
            const std::size_t end = detail::segmentEnd(in, i);
            o = convertRunThroughIcu(in.substr(i, end - i), until - std::min(until, end), from, to,
                                     out, o, substitutes, zeroWritten);
            i = end;
        }
    }
    return out.take(o, zeroWritten);
}

// Simplified <-> traditional in GBK text, through UTF-8 and OpenCC.
template <class FormMapping>
std::string mapForms(std::string_view gbk, FormMapping mapping, Substitutes& substitutes) {
    const std::u16string text = velmo::encoding::decode(CodePage::Gbk, upToFirstZero(gbk));
    const std::string mapped = mapping(velmo::encoding::toUtf8(text));
    velmo::encoding::Encoded encoded =
        velmo::encoding::encode(CodePage::Gbk, velmo::encoding::fromUtf8(mapped));
    for (const auto& unheld : encoded.unheld) {
        substitutes.add(unheld.character);
    }
    return cutAtFirstZero(std::move(encoded.bytes));
}

} // namespace

namespace velmo::encoding {

void Substitutes::add(char32_t character) {
    ++count;
    list(character);
}

void Substitutes::add(const Substitutes& later) {
    count += later.count;
    for (const char32_t c : later.first) {
        list(c);
    }
}

void Substitutes::list(char32_t character) {
    if (first.size() < kListed && std::find(first.begin(), first.end(), character) == first.end()) {
        first.push_back(character);
    }
}

std::string convert(TextConversion conversion, std::string_view bytes, Substitutes& substitutes) {
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return convertPage(bytes, CodePage::Gbk, CodePage::Big5, substitutes);
    case TextConversion::Big5ToGbk:
        return convertPage(bytes, CodePage::Big5, CodePage::Gbk, substitutes);
    case TextConversion::TraditionalToSimplified:
        return mapForms(bytes, detail::toSimplifiedUtf8, substitutes);
    case TextConversion::SimplifiedToTraditional:
        return mapForms(bytes, detail::toTraditionalUtf8, substitutes);
    }
    return {};
}

std::size_t convertPageExactlyInPlace(CodePage from, CodePage to, char* bytes, std::size_t size) {
    const detail::DirectTable& there = detail::directTable(from, to);
    const detail::DirectTable& back = detail::directTable(to, from);
    const bool asciiUnchanged =
        detail::asciiPassesUnchanged(from, to) && detail::asciiPassesUnchanged(to, from);
    auto* p = reinterpret_cast<unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < size) {
        if (p[i] < 0x80 && asciiUnchanged) {
            ++i;
            continue;
        }
        if (p[i] < 0x80 || i + 1 == size) {
            return i; // (a page whose ASCII moves is not one of these two)
        }
        const std::uint32_t e = there[detail::sequenceIndex(p[i], p[i + 1])];
        if (!(e & detail::kHeld) || detail::packedLength(e) != 2) {
            return i;
        }
        const auto b0 = static_cast<unsigned char>(e & 0xFFu);
        const auto b1 = static_cast<unsigned char>((e >> 8) & 0xFFu);
        const std::uint32_t r = back[detail::sequenceIndex(b0, b1)];
        if (!(r & detail::kHeld) || detail::packedLength(r) != 2 || (r & 0xFFu) != p[i] ||
            ((r >> 8) & 0xFFu) != p[i + 1]) {
            return i;
        }
        p[i] = b0;
        p[i + 1] = b1;
        i += 2;
    }
    return size;
}

} // namespace velmo::encoding
