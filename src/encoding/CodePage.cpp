#include "CodePage.h"

#include "EncodingMessages.h"
#include "IcuConverter.h"
#include "PageTables.h"

#include <algorithm>

namespace velmo::encoding {

using detail::bytesTable;
using detail::segmentEnd;
using detail::sequenceIndex;
using detail::threadConverter;
using detail::unitTable;

namespace {

// A record's name, a caption: what a list shows before any record's text is decoded.
constexpr std::size_t kShortText = 64;

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Walks `bytes` the way ICU parses them: each clean character goes to `onUnit` with the length
// of its sequence, each run the tables do not cover goes to `onRun` whole.
template <class OnUnit, class OnRun>
void walk(CodePage page, std::string_view bytes, OnUnit onUnit, OnRun onRun) {
    const auto& unitOf = unitTable(page);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            // 0 marks a sequence the table does not cover, so a byte whose unit would be U+0000
            // also takes the path through onRun.
            if (unitOf[p[i]] != 0) {
                onUnit(unitOf[p[i]], i, 1);
                i += 1;
                continue;
            }
        } else if (i + 1 < n) {
            if (const char16_t unit = unitOf[sequenceIndex(p[i], p[i + 1])]; unit != 0) {
                onUnit(unit, i, 2);
                i += 2;
                continue;
            }
        }
        // Reached by uncovered sequences and by a lead byte with nothing after it. The end must
        // lie beyond i, or the loop would not advance.
        const std::size_t end = segmentEnd(bytes, i);
        if (!onRun(bytes.substr(i, end - i))) {
            return;
        }
        i = end;
    }
}

} // namespace

std::u16string decode(CodePage page, std::string_view bytes) {
    // Building the unit table costs more than decoding a pack's item names one by one through
    // ICU (the editor's start-up, where they are the only text decoded: bench/startup). Until
    // something needs the table anyway, a short text goes through ICU in one call, which
    // decodes exactly as the walk below does.
    if (bytes.size() <= kShortText && !detail::hasUnitTable(page)) {
        return threadConverter(page).toUnicode(bytes);
    }
    std::u16string out;
    out.reserve(bytes.size());
    walk(
        page, bytes, [&](char16_t unit, std::size_t, std::size_t) { out.push_back(unit); },
        [&](std::string_view run) {
            out += threadConverter(page).toUnicode(run);
            return true;
        });
    return out;
}

namespace {

// Walks `bytes` as firstUnstableByte() does, handing each decoded unit to `onUnit` and each run
// decoded by ICU to `onUnits` until a sequence would not survive the round trip; returns that
// sequence's offset, if any.
template <class OnUnit, class OnUnits>
std::optional<std::size_t> walkStable(CodePage page, std::string_view bytes, OnUnit onUnit,
                                      OnUnits onUnits) {
    const auto& bytesOf = bytesTable(page);
    // A table entry packs the bytes with the first one lowest: B0 EA is 0xEAB0 in the low 16 bits.
    // Length and kHeld are tested too, since a best-fit entry has bytes but does not stand for the
    // unit.
    const auto sameBytes = [&](char16_t unit, std::string_view original) {
        const std::uint32_t e = bytesOf[unit];
        if (!(e & detail::kHeld) || detail::packedLength(e) != original.size()) {
            return false;
        }
        for (std::size_t k = 0; k < original.size(); ++k) {
            if (static_cast<unsigned char>(original[k]) != ((e >> (8 * k)) & 0xFFu)) {
                return false;
            }
        }
        return true;
    };
    std::optional<std::size_t> unstable;
    walk(
        page, bytes,
        [&](char16_t unit, std::size_t at, std::size_t length) {
            // Only the first offset is kept. onUnit cannot stop the walk, so clean characters
            // after an unstable one are still handed on until the next run ends it; callers must
            // drop the text when an offset is returned.
            if (!unstable && !sameBytes(unit, bytes.substr(at, length))) {
                unstable = at;
            }
            onUnit(unit);
        },
        [&](std::string_view run) {
            std::u16string units;
            // A run must decode strictly and encode back to the same bytes. Once an offset is
            // known, both conversions are skipped and the empty units are passed on.
            if (!unstable && (!threadConverter(page).toUnicodeStrict(run, units) ||
                              encode(page, units).bytes != run)) {
                // The run is a view into `bytes`, so the pointer difference is its offset; the
                // start of the run is reported, not the exact byte within it.
                unstable = static_cast<std::size_t>(run.data() - bytes.data());
            }
            onUnits(units);
            return !unstable;
        });
    return unstable;
}

} // namespace

