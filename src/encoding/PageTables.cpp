#include "PageTables.h"

#include "EncodingMessages.h"
#include "IcuConverter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unicode/ucnv.h>
#include <vector>

namespace velmo::encoding::detail {
namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
// Every probe is followed by a line feed: never a trail byte, so a probe that is not a valid
// character cannot swallow the next probe.
constexpr char kSeparator = '\n';

Converter open(CodePage page) {
    Converter c = openConverter(page);
    UErrorCode status = U_ZERO_ERROR;
    // Invalid and unassigned sequences produce nothing, so every unit that comes out belongs
    // to a clean character and its offset says which.
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    return c;
}

// Decodes `probes` (each `stride` bytes, the probe first) and calls `learn(k, unit)` for every
// probe k that gave exactly one unit from its own first byte.
template <class Learn>
void decodeProbes(UConverter* c, const std::string& probes, std::size_t stride, Learn learn) {
    std::vector<UChar> units(probes.size() + 1);
    std::vector<int32_t> offsets(probes.size() + 1);
    UChar* target = units.data();
    const char* source = probes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(c);
    ucnv_toUnicode(c, &target, units.data() + units.size(), &source, probes.data() + probes.size(),
                   offsets.data(), true, &status);
    if (U_FAILURE(status)) {
        throw EncodingError({messages::kIcuFailed, {"ucnv_toUnicode", u_errorName(status)}});
    }
    const std::size_t n = static_cast<std::size_t>(target - units.data());
    for (std::size_t j = 0; j < n; ++j) {
        const auto at = static_cast<std::size_t>(offsets[j]);
        const bool alone = (j == 0 || offsets[j - 1] != offsets[j]) &&
                           (j + 1 == n || offsets[j + 1] != offsets[j]);
        const UChar u = units[j];
        if (at % stride == 0 && alone && u != 0 && (u < 0xD800 || u > 0xDFFF)) {
            learn(at / stride, u);
        }
    }
}

std::unique_ptr<UnitTable> buildUnitTable(CodePage page) {
    auto table = std::make_unique<UnitTable>();
    const Converter c = open(page);
    std::string singles;
    for (unsigned b = 1; b < 0x80; ++b) {
        singles += static_cast<char>(b);
        singles += kSeparator;
    }
    decodeProbes(c.get(), singles, 2, [&](std::size_t k, UChar u) { (*table)[k + 1] = u; });
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        std::string pairs;
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += kSeparator;
        }
        decodeProbes(c.get(), pairs, 3, [&](std::size_t k, UChar u) {
            (*table)[sequenceIndex(lead, kFirstTrail + k)] = u;
        });
    }
    return table;
}

// The units the high single bytes (0x80-0xFF) stand for where they are characters by
// themselves, for telling whether a one-byte form decodes back.
std::array<char16_t, 256> highSingles(UConverter* c) {
    std::array<char16_t, 256> singles{};
    std::string probes;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        probes += static_cast<char>(b);
        probes += kSeparator;
    }
    decodeProbes(c, probes, 2, [&](std::size_t k, UChar u) { singles[0x80 + k] = u; });
    return singles;
}

