#include "LineBreaks.h"

#include <QStringList>

namespace velmo::editor {

QString editorText(const QString& storedText) {
    QString text = storedText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString storedText(const QString& editorText, LineEnds lineEnds) {
    QString text = editorText;
    if (lineEnds == LineEnds::AfterEveryLine && !text.isEmpty() && !text.endsWith(u'\n')) {
        text += u'\n';
    }
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QString editorLine(const QString& editorText, int n) {
    return editorText.split(u'\n').value(n);
}

} // namespace velmo::editor
