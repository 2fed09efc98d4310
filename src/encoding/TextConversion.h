#pragma once

#include "CodePage.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::encoding {

// The characters a conversion could not carry over: each came out as the page's substitute
// ("?") or a best-fit stand-in. Bytes that were not valid in the source page count as U+FFFD.
struct Substitutes {
    static constexpr std::size_t kListed = 8;

    std::size_t count = 0;
    std::vector<char32_t> first; // the first kListed different ones, in text order

    void add(char32_t character);
    void add(const Substitutes& later);

private:
    void list(char32_t character);
};

// The four text conversions of the code conversion window.
enum class TextConversion {
    GbkToBig5,               // GBK (code page 936) to BIG5 (code page 950)
    Big5ToGbk,               // BIG5 to GBK
    TraditionalToSimplified, // GBK text, traditional characters made simplified
    SimplifiedToTraditional, // GBK text, simplified characters made traditional (Taiwan-standard)
};

// Converts `bytes` as `conversion` says and counts into `substitutes` what it could not carry
// over. Reads its input up to the first zero byte, returns a new string cut at its first zero
// byte, and never raises for any input: bytes that are not valid in the source page and
// characters without a form in the target page come out as the page's substitute ("?") or its
// best-fit stand-in.
[[nodiscard]] std::string convert(TextConversion conversion, std::string_view bytes,
                                  Substitutes& substitutes);

// Converts BIG5 to GBK or GBK to BIG5 in place, as long as every character has a form of its
// own in the target page, of the same length, that converts back to the very same bytes (so
// that converting back undoes it exactly). Stops at the first character where that fails and
// returns its offset; the bytes before it are converted, the rest are untouched. Returns
// `size` when the whole text was converted.
[[nodiscard]] std::size_t convertPageExactlyInPlace(CodePage from, CodePage to, char* bytes,
                                                    std::size_t size);

} // namespace velmo::encoding
