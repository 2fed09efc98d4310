#include "EditorFiles.h"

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

} // namespace

OpenedText textOfBig5File(const QByteArray& bytes) {
    const std::string shown = encoding::textAsShown(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    OpenedText opened;
    opened.text = QString::fromStdU16String(encoding::decode(CodePage::Big5, shown));
    opened.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    opened.unstableByte = encoding::firstUnstableByte(CodePage::Big5, shown);
    return opened;
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(QStringLiteral("无法打开文件 %1：%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString())
                            .toStdString());
    }
    return file.readAll();
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileError(QStringLiteral("无法写入文件 %1：%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString())
                            .toStdString());
    }
}

namespace {

QString withLineEnds(const QString& editorText, LineEnds lineEnds) {
    if (lineEnds == LineEnds::AfterEveryLine && !editorText.isEmpty() &&
        !editorText.endsWith(u'\n')) {
        return editorText + u'\n';
    }
    return editorText;
}

// The editor's line breaks are "\n"; files take CR LF.
QByteArray withCrLf(QByteArray bytes) {
    return bytes.replace("\n", "\r\n");
}

} // namespace

FileBytes fileBytes(const QString& editorText, CodePage page, LineEnds lineEnds) {
    const QString text = withLineEnds(editorText, lineEnds);
    const encoding::Encoded encoded = encoding::encode(page, text.toStdU16String());
    if (!encoded.complete()) {
        return {{},
                QStringLiteral("以下字符无法以%1保存：%2，没有写入文件")
                    .arg(QString::fromLatin1(pageName(page)),
                         QString::fromStdString(encoding::describeUnheld(encoded.unheld)))};
    }
    return {withCrLf(QByteArray::fromStdString(encoded.bytes)), {}};
}

QByteArray utf8FileBytes(const QString& editorText, LineEnds lineEnds) {
    return withCrLf(withLineEnds(editorText, lineEnds).toUtf8());
}

QString helpText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromStdU16String(encoding::decode(CodePage::Gbk, bytes.toStdString()));
}

} // namespace velmo::editor
