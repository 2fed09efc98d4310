#pragma once

#include "TextForms.h"

#include <QString>
#include <string>
#include <string_view>

namespace velmo::editor {

// The Qt forms of the line-break rules of TextForms.h. The editor holds every line break as "\n";
// records, unpacked INI files and the files the editor writes end their lines with CR LF.

using records::LineEnds;

// Stored text (CR LF, or a lone CR or LF) as the editor holds it.
[[nodiscard]] QString editorText(const QString& storedText);

// Editor text (or any text with lone line breaks) as it is stored: every line break CR LF.
[[nodiscard]] QString storedText(const QString& editorText, LineEnds lineEnds = LineEnds::AsShown);

// Line `n` (0-based) of the editor text, empty when it has fewer lines.
[[nodiscard]] QString editorLine(const QString& editorText, int n);

} // namespace velmo::editor
