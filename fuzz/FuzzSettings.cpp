// The settings file reader on any bytes: it reads, and a value written reads back as written.
#include "IniFile.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using velmo::settings::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    IniDocument doc = IniDocument::parse(bytes);
    for (const char* key : {"imecode", "font", "size"}) {
        (void)doc.value(QStringLiteral("ime"), QString::fromLatin1(key));
    }
    // Cutting at 40 bytes may split a UTF-8 sequence, which the decoder turns into a replacement
    // character rather than failing. Line breaks are removed because a value has to stay on its
    // own line in the file.
    const QString value = QString::fromUtf8(bytes.left(40)).remove(u'\r').remove(u'\n');
    doc.setValue(QStringLiteral("path"), QStringLiteral("path"), value);
    const IniDocument reread = IniDocument::parse(doc.serialize());
    // Blanks around the value may be dropped on reading, so the trimmed value counts as read back
    // too.
    if (reread.value(QStringLiteral("path"), QStringLiteral("path")) != value.trimmed() &&
        reread.value(QStringLiteral("path"), QStringLiteral("path")) != value) {
        std::abort();
    }
    return 0;
}
