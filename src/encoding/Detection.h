#pragma once

#include <string_view>

namespace velmo::encoding {

// The encodings a text file given to the program is usually in.
enum class TextCharset { Ascii, Utf8, Big5, Gbk };

struct Detection {
    TextCharset charset = TextCharset::Ascii;
    int confidence = 0; // 0-100, ICU's confidence in the charset (100 for plain ASCII)
};

// The likely encoding of a text, by ICU's charset detector on its beginning. A short text
// gives the detector little to go on: when it is unsure of all three, the one of BIG5 and GBK
// whose decoding looks less like bytes read in the wrong page is taken, with ICU's (low)
// confidence in it.
[[nodiscard]] Detection detectCharset(std::string_view bytes);

} // namespace velmo::encoding
