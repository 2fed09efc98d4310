#include "EditorFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::editor {
namespace {

using encoding::CodePage;

const char* pageName(CodePage page) {
    return page == CodePage::Big5 ? "BIG5" : "GBK";
}

// `format` comes marked for translation; an empty `what` is a plain "文件".
[[noreturn]] void throwFileError(const char* format, const QString& what, const QString& path,
                                 const QString& reason) {
    const QString kind =
        what.isEmpty() ? QCoreApplication::translate("velmo::editor::EditorFiles", "文件") : what;
    throw FileError(QCoreApplication::translate("velmo::editor::EditorFiles", format)
                        .arg(kind, QDir::toNativeSeparators(path), reason)
                        .toStdString());
}

[[noreturn]] void throwWriteError(const QFileDevice& file, const QString& what) {
    throwFileError(QT_TRANSLATE_NOOP("velmo::editor::EditorFiles", "无法写入%1 %2：%3"), what,
                   file.fileName(), file.errorString());
}

// Stages `bytes` for `path`; the caller commits or cancels.
void stage(QSaveFile& file, const QByteArray& bytes, const QString& what) {
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throwWriteError(file, what);
    }
}

void commit(QSaveFile& file, const QString& what) {
    if (!file.commit()) {
        throwWriteError(file, what);
    }
}

// Opens `path` for reading, never blocking: a FIFO or a device would hang the window, and only a
// regular file is a text the editor can hold.
void openRegularFile(QFile& file, const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throwFileError(QT_TRANSLATE_NOOP("velmo::editor::EditorFiles", "无法打开%1 %2：%3"),
                       QString(), path, qt_error_string(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throwFileError(
            QT_TRANSLATE_NOOP("velmo::editor::EditorFiles", "无法打开%1 %2：%3"), QString(), path,
            QCoreApplication::translate("velmo::editor::EditorFiles", "它不是一个普通文件"));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throwFileError(QT_TRANSLATE_NOOP("velmo::editor::EditorFiles", "无法打开%1 %2：%3"),
                       QString(), path, file.errorString());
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
    QFile file;
    openRegularFile(file, path);
    return file.readAll();
}

void writeWholeFile(const QString& path, const QByteArray& bytes, const QString& what) {
    QSaveFile file(path);
    stage(file, bytes, what);
    commit(file, what);
}

bool replaceFileIfUnchanged(const QString& path, const QByteArray& expected,
                            const QByteArray& bytes) {
    const QString what;
    QSaveFile file(path);
    stage(file, bytes, what);
    QByteArray current;
    try {
        current = readWholeFile(path);
    } catch (const FileError&) {
        file.cancelWriting();
        return false;
    }
    if (current != expected) {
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
                QCoreApplication::translate("velmo::editor::EditorFiles",
                                            "以下字符无法以%1保存：%2，没有写入文件")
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

// OpenSSL's SHA-256 uses the processor's SHA instructions: 0.8 µs for a 700-byte record against
// 4.7 µs with QCryptographicHash (Qt 6.4); an export of 12,000 records spent a third of its time
// hashing with Qt.
std::string sha256Hex(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // Fetched once: OpenSSL looks the algorithm up again on every implicit fetch.
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> sha256(
        EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free);
    if (!sha256 ||
        EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, sha256.get(), nullptr) !=
            1 ||
        length != digest.size()) {
        throw std::runtime_error("无法计算 SHA-256：OpenSSL 的 SHA-256 不可用");
    }
    return QByteArray(reinterpret_cast<const char*>(digest.data()), digest.size())
        .toHex()
        .toStdString();
}

} // namespace velmo::editor
