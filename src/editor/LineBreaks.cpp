#include "LineBreaks.h"

#include <QStringList>

namespace velmo::editor {

std::u16string editorText(std::u16string_view storedText) {
    std::u16string text;
    text.reserve(storedText.size());
    for (std::size_t i = 0; i < storedText.size(); ++i) {
        const char16_t c = storedText[i];
        if (c == u'\r') {
            text += u'\n';
            if (i + 1 < storedText.size() && storedText[i + 1] == u'\n') {
                ++i;
            }
        } else {
            text += c;
        }
    }
    return text;
}

QString editorText(const QString& storedText) {
    return QString::fromStdU16String(
        editorText(std::u16string_view(reinterpret_cast<const char16_t*>(storedText.utf16()),
                                       static_cast<std::size_t>(storedText.size()))));
}

std::u16string storedText(std::u16string_view editorText, LineEnds lineEnds) {
    // Any break the text holds (CR LF, CR or LF) becomes exactly one CR LF.
    std::u16string text;
    text.reserve(editorText.size() + editorText.size() / 16 + 2);
    for (const char16_t c : ::velmo::editor::editorText(editorText)) {
        if (c == u'\n') {
            text += u"\r\n";
        } else {
            text += c;
        }
    }
    if (lineEnds == LineEnds::AfterEveryLine && !text.empty() && !text.ends_with(u"\r\n")) {
        text += u"\r\n";
    }
    return text;
}

QString storedText(const QString& editorText, LineEnds lineEnds) {
    return QString::fromStdU16String(
        storedText(std::u16string_view(reinterpret_cast<const char16_t*>(editorText.utf16()),
                                       static_cast<std::size_t>(editorText.size())),
                   lineEnds));
}

QString editorLine(const QString& editorText, int n) {
    return editorText.split(u'\n').value(n);
}

} // namespace velmo::editor
