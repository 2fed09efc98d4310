/*
 * Brings a record's text to a wanted byte length by adding or removing filler at the end of one
 * line. fitKey finds the line by its key and hands it to fitLine, which measures the whole text in
 * BIG5 and changes that line alone; fillerLine offers a line number fitLine can take. Line numbers
 * are 0-based in the code and 1-based in messages. Refusals come back as values holding the
 * unchanged text, and the last two functions word a length mismatch.
 */
#include "Fitting.h"

#include "CodePage.h"
#include "PackMessages.h"
#include "RecordMessages.h"

#include <vector>

namespace velmo::records {
namespace {

using encoding::CodePage;

// Only the pair ends a line; a lone CR or LF stays part of its line.
constexpr std::u16string_view kBreak = u"\r\n";

struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0; // before the line break
};

// There is one more line than there are breaks, so the result is never empty. "a\r\nb\r\n" gives
// the spans 0-1, 3-4 and the empty 6-6.
std::vector<LineSpan> linesOf(std::u16string_view text) {
    std::vector<LineSpan> lines;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t br = text.find(kBreak, begin);
        if (br == std::u16string_view::npos) {
            lines.push_back({begin, text.size()});
            return lines;
        }
        lines.push_back({begin, br});
        begin = br + kBreak.size();
    }
}

Fitting refused(std::u16string_view text, messages::Phrase why, std::int64_t unremovable = 0) {
    return {std::u16string(text), std::move(why), unremovable};
}

messages::Phrase shownFiller(char c) {
    return c == ' ' ? messages::Phrase(messages::kSpaces)
                    : messages::Phrase(messages::kQuotedFiller, {std::string(1, c)});
}

} // namespace