std::optional<std::size_t> firstUnstableByte(CodePage page, std::string_view bytes) {
    return walkStable(
        page, bytes, [](char16_t) {}, [](std::u16string_view) {});
}

std::optional<std::u16string> decodeExactly(CodePage page, std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    // Tests whether there is an offset, not its value: an unstable sequence at offset 0 also gives
    // nothing.
    if (walkStable(
            page, bytes, [&](char16_t unit) { text.push_back(unit); },
            [&](std::u16string_view units) { text += units; })) {
        return std::nullopt;
    }
    return text;
}

bool survivesRoundTrip(CodePage page, std::string_view bytes) {
    return !firstUnstableByte(page, bytes).has_value();
}

Encoded encode(CodePage page, std::u16string_view text) {
    const auto& bytesOf = bytesTable(page);
    Encoded result;
    result.bytes.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The tables are indexed by a single unit, so a surrogate pair has to go through ICU. It
        // counts as held only if its bytes decode strictly to the same pair.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            const std::u16string_view pair = text.substr(i, 2);
            const std::string bytes = threadConverter(page).fromUnicode(pair);
            std::u16string back;
            if (!threadConverter(page).toUnicodeStrict(bytes, back) || back != pair) {
                // D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000.
                result.unheld.push_back(
                    {i, 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u)});
            }
            result.bytes += bytes;
            ++i;
            continue;
        }
        const std::uint32_t e = bytesOf[unit];
        if (e == 0) { // a lone surrogate
            result.unheld.push_back({i, unit});
            result.bytes += '?';
            continue;
        }
        result.bytes += static_cast<char>(e & 0xFFu);
        if (detail::packedLength(e) == 2) {
            result.bytes += static_cast<char>((e >> 8) & 0xFFu);
        }
        if (!(e & detail::kHeld)) {
            result.unheld.push_back({i, unit});
        }
    }
    return result;
}

std::string textAsShown(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string shown;
    shown.reserve(bytes.size() + bytes.size() / 16);
    // Whole runs between line breaks at a time: an export or a plan shows every record.
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A plain scan: find_first_of("\r\n") calls memchr on the two characters for every
        // byte, a third of the time of inferring the records' schema.
        std::size_t br = i;
        while (br < bytes.size() && bytes[br] != '\r' && bytes[br] != '\n') {
            ++br;
        }
        shown.append(bytes, i, br - i);
        if (br == bytes.size()) {
            break;
        }
        shown += "\r\n";
        i = br + (bytes[br] == '\r' && br + 1 < bytes.size() && bytes[br + 1] == '\n' ? 2 : 1);
    }
    return shown;
}

bool isTextAsShown(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Each CR needs an LF right after it and each LF a CR right before it, so a break at
        // either edge of the bytes is checked without reading outside them.
        if (c == '\0' || (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ||
            (c == '\n' && (i == 0 || bytes[i - 1] != '\r'))) {
            return false;
        }
    }
    return true;
}

std::string_view throughLastLineBreak(std::string_view bytes) {
    const std::size_t lineBreak = bytes.rfind('\n');
    return lineBreak == std::string_view::npos ? bytes : bytes.substr(0, lineBreak + 1);
}

messages::Fact describeUnheld(const std::vector<UnheldCharacter>& unheld) {
    messages::PhraseList list{{}, &messages::kEnumerationComma};
    for (const UnheldCharacter& u : unheld) {
        std::u16string character;
        if (u.character > 0xFFFF) {
            character += static_cast<char16_t>(0xD800 + ((u.character - 0x10000) >> 10));
            character += static_cast<char16_t>(0xDC00 + ((u.character - 0x10000) & 0x3FF));
        } else {
            character += static_cast<char16_t>(u.character);
        }
        list.items.push_back(messages::Phrase(messages::kUnheldCharacter,
                                              {toUtf8(character), std::to_string(u.position + 1)}));
    }
    return list;
}

} // namespace velmo::encoding
