#pragma once

#include "Fitting.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::editor {

// The editor's form: its text holds "\n" line breaks and `caretLine` is the caret's line in it.
// The fitted text comes back in the editor's form.
struct EditorFitting {
    QString text;
    QString refusal;
    int line = -1; // the line fitted (0-based)
    QString key;   // its key ("REMARK"), empty for a line without "="
    [[nodiscard]] bool fitted() const { return refusal.isEmpty(); }
};
[[nodiscard]] EditorFitting fitEditorLine(const QString& editorText, int caretLine,
                                          std::int64_t recordLength,
                                          std::optional<char> filler = {});

// The record's own filler line: the last "KEY=" line after the header whose value ends in a run
// of filler (such as "REMARK=-----"); -1 when there is none.
[[nodiscard]] int fillerLine(const QString& editorText);

// What 补齐长度 fits: the caret's line when its value ends in filler; otherwise the record's
// filler line, when it has one; otherwise the caret's line (padding it with spaces).
[[nodiscard]] EditorFitting fitForCaret(const QString& editorText, int caretLine,
                                        std::int64_t recordLength);

// The one span in which `after` differs from `before`: the characters [from, to) of `before`
// give way to `with`. Fitting changes only filler, so that the editor replaces only this span, in
// one undo step, and the caret stays where it was.
struct TextChange {
    qsizetype from = 0;
    qsizetype to = 0;
    QString with;
};
[[nodiscard]] TextChange changeBetween(const QString& before, const QString& after);

// The live label under the editor: "当前长度：305", then the difference when the length is not the
// record's: "当前长度：305（多 3 字节）".
[[nodiscard]] QString currentLengthLabel(std::int64_t currentLength, std::int64_t recordLength);

} // namespace velmo::editor
