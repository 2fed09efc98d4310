/*
 * Checks the text rules behind the editor: stepping a search, counting and replacing matches,
 * converting line breaks, and reading and writing files. A TextSearch object carries its place
 * from one next() call to the following one, so the order of steps matters, while its other
 * functions get all they need as arguments. The file tests work on real files in a QTemporaryDir,
 * which is deleted when the test ends.
 */
#include "EditorFiles.h"
#include "LineBreaks.h"
#include "TextSearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace velmo::editor;
using velmo::encoding::CodePage;
using Outcome = TextSearch::Step::Outcome;

// One row: the text, then each step's search text and what it must give (a caret position,
// or -1 for the not-found message, -2 for nothing, -3 for "absent").
struct SearchCase {
    const char* name;
    QString text;
    std::vector<std::pair<QString, int>> steps;
};

// Folds an outcome and its position into one number for the tables. Positions start at 0, so the
// negative codes cannot be mistaken for a match.
int shown(const TextSearch::Step& s) {
    switch (s.outcome) {
    case Outcome::Found:
        return s.position;
    case Outcome::NotFound:
        return -1;
    case Outcome::Nothing:
        return -2;
    case Outcome::Absent:
        return -3;
    }
    return -99;
}

TEST(TextSearch, StepsThroughEveryOccurrenceInTurn) {
    const QString xyz = QStringLiteral("XYZ");
    // A step looks again from one character past the last match, not past its end, so "aa" in
    // "aaaa" is found at 0, 1 and 2. In "TwoOccurrences" the miss after 9 gives -1 and puts the
    // search back at the top, so 3 comes again.
    const std::vector<SearchCase> cases = {
        {"TwoOccurrences", "abcXYZdefXYZ", {{xyz, 3}, {xyz, 9}, {xyz, -1}, {xyz, 3}}},
        {"Adjacent", "XYZXYZXYZ", {{xyz, 0}, {xyz, 3}, {xyz, 6}, {xyz, -1}}},
        {"Overlapping", "aaaa", {{"aa", 0}, {"aa", 1}, {"aa", 2}, {"aa", -1}}},
        {"EndsTheText", "abXYZ", {{xyz, 2}, {xyz, -1}, {xyz, 2}}},
        {"OneCharacterText", "x", {{"x", 0}, {"x", -1}, {"x", 0}}},
        {"TwoCharacterText", "xy", {{"y", 1}, {"y", -1}}},
        {"NotPresent", "abc", {{xyz, -3}, {xyz, -1}, {xyz, -3}}},
        {"EmptyEditor", "", {{xyz, -2}, {xyz, -2}}},
        // An empty text occurs nowhere: the first step from the top takes the selection away,
        // the next says nothing was found (and the search starts over), as for "NotPresent".
        {"EmptySearchText", "abc", {{"", -3}, {"", -1}, {"", -3}}},
        {"EmptySearchTextStartsOver", "abcabc", {{"abc", 0}, {"", -3}, {"", -1}, {"abc", 0}}},
        {"ChineseCharacters", "名稱=青龍刀\n名稱=赤兔馬", {{"名稱", 0}, {"名稱", 7}, {"名稱", -1}}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One search object lives through all steps of a row, since each result depends on where
        // the step before it stopped.
        TextSearch search;
        for (const auto& [needle, expected] : c.steps) {
            EXPECT_EQ(shown(search.next(c.text, needle)), expected);
        }
    }
}

TEST(TextSearch, CountsTheOccurrenceFoundAmongAll) {
    const QString text = QStringLiteral("aaXaaXa");
    EXPECT_EQ(TextSearch::occurrences(text, "aa"), (QList<int>{0, 3}));
    EXPECT_EQ(TextSearch::occurrences(text, "a"), (QList<int>{0, 1, 3, 4, 6}));
    EXPECT_TRUE(TextSearch::occurrences(text, "").isEmpty());
    // The number is the 1-based rank of the match starting at the given position: 1 is second
    // among 0, 1, 3, 4, 6. No "a" starts at 2, which gives 0.
    const TextSearch::Count second = TextSearch::countAt(text, "a", 1);
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.total, 5);
    EXPECT_EQ(TextSearch::countAt(text, "a", 2).number, 0);
}

