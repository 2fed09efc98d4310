#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velmo::editor {

// The one place that knows how line breaks are held. The editor holds every line break as "\n";
// records, unpacked INI files and the files the editor writes end their lines with CR LF. The
// UTF-16 forms serve callers without Qt strings (the command-line import).

enum class LineEnds {
    AsShown,        // the text's own line breaks, as CR LF, nothing added at the end
    AfterEveryLine, // every line, the last one too, followed by CR LF
};

// Stored text (CR LF, or a lone CR or LF) as the editor holds it.
[[nodiscard]] std::u16string editorText(std::u16string_view storedText);
[[nodiscard]] QString editorText(const QString& storedText);

// Editor text (or any text with lone line breaks) as it is stored: every line break CR LF.
[[nodiscard]] std::u16string storedText(std::u16string_view editorText,
                                        LineEnds lineEnds = LineEnds::AsShown);
[[nodiscard]] QString storedText(const QString& editorText, LineEnds lineEnds = LineEnds::AsShown);

// Line `n` (0-based) of the editor text, empty when it has fewer lines.
[[nodiscard]] QString editorLine(const QString& editorText, int n);

} // namespace velmo::editor
