/*
 * Checks how one line of a record's text is padded or trimmed until the whole text has a given
 * byte length in BIG5. fitLine picks the line by number and fitKey by key, both on text with CR
 * LF. fitEditorLine and fitForCaret take editor text with LF alone, yet the length asked for still
 * counts each break as two bytes. Only filler at the end of the line changes, and a request that
 * cannot be met leaves the text as it was.
 */
#include "LengthFitting.h"

#include "CodePage.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace velmo::editor;
using namespace velmo::records;

// Measures in BIG5, where a Chinese character takes two bytes and an ASCII one takes one. A
// character BIG5 lacks would make the length meaningless, so it fails the test.
std::int64_t big5Bytes(const std::u16string& text) {
    const auto encoded = velmo::encoding::encode(velmo::encoding::CodePage::Big5, text);
    EXPECT_TRUE(encoded.complete());
    return static_cast<std::int64_t>(encoded.bytes.size());
}

// Gives editor text the CR LF breaks that the record length counts. The input must hold LF alone,
// since an existing CR LF would get a second CR.
std::u16string storedForm(const QString& editorText) {
    QString crlf = editorText;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return crlf.toStdU16String();
}

const std::u16string kHead = u"[ITEM]\r\nNAME=青龍偃月刀\r\n";

// One row: the text, the line to fit (0-based), the record's length as a change of the text's
// own length, the filler asked for, and the text fitting must give (or nothing for a refusal,
// with the bytes it could not remove).
struct FitCase {
    const char* name;
    std::u16string text;
    std::size_t line;
    std::int64_t lengthChange;
    std::optional<char> filler;
    std::optional<std::u16string> fitted;
    std::int64_t unremovable = 0;
};

