#pragma once

#include "ConversionDocument.h"

#include <QString>
#include <vector>

// The words of the code conversion window that its layout and its commands both use.
namespace velmo::dialogs::conversion {

[[nodiscard]] QString captionError();
// “国”、“后” for a message.
[[nodiscard]] QString quoted(const std::vector<char32_t>& characters);
// What a conversion's button says: "GBK → BIG5", "繁 → 简".
[[nodiscard]] QString conversionName(encoding::TextConversion conversion);
// What a conversion does, for its button's tooltip.
[[nodiscard]] QString conversionText(encoding::TextConversion conversion);
[[nodiscard]] QString lineEndingText(editor::LineEnding ending);

} // namespace velmo::dialogs::conversion