TEST(TextSearch, ReplacesEveryOccurrenceFromTheTopOnce) {
    struct Row {
        QString text, needle, replacement, replaced;
        QList<int> places;
    };
    // Unlike stepping, replacing takes matches without overlap: "aa" in "aaaa" goes at 0 and 2,
    // giving "bb". Inserted text is not searched again, or "a" to "aa" would never end. Places
    // count in the text before replacing: 9 in the first row, though that Q ends up at 7.
    const std::vector<Row> rows{
        {"abcXYZdefXYZ", "XYZ", "Q", "abcQdefQ", {3, 9}},
        {"aaaa", "aa", "b", "bb", {0, 2}},
        {"aaa", "a", "aa", "aaaaaa", {0, 1, 2}},
        {"名稱=青龍刀", "青龍", "", "名稱=刀", {3}},
        {"abc", "x", "y", "abc", {}},
        {"abc", "", "y", "abc", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString() + " / " + r.needle.toStdString());
        EXPECT_EQ(TextSearch::replacementPlaces(r.text, r.needle), r.places);
        EXPECT_EQ(TextSearch::replacedAll(r.text, r.needle, r.replacement), r.replaced);
    }
    // The search wraps round: from 6, the end of the text, it comes back to the X at 2.
    EXPECT_EQ(TextSearch::following("abXabX", "X", 3), 5);
    EXPECT_EQ(TextSearch::following("abXabX", "X", 6), 2);
    EXPECT_EQ(TextSearch::following("abc", "X", 0), -1);
}

TEST(TextSearch, AChangedTextStartsAtTheTopWhenTheFieldIsLeft) {
    TextSearch search;
    const QString text = QStringLiteral("abcXYZdefXYZ");
    EXPECT_EQ(search.next(text, "XYZ").position, 3);
    search.fieldLeft("XYZ"); // unchanged: goes on
    EXPECT_EQ(search.next(text, "XYZ").position, 9);
    search.fieldLeft("def"); // changed: from the top
    EXPECT_EQ(search.next(text, "def").position, 6);
    // Enter in the field does not leave it: a changed text goes on from the last place.
    EXPECT_EQ(search.next(text, "abc").outcome, Outcome::NotFound);
}

TEST(EditorFiles, LineEndsOfTheThreeWaysToWrite) {
    struct Row {
        QString text;
        CodePage page;
        LineEnds ends;
        QByteArray bytes;
    };
    // AfterEveryLine adds a final CR LF only to an unfinished last line, so "a\nb" and "a\nb\n"
    // give the same bytes and an empty text stays empty. AsShown adds none.
    const Row rows[] = {
        {"a\nb", CodePage::Big5, LineEnds::AfterEveryLine, "a\r\nb\r\n"},
        {"a\nb\n", CodePage::Big5, LineEnds::AfterEveryLine, "a\r\nb\r\n"},
        {"a\n\n", CodePage::Big5, LineEnds::AfterEveryLine, "a\r\n\r\n"},
        {"", CodePage::Big5, LineEnds::AfterEveryLine, ""},
        {"a\nb", CodePage::Gbk, LineEnds::AsShown, "a\r\nb"},
        {"中\n", CodePage::Gbk, LineEnds::AsShown, "\xD6\xD0\r\n"},
        {"中", CodePage::Big5, LineEnds::AfterEveryLine, "\xA4\xA4\r\n"},
    };
    for (const Row& row : rows) {
        const FileBytes file = fileBytes(row.text, row.page, row.ends);
        EXPECT_TRUE(file.refusal.isEmpty());
        EXPECT_EQ(file.bytes, row.bytes) << row.text.toStdString();
    }
}

TEST(EditorFiles, CharactersThePageLacksAreRefusedNotTurnedIntoQuestionMarks) {
    const FileBytes big5 =
        fileBytes(QStringLiteral("NAME=国王"), CodePage::Big5, LineEnds::AsShown);
    // One character the page lacks refuses the whole text, so no partial bytes come back. Its
    // place counts from 1: 国 follows the five characters of "NAME=", so it is the 6th.
    EXPECT_TRUE(big5.bytes.isEmpty());
    EXPECT_TRUE(big5.refusal.contains(QStringLiteral("“国”（第 6 个字符）")))
        << big5.refusal.toStdString();
    EXPECT_TRUE(big5.refusal.contains(QStringLiteral("BIG5")));
    // U+EEB8 is BIG5's user-defined 81 40; GBK has no form for it.
    const FileBytes gbk = fileBytes(QString(QChar(0xEEB8)), CodePage::Gbk, LineEnds::AsShown);
    EXPECT_TRUE(gbk.refusal.contains(QStringLiteral("GBK")));
}

TEST(EditorFiles, Big5FileAsTheEditorShowsIt) {
    // The length is passed because the bytes hold a zero, where the constructor would otherwise
    // stop. The text ends at that zero, and CR LF, lone LF and lone CR each become one LF.
    const OpenedText opened = textOfBig5File(QByteArray("[ITEM]\r\nNAME=\xA4\xA4\nX\rY\0rest", 24));
    EXPECT_EQ(opened.text, QStringLiteral("[ITEM]\nNAME=中\nX\nY"));
    EXPECT_FALSE(opened.unstableByte.has_value());
    EXPECT_EQ(textOfBig5File(QByteArray("ok\xA2\xCC")).unstableByte, 2u);
}

