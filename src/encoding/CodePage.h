#pragma once

#include "Catalogue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::encoding {

// The two Windows code pages the game and the editor speak: BIG5 (950) in the pack and in
// unpacked INI files, GBK (936) for simplified Chinese text files.
enum class CodePage { Big5, Gbk };

[[nodiscard]] const char* codePageName(CodePage page);

// Raised when the conversion machinery itself is missing (an ICU converter or an OpenCC
// configuration that cannot be loaded): an installation fault, never a property of the input.
class EncodingError : public messages::PhraseError {
public:
    using messages::PhraseError::PhraseError;
};

// Decodes every byte of `bytes` (zero bytes included) to UTF-16. Byte sequences that are not
// valid in the page become U+FFFD, exactly as ICU's converter reports them.
[[nodiscard]] std::u16string decode(CodePage page, std::string_view bytes);

// The same text as decode() gives, appended to `utf8` as UTF-8.
void appendDecodedUtf8(CodePage page, std::string_view bytes, std::string& utf8);

// The page's bytes for `text` when every character of it has exactly one byte sequence in the
// page that decodes to it (what encode() gives): then the text occurs in decoded bytes exactly
// where these bytes occur starting on a character's first byte. Nothing when a character has
// no such sequence, or more than one (BIG5 holds a few characters twice).
[[nodiscard]] std::optional<std::string> soleBytes(CodePage page, std::u16string_view text);

// True when `bytes` decodes without a single invalid or unassigned sequence and encodes back to
// the very same bytes, so that showing the text and saving it unchanged cannot alter the file.
[[nodiscard]] bool survivesRoundTrip(CodePage page, std::string_view bytes);

// Offset of the first byte sequence that would not survive that round trip, if any.
[[nodiscard]] std::optional<std::size_t> firstUnstableByte(CodePage page, std::string_view bytes);

// The text of `bytes` when they survive that round trip; nothing otherwise. One pass for both.
[[nodiscard]] std::optional<std::u16string> decodeExactly(CodePage page, std::string_view bytes);

// A character of the text that the target page has no form for.
struct UnheldCharacter {
    std::size_t position; // index of its first UTF-16 unit in the text
    char32_t character;
    friend bool operator==(const UnheldCharacter&, const UnheldCharacter&) = default;
};

struct Encoded {
    // The text in the page; characters without a form appear as their best-fit stand-in or "?".
    std::string bytes;
    // Every character whose bytes above would not decode back to it, in text order.
    std::vector<UnheldCharacter> unheld;

    [[nodiscard]] bool complete() const { return unheld.empty(); }
};

// Encodes UTF-16 text to the page and reports every character the page cannot hold. A best-fit
// stand-in is not a form: a character counts as held only when its bytes decode back to it.
[[nodiscard]] Encoded encode(CodePage page, std::u16string_view text);

// Bytes of a text file or record as an editor holds them: up to the first zero byte, with every
// lone carriage return or line feed made the pair. Safe on BIG5 and GBK alike: neither byte is
// ever part of a double-byte character.
[[nodiscard]] std::string textAsShown(std::string_view bytes);
// True when textAsShown would give the bytes back unchanged.
[[nodiscard]] bool isTextAsShown(std::string_view bytes);

// The beginning of `bytes` up to and including its last line feed; all of them when they hold
// none. Text cut there ends with a whole line, and no BIG5, GBK or UTF-8 character is cut in two.
[[nodiscard]] std::string_view throughLastLineBreak(std::string_view bytes);

// The characters as a fact of a phrase: “国”（第 6 个字符）、…
[[nodiscard]] messages::Fact describeUnheld(const std::vector<UnheldCharacter>& unheld);

// UTF-16 to UTF-8 and back; malformed input becomes U+FFFD.
[[nodiscard]] std::string toUtf8(std::u16string_view text);
[[nodiscard]] std::u16string fromUtf8(std::string_view text);

} // namespace velmo::encoding
