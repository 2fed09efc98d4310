#include "ImportedText.h"

#include "CodePage.h"

#include <QCoreApplication>
#include <unicode/utf8.h>

namespace velmo::editor {

ImportedText importedRecordText(std::string_view bytes, const std::string& fileName) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    const std::size_t skipped = bytes.starts_with(kBom) ? kBom.size() : 0;
    bytes.remove_prefix(skipped);
    // ICU's own UTF-8 check: overlong forms, surrogates and cut-off sequences all fail it.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t i = 0; i < length;) {
        const std::int64_t at = i;
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        const auto refusal = [&](const char* text) {
            return ImportedText{
                {},
                QCoreApplication::translate("velmo::editor::ImportedText", text)
                    .arg(QString::fromStdString(fileName),
                         QString::number(at + static_cast<std::int64_t>(skipped) + 1))
                    .toStdString()};
        };
        if (c < 0) {
            return refusal(QT_TRANSLATE_NOOP("velmo::editor::ImportedText",
                                             "文件 %1 第 %2 个字节不是有效的UTF-8，没有导入"));
        }
        if (c == 0) {
            return refusal(QT_TRANSLATE_NOOP(
                "velmo::editor::ImportedText",
                "文件 %1 第 %2 个字节是空字符（U+0000），记录中不能有它，没有导入"));
        }
    }
    // The line ends the way the editor makes them: every lone CR or LF becomes CR LF.
    return {encoding::fromUtf8(encoding::textAsShown(bytes)), {}};
}

} // namespace velmo::editor
