/*
 * Holds the Big5 and Gbk conversions against ICU, against fixed byte strings and against their own
 * results from before the page table was built. Bytes go through decode to UTF-16 and through
 * encode back again, while survivesRoundTrip and decodeExactly are judged by whether the same
 * bytes return. The helpers for shown text and whole lines are tested apart, on bytes alone. The
 * tests share only constant data, but the page tables outlive a single test within a process, so
 * the comparison before and after building them depends on no earlier code having built one.
 */
#include "CodePage.h"

#include "IcuReference.h"
#include "PageTables.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using velmo::encoding::CodePage;
using velmo::encoding::decode;
using velmo::encoding::encode;
using velmo::encoding::survivesRoundTrip;
using velmo::encoding::UnheldCharacter;

// The braces choose the initializer-list constructor, so the string has exactly these two bytes,
// whatever their values.
std::string pair(unsigned lead, unsigned trail) {
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

// Code page 950 maps these sequences to the same characters as other sequences, and encodes
// those characters to the other sequence: ten duplicates known from the platform's table.
const std::map<std::string, std::string> kBig5Duplicates = {
    {"\xA2\xA4", "\xF9\xF9"}, {"\xA2\xA5", "\xF9\xE9"}, {"\xA2\xA6", "\xF9\xEA"},
    {"\xA2\xA7", "\xF9\xEB"}, {"\xA2\xCC", "\xA4\x51"}, {"\xA2\xCE", "\xA4\xCA"},
    {"\xF9\xFA", "\xA2\x7E"}, {"\xF9\xFB", "\xA2\xA1"}, {"\xF9\xFC", "\xA2\xA2"},
    {"\xF9\xFD", "\xA2\xA3"},
};

// ICU's strict converter decides which of the 126 × 191 = 24066 lead and trail pairs count. Each
// pair it accepts must decode alike here, and must encode back to itself unless it is one of the
// ten duplicates.
TEST(CodePage, EveryValidBig5CharacterEncodesBackToItsOwnBytes) {
    const reference::Converter strict = reference::openStrict(reference::kBig5);
    int valid = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string seq = pair(lead, trail);
            char16_t expected = 0;
            // Pairs that fail, or that give more or fewer than one UTF-16 unit, are passed over:
            // this test says nothing about how they decode.
            if (!reference::decodesToOneCharacter(strict.get(), seq, expected)) {
                continue;
            }
            ++valid;
            ASSERT_EQ(decode(CodePage::Big5, seq), std::u16string(1, expected))
                << std::hex << lead << trail;
            // For a duplicate the other sequence is expected: A2 CC decodes normally but comes
            // back as A4 51, so survivesRoundTrip must be false and decodeExactly must give
            // nothing, even though decode succeeds.
            const auto duplicate = kBig5Duplicates.find(seq);
            const std::string back = duplicate == kBig5Duplicates.end() ? seq : duplicate->second;
            const auto encoded = encode(CodePage::Big5, std::u16string(1, expected));
            ASSERT_EQ(encoded.bytes, back) << std::hex << lead << trail;
            ASSERT_TRUE(encoded.complete());
            ASSERT_EQ(survivesRoundTrip(CodePage::Big5, seq), duplicate == kBig5Duplicates.end());
            ASSERT_EQ(velmo::encoding::decodeExactly(CodePage::Big5, seq),
                      duplicate == kBig5Duplicates.end()
                          ? std::optional(std::u16string(1, expected))
                          : std::nullopt);
        }
    }
    // The count keeps the loop from passing emptily: a reference that refused every pair would
    // reach this point without one comparison.
    EXPECT_EQ(valid, 19720); // code page 950 with the platform's user-defined area
}

