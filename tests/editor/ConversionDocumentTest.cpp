// The line ends of the code conversion window's text: found on opening, kept through conversions
// and undo, changed only when chosen, and counted as a change that is not saved.
#include "ConversionDocument.h"

#include <gtest/gtest.h>

namespace {

using velmo::editor::ConversionDocument;
using velmo::editor::LineEnding;
using velmo::editor::TextEncoding;
using velmo::encoding::TextConversion;

// 中文 in BIG5 and in GBK, each line ending in `lineBreak`.
QByteArray big5Lines(const char* lineBreak) {
    return QByteArray("NAME=\xA4\xA4\xA4\xE5") + lineBreak + "SIZE=3" + lineBreak;
}
QByteArray gbkLines(const char* lineBreak) {
    return QByteArray("NAME=\xD6\xD0\xCE\xC4") + lineBreak + "SIZE=3" + lineBreak;
}

TEST(ConversionDocument, FindsHowTheLinesEnd) {
    const struct {
        QByteArray bytes;
        LineEnding expected;
    } rows[] = {
        {"a\r\nb\r\n", LineEnding::CrLf}, {"a\nb\n", LineEnding::Lf},
        {"a\nb", LineEnding::Lf},         {"ab", LineEnding::CrLf},
        {"", LineEnding::CrLf},           {"a\r\nb\n", LineEnding::Mixed},
        {"a\rb\r", LineEnding::Mixed},    {"a\nb\r", LineEnding::Mixed},
        {"\n\r\n", LineEnding::Mixed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.toStdString());
        EXPECT_EQ(ConversionDocument::lineEndingOf(row.bytes), row.expected);
        ConversionDocument doc;
        doc.setText(row.bytes, TextEncoding::Gbk);
        EXPECT_EQ(doc.lineEnding(), row.expected);
        EXPECT_FALSE(doc.isModified());
    }
}

TEST(ConversionDocument, OpeningKeepsTheLineBreaksAndCutsAtZero) {
    EXPECT_EQ(ConversionDocument::textOfFile(QByteArray("a\nb\rc\r\nd\0e", 10)),
              QByteArray("a\nb\rc\r\nd"));
    EXPECT_EQ(ConversionDocument::textOfFile("a\nb\n"), QByteArray("a\nb\n"));
}

TEST(ConversionDocument, ConversionsAndUndoKeepTheLineEnds) {
    for (const char* lineBreak : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineBreak[0] == '\n' ? "LF" : "CR LF");
        ConversionDocument doc;
        doc.setText(big5Lines(lineBreak), TextEncoding::Big5);
        ASSERT_TRUE(doc.convert(TextConversion::Big5ToGbk));
        EXPECT_EQ(doc.bytes(), gbkLines(lineBreak));
        EXPECT_TRUE(doc.isModified());
        ASSERT_TRUE(doc.convert(TextConversion::SimplifiedToTraditional)); // through the undo file
        doc.undo();
        EXPECT_EQ(doc.bytes(), gbkLines(lineBreak));
    }
}

TEST(ConversionDocument, ChosenLineEndsAreWrittenAndSurviveUndo) {
    ConversionDocument doc;
    doc.setText(gbkLines("\n"), TextEncoding::Gbk);
    doc.setLineEnding(LineEnding::CrLf);
    EXPECT_EQ(doc.bytes(), gbkLines("\r\n"));
    EXPECT_TRUE(doc.isModified());
    doc.markSaved();
    ASSERT_TRUE(doc.convert(TextConversion::SimplifiedToTraditional));
    doc.setLineEnding(LineEnding::Lf);
    doc.undo();
    // The text from before the conversion, with the line ends chosen since.
    EXPECT_EQ(doc.bytes(), gbkLines("\n"));
    EXPECT_EQ(doc.lineEnding(), LineEnding::Lf);
    EXPECT_TRUE(doc.isModified());

    // Mixed line ends made one kind.
    doc.setText("a\rb\nc\r\n", TextEncoding::Gbk);
    doc.setLineEnding(LineEnding::Lf);
    EXPECT_EQ(doc.bytes(), QByteArray("a\nb\nc\n"));
}

TEST(ConversionDocument, UndoingTheOnlyConversionLeavesNothingUnsaved) {
    ConversionDocument doc;
    doc.setText(big5Lines("\n"), TextEncoding::Big5);
    ASSERT_TRUE(doc.convert(TextConversion::Big5ToGbk));
    EXPECT_TRUE(doc.isModified());
    doc.undo();
    EXPECT_FALSE(doc.isModified());
    // After a save, the same undo changes the saved text.
    ASSERT_TRUE(doc.convert(TextConversion::Big5ToGbk));
    doc.markSaved();
    doc.undo();
    EXPECT_TRUE(doc.isModified());
}

TEST(ConversionDocument, TypedTextTakesTheLineEndsOfTheText) {
    const struct {
        QByteArray before;
        QByteArray typed;
    } rows[] = {
        {"x\n", "a\nb\n"},
        {"x\r\n", "a\r\nb\r\n"},
        {"x\ry\n", "a\r\nb\r\n"}, // mixed ends cannot be told apart in typed text: CR LF
    };
    for (const auto& row : rows) {
        ConversionDocument doc;
        doc.setText(row.before, TextEncoding::Gbk);
        EXPECT_TRUE(doc.takeTypedText(QStringLiteral("a\nb\n")).isEmpty());
        EXPECT_EQ(doc.bytes(), row.typed);
        EXPECT_TRUE(doc.isModified());
    }
}

} // namespace
