#pragma once

#include "Catalogue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::records {

// Fitting a record's text to the record's byte length by changing only filler at the end of one
// line's value. The record text is the pack layer's: UTF-16, every line break CR LF. A line's
// value is what follows its first "=" (the whole line when it has none). Its filler is the run of
// one ASCII character that ends the value: the character the caller names, or else spaces, or a
// repeated ASCII punctuation character ("-----", "**"); a value ending in anything else has no
// filler, and padding then uses a space. Padding appends filler at the end of the value; trimming
// removes filler from its end. Nothing else in the text ever changes, and the record's opening
// line "[...]" is never fitted.

// What fitting gives: the fitted text, or a refusal for the user (the text is left as it was).
struct Fitting {
    std::u16string text;
    std::optional<messages::Phrase> refusal; // none when fitted
    std::int64_t unremovable = 0;            // bytes too many that were not filler

    [[nodiscard]] bool fitted() const { return !refusal; }
};

// The filler that ends a line's `value`, when there is one: spaces, or a run of at least two of
// one ASCII punctuation character ("--", "**"). A single "." or "]" ends a value, it does not
// fill it.
[[nodiscard]] std::optional<char16_t> trailingFiller(std::u16string_view value);

// The record's own filler line of `crlfText`: the last "KEY=" line after the header whose value
// ends in a run of filler (such as "REMARK=-----"), 0-based; nothing when there is none.
[[nodiscard]] std::optional<std::size_t> fillerLine(std::u16string_view crlfText);

// The length of the text in BIG5 bytes, every line break counted as CR LF.
[[nodiscard]] std::int64_t big5Length(std::u16string_view crlfText);

// Fits line `line` (0-based, in CR LF lines) of `crlfText` to `recordLength` bytes.
[[nodiscard]] Fitting fitLine(std::u16string_view crlfText, std::size_t line,
                              std::int64_t recordLength, std::optional<char> filler = {});

// Fits the line "KEY=value" of `crlfText` (the first line, the record's header, never counts).
// A key that no line holds, or that two lines hold, is refused.
[[nodiscard]] Fitting fitKey(std::u16string_view crlfText, std::u16string_view key,
                             std::int64_t recordLength, std::optional<char> filler = {});

// How far a length is from the record's: "（多 3 字节）", "（少 2 字节）", or nothing when they
// are equal.
[[nodiscard]] std::optional<messages::Phrase> lengthDifference(std::int64_t currentLength,
                                                               std::int64_t recordLength);

// The wrong-length refusal with both numbers:
// "数据长度不正确：记录 302 字节，文本 305 字节（多 3 字节）".
[[nodiscard]] messages::Phrase wrongLengthPhrase(std::int64_t currentLength,
                                                 std::int64_t recordLength);

} // namespace velmo::records
