#include "TextForms.h"

#include "CodePage.h"
#include "RecordMessages.h"

#include <unicode/utf8.h>

namespace velmo::records {

std::u16string editorText(std::u16string_view storedText) {
    std::u16string text;
    text.reserve(storedText.size());
    for (std::size_t i = 0; i < storedText.size(); ++i) {
        const char16_t c = storedText[i];
        if (c == u'\r') {
            text += u'\n';
            if (i + 1 < storedText.size() && storedText[i + 1] == u'\n') {
                ++i;
            }
        } else {
            text += c;
        }
    }
    return text;
}

std::u16string storedText(std::u16string_view editorText, LineEnds lineEnds) {
    // Any break the text holds (CR LF, CR or LF) becomes exactly one CR LF.
    std::u16string text;
    text.reserve(editorText.size() + editorText.size() / 16 + 2);
    for (const char16_t c : records::editorText(editorText)) {
        if (c == u'\n') {
            text += u"\r\n";
        } else {
            text += c;
        }
    }
    if (lineEnds == LineEnds::AfterEveryLine && !text.empty() && !text.ends_with(u"\r\n")) {
        text += u"\r\n";
    }
    return text;
}

namespace {

// The byte where `bytes` stops being valid UTF-8 (ICU's own check: overlong forms, surrogates
// and cut-off sequences all fail it), or the character U+0000 when `nulStops`; nothing when
// neither happens.
struct Utf8Stop {
    std::int64_t at = -1;
    bool nul = false;
};
Utf8Stop firstBadUtf8(std::string_view bytes, bool nulStops) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t i = 0; i < length;) {
        const std::int64_t at = i;
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0 || (nulStops && c == 0)) {
            return {at, c == 0};
        }
    }
    return {};
}

} // namespace

std::u16string textOfUtf8OrGbk(std::string_view bytes) {
    if (firstBadUtf8(bytes, false).at < 0) {
        return encoding::fromUtf8(bytes);
    }
    return encoding::decode(encoding::CodePage::Gbk, bytes);
}

ImportedText importedRecordText(std::string_view bytes, const std::string& fileName) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    const std::size_t skipped = bytes.starts_with(kBom) ? kBom.size() : 0;
    bytes.remove_prefix(skipped);
    if (const Utf8Stop stop = firstBadUtf8(bytes, true); stop.at >= 0) {
        return {{},
                messages::Phrase(
                    stop.nul ? messages::kNulInFile : messages::kNotUtf8,
                    {fileName, std::to_string(stop.at + static_cast<std::int64_t>(skipped) + 1)})};
    }
    // The line ends the way the editor makes them: every lone CR or LF becomes CR LF.
    return {encoding::fromUtf8(encoding::textAsShown(bytes)), std::nullopt};
}

} // namespace velmo::records
