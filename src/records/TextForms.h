#pragma once

#include "Catalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo::records {

// The forms of a record's text, and the one place that knows how line breaks are held. A record
// stores every line break as CR LF; the editor holds each as "\n"; files brought back from other
// programs may end their lines in LF, CR LF or CR.

enum class LineEnds {
    AsShown,        // the text's own line breaks, as CR LF, nothing added at the end
    AfterEveryLine, // every line, the last one too, followed by CR LF
};

// Stored text (CR LF, or a lone CR or LF) as the editor holds it.
[[nodiscard]] std::u16string editorText(std::u16string_view storedText);

// Editor text (or any text with lone line breaks) as it is stored: every line break CR LF.
[[nodiscard]] std::u16string storedText(std::u16string_view editorText,
                                        LineEnds lineEnds = LineEnds::AsShown);

// Text that may come from either kind of system: UTF-8 where it is valid UTF-8, GBK otherwise
// (help.txt, velmo.ini).
[[nodiscard]] std::u16string textOfUtf8OrGbk(std::string_view bytes);

// A record text file as a user brings it back from another program: UTF-8, with or without a
// UTF-8 byte order mark, lines ending in LF, CR LF or CR. Gives the record text as the pack layer
// holds it (every line break CR LF), or a refusal naming the file and the byte: invalid UTF-8 and
// the character U+0000 are refused, as no record can hold them.
struct ImportedText {
    std::u16string text;
    std::optional<messages::Phrase> refusal; // none when the file was taken
    [[nodiscard]] bool taken() const { return !refusal; }
};

// `fileName` is what the refusal calls the file.
[[nodiscard]] ImportedText importedRecordText(std::string_view fileBytes,
                                              const std::string& fileName);

} // namespace velmo::records
