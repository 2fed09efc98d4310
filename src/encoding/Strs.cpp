#include "Strs.h"

#include "ChineseForms.h"
#include "CodePage.h"
#include "IcuConverter.h"
#include "PageTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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
// is enough for clean text; a run converted by ICU may need more and grows the string.
class Output {
public:
    explicit Output(std::size_t inputSize) : bytes_(inputSize + kSlack, '\0') {}

    // Room for `count` more bytes at `at`; returns where `at` now is.
    char* reserve(char* at, std::size_t count) {
        const std::size_t used = static_cast<std::size_t>(at - bytes_.data());
        if (used + count + kSlack > bytes_.size()) {
            bytes_.resize(2 * (used + count + kSlack));
        }
        return bytes_.data() + used;
    }
    char* begin() { return bytes_.data(); }

    // The bytes up to `end`, cut at the first zero byte.
    std::string take(char* end) {
        bytes_.resize(static_cast<std::size_t>(end - bytes_.data()));
        return cutAtFirstZero(std::move(bytes_));
    }

private:
    static constexpr std::size_t kSlack = 16;
    std::string bytes_;
};

// Appends what a plain ICU round trip gives for a run the direct table does not cover, keeping
// room for the `rest` input bytes after it.
char* convertRunThroughIcu(std::string_view run, std::size_t rest, CodePage from, CodePage to,
                           Output& out, char* o, Substitutes* substitutes) {
    const std::u16string text = detail::threadConverter(from).toUnicode(run);
    if (substitutes != nullptr) {
        for (const auto& unheld : velmo::encoding::encode(to, text).unheld) {
            substitutes->add(unheld.character);
        }
    }
    const std::string bytes = detail::threadConverter(to).fromUnicode(text);
    o = out.reserve(o, bytes.size() + rest);
    std::memcpy(o, bytes.data(), bytes.size());
    return o + bytes.size();
}

// BIG5 <-> GBK: each valid character through the direct table, anything else (invalid or
// unassigned bytes) through ICU, decoded and encoded back exactly as a plain ICU round trip does.
// The plain conversions are compiled without any of the report's code: a check for it in the
// loop, even one never taken, left GCC short of registers, so that the output pointer went to
// memory and back for every character (a tenth slower than without the report).
template <bool kReport>
std::string convertPage(std::string_view input, CodePage from, CodePage to,
                        [[maybe_unused]] Substitutes* substitutes) {
    const std::string_view in = upToFirstZero(input);
    const detail::DirectTable& direct = detail::directTable(from, to);
    const bool asciiUnchanged = detail::asciiPassesUnchanged(from, to);
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();

    Output out(n);
    char* o = out.begin();
    std::size_t i = 0;
    while (i < n) {
        std::uint32_t e = 0;
        std::size_t consumed = 1;
        if (p[i] < 0x80) {
            // Keys, numbers and line breaks of a record come eight bytes at a time.
            if (asciiUnchanged && i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if ((word & 0x8080808080808080u) == 0) {
                    std::memcpy(o, &word, 8);
                    o += 8;
                    i += 8;
                    continue;
                }
            }
            e = direct[p[i]];
        } else if (i + 1 < n) {
            e = direct[detail::sequenceIndex(p[i], p[i + 1])];
            consumed = 2;
        }
        if (e != 0) [[likely]] {
            if constexpr (kReport) {
                if (!(e & detail::kHeld)) [[unlikely]] {
                    const std::size_t index =
                        consumed == 1 ? p[i] : detail::sequenceIndex(p[i], p[i + 1]);
                    substitutes->add(detail::unitTable(from)[index]);
                }
            }
            o[0] = static_cast<char>(e & 0xFFu);
            o[1] = static_cast<char>((e >> 8) & 0xFFu);
            o += detail::packedLength(e);
            i += consumed;
            continue;
        }
        const std::size_t end = detail::segmentEnd(in, i);
        o = convertRunThroughIcu(in.substr(i, end - i), n - end, from, to, out, o, substitutes);
        i = end;
    }
    return out.take(o);
}

template <class FormMapping>
std::string mapForms(std::string_view gbk, FormMapping mapping,
                     Substitutes* substitutes = nullptr) {
    const std::u16string text = velmo::encoding::decode(CodePage::Gbk, upToFirstZero(gbk));
    const std::string mapped = mapping(velmo::encoding::toUtf8(text));
    velmo::encoding::Encoded encoded =
        velmo::encoding::encode(CodePage::Gbk, velmo::encoding::fromUtf8(mapped));
    if (substitutes != nullptr) {
        for (const auto& unheld : encoded.unheld) {
            substitutes->add(unheld.character);
        }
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

namespace Strs {

std::string BIG5ToGBT(std::string_view big5) {
    return convertPage<false>(big5, CodePage::Big5, CodePage::Gbk, nullptr);
}

std::string GBTToBIG5(std::string_view gbk) {
    return convertPage<false>(gbk, CodePage::Gbk, CodePage::Big5, nullptr);
}

std::string GBTToGBS(std::string_view gbk) {
    return mapForms(gbk, detail::toSimplifiedUtf8);
}

std::string GBSToGBT(std::string_view gbk) {
    return mapForms(gbk, detail::toTraditionalUtf8);
}

std::string BIG5ToGBTWithReport(std::string_view big5, Substitutes& substitutes) {
    return convertPage<true>(big5, CodePage::Big5, CodePage::Gbk, &substitutes);
}

std::string GBTToBIG5WithReport(std::string_view gbk, Substitutes& substitutes) {
    return convertPage<true>(gbk, CodePage::Gbk, CodePage::Big5, &substitutes);
}

std::string GBTToGBSWithReport(std::string_view gbk, Substitutes& substitutes) {
    return mapForms(gbk, detail::toSimplifiedUtf8, &substitutes);
}

std::string GBSToGBTWithReport(std::string_view gbk, Substitutes& substitutes) {
    return mapForms(gbk, detail::toTraditionalUtf8, &substitutes);
}

} // namespace Strs
