/*
 * Fits a record's text to a wanted length by changing one line. fitForCaret chooses the line, and
 * fitEditorLine converts the text to stored form, has records::fitLine do the work and converts
 * the result back. changeBetween then narrows old and new text to the span to replace.
 */
#include "LengthFitting.h"

#include "LineBreaks.h"

#include <QCoreApplication>
#include <QStringList>

namespace velmo::editor {

EditorFitting fitEditorLine(const QString& shownText, int caretLine, std::int64_t recordLength,
                            std::optional<char> filler) {
    // Checked before the cast below, which would turn -1 into a huge line number.
    if (caretLine < 0) {
        return {shownText,
                QCoreApplication::translate("velmo::editor::LengthFitting", "光标不在任何一行上"),
                -1,
                {}};
    }
    // Fitting works on the stored form, with its CR LF breaks; the line number holds in both forms
    // because each "\n" becomes one break.
    const records::Fitting fitting =
        records::fitLine(storedText(shownText).toStdU16String(),
                         static_cast<std::size_t>(caretLine), recordLength, filler);
    if (!fitting.fitted()) {
        return {shownText, QString::fromStdString(messages::text(fitting.refusal)), caretLine, {}};
    }
    const QString line = shownText.section(u'\n', caretLine, caretLine);
    const auto equals = line.indexOf(u'=');
    return {editorText(QString::fromStdU16String(fitting.text)),
            {},
            caretLine,
            equals < 0 ? QString() : line.left(equals)};
}

namespace {

// The value of a "KEY=value" line, when the line has a key.
std::optional<QString> valueOf(const QString& line) {
    const auto equals = line.indexOf(u'=');
    // Zero is refused along with -1: "=---" has no key, while "KEY=" has an empty value.
    if (equals <= 0) {
        return std::nullopt;
    }
    return line.mid(equals + 1);
}

bool endsInFiller(const QString& line) {
    const std::optional<QString> value = valueOf(line);
    return value && records::trailingFiller(value->toStdU16String()).has_value();
}

} // namespace

int fillerLine(const QString& shownText) {
    const std::optional<std::size_t> line =
        records::fillerLine(storedText(shownText).toStdU16String());
    return line ? static_cast<int>(*line) : -1;
}

EditorFitting fitForCaret(const QString& shownText, int caretLine, std::int64_t recordLength) {
    const QString line = shownText.section(u'\n', caretLine, caretLine);
    const int filler = fillerLine(shownText);
    // A negative caret line goes on to fitEditorLine to be refused, even when a filler line
    // exists; section() would count it from the end of the text.
    if (caretLine >= 0 && !endsInFiller(line) && filler >= 0) {
        return fitEditorLine(shownText, filler, recordLength);
    }
    return fitEditorLine(shownText, caretLine, recordLength);
}

QString currentLengthLabel(std::int64_t currentLength, std::int64_t recordLength) {
    return QCoreApplication::translate("velmo::editor::LengthFitting", "当前长度：%1")
               .arg(currentLength) +
           QString::fromStdString(
               messages::text(records::lengthDifference(currentLength, recordLength)));
}

TextChange changeBetween(const QString& before, const QString& after) {
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) {
        ++head;
    }
    qsizetype tail = 0;
    // The tail may not reach into the head, or repeated filler would be counted twice. From "A=--"
    // to "A=---" the head is 4 and the tail 0, which gives {4, 4, "-"}.
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    return {head, before.size() - tail, after.mid(head, after.size() - head - tail)};
}

} // namespace velmo::editor