std::unique_ptr<BytesTable> buildBytesTable(CodePage page) {
    auto table = std::make_unique<BytesTable>();
    const UnitTable& units = unitTable(page);
    const Converter c = open(page);
    const std::array<char16_t, 256> singles = highSingles(c.get());

    // Every BMP unit but the surrogates, encoded in one go; the offsets tie bytes to units.
    std::vector<UChar> text;
    text.reserve(0x10000);
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u < 0xD800 || u > 0xDFFF) {
            text.push_back(static_cast<UChar>(u));
        }
    }
    std::string bytes(4 * text.size(), '\0');
    std::vector<int32_t> offsets(bytes.size());
    char* target = bytes.data();
    const UChar* source = text.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(c.get(), &target, bytes.data() + bytes.size(), &source,
                     text.data() + text.size(), offsets.data(), true, &status);
    if (U_FAILURE(status)) {
        throw EncodingError({messages::kIcuFailed, {"ucnv_fromUnicode", u_errorName(status)}});
    }
    const std::size_t n = static_cast<std::size_t>(target - bytes.data());
    for (std::size_t j = 0; j < n;) {
        std::size_t end = j + 1;
        while (end < n && offsets[end] == offsets[j]) {
            ++end;
        }
        const char16_t unit = text[static_cast<std::size_t>(offsets[j])];
        const auto b0 = static_cast<unsigned char>(bytes[j]);
        if (end - j == 1) {
            const char16_t back = b0 < 0x80 ? units[b0] : singles[b0];
            (*table)[unit] = (1u << 16) | b0 | (back == unit || unit == 0 ? kHeld : 0);
        } else if (end - j == 2) {
            const auto b1 = static_cast<unsigned char>(bytes[j + 1]);
            const bool held = units[sequenceIndex(b0, b1)] == unit;
            (*table)[unit] =
                (2u << 16) | b0 | (static_cast<std::uint32_t>(b1) << 8) | (held ? kHeld : 0);
        }
        j = end;
    }
    return table;
}

std::unique_ptr<DirectTable> buildDirectTable(CodePage from, CodePage to) {
    auto direct = std::make_unique<DirectTable>();
    const UnitTable& source = unitTable(from);
    const BytesTable& target = bytesTable(to);
    for (std::size_t i = 0; i < direct->size(); ++i) {
        const char16_t unit = source[i];
        // kHeld stays: the converter writes the bytes only, a report also asks whether they
        // are the character's own.
        const std::uint32_t e = target[unit];
        // The converter writes in place and relies on a hit never growing the text, nor
        // writing a zero byte (its output then needs no search for one).
        const std::size_t consumed = i < 0x100 ? 1 : 2;
        const bool zeroFree = (e & 0xFFu) != 0 && (packedLength(e) == 1 || (e & 0xFF00u) != 0);
        if (unit != 0 && packedLength(e) <= consumed && zeroFree) {
            (*direct)[i] = e;
        }
    }
    return direct;
}

template <class Table, class Build>
const Table& once(std::once_flag& flag, std::unique_ptr<Table>& table, Build build) {
    std::call_once(flag, [&] { table = build(); });
    return *table;
}

} // namespace

namespace {
std::atomic<bool> unitTableBuilt[kPageSlots];
} // namespace

const UnitTable& unitTable(CodePage page) {
    static std::once_flag flags[kPageSlots];
    static std::unique_ptr<UnitTable> tables[kPageSlots];
    const std::size_t s = pageSlot(page);
    const UnitTable& table = once(flags[s], tables[s], [&] { return buildUnitTable(page); });
    unitTableBuilt[s].store(true, std::memory_order_release);
    return table;
}

bool hasUnitTable(CodePage page) {
    return unitTableBuilt[pageSlot(page)].load(std::memory_order_acquire);
}

const BytesTable& bytesTable(CodePage page) {
    static std::once_flag flags[kPageSlots];
    static std::unique_ptr<BytesTable> tables[kPageSlots];
    const std::size_t s = pageSlot(page);
    return once(flags[s], tables[s], [&] { return buildBytesTable(page); });
}

const DirectTable& directTable(CodePage from, CodePage to) {
    static std::once_flag flags[kPageSlots][kPageSlots];
    static std::unique_ptr<DirectTable> tables[kPageSlots][kPageSlots];
    const std::size_t f = pageSlot(from);
    const std::size_t t = pageSlot(to);
    return once(flags[f][t], tables[f][t], [&] { return buildDirectTable(from, to); });
}

bool asciiPassesUnchanged(CodePage from, CodePage to) {
    const DirectTable& direct = directTable(from, to);
    for (std::uint32_t b = 1; b < 0x80; ++b) {
        if ((direct[b] & ~kHeld) != ((1u << 16) | b)) {
            return false;
        }
    }
    return true;
}

} // namespace velmo::encoding::detail
