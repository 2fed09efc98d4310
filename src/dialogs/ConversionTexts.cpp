/*
 * Supplies the wording the code conversion window shows for conversions, line ends and lists of
 * characters. Each function builds its string anew from its arguments and keeps no state.
 * Translated strings go through CodeConversionDialog::tr, so they share that class's translation
 * context and must be looked up there.
 */
#include "ConversionTexts.h"

#include "CodeConversionDialog.h"

#include <QStringList>

namespace velmo::dialogs::conversion {

using editor::LineEnding;
using encoding::TextConversion;

QString captionError() {
    return CodeConversionDialog::tr("错误");
}

QString quoted(const std::vector<char32_t>& characters) {
    QStringList parts;
    for (const char32_t c : characters) {
        // fromUcs4 turns a code point above U+FFFF into a surrogate pair, so it still appears as
        // one quoted character. 后 and 里 give “后”、“里”; an empty vector gives an empty string.
        parts.append(CodeConversionDialog::tr("“%1”").arg(QString::fromUcs4(&c, 1)));
    }
    return parts.join(CodeConversionDialog::tr("、"));
}

QString conversionName(TextConversion conversion) {
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return QStringLiteral("GBK → BIG5");
    case TextConversion::Big5ToGbk:
        return QStringLiteral("BIG5 → GBK");
    case TextConversion::TraditionalToSimplified:
        return CodeConversionDialog::tr("繁 → 简");
    case TextConversion::SimplifiedToTraditional:
        return CodeConversionDialog::tr("简 → 繁");
    }
    return {};
}

QString conversionText(TextConversion conversion) {
    QString what;
    switch (conversion) {
    case TextConversion::GbkToBig5:
        what = CodeConversionDialog::tr("把 GBK（或 UTF-8）文本转换为 BIG5 编码");
        break;
    case TextConversion::Big5ToGbk:
        what = CodeConversionDialog::tr("把 BIG5 文本转换为 GBK 编码，字形不变");
        break;
    case TextConversion::TraditionalToSimplified:
        what = CodeConversionDialog::tr(
            "把繁体字转换为简体字，编码不变（BIG5 文本转换后为 GBK 编码：BIG5 没有简体字）");
        break;
    case TextConversion::SimplifiedToTraditional:
        what = CodeConversionDialog::tr(
            "把简体字转换为繁体字，编码不变（BIG5 文本转换后为 GBK 编码）");
        break;
    }
    // The name forms the first line; updateCommands may append a further line about the encoding
    // read.
    return conversionName(conversion) + u'\n' + what;
}

// The list stores the enum value as item data and finds entries by it, so this wording can change
// freely.
QString lineEndingText(LineEnding ending) {
    switch (ending) {
    case LineEnding::CrLf:
        return CodeConversionDialog::tr("CR LF（Windows）");
    case LineEnding::Lf:
        return CodeConversionDialog::tr("LF（Linux）");
    case LineEnding::Mixed:
        return CodeConversionDialog::tr("混合（保持原样）");
    }
    return {};
}

} // namespace velmo::dialogs::conversion
