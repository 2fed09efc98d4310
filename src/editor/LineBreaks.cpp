/*
 * Converts QString text between the editor's line breaks and the stored ones by handing UTF-16
 * views to the records functions.
 */
#include "LineBreaks.h"

#include <QStringList>

namespace velmo::editor {
namespace {

std::u16string_view viewOf(const QString& text) {
    // The view borrows the QString's buffer, so `text` must outlive it.
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

QString editorText(const QString& storedText) {
    return QString::fromStdU16String(records::editorText(viewOf(storedText)));
}

QString storedText(const QString& editorText, LineEnds lineEnds) {
    return QString::fromStdU16String(records::storedText(viewOf(editorText), lineEnds));
}

QString editorLine(const QString& editorText, int n) {
    return editorText.split(u'\n').value(n);
}

} // namespace velmo::editor