TEST(CodePage, PlatformSpecificBig5Sequences) {
    EXPECT_EQ(decode(CodePage::Big5, "\x81\x40"), u"\uEEB8");
    EXPECT_EQ(decode(CodePage::Big5, "\xC6\xA1"), u"\uF6B1");
    EXPECT_EQ(decode(CodePage::Big5, "\xF9\xF9"), u"\u2550");
    EXPECT_EQ(decode(CodePage::Gbk, "\x80"), u"\u20AC");
}

TEST(CodePage, DecodeKeepsZeroBytesAndMarksInvalidSequences) {
    using namespace std::string_literals;
    // The s suffix gives the literal its full length; as a plain C string it would end at the zero
    // byte and the test would see only "a".
    EXPECT_EQ(decode(CodePage::Big5, "a\0\xA4\xA4"s), u"a\0中"s);
    // A4 is a lead byte but 30 is no trail byte, so only A4 is replaced and the "0" is read on its
    // own. The last A4 has no trail at all and is replaced too.
    EXPECT_EQ(decode(CodePage::Big5, "\xA4\x30\xA4"), u"\uFFFD0\uFFFD");
    EXPECT_EQ(decode(CodePage::Gbk, "\0b\0\xD6\xD0"s), u"\0b\0中"s);
}

// A short text decoded before the page's table is built (as a pack's names are at start-up)
// reads exactly as it does through the table. ctest runs each test in a process of its own, so
// that the first round here is decoded without the table.
TEST(CodePage, ShortTextsDecodeTheSameBeforeAndAfterThePageTableIsBuilt) {
    // A fixed seed repeats the same texts from run to run, so a failure can be reproduced.
    std::mt19937 rng(20270101);
    std::uniform_int_distribution<int> length(0, 64);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::vector<std::string> texts = {"",
                                      "a",
                                      "\xA4",
                                      "\xA4\xA4",
                                      "\xA4\x30\xA4",
                                      "\x80",
                                      std::string("a\0\xA4\xA4", 4),
                                      "\xFF\xFE\x81\x40"};
    for (int round = 0; round < 5000; ++round) {
        std::string s(static_cast<std::size_t>(length(rng)), '\0');
        for (char& c : s) {
            c = static_cast<char>(anyByte(rng));
        }
        texts.push_back(std::move(s));
    }
    for (const CodePage page : {CodePage::Big5, CodePage::Gbk}) {
        std::vector<std::u16string> before;
        for (const std::string& text : texts) {
            // The whole first round is stored before unitTable is called for this page. Mixing the
            // two rounds in one loop would compare the table with itself from the second text on.
            before.push_back(decode(page, text));
        }
        (void)velmo::encoding::detail::unitTable(page);
        ASSERT_TRUE(velmo::encoding::detail::hasUnitTable(page));
        for (std::size_t k = 0; k < texts.size(); ++k) {
            ASSERT_EQ(before[k], decode(page, texts[k])) << testing::PrintToString(texts[k]);
        }
    }
}

TEST(CodePage, EncodeReportsWhatTheTargetCannotHold) {
    struct Row {
        CodePage page;
        std::u16string text;
        std::string bytes;
        std::vector<UnheldCharacter> unheld;
    };
    // Positions count UTF-16 units from zero, so 国 after "NAME=" is at 5. The surrogate pair of
    // U+2A6A5 fills two units yet yields one "?" and one entry. Written bytes alone do not show a
    // loss: U+00A2 becomes A1 E9 in Gbk and is still reported.
    const std::vector<Row> rows = {
        {CodePage::Big5, u"中文", "\xA4\xA4\xA4\xE5", {}},
        {CodePage::Big5, u"NAME=国王", "NAME=?\xA4\xFD", {{5, U'国'}}},
        // A best-fit stand-in is no form: é would be written as e.
        {CodePage::Big5, u"café", "cafe", {{3, U'é'}}},
        {CodePage::Gbk, u"\u00A2", "\xA1\xE9", {{0, U'\u00A2'}}},
        {CodePage::Gbk, u"é", "\xA8\xA6", {}},
        {CodePage::Big5, u"a\U0002A6A5b", "a?b", {{1, U'\U0002A6A5'}}},
        {CodePage::Big5, std::u16string{u'x', char16_t(0xD800), u'y'}, "x?y", {{1, 0xD800}}},
    };
    for (const Row& row : rows) {
        const auto encoded = encode(row.page, row.text);
        EXPECT_EQ(encoded.bytes, row.bytes);
        EXPECT_EQ(encoded.unheld, row.unheld);
        EXPECT_EQ(encoded.complete(), row.unheld.empty());
    }
}

