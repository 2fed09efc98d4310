#pragma once

#include <string>
#include <string_view>

namespace velmo::encoding::detail {

// Simplified and traditional forms through OpenCC, phrase-aware, on UTF-8 text. The
// traditional side is the Taiwan standard, whose characters BIG5 can hold.
[[nodiscard]] std::string toSimplifiedUtf8(std::string_view utf8);
[[nodiscard]] std::string toTraditionalUtf8(std::string_view utf8);

} // namespace velmo::encoding::detail