std::optional<char16_t> trailingFiller(std::u16string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    const char16_t c = value.back();
    // Printable ASCII other than space, digits and letters. "5--" gives '-', "5-" gives nothing,
    // and "5 " gives a space, since one space is enough. A result is therefore one ASCII
    // character, which fitLine can narrow to char without loss.
    const bool punctuation = c > 0x20 && c < 0x7F && !(c >= u'0' && c <= u'9') &&
                             !(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z');
    if (c == u' ' || (punctuation && value.size() >= 2 && value[value.size() - 2] == c)) {
        return c;
    }
    return std::nullopt;
}

std::optional<std::size_t> fillerLine(std::u16string_view text) {
    const std::vector<LineSpan> lines = linesOf(text);
    for (std::size_t n = lines.size(); n-- > 1;) {
        const std::u16string_view line = text.substr(lines[n].begin, lines[n].end - lines[n].begin);
        const std::size_t equals = line.find(u'=');
        if (equals != std::u16string_view::npos && equals > 0 &&
            trailingFiller(line.substr(equals + 1))) {
            return n;
        }
    }
    return std::nullopt;
}

std::int64_t big5Length(std::u16string_view crlfText) {
    return static_cast<std::int64_t>(encoding::encode(CodePage::Big5, crlfText).bytes.size());
}

// Filler is printable ASCII, one UTF-16 unit and one BIG5 byte each, so a difference in bytes is
// also the number of characters to add or remove.
Fitting fitLine(std::u16string_view text, std::size_t line, std::int64_t recordLength,
                std::optional<char> filler) {
    const std::vector<LineSpan> lines = linesOf(text);
    if (line >= lines.size()) {
        return refused(text, {messages::kNoSuchLine, {std::to_string(line + 1)}});
    }
    if (filler && (*filler < 0x20 || *filler > 0x7E)) {
        return refused(text, messages::Phrase(messages::kBadFiller));
    }
    const encoding::Encoded big5 = encoding::encode(CodePage::Big5, text);
    // The byte count below would not be that of the text if some character had no BIG5 form.
    if (!big5.complete()) {
        return refused(text, {messages::kFitUnheld, {encoding::describeUnheld(big5.unheld)}});
    }
    const LineSpan span = lines[line];
    const std::u16string_view lineText = text.substr(span.begin, span.end - span.begin);
    if (line == 0 && lineText.starts_with(u'[')) {
        return refused(text, messages::Phrase(messages::kFitHeader));
    }
    const std::size_t equals = lineText.find(u'=');
    const std::size_t valueBegin =
        span.begin + (equals == std::u16string_view::npos ? 0 : equals + 1);

    char fill = ' ';
    if (filler) {
        fill = *filler;
    } else if (const auto found = trailingFiller(text.substr(valueBegin, span.end - valueBegin))) {
        fill = static_cast<char>(*found);
    }
    std::size_t run = 0;
    // Stops at the value's start, so the key and its "=" are never counted, even when "=" is the
    // filler: "A====" has a run of 3.
    while (span.end - run > valueBegin && text[span.end - run - 1] == static_cast<char16_t>(fill)) {
        ++run;
    }

    // With a record of 302 bytes and a line ending in "-----", a text of 305 has an excess of 3
    // and keeps "--", while a text of 300 has -2 and gains two more.
    const std::int64_t excess = static_cast<std::int64_t>(big5.bytes.size()) - recordLength;
    std::u16string fitted(text);
    if (excess < 0) {
        fitted.insert(span.end, static_cast<std::size_t>(-excess), static_cast<char16_t>(fill));
    } else if (excess > 0) {
        // All or nothing: with an excess of 3 and a run of 1, nothing is trimmed, and the refusal
        // reports the 2 bytes left over.
        if (static_cast<std::int64_t>(run) < excess) {
            const std::int64_t left = excess - static_cast<std::int64_t>(run);
            return refused(
                text,
                {messages::kNotEnoughFiller,
                 {messages::Phrase(messages::kByteCount, excess), std::to_string(line + 1),
                  messages::Phrase(messages::kFillerCount, static_cast<std::int64_t>(run)),
                  shownFiller(fill), messages::Phrase(messages::kByteCount, left)}},
                left);
        }
        fitted.erase(span.end - static_cast<std::size_t>(excess), static_cast<std::size_t>(excess));
    }
    return {std::move(fitted), std::nullopt, 0};
}

Fitting fitKey(std::u16string_view text, std::u16string_view key, std::int64_t recordLength,
               std::optional<char> filler) {
    const std::vector<LineSpan> lines = linesOf(text);
    std::vector<std::size_t> holders;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::u16string_view lineText =
            text.substr(lines[n].begin, lines[n].end - lines[n].begin);
        // The key must start the line and be followed at once by "=", so "KEY" does not match
        // "KEY2=1". The size test comes first because it keeps the index below within the line.
        if (lineText.size() > key.size() && lineText.starts_with(key) &&
            lineText[key.size()] == u'=') {
            holders.push_back(n);
        }
    }
    const std::string shownKey = encoding::toUtf8(key);
    if (holders.empty()) {
        return refused(text, {messages::kNoKeyLine, {shownKey}});
    }
    // With no way to tell which line is meant, none is changed. The message names the first two,
    // even if there are more: holders 2 and 5 are shown as 3 and 6.
    if (holders.size() > 1) {
        return refused(
            text, {messages::kTwoKeyLines,
                   {shownKey, std::to_string(holders[0] + 1), std::to_string(holders[1] + 1)}});
    }
    // fitLine splits the same text again, so the number found here means the same line there.
    return fitLine(text, holders.front(), recordLength, filler);
}

// The numbers given are positive either way: 305 against 302 is 3 too many, 300 is 2 too few.
std::optional<messages::Phrase> lengthDifference(std::int64_t currentLength,
                                                 std::int64_t recordLength) {
    if (currentLength > recordLength) {
        return messages::Phrase(messages::kBytesTooMany, currentLength - recordLength);
    }
    if (currentLength < recordLength) {
        return messages::Phrase(messages::kBytesTooFew, recordLength - currentLength);
    }
    return std::nullopt;
}

messages::Phrase wrongLengthPhrase(std::int64_t currentLength, std::int64_t recordLength) {
    const std::optional<messages::Phrase> difference =
        lengthDifference(currentLength, recordLength);
    return {messages::kWrongLengthWithNumbers,
            {messages::kWrongLength, std::to_string(recordLength), std::to_string(currentLength),
             difference ? messages::Fact(*difference) : messages::Fact(std::string())}};
}

} // namespace velmo::records
