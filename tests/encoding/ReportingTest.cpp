// What the code conversion window relies on below it: the charset detector's answer, the
// conversions that report what they could not carry over, and the exact in-place conversion
// that undoes by converting back.
#include "Detection.h"
#include "IcuReference.h"
#include "TextConversion.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using velmo::encoding::CodePage;
using velmo::encoding::convert;
using velmo::encoding::detectCharset;
using velmo::encoding::Substitutes;
using velmo::encoding::TextCharset;
using velmo::encoding::TextConversion;

std::string gbk(std::u16string_view text) {
    return reference::encode(reference::kGbk, text);
}
std::string big5(std::u16string_view text) {
    return reference::encode(reference::kBig5, text);
}

std::string utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) {
        out += s;
    }
    return out;
}

TEST(Detection, TellsTheEncodingsOfTextFiles) {
    const std::u16string traditional = u"NAME=關羽\r\nDESC=此物為上古名匠所鑄，鋒利無比。\r\n";
    const std::u16string simplified = u"NAME=关羽\r\nDESC=此物为上古名匠所铸，锋利无比。\r\n";
    const struct {
        const char* name;
        std::string bytes;
        TextCharset charset;
        int minConfidence;
    } rows[] = {
        {"BIG5", repeated(big5(traditional), 20), TextCharset::Big5, 50},
        {"GBK", repeated(gbk(simplified), 20), TextCharset::Gbk, 50},
        {"traditional GBK", repeated(gbk(traditional), 20), TextCharset::Gbk, 50},
        {"UTF-8", repeated(utf8(u8"NAME=关羽\r\nDESC=此物为上古名匠所铸，锋利无比。\r\n"), 20),
         TextCharset::Utf8, 50},
        {"ASCII", "NAME=sword\r\nSIZE=3\r\n", TextCharset::Ascii, 100},
        // Too short for the detector: the page whose reading looks sound.
        {"short BIG5", big5(u"NAME=中文\r\n"), TextCharset::Big5, 0},
        {"short GBK", gbk(u"NAME=中文\r\n"), TextCharset::Gbk, 0},
    };
    for (const auto& row : rows) {
        const velmo::encoding::Detection d = detectCharset(row.bytes);
        EXPECT_EQ(d.charset, row.charset) << row.name;
        EXPECT_GE(d.confidence, row.minConfidence) << row.name;
        EXPECT_LE(d.confidence, 100) << row.name;
    }
}

TEST(Substitutes, AreCountedAndTheFirstNamedOnce) {
    // 国 and 们 have no BIG5 form; 王 has.
    const std::string text = gbk(u"国王们国");
    Substitutes found;
    EXPECT_EQ(convert(TextConversion::GbkToBig5, text, found),
              reference::roundTrip(reference::kGbk, reference::kBig5, text));
    EXPECT_EQ(found.count, 3u);
    EXPECT_EQ(found.first, (std::vector<char32_t>{U'国', U'们'}));

    // Bytes that are not BIG5 count as U+FFFD; a clean text reports nothing.
    Substitutes invalid;
    (void)convert(TextConversion::Big5ToGbk, "ab\xA4", invalid);
    EXPECT_EQ(invalid.count, 1u);
    EXPECT_EQ(invalid.first, (std::vector<char32_t>{U'\uFFFD'}));
    Substitutes none;
    const std::string clean = big5(u"頭髮與皇后");
    EXPECT_EQ(convert(TextConversion::Big5ToGbk, clean, none),
              reference::roundTrip(reference::kBig5, reference::kGbk, clean));
    EXPECT_EQ(none.count, 0u);
}

TEST(Substitutes, FormConversionsReportWhatGbkCannotHold) {
    Substitutes found;
    // Every form of these is in GBK.
    EXPECT_EQ(convert(TextConversion::SimplifiedToTraditional, gbk(u"头发"), found), gbk(u"頭髮"));
    EXPECT_EQ(found.count, 0u);
}

TEST(ExactInPlace, ConvertsCleanTextAsTheConversionDoesAndBackAgain) {
    const std::string original = big5(u"NAME=關羽\r\nDESC=此物為上古名匠所鑄\r\n");
    std::string bytes = original;
    ASSERT_EQ(velmo::encoding::convertPageExactlyInPlace(CodePage::Big5, CodePage::Gbk,
                                                         bytes.data(), bytes.size()),
              bytes.size());
    Substitutes none;
    EXPECT_EQ(bytes, convert(TextConversion::Big5ToGbk, original, none));
    ASSERT_EQ(velmo::encoding::convertPageExactlyInPlace(CodePage::Gbk, CodePage::Big5,
                                                         bytes.data(), bytes.size()),
              bytes.size());
    EXPECT_EQ(bytes, original);
}

TEST(ExactInPlace, StopsWhereAConversionWouldNotComeBack) {
    const std::string head = big5(u"中文");
    const struct {
        const char* name;
        std::string rest;
        CodePage from, to;
    } rows[] = {
        // 国 has no BIG5 form.
        {"no form", gbk(u"国王"), CodePage::Gbk, CodePage::Big5},
        // Not a BIG5 character at all.
        {"invalid", "\xA4", CodePage::Big5, CodePage::Gbk},
        // The euro sign is one byte in GBK, two in BIG5.
        {"other length", big5(u"€"), CodePage::Big5, CodePage::Gbk},
    };
    for (const auto& row : rows) {
        const std::string start = (row.from == CodePage::Big5 ? head : gbk(u"中文")) + row.rest;
        std::string bytes = start;
        const std::size_t stop = velmo::encoding::convertPageExactlyInPlace(
            row.from, row.to, bytes.data(), bytes.size());
        EXPECT_EQ(stop, 4u) << row.name;
        EXPECT_EQ(bytes.substr(4), start.substr(4)) << row.name; // the rest untouched
        EXPECT_EQ(bytes.substr(0, 4), row.to == CodePage::Gbk ? gbk(u"中文") : head) << row.name;
    }
}

} // namespace
