#pragma once

#include "Catalogue.h"

// The texts of the encoding layer: characters a code page cannot hold, converters that cannot
// be set up.
namespace velmo::messages {

inline constexpr Message kUnheldCharacter{"“%1”（第 %2 个字符）", "“%1” (character %2)"};
inline constexpr Message kEnumerationComma{"、", ", "};
inline constexpr Message kNoOpenCCConfiguration{"无法载入 OpenCC 的配置 %1：%2",
                                                "Cannot load the OpenCC configuration %1: %2"};
inline constexpr Message kNoIcuConverter{"无法打开 ICU 的转换器 %1：%2",
                                         "Cannot open the ICU converter %1: %2"};
inline constexpr Message kIcuFailed{"ICU 出错（%1）：%2", "ICU failed (%1): %2"};

} // namespace velmo::messages
