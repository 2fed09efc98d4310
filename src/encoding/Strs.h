#pragma once

#include <string>
#include <string_view>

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

} // namespace Strs
