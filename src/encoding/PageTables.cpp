#include "PageTables.h"

#include "IcuConverter.h"

#include <memory>
#include <mutex>
#include <string>

namespace velmo::encoding::detail {
namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;

std::uint32_t pack(std::string_view bytes) {
    std::uint32_t e = static_cast<std::uint32_t>(bytes.size()) << 16;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        e |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return e;
}

// Records the sequence when ICU decodes it, strictly, to exactly one BMP unit.
void learnSequence(IcuConverter& icu, PageTables& t, std::size_t index, std::string_view seq) {
    std::u16string units;
    if (icu.toUnicodeStrict(seq, units) && units.size() == 1 && units[0] != 0 &&
        (units[0] < 0xD800 || units[0] > 0xDFFF)) {
        t.unitOf[index] = units[0];
    }
}

std::unique_ptr<PageTables> buildPageTables(CodePage page) {
    auto t = std::make_unique<PageTables>();
    IcuConverter icu(page);
    for (unsigned b = 1; b < 0x80; ++b) {
        const char seq[1] = {static_cast<char>(b)};
        learnSequence(icu, *t, b, std::string_view(seq, 1));
    }
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            const char seq[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            learnSequence(icu, *t, sequenceIndex(lead, trail), std::string_view(seq, 2));
        }
    }
    std::u16string back;
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            continue; // a lone surrogate has no form; encode() handles pairs itself
        }
        const char16_t unit = static_cast<char16_t>(u);
        const std::string bytes = icu.fromUnicode(std::u16string_view(&unit, 1));
        if (bytes.empty() || bytes.size() > 2) {
            continue;
        }
        std::uint32_t e = pack(bytes);
        if (icu.toUnicodeStrict(bytes, back) && back.size() == 1 && back[0] == unit) {
            e |= kHeld;
        }
        t->bytesOf[u] = e;
    }
    return t;
}

std::unique_ptr<DirectTable> buildDirectTable(CodePage from, CodePage to) {
    auto direct = std::make_unique<DirectTable>();
    const PageTables& source = pageTables(from);
    const PageTables& target = pageTables(to);
    for (std::size_t i = 0; i < direct->size(); ++i) {
        const char16_t unit = source.unitOf[i];
        const std::uint32_t e = target.bytesOf[unit] & ~kHeld;
        // The converter writes in place and relies on a hit never growing the text.
        const std::size_t consumed = i < 0x100 ? 1 : 2;
        if (unit != 0 && packedLength(e) <= consumed) {
            (*direct)[i] = e;
        }
    }
    return direct;
}

std::size_t slot(CodePage page) {
    return page == CodePage::Big5 ? 0 : 1;
}

} // namespace

const PageTables& pageTables(CodePage page) {
    static std::once_flag once[2];
    static std::unique_ptr<PageTables> tables[2];
    const std::size_t s = slot(page);
    std::call_once(once[s], [&] { tables[s] = buildPageTables(page); });
    return *tables[s];
}

const DirectTable& directTable(CodePage from, CodePage to) {
    static std::once_flag once[2][2];
    static std::unique_ptr<DirectTable> tables[2][2];
    const std::size_t f = slot(from);
    const std::size_t t = slot(to);
    std::call_once(once[f][t], [&] { tables[f][t] = buildDirectTable(from, to); });
    return *tables[f][t];
}

bool asciiPassesUnchanged(CodePage from, CodePage to) {
    const DirectTable& direct = directTable(from, to);
    for (std::uint32_t b = 1; b < 0x80; ++b) {
        if (direct[b] != ((1u << 16) | b)) {
            return false;
        }
    }
    return true;
}

} // namespace velmo::encoding::detail
