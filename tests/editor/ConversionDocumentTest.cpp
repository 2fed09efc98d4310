// The line ends of the code conversion window's text: found on opening, kept through conversions
// and undo, changed only when chosen, and counted as a change that is not saved.
#include "ConversionDocument.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using velmo::editor::ConversionDocument;
using velmo::editor::ConversionOutcome;
using velmo::editor::LineEnding;
using velmo::editor::TextEncoding;
using velmo::encoding::TextConversion;

// 關羽 in BIG5 and in GBK (a conversion to simplified changes it), each line ending in
// `lineBreak`.
QByteArray big5Lines(const char* lineBreak) {
    return QByteArray("NAME=\xC3\xF6\xA6\xD0") + lineBreak + "SIZE=3" + lineBreak;
}
QByteArray gbkLines(const char* lineBreak) {
    return QByteArray("NAME=\xEA\x50\xD3\xF0") + lineBreak + "SIZE=3" + lineBreak;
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
        ASSERT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Changed);
        EXPECT_EQ(doc.bytes(), gbkLines(lineBreak));
        EXPECT_TRUE(doc.isModified());
        // Through the undo file.
        ASSERT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Changed);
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
    ASSERT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Changed);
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
    ASSERT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Changed);
    EXPECT_TRUE(doc.isModified());
    doc.undo();
    EXPECT_FALSE(doc.isModified());
    // After a save, the same undo changes the saved text.
    ASSERT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Changed);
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

// 关羽 in GBK, by Python's codecs.
QByteArray gbkSimplifiedLines(const char* lineBreak) {
    return QByteArray("NAME=\xB9\xD8\xD3\xF0") + lineBreak + "SIZE=3" + lineBreak;
}

TEST(ConversionDocument, EveryStepIsUndoneAndRedoneInTurn) {
    ConversionDocument doc;
    doc.setText(big5Lines("\r\n"), TextEncoding::Big5);
    ASSERT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Changed); // exact
    ASSERT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Changed);
    doc.setEncoding(TextEncoding::Utf8);
    ASSERT_EQ(doc.undoCount(), 3u);
    const struct {
        QByteArray bytes;
        TextEncoding encoding;
        bool modified;
    } states[] = {
        {big5Lines("\r\n"), TextEncoding::Big5, false},
        {gbkLines("\r\n"), TextEncoding::Gbk, true},
        {gbkSimplifiedLines("\r\n"), TextEncoding::Gbk, true},
        {gbkSimplifiedLines("\r\n"), TextEncoding::Utf8, true},
    };
    for (int k = 2; k >= 0; --k) {
        SCOPED_TRACE(k);
        doc.undo();
        EXPECT_EQ(doc.bytes(), states[k].bytes);
        EXPECT_EQ(doc.encoding(), states[k].encoding);
        EXPECT_EQ(doc.isModified(), states[k].modified);
    }
    EXPECT_FALSE(doc.canUndo());
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        doc.redo();
        EXPECT_EQ(doc.bytes(), states[k].bytes);
        EXPECT_EQ(doc.encoding(), states[k].encoding);
    }
    EXPECT_FALSE(doc.canRedo());
}

TEST(ConversionDocument, AConversionThatChangesNothingIsNoStep) {
    ConversionDocument doc;
    doc.setText(gbkSimplifiedLines("\n"), TextEncoding::Gbk);
    EXPECT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Unchanged);
    EXPECT_EQ(doc.bytes(), gbkSimplifiedLines("\n"));
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(doc.canUndo());
    // Plain ASCII is the same in both pages: only the encoding it is read in changes.
    doc.setText("SIZE=3\n", TextEncoding::Big5);
    EXPECT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Unchanged);
    EXPECT_EQ(doc.encoding(), TextEncoding::Gbk);
    EXPECT_FALSE(doc.isModified());
}