TEST(EditorFiles, WritingReplacesTheFileOrReportsWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeWholeFile(path, "first");
    writeWholeFile(path, "second");
    EXPECT_EQ(readWholeFile(path), QByteArray("second"));
    try {
        writeWholeFile(dir.filePath("missing/a.ini"), "x");
        // FAIL records the failure and returns, so it is reached only when nothing was thrown.
        FAIL();
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
    }
    EXPECT_THROW((void)readWholeFile(dir.filePath("none.ini")), FileError);
}

TEST(EditorFiles, OnlyRegularFilesAreReadAndNothingBlocks) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // No writer ever opens the FIFO: a blocking open would hang here.
    for (const QString& path : {fifo, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            (void)readWholeFile(path);
            FAIL() << "read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("普通文件"), std::string::npos) << e.what();
        }
    }
    // Nothing is expected in the FIFO, yet it must not pass for an empty file that may be
    // replaced.
    EXPECT_FALSE(replaceFileIfUnchanged(fifo, QByteArray(), "x"));
}

TEST(LineBreaks, EditorAndStoredFormsOfEveryBreak) {
    // CR LF is one break but LF CR is two. The way to editor form and back does not restore a lone
    // CR or LF: "a\rb\nc\r\n" is stored again with CR LF throughout.
    const struct {
        const char16_t* stored;
        const char16_t* editor;
        const char16_t* storedAgain; // AsShown
        const char16_t* afterEveryLine;
    } rows[] = {
        {u"a\r\nb", u"a\nb", u"a\r\nb", u"a\r\nb\r\n"},
        {u"a\rb\nc\r\n", u"a\nb\nc\n", u"a\r\nb\r\nc\r\n", u"a\r\nb\r\nc\r\n"},
        {u"\r\n\r\n", u"\n\n", u"\r\n\r\n", u"\r\n\r\n"},
        {u"\n\r", u"\n\n", u"\r\n\r\n", u"\r\n\r\n"},
        {u"", u"", u"", u""},
        {u"中", u"中", u"中", u"中\r\n"},
    };
    for (const auto& r : rows) {
        const std::u16string editor = velmo::records::editorText(std::u16string_view(r.stored));
        EXPECT_EQ(editor, r.editor);
        EXPECT_EQ(velmo::records::storedText(std::u16string_view(editor)), r.storedAgain);
        EXPECT_EQ(velmo::records::storedText(std::u16string_view(editor), LineEnds::AfterEveryLine),
                  r.afterEveryLine);
        // The Qt forms are the same functions.
        EXPECT_EQ(editorText(QString::fromStdU16String(r.stored)).toStdU16String(), editor);
        // Stored text is stored text already.
        EXPECT_EQ(velmo::records::storedText(std::u16string_view(r.storedAgain)), r.storedAgain);
    }
    EXPECT_EQ(editorLine(QStringLiteral("[ITEM]\nSEQUENCE=1\nNAME=刀\n"), 2),
              QStringLiteral("NAME=刀"));
    EXPECT_EQ(editorLine(QStringLiteral("[ITEM]"), 2), QString());
}

TEST(EditorFiles, AFileIsReplacedOnlyWhileItHoldsWhatWasLoaded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeWholeFile(path, "loaded");
    // The second argument is what the file must still hold. "other" does not match, so the file
    // stays as it was. A file that is gone counts as a mismatch too and is not created.
    EXPECT_FALSE(replaceFileIfUnchanged(path, "other", "new"));
    EXPECT_EQ(readWholeFile(path), QByteArray("loaded"));
    EXPECT_TRUE(replaceFileIfUnchanged(path, "loaded", "new"));
    EXPECT_EQ(readWholeFile(path), QByteArray("new"));
    EXPECT_FALSE(replaceFileIfUnchanged(dir.filePath("gone.ini"), "new", "x"));
    EXPECT_FALSE(QFile::exists(dir.filePath("gone.ini")));
}

TEST(EditorFiles, HelpTextIsUtf8OrElseGbk) {
    EXPECT_EQ(textOfUtf8OrGbk(QByteArray("帮助")), QStringLiteral("帮助"));
    // B0 cannot begin a UTF-8 character, so these bytes fail as UTF-8 and are read as GBK.
    EXPECT_EQ(textOfUtf8OrGbk(QByteArray("\xB0\xEF\xD6\xFA")), QStringLiteral("帮助"));
}

} // namespace
