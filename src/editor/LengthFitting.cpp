#include "LengthFitting.h"

#include "LineBreaks.h"

#include <QCoreApplication>

namespace velmo::editor {

EditorFitting fitEditorLine(const QString& shownText, int caretLine, std::int64_t recordLength,
                            std::optional<char> filler) {
    if (caretLine < 0) {
        return {shownText,
                QCoreApplication::translate("velmo::editor::LengthFitting", "光标不在任何一行上")};
    }
    const records::Fitting fitting =
        records::fitLine(storedText(shownText).toStdU16String(),
                         static_cast<std::size_t>(caretLine), recordLength, filler);
    if (!fitting.fitted()) {
        return {shownText, QString::fromStdString(fitting.refusal)};
    }
    return {editorText(QString::fromStdU16String(fitting.text)), {}};
}

QString currentLengthLabel(std::int64_t currentLength, std::int64_t recordLength) {
    return QCoreApplication::translate("velmo::editor::LengthFitting", "当前长度：%1")
               .arg(currentLength) +
           QString::fromStdString(records::lengthDifference(currentLength, recordLength));
}

} // namespace velmo::editor
