/*
 * Checks the four text conversions against fixed results, first row by row from a table and then
 * by feeding the output of one conversion into another. Expected bytes are either written out or
 * encoded by ICU from Unicode literals, so they do not depend on the conversions under test.
 */
#include "TextConversion.h"

#include "IcuReference.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using velmo::encoding::TextConversion;

// convert needs somewhere to report substitutions; the report is dropped here because these tests
// compare bytes only.
std::string converted(TextConversion conversion, std::string_view bytes) {
    velmo::encoding::Substitutes substitutes;
    return velmo::encoding::convert(conversion, bytes, substitutes);
}

// ICU encodes with fallbacks on and the result is cut at the first zero byte, so table rows that
// need a zero spell out their bytes instead.
std::string gbk(std::u16string_view text) {
    return reference::encode(reference::kGbk, text);
}
std::string big5(std::u16string_view text) {
    return reference::encode(reference::kBig5, text);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct Case {
    const char* name;
    TextConversion conversion;
    std::string input;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TextConversionCases : public testing::TestWithParam<Case> {};

TEST_P(TextConversionCases, GivesThePlatformResult) {
    const Case& c = GetParam();
    EXPECT_EQ(converted(c.conversion, c.input), c.expected);
}

std::vector<Case> cases() {
    using namespace std::string_literals;
    constexpr TextConversion toGbk = TextConversion::Big5ToGbk;
    constexpr TextConversion toBig5 = TextConversion::GbkToBig5;
    constexpr TextConversion toSimplified = TextConversion::TraditionalToSimplified;
    constexpr TextConversion toTraditional = TextConversion::SimplifiedToTraditional;
    // The simplified and traditional conversions both take and give GBK. The phrase rows need
    // context: 后 becomes 後 in 后面 but stays 后 in 皇后, which no character-by-character mapping could
    // satisfy. In the row with a lead byte before a line break, CR is not swallowed as a trail
    // byte, so the break survives.
    return {
        {"EmptyBig5ToGbk", toGbk, "", ""},
        {"EmptyGbkToBig5", toBig5, "", ""},
        {"EmptyToSimplified", toSimplified, "", ""},
        {"EmptyToTraditional", toTraditional, "", ""},
        {"AsciiBig5ToGbk", toGbk, "abc", "abc"},
        {"AsciiGbkToBig5", toBig5, "abc", "abc"},
        {"AsciiToSimplified", toSimplified, "abc", "abc"},
        {"AsciiToTraditional", toTraditional, "abc", "abc"},
        {"TextAfterZeroIsLostBig5ToGbk", toGbk, "ab\0\xA4\xA4"s, "ab"},
        {"TextAfterZeroIsLostGbkToBig5", toBig5, "ab\0\xD6\xD0"s, "ab"},
        {"TextAfterZeroIsLostToSimplified", toSimplified, "ab\0cd"s, "ab"},
        {"TextAfterZeroIsLostToTraditional", toTraditional, "\0cd"s, ""},
        // 中文 and a record line
        {"ChineseBig5ToGbk", toGbk, "NAME=\xA4\xA4\xA4\xE5\r\n", "NAME=\xD6\xD0\xCE\xC4\r\n"},
        {"ChineseGbkToBig5", toBig5, "NAME=\xD6\xD0\xCE\xC4\r\n", "NAME=\xA4\xA4\xA4\xE5\r\n"},
        // The platform's user-defined area: U+EEB8 has no GBK form.
        {"UserDefinedBig5HasNoGbkForm", toGbk, "\x81\x40", "?"},
        // Its extension F9 F9 is the box drawing U+2550, which GBK has at A8 54.
        {"Big5ExtensionF9F9", toGbk, "\xF9\xF9", "\xA8\x54"},
        // 国 is simplified only: BIG5 has no form.
        {"SimplifiedHasNoBig5Form", toBig5, "\xB9\xFA", "?"},
        // A lead byte at the very end and a lead byte before a line break.
        {"TruncatedLeadByte", toGbk, "a\xA4", gbk(u"a\uFFFD")},
        {"LeadByteBeforeLineBreak", toGbk, "\xA4\r\n", gbk(u"\uFFFD\r\n")},
        {"TraditionalIsTaiwanStandard", toTraditional, gbk(u"为"), gbk(u"為")},
        {"PhraseHair", toTraditional, gbk(u"头发"), gbk(u"頭髮")},
        {"PhraseBehind", toTraditional, gbk(u"后面"), gbk(u"後面")},
        {"PhraseEmpressStays", toTraditional, gbk(u"皇后"), gbk(u"皇后")},
        {"MixedLineToTraditional", toTraditional, gbk(u"NAME=国王的头发\r\n"),
         gbk(u"NAME=國王的頭髮\r\n")},
        {"ToSimplified", toSimplified, gbk(u"為國王的頭髮"), gbk(u"为国王的头发")},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, TextConversionCases, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextConversion, TraditionalOutputIsEncodableInBig5) {
    const std::string traditional =
        converted(TextConversion::SimplifiedToTraditional, gbk(u"为了国家，后面的头发与皇后"));
    const std::string inBig5 = converted(TextConversion::GbkToBig5, traditional);
    EXPECT_EQ(inBig5, big5(u"為了國家，後面的頭髮與皇后"));
    // Not implied by the comparison above, since big5() also writes a question mark for what does
    // not fit and both sides could then agree. A BIG5 trail byte is at least 40, so a 3F found
    // here can only be a real question mark.
    EXPECT_EQ(inBig5.find('?'), std::string::npos);
}

TEST(TextConversion, Big5ToGbkAndBackKeepsBytesAndLength) {
    const std::string record =
        big5(u"[ITEM]\r\nSEQUENCE=7\r\nNAME=青龍偃月刀\r\nDESC=關羽所用，重八十二斤。\r\n");
    const std::string inGbk = converted(TextConversion::Big5ToGbk, record);
    // ASCII takes one byte and each Chinese character here two in both pages, so the length cannot
    // change.
    EXPECT_EQ(inGbk.size(), record.size());
    EXPECT_EQ(converted(TextConversion::GbkToBig5, inGbk), record);
}

} // namespace
