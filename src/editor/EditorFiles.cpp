#include "EditorFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace velmo::editor {
namespace {

using encoding::CodePage;

const char* pageName(CodePage page) {
    return page == CodePage::Big5 ? "BIG5" : "GBK";
}

[[noreturn]] void throwFileError(const char* format, const QString& what, const QString& path,
                                 const QString& reason) {
    throw FileError(
        QString::fromUtf8(format).arg(what, QDir::toNativeSeparators(path), reason).toStdString());
}

// Stages `bytes` for `path`; the caller commits or cancels.
void stage(QSaveFile& file, const QByteArray& bytes, const QString& what) {
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throwFileError("无法写入%1 %2：%3", what, file.fileName(), file.errorString());
    }
}

void commit(QSaveFile& file, const QString& what) {
    if (!file.commit()) {
        throwFileError("无法写入%1 %2：%3", what, file.fileName(), file.errorString());
    }
}

} // namespace

OpenedText textOfBig5File(const QByteArray& bytes) {
    const std::string shown = encoding::textAsShown(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    OpenedText opened;
    opened.text = editorText(QString::fromStdU16String(encoding::decode(CodePage::Big5, shown)));
    opened.unstableByte = encoding::firstUnstableByte(CodePage::Big5, shown);
    return opened;
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throwFileError("无法打开%1 %2：%3", QStringLiteral("文件"), path, file.errorString());
    }
    return file.readAll();
}

void writeWholeFile(const QString& path, const QByteArray& bytes, const QString& what) {
    QSaveFile file(path);
    stage(file, bytes, what);
    commit(file, what);
}

bool replaceFileIfUnchanged(const QString& path, const QByteArray& expected,
                            const QByteArray& bytes) {
    const QString what = QStringLiteral("文件");
    QSaveFile file(path);
    stage(file, bytes, what);
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != expected) {
        file.cancelWriting();
        return false;
    }
    commit(file, what);
    return true;
}

encoding::Encoded storedBytes(const QString& editorText, CodePage page, LineEnds lineEnds) {
    const QString stored = storedText(editorText, lineEnds);
    encoding::Encoded encoded = encoding::encode(page, stored.toStdU16String());
    // Positions count in the editor's text, where a line break is one character.
    for (encoding::UnheldCharacter& u : encoded.unheld) {
        u.position -= static_cast<std::size_t>(
            QStringView(stored).left(static_cast<qsizetype>(u.position)).count(u'\r'));
    }
    return encoded;
}

FileBytes fileBytes(const QString& editorText, CodePage page, LineEnds lineEnds) {
    const encoding::Encoded encoded = storedBytes(editorText, page, lineEnds);
    if (!encoded.complete()) {
        return {{},
                QStringLiteral("以下字符无法以%1保存：%2，没有写入文件")
                    .arg(QString::fromLatin1(pageName(page)),
                         QString::fromStdString(encoding::describeUnheld(encoded.unheld)))};
    }
    return {QByteArray::fromStdString(encoded.bytes), {}};
}

QByteArray utf8FileBytes(const QString& editorText, LineEnds lineEnds) {
    return storedText(editorText, lineEnds).toUtf8();
}

QString textOfUtf8OrGbk(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromStdU16String(encoding::decode(CodePage::Gbk, bytes.toStdString()));
}

std::string sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace velmo::editor
