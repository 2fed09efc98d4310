#pragma once

#include "CodePage.h"
#include "Files.h"
#include "LineBreaks.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmo::editor {

using records::FileError;

// An unpacked INI file as the editor shows it.
struct OpenedText {
    QString text; // lines end with "\n", as the editor holds them
    // Where the file holds bytes that would not come back the same when written as BIG5.
    std::optional<std::size_t> unstableByte;
};

// Bytes of a BIG5 file as the editor shows them: up to the first zero byte, every line break
// made one, decoded straight to Unicode.
[[nodiscard]] OpenedText textOfBig5File(const QByteArray& bytes);

// The Qt forms of the whole-file reads and writes in Files.h.
[[nodiscard]] QByteArray readWholeFile(const QString& path);
// Replaces the file whole, or leaves it as it was: a FileError names the file and the reason.
// `what` names the kind of file in the message ("设置文件"); empty, it is a plain "文件".
void writeWholeFile(const QString& path, const QByteArray& bytes, const QString& what = {});
// Replaces the file whole only while it still holds `expected`; false (and nothing written)
// when it holds anything else. The comparison is made after the new bytes are staged, right
// before they replace the file.
[[nodiscard]] bool replaceFileIfUnchanged(const QString& path, const QByteArray& expected,
                                          const QByteArray& bytes);

// The editor text as stored in `page` (every line break CR LF), and the characters the page
// cannot hold, at their positions in the editor text.
[[nodiscard]] encoding::Encoded storedBytes(const QString& editorText, encoding::CodePage page,
                                            LineEnds lineEnds);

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

// Text that may come from either kind of system: UTF-8 where it is valid UTF-8, GBK otherwise
// (help.txt, velmo.ini).
[[nodiscard]] QString textOfUtf8OrGbk(const QByteArray& bytes);

} // namespace velmo::editor
