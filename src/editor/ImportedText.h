#pragma once

#include <string>
#include <string_view>

namespace velmo::editor {

// A record text file as a user brings it back from another program: UTF-8, with or without a
// UTF-8 byte order mark, lines ending in LF, CR LF or CR. Gives the record text as the pack layer
// holds it (every line break CR LF), or a refusal naming the file and the byte: invalid UTF-8 and
// the character U+0000 are refused, as no record can hold them.
struct ImportedText {
    std::u16string text;
    std::string refusal; // UTF-8; empty when the file was taken
    [[nodiscard]] bool taken() const { return refusal.empty(); }
};

// `fileName` is what the refusal calls the file.
[[nodiscard]] ImportedText importedRecordText(std::string_view fileBytes,
                                              const std::string& fileName);

} // namespace velmo::editor