TEST(ConversionDocument, ADroppedConversionLeavesTheStepsBeforeIt) {
    ConversionDocument doc;
    doc.setText(big5Lines("\n"), TextEncoding::Big5);
    ASSERT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Changed);
    ASSERT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Changed);
    doc.undo(); // one step to redo
    ASSERT_EQ(doc.convert(TextConversion::GbkToBig5), ConversionOutcome::Changed);
    doc.dropLastConversion();
    EXPECT_EQ(doc.bytes(), gbkLines("\n"));
    EXPECT_EQ(doc.undoCount(), 1u);
    EXPECT_EQ(doc.redoCount(), 1u);
    doc.redo();
    EXPECT_EQ(doc.bytes(), gbkSimplifiedLines("\n"));
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.bytes(), big5Lines("\n"));
    EXPECT_FALSE(doc.isModified());
}

TEST(ConversionDocument, AConversionReadsTheBytesAsItsNameSays) {
    // BIG5 bytes read as GBK: BIG5 to GBK reads them as BIG5 all the same.
    ConversionDocument doc;
    doc.setText(big5Lines("\n"), TextEncoding::Gbk);
    ASSERT_EQ(doc.convert(TextConversion::Big5ToGbk), ConversionOutcome::Changed);
    EXPECT_EQ(doc.bytes(), gbkLines("\n"));
    EXPECT_EQ(doc.encoding(), TextEncoding::Gbk);
    doc.undo();
    EXPECT_EQ(doc.bytes(), big5Lines("\n"));
    EXPECT_EQ(doc.encoding(), TextEncoding::Gbk); // read as it was before
    // BIG5 text to simplified comes out as GBK.
    doc.setText(big5Lines("\n"), TextEncoding::Big5);
    ASSERT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Changed);
    EXPECT_EQ(doc.bytes(), gbkSimplifiedLines("\n"));
    EXPECT_EQ(doc.encoding(), TextEncoding::Gbk);
}

TEST(ConversionDocument, TypedTextIsAStep) {
    ConversionDocument doc;
    doc.setText(gbkLines("\n"), TextEncoding::Gbk);
    ASSERT_EQ(doc.convert(TextConversion::TraditionalToSimplified), ConversionOutcome::Changed);
    ASSERT_TRUE(doc.takeTypedText(QStringLiteral("SIZE=4\n")).isEmpty());
    doc.undo();
    EXPECT_EQ(doc.bytes(), gbkSimplifiedLines("\n"));
    doc.undo();
    EXPECT_EQ(doc.bytes(), gbkLines("\n"));
    EXPECT_FALSE(doc.isModified());
}

TEST(ConversionDocument, AShortBig5TextIsTakenForBig5) {
    // 張角 in BIG5 reads in GBK as well, as a rare character and a pinyin letter.
    EXPECT_EQ(ConversionDocument::detect("NAME=\xB1\x69\xA8\xA4\r\n").encoding, TextEncoding::Big5);
    // 张角 in GBK stays GBK.
    EXPECT_EQ(ConversionDocument::detect("NAME=\xD5\xC5\xBD\xC7\r\n").encoding, TextEncoding::Gbk);
}

// A conversion that fails midway (here its progress report throws, after pieces were converted)
// leaves the text as it was, for both ways of converting.
TEST(ConversionDocument, AFailureMidwayLeavesTheText) {
    QByteArray text;
    while (text.size() < (5 << 20)) {
        text += big5Lines("\r\n");
    }
    ConversionDocument::setConversionThreads(1); // several rounds of pieces on any machine
    for (const TextConversion c :
         {TextConversion::Big5ToGbk, TextConversion::TraditionalToSimplified}) {
        ConversionDocument doc;
        doc.setText(text, TextEncoding::Big5);
        int calls = 0;
        EXPECT_THROW((void)doc.convert(c,
                                       [&](qint64, qint64) {
                                           if (++calls == 2) {
                                               throw std::runtime_error("disk full");
                                           }
                                           return true;
                                       }),
                     std::runtime_error);
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(doc.bytes() == text);
        EXPECT_EQ(doc.encoding(), TextEncoding::Big5);
        EXPECT_FALSE(doc.canUndo());
        EXPECT_FALSE(doc.isModified());
    }
    ConversionDocument::setConversionThreads(0);
}

} // namespace
