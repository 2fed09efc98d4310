#pragma once

#include "CodePage.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace velmo::editor {

// A file that cannot be read or written; the message names the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An unpacked INI file as the editor shows it.
struct OpenedText {
    QString text; // lines end with "\n", as the editor holds them
    // Where the file holds bytes that would not come back the same when written as BIG5.
    std::optional<std::size_t> unstableByte;
};

// Bytes of a BIG5 file as the editor shows them: up to the first zero byte, every line break
// made one, decoded straight to Unicode.
[[nodiscard]] OpenedText textOfBig5File(const QByteArray& bytes);

[[nodiscard]] QByteArray readWholeFile(const QString& path);
// Replaces the file whole, or leaves it as it was: a FileError names the file and the reason.
void writeWholeFile(const QString& path, const QByteArray& bytes);

enum class LineEnds {
    AsShown,        // the text's own line breaks, as CR LF, nothing added at the end
    AfterEveryLine, // every line, the last one too, followed by CR LF
};

// The editor text in `page`, or, when the page cannot hold some of its characters, the message
// that names them (nothing is to be written then).
struct FileBytes {
    QByteArray bytes;
    QString refusal;
};
[[nodiscard]] FileBytes fileBytes(const QString& editorText, encoding::CodePage page,
                                  LineEnds lineEnds);
// The editor text as UTF-8, which holds every character.
[[nodiscard]] QByteArray utf8FileBytes(const QString& editorText, LineEnds lineEnds);

// help.txt: UTF-8 where it is valid UTF-8, GBK otherwise.
[[nodiscard]] QString helpText(const QByteArray& bytes);

} // namespace velmo::editor