TEST(CodePage, TextAsShownEndsAtZeroAndUsesCrLf) {
    using namespace std::string_literals;
    // The first zero byte ends the text, CR LF stays one break, and a CR or LF standing alone
    // becomes CR LF. So "\n\r" is two breaks, while in "\r\r\n" the first CR stands alone and the
    // other two bytes belong together.
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},
        {"a\r", "a\r\n"},
        {"ab\0\r\ncd"s, "ab"},
        {"\0ab"s, ""},
        {"\n", "\r\n"},
    };
    for (const auto& [in, out] : rows) {
        EXPECT_EQ(velmo::encoding::textAsShown(in), out) << testing::PrintToString(in);
        // A text counts as shown already when textAsShown would leave it unchanged, which holds
        // for the first two rows only.
        EXPECT_EQ(velmo::encoding::isTextAsShown(in), in == out) << testing::PrintToString(in);
    }
}

TEST(CodePage, ThroughLastLineBreakKeepsWholeLines) {
    using velmo::encoding::throughLastLineBreak;
    // The cut falls just behind the last LF, so the unfinished "c" is dropped.
    EXPECT_EQ(throughLastLineBreak("a\r\nb\r\nc"), "a\r\nb\r\n");
    EXPECT_EQ(throughLastLineBreak("a\r\nb\r\n"), "a\r\nb\r\n");
    EXPECT_EQ(throughLastLineBreak("\nabc"), "\n");
    // No line break: nothing to cut after, the whole is kept.
    EXPECT_EQ(throughLastLineBreak("abc\r"), "abc\r");
    EXPECT_EQ(throughLastLineBreak(""), "");
}

TEST(CodePage, RoundTripCheckRejectsBytesThatWouldChange) {
    using namespace std::string_literals;
    struct Row {
        CodePage page;
        std::string bytes;
        bool survives;
    };
    // Unlike in textAsShown, a zero byte is ordinary content here. The literal with the bad trail
    // byte is split because a hex escape takes in every hex digit after it, and "cd" would be read
    // as part of \x30.
    const std::vector<Row> rows{
        {CodePage::Big5, "[ITEM]\r\nNAME=\xA4\xA4\xA4\xE5\r\n", true},
        {CodePage::Big5, "with\0zero"s, true},
        {CodePage::Big5, "", true},
        {CodePage::Big5, "\xA4", false},             // truncated
        {CodePage::Big5, "ab\xA4\x30" "cd", false},     // bad trail byte
        {CodePage::Big5, "\xA4\xA4\xA2\xCC", false}, // duplicate of A4 51
        {CodePage::Gbk, "ab\x81", false},            // truncated
        {CodePage::Gbk, "\xFF", true},               // the platform's U+F8F5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        EXPECT_EQ(survivesRoundTrip(row.page, row.bytes), row.survives);
        // Decoding and checking in one pass gives the decoded text exactly when the check passes.
        const std::optional<std::u16string> exact =
            velmo::encoding::decodeExactly(row.page, row.bytes);
        EXPECT_EQ(exact.has_value(), row.survives);
        // EXPECT_EQ lets the test run on after a mismatch, so the optional is tested again before
        // it is dereferenced.
        if (exact) {
            EXPECT_EQ(*exact, decode(row.page, row.bytes));
        }
    }
}

} // namespace
