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

// Converts BIG5 to GBK or GBK to BIG5 in place, as long as every character has a form of its
// own in the target page, of the same length, that converts back to the very same bytes (so
// that converting back undoes it exactly). Stops at the first character where that fails and
// returns its offset; the bytes before it are converted, the rest are untouched. Returns
// `size` when the whole text was converted.
[[nodiscard]] std::size_t convertPageExactlyInPlace(CodePage from, CodePage to, char* bytes,
                                                    std::size_t size);

} // namespace velmo::encoding

// The four text conversions of the editor. Each reads its input up to the first zero byte,
// returns a new string cut at its first zero byte, and never raises for any input: bytes that
// are not valid in the source page and characters without a form in the target page come out
// as the page's substitute ("?") or its best-fit stand-in.
namespace Strs {

// BIG5 (code page 950) to GBK (code page 936).
[[nodiscard]] std::string BIG5ToGBT(std::string_view big5);
// GBK to BIG5.
[[nodiscard]] std::string GBTToBIG5(std::string_view gbk);
// GBK text with traditional characters to GBK text with simplified characters.
[[nodiscard]] std::string GBTToGBS(std::string_view gbk);
// GBK text with simplified characters to GBK text with traditional (Taiwan-standard) characters.
[[nodiscard]] std::string GBSToGBT(std::string_view gbk);

// The same four, also counting into `substitutes` what they could not carry over.
[[nodiscard]] std::string BIG5ToGBTWithReport(std::string_view big5,
                                              velmo::encoding::Substitutes& substitutes);
[[nodiscard]] std::string GBTToBIG5WithReport(std::string_view gbk,
                                              velmo::encoding::Substitutes& substitutes);
[[nodiscard]] std::string GBTToGBSWithReport(std::string_view gbk,
                                             velmo::encoding::Substitutes& substitutes);
[[nodiscard]] std::string GBSToGBTWithReport(std::string_view gbk,
                                             velmo::encoding::Substitutes& substitutes);

} // namespace Strs