TEST(LengthFitting, ChangesOnlyFillerAtTheEndOfTheLine) {
    // Padding repeats the filler that already ends the value, or uses spaces if there is none,
    // unless a filler is given. Trimming stops at the first character that is not filler:
    // "REMARK=ab--" asked to lose 5 bytes can give up 2, so 3 are reported as unremovable. A
    // single full stop counts as the end of a sentence or number, so "PRICE=5." is padded with
    // spaces and cannot be trimmed.
    const std::vector<FitCase> cases{
        {"pads trailing spaces",
         kHead + u"REMARK=ab  \r\nOWNER=0\r\n",
         2,
         +3,
         {},
         kHead + u"REMARK=ab     \r\nOWNER=0\r\n"},
        {"trims trailing spaces",
         kHead + u"REMARK=ab    \r\nOWNER=0\r\n",
         2,
         -3,
         {},
         kHead + u"REMARK=ab \r\nOWNER=0\r\n"},
        {"pads with the dash that ends the value",
         kHead + u"REMARK=---\r\n",
         2,
         +4,
         {},
         kHead + u"REMARK=-------\r\n"},
        {"trims dashes, the last line without a line break",
         kHead + u"REMARK=------",
         2,
         -6,
         {},
         kHead + u"REMARK="},
        {"pads a value without filler with spaces",
         kHead + u"REMARK=abc\r\n",
         2,
         +2,
         {},
         kHead + u"REMARK=abc  \r\n"},
        {"pads with the filler asked for", kHead + u"REMARK=abc\r\n", 2, +2, '*',
         kHead + u"REMARK=abc**\r\n"},
        {"Chinese characters before the filler stay",
         kHead + u"DESC=此物鋒利--\r\n",
         2,
         -2,
         {},
         kHead + u"DESC=此物鋒利\r\n"},
        {"pads the name line after Chinese characters",
         kHead + u"OWNER=0\r\n",
         1,
         +2,
         {},
         u"[ITEM]\r\nNAME=青龍偃月刀  \r\nOWNER=0\r\n"},
        {"the right length changes nothing",
         kHead + u"REMARK=--\r\n",
         2,
         0,
         {},
         kHead + u"REMARK=--\r\n"},
        {"too little filler", kHead + u"REMARK=ab--\r\n", 2, -5, {}, std::nullopt, 3},
        {"a Chinese character is never filler",
         kHead + u"DESC=鋒利--\r\n",
         2,
         -3,
         {},
         std::nullopt,
         1},
        {"digits are never filler", kHead + u"PRICE=100\r\n", 2, -1, {}, std::nullopt, 1},
        {"filler in the middle of the value stays",
         kHead + u"REMARK=a--b\r\n",
         2,
         -2,
         {},
         std::nullopt,
         2},
        {"the key is no filler", kHead + u"-=\r\n", 2, -1, {}, std::nullopt, 1},
        {"one full stop ends the value, it does not fill it",
         kHead + u"PRICE=5.\r\n",
         2,
         +2,
         {},
         kHead + u"PRICE=5.  \r\n"},
        {"nor is a single full stop removed", kHead + u"PRICE=5.\r\n", 2, -1, {}, std::nullopt, 1},
        {"a line without a key is a value whole",
         kHead + u"; note **\r\n",
         2,
         -2,
         {},
         kHead + u"; note \r\n"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t recordLength = big5Bytes(c.text) + c.lengthChange;
        const Fitting fitting = fitLine(c.text, c.line, recordLength, c.filler);
        if (c.fitted) {
            EXPECT_TRUE(fitting.fitted()) << velmo::messages::text(fitting.refusal);
            EXPECT_EQ(fitting.text, *c.fitted);
            EXPECT_EQ(big5Bytes(fitting.text), recordLength);
        } else {
            EXPECT_FALSE(fitting.fitted());
            // A refusal is all or nothing: filler that could have gone stays too, even where it
            // covers part of the change.
            EXPECT_EQ(fitting.text, c.text);
            EXPECT_EQ(fitting.unremovable, c.unremovable);
            EXPECT_NE(velmo::messages::text(fitting.refusal)
                          .find(std::to_string(c.unremovable) + " 字节无法去掉"),
                      std::string::npos)
                << velmo::messages::text(fitting.refusal);
        }
    }
}

TEST(LengthFitting, KeyNamesTheLineToFit) {
    const std::u16string text = kHead + u"DESC=鋒利\r\nREMARK=--\r\nOWNER=0\r\n";
    const std::int64_t length = big5Bytes(text);

    const Fitting byKey = fitKey(text, u"REMARK", length + 2);
    ASSERT_TRUE(byKey.fitted()) << velmo::messages::text(byKey.refusal);
    EXPECT_EQ(byKey.text, kHead + u"DESC=鋒利\r\nREMARK=----\r\nOWNER=0\r\n");

    const Fitting withFiller = fitKey(text, u"DESC", length + 1, '.');
    EXPECT_EQ(withFiller.text, kHead + u"DESC=鋒利.\r\nREMARK=--\r\nOWNER=0\r\n");

    // PRICE is not in the text, and REMAR is only the beginning of a key, so matching by prefix
    // would wrongly fit the REMARK line.
    for (const std::u16string& bad : {std::u16string(u"PRICE"), std::u16string(u"REMAR")}) {
        const Fitting refused = fitKey(text, bad, length + 2);
        EXPECT_FALSE(refused.fitted());
        EXPECT_EQ(refused.text, text);
    }
    // Either X line could give up its trailing space, but a key that occurs twice does not say
    // which line is meant, so it is refused.
    const std::u16string twice = kHead + u"X=1 \r\nX=2 \r\n";
    EXPECT_FALSE(fitKey(twice, u"X", big5Bytes(twice) - 1).fitted());
    // The header is no key line, and is never fitted.
    EXPECT_FALSE(fitKey(u"[A=B]\r\nC=1\r\n", u"[A", 20).fitted());
    // The texts of this check and the one before it have 13 and 12 bytes, so 20 asks for padding
    // and a lack of filler cannot be what refuses them.
    EXPECT_FALSE(fitLine(u"[ITEM]\r\nC=1\r\n", 0, 20).fitted());
}

TEST(LengthFitting, EditorTextKeepsItsLineBreaks) {
    const QString editorText = QStringLiteral("[ITEM]\nNAME=青龍\nREMARK=--\n");
    // 6+2 + 9+2 + 9+2 bytes in BIG5 with CR LF.
    const EditorFitting fitted = fitEditorLine(editorText, 2, 30 + 3);
    ASSERT_TRUE(fitted.fitted()) << fitted.refusal.toStdString();
    EXPECT_EQ(fitted.text, QStringLiteral("[ITEM]\nNAME=青龍\nREMARK=-----\n"));

    const EditorFitting refused = fitEditorLine(editorText, 1, 30 - 1);
    EXPECT_FALSE(refused.fitted());
    EXPECT_EQ(refused.text, editorText);
    EXPECT_FALSE(fitEditorLine(editorText, 7, 31).fitted());
}

// 补齐长度 fits the caret's line when it ends in filler, and the record's filler line (the last
// "KEY=" line ending in filler) when the caret's line has none.
TEST(LengthFitting, ACaretLineWithoutFillerGivesWayToTheRecordsFillerLine) {
    const QString text = QStringLiteral("[ITEM]\nNAME=青龍\nDESC=鋒利  \nPRICE=100\nREMARK=----\n"
                                        "OWNER=0\n");
    const std::int64_t length = big5Bytes(storedForm(text));
    struct Row {
        const char* name;
        int caretLine;
        std::int64_t lengthChange;
        int fittedLine;
        QString key;
        QString fitted;
    };
    const std::vector<Row> rows{
        {"the caret's line ends in filler", 2, -1, 2, "DESC",
         "[ITEM]\nNAME=青龍\nDESC=鋒利 \nPRICE=100\nREMARK=----\nOWNER=0\n"},
        {"a line of digits gives way to REMARK", 3, -2, 4, "REMARK",
         "[ITEM]\nNAME=青龍\nDESC=鋒利  \nPRICE=100\nREMARK=--\nOWNER=0\n"},
        {"so does the empty last line", 6, +1, 4, "REMARK",
         "[ITEM]\nNAME=青龍\nDESC=鋒利  \nPRICE=100\nREMARK=-----\nOWNER=0\n"},
        {"and the header line", 0, -1, 4, "REMARK",
         "[ITEM]\nNAME=青龍\nDESC=鋒利  \nPRICE=100\nREMARK=---\nOWNER=0\n"},
    };
    EXPECT_EQ(fillerLine(text), 4);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const EditorFitting fitting = fitForCaret(text, r.caretLine, length + r.lengthChange);
        ASSERT_TRUE(fitting.fitted()) << fitting.refusal.toStdString();
        EXPECT_EQ(fitting.line, r.fittedLine);
        EXPECT_EQ(fitting.key, r.key);
        EXPECT_EQ(fitting.text, r.fitted);
    }
    // Without a filler line, the caret's line is fitted as before: padded with spaces, or
    // refused with the reason.
    const QString plain = QStringLiteral("[ITEM]\nNAME=青龍\nPRICE=100\n");
    EXPECT_EQ(fillerLine(plain), -1);
    const std::int64_t plainLength = big5Bytes(storedForm(plain));
    EXPECT_EQ(fitForCaret(plain, 2, plainLength + 1).text,
              QStringLiteral("[ITEM]\nNAME=青龍\nPRICE=100 \n"));
    EXPECT_FALSE(fitForCaret(plain, 2, plainLength - 1).fitted());
}

TEST(LengthFitting, CurrentLengthLabel) {
    EXPECT_EQ(currentLengthLabel(305, 302), QStringLiteral("当前长度：305（多 3 字节）"));
    EXPECT_EQ(currentLengthLabel(300, 302), QStringLiteral("当前长度：300（少 2 字节）"));
    EXPECT_EQ(currentLengthLabel(302, 302), QStringLiteral("当前长度：302"));
    // The text's length comes first in the call and the record's second, though the message names
    // the record first. The difference is text minus record: 305 - 302 is 3 too many.
    EXPECT_EQ(velmo::messages::text(wrongLengthPhrase(305, 302)),
              "数据长度不正确：记录 302 字节，文本 305 字节（多 3 字节）");
    // Two Chinese characters take 4 bytes, CR LF takes 2 and A takes 1.
    EXPECT_EQ(big5Length(u"青龍\r\nA"), 7);
}

} // namespace
