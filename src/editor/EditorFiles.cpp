/*
 * Carries text between the editor and files on disk. Opening turns bytes into shown form, then
 * into characters, then into the editor's line breaks; saving runs the other way, through
 * storedText and an encoder. The file functions convert paths and bytes and leave the reading and
 * replacing to the records layer. fileBytes and utf8FileBytes write nothing themselves, so a
 * caller looks at the refusal first and then writes.
 */
#include "EditorFiles.h"

#include <QCoreApplication>
#include <QFile>

namespace velmo::editor {
namespace {

using encoding::CodePage;

const char* pageName(CodePage page) {
    return page == CodePage::Big5 ? "BIG5" : "GBK";
}

std::filesystem::path pathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The view borrows the array's memory, so it holds only while `bytes` lives unchanged.
std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

OpenedText textOfBig5File(const QByteArray& bytes) {
    const std::string shown = encoding::textAsShown(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    OpenedText opened;
    opened.text = editorText(QString::fromStdU16String(encoding::decode(CodePage::Big5, shown)));
    // Searched in `shown`, as the text is, so the position counts after textAsShown has settled
    // the line breaks.
    opened.unstableByte = encoding::firstUnstableByte(CodePage::Big5, shown);
    return opened;
}

QByteArray readWholeFile(const QString& path) {
    // Read straight into the QByteArray, whose resize leaves new bytes as they are.
    QByteArray bytes;
    // The reader passes the size and gets back where to put the bytes; data() comes after resize,
    // which may move the buffer.
    records::readWholeFile(pathOf(path), [&bytes](std::size_t size) {
        bytes.resize(static_cast<qsizetype>(size));
        return bytes.data();
    });
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes, const QString& what) {
    records::writeWholeFile(pathOf(path), viewOf(bytes),
                            what.isEmpty() ? records::FileKind() : what.toStdString());
}

bool replaceFileIfUnchanged(const QString& path, const QByteArray& expected,
                            const QByteArray& bytes) {
    return records::replaceFileIfUnchanged(pathOf(path), viewOf(expected), viewOf(bytes));
}

encoding::Encoded storedBytes(const QString& editorText, CodePage page, LineEnds lineEnds) {
    const QString stored = storedText(editorText, lineEnds);
    encoding::Encoded encoded = encoding::encode(page, stored.toStdU16String());
    // Positions count in the editor's text, where a line break is one character.
    for (encoding::UnheldCharacter& u : encoded.unheld) {
        // For "a\nX" stored as a CR LF X, an unheld X is at 3; one CR stands before it, so it
        // becomes 2, its index in the editor text.
        u.position -= static_cast<std::size_t>(
            QStringView(stored).left(static_cast<qsizetype>(u.position)).count(u'\r'));
    }
    return encoded;
}

FileBytes fileBytes(const QString& editorText, CodePage page, LineEnds lineEnds) {
    const encoding::Encoded encoded = storedBytes(editorText, page, lineEnds);
    // One unheld character refuses the whole text. Callers tell failure by the refusal, since
    // empty bytes alone don't show it.
    if (!encoded.complete()) {
        return {{},
                QCoreApplication::translate("velmo::editor::EditorFiles",
                                            "以下字符无法以%1保存：%2，没有写入文件")
                    .arg(QString::fromLatin1(pageName(page)),
                         QString::fromStdString(
                             encoding::describeUnheld(encoded.unheld).text(messages::language())))};
    }
    return {QByteArray::fromStdString(encoded.bytes), {}};
}

QByteArray utf8FileBytes(const QString& editorText, LineEnds lineEnds) {
    return storedText(editorText, lineEnds).toUtf8();
}

QString textOfUtf8OrGbk(const QByteArray& bytes) {
    return QString::fromStdU16String(records::textOfUtf8OrGbk(viewOf(bytes)));
}

} // namespace velmo::editor
