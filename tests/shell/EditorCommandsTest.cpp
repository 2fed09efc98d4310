/*
 * Drives the main window through its buttons, menu actions and fields, then checks the widgets,
 * the message panel and the bytes left on disk. It covers opening and saving INI files, searching
 * in the editor and showing the help. Qt Test runs each test slot between init() and cleanup(),
 * which set up and tear down the shared fixture with its temporary folder and scripted prompts. A
 * test queues the answers to file dialogs before the click that asks for them, and afterwards
 * reads the messages the prompts recorded.
 */
#include "FixturePack.h"
#include "Fonts.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <functional>
#include <memory>

using namespace velmo::settings;
using namespace velmo::shell;
using namespace velmo::ui;
using Answer = velmo::ui::Prompts::Answer;

namespace {

// Binary mode keeps CR LF and the BIG5 bytes exactly as given. The temporary stream closes at the
// end of the statement, so the file is complete before a window opens it.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

// The texts a label showed each time it was painted.
class PaintedTexts : public QObject {
public:
    QStringList texts;
    // Notes the text before the label handles its paint event, and returns false so that the
    // painting still happens. The cast is unchecked: install this filter on a QLabel only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            texts << static_cast<QLabel*>(watched)->text();
        }
        return false;
    }
};

// QObject has to stay the first base class, as moc requires. The helpers above `private slots` are
// not run as tests; a new test must be declared below it.
class EditorCommandsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    void openIni(MainWindow& form, const std::filesystem::path& file) {
        // The answer must be in place before the click, which asks for the file name. Assigning
        // the list also drops answers left over from an earlier step.
        prompts.openAnswers = {qpath(file)};
        Bopenini(form)->click();
    }
    // Where the selection the search made begins.
    int caret(const MainWindow& form) const { return Memo1(form)->textCursor().selectionStart(); }

private slots:
    void init() { setUp(false); }
    void cleanup() { tearDown(); }

    void anIniFileWrittenBackUnchangedKeepsItsBytes() {
        // 青龍刀 and 赤兔馬 in BIG5, CR LF throughout, a line break at the end.
        const std::string big5 = "[ITEM]\r\nNAME=\xAB\x43\xC0\x73\xA4\x4D\r\n"
                                 "[ITEM]\r\nNAME=\xA8\xAA\xA8\xDF\xB0\xA8\r\n";
        // The editor shows the text decoded and with plain line feeds; saving has to turn both
        // back, so equal bytes at the end prove the whole round trip.
        writeBytes(*dir / "item.ini", big5);
        auto form = startWindow();
        openIni(*form, *dir / "item.ini");
        QCOMPARE(prompts.lastOpenFilter, QStringLiteral("解包INI文件 (*.ini)"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("处理完毕"));
        QVERIFY(!form->packRecordMode());
        // isHidden() asks whether the label itself was hidden, whatever the state of its parent
        // window.
        QVERIFY(Label1(*form)->isHidden() && Label2(*form)->isHidden());
        QCOMPARE(Memo1(*form)->toPlainText(),
                 QStringLiteral("[ITEM]\nNAME=青龍刀\n[ITEM]\nNAME=赤兔馬\n"));
        Bsave(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        QVERIFY(testsupport::readWholeFile(*dir / "item.ini") == big5);
    }

    void aLastLineWithoutBreakGainsOneExceptWhenSavedAsShown() {
        writeBytes(*dir / "a.ini", "A=\xA4\xA4\r\nB=1");
        auto form = startWindow();
        openIni(*form, *dir / "a.ini");
        // The two answers are used in order: the first by Bsavefile, the second by Bsavebig5.
        // Bsave asks for no name and writes to the file that was opened.
        prompts.saveAnswers = {qpath(*dir / "shown.ini"), qpath(*dir / "big5.ini")};
        Bsavefile(*form)->click();
        Bsavebig5(*form)->click();
        Bsave(*form)->click();
        QCOMPARE(prompts.lastSaveFilter, QStringLiteral("INI文件 (*.ini)"));
        // 中 is A4 A4 in BIG5 and D6 D0 in GBK, so the bytes show which encoding each button wrote.
        // This copy also ends at "B=1" as the editor does, while the two BIG5 files gain a final
        // CR LF.
        QVERIFY(testsupport::readWholeFile(*dir / "shown.ini") == "A=\xD6\xD0\r\nB=1"); // GBK
        QVERIFY(testsupport::readWholeFile(*dir / "big5.ini") == "A=\xA4\xA4\r\nB=1\r\n");
        QVERIFY(testsupport::readWholeFile(*dir / "a.ini") == "A=\xA4\xA4\r\nB=1\r\n");
        QVERIFY(prompts.messages.isEmpty());
    }

    void afterAnIniFileIsOpenedSavingNeverTouchesThePack() {
        const auto fixture = velmo::fixture::writeFixturePack(*dir / "game.pak");
        // Taken before the window opens the pack, so the comparison at the end covers everything
        // the window does with it.
        const std::string pack = testsupport::readWholeFile(*dir / "game.pak");
        writeBytes(*dir / "a.ini", "A=1\r\n");
        auto form = startWindow();
        prompts.openAnswers = {qpath(*dir / "game.pak")};
        Bopenpak(*form)->click();
        choose(ComboBox1(*form), 0);
        openIni(*form, *dir / "a.ini");
        // -1 is Qt's index for no choice: opening the INI file clears the chosen record, and the
        // save that follows goes to the file.
        QCOMPARE(ComboBox1(*form)->currentIndex(), -1);
        Memo1(*form)->setPlainText(QStringLiteral("A=2\n"));
        form->findChild<QAction*>(QStringLiteral("Nsave"))->trigger();
        QVERIFY(testsupport::readWholeFile(*dir / "a.ini") == "A=2\r\n");
        QVERIFY(testsupport::readWholeFile(*dir / "game.pak") == pack);
        // Choosing a record again goes back to pack record mode.
        choose(ComboBox1(*form), 1);
        QVERIFY(form->packRecordMode());
    }

    // While the file is read the panel says so; afterwards it says the work is done.
    void thePanelSaysWhileAnIniFileOpens() {
        writeBytes(*dir / "a.ini", "A=1\r\n");
        auto form = startWindow();
        // A window that is not yet exposed gets no paint events, and the filter would then record
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto* panel = form->findChild<QLabel*>(QStringLiteral("MessagePanel"));
        // Declared after the window, so it is destroyed first; Qt drops an event filter when its
        // object goes away.
        PaintedTexts painted;
        panel->installEventFilter(&painted);
        openIni(*form, *dir / "a.ini");
        // The final text is already set when the click returns, so the busy text can be caught
        // only if the panel is really painted during the work. Setting the text without a repaint
        // would fail here.
        QVERIFY2(painted.texts.contains(QStringLiteral("正在处理，请稍候……")),
                 qPrintable(painted.texts.join(u'|')));
        QCOMPARE(form->messagePanelText(), QStringLiteral("处理完毕"));
    }

    void aFileThatCannotBeOpenedChangesNothing() {
        writeBytes(*dir / "a.ini", "A=1\r\n");
        auto form = startWindow();
        openIni(*form, *dir / "a.ini");
        openIni(*form, *dir / "missing.ini");
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("missing.ini")));
        QCOMPARE(Memo1(*form)->toPlainText(), QStringLiteral("A=1\n"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("处理完毕"));
        // Saving after the failed open shows that a.ini is still the file being edited, not just
        // that its text is still on view.
        Memo1(*form)->setPlainText(QStringLiteral("A=2\n"));
        Bsave(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        QVERIFY(testsupport::readWholeFile(*dir / "a.ini") == "A=2\r\n");
    }

    void anIniFileThatIsNotValidBig5IsNotWrittenBack() {
        // The lead byte A4 is followed by CR, which cannot complete a BIG5 character. Counted from
        // 1, "A=" takes bytes 1 and 2, so the error must name byte 3.
        const std::string bytes = "A=\xA4\r\nB=\xA2\xCC\r\n";
        writeBytes(*dir / "bad.ini", bytes);
        auto form = startWindow();
        openIni(*form, *dir / "bad.ini");
        Bsave(*form)->click();
        // One message over both the opening and the saving.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("第 3 个字节")));
        QVERIFY(testsupport::readWholeFile(*dir / "bad.ini") == bytes);
    }

    void aFailedSaveAsNamesTheFile() {
        auto form = startWindow();
        Memo1(*form)->setPlainText(QStringLiteral("A=1"));
        // The folder is never created, so the file cannot be written there.
        prompts.saveAnswers = {qpath(*dir / "no-folder" / "x.ini")};
        Bsavefile(*form)->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("no-folder")));
    }

    // Each search selects the occurrence it finds, highlights all of them and counts them.
    void searchSelectsCountsAndStartsOverAtTheEnd() {
        auto form = startWindow();
        Memo1(*form)->setPlainText(QStringLiteral("abcXYZdefXYZ"));
        Edit1(*form)->setText(QStringLiteral("XYZ"));
        Bpos(*form)->click();
        // "abc" fills positions 0 to 2, so the first XYZ starts at 3; "def" follows at 6 to 8 and
        // the second XYZ starts at 9.
        QCOMPARE(caret(*form), 3);
        QCOMPARE(Memo1(*form)->textCursor().selectedText(), QStringLiteral("XYZ"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("第 1 处，共 2 处"));
        QList<int> highlighted;
        // The marks are extra selections, separate from the text cursor: both occurrences are
        // marked while only one is selected.
        for (const QTextEdit::ExtraSelection& mark : Memo1(*form)->extraSelections()) {
            highlighted << mark.cursor.selectionStart();
        }
        QCOMPARE(highlighted, (QList<int>{3, 9}));
        Edit1(*form)->setFocus();
        QTest::keyClick(Edit1(*form), Qt::Key_Return); // Enter in the field searches too
        QCOMPARE(caret(*form), 9);
        QCOMPARE(form->messagePanelText(), QStringLiteral("第 2 处，共 2 处"));
        // Past the last occurrence the search does not wrap at once. This step only reports that
        // nothing was found; the next one starts from the top and finds position 3 again.
        Bpos(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("没有找到，下次将从文件头重新查找"));
        Bpos(*form)->click();
        QCOMPARE(caret(*form), 3);
        QCOMPARE(form->messagePanelText(), QStringLiteral("第 1 处，共 2 处"));
        // An empty search text removes the selection and the marks, and starts at the top.
        Edit1(*form)->clear();
        Bpos(*form)->click();
        QVERIFY(!Memo1(*form)->textCursor().hasSelection());
        QVERIFY(Memo1(*form)->extraSelections().isEmpty());
        // A second step with the empty text says that nothing was found, as for any text.
        Bpos(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("没有找到，下次将从文件头重新查找"));
        // Finding position 3, not 9, shows that the empty search really went back to the top.
        Edit1(*form)->setText(QStringLiteral("XYZ"));
        Bpos(*form)->click();
        QCOMPARE(caret(*form), 3);
        QCOMPARE(Memo1(*form)->toPlainText(), QStringLiteral("abcXYZdefXYZ"));
    }

    void helpShownTwiceHoldsOneCopyAndADoubleClickHidesIt() {
        writeBytes(*dir / "help.txt", "使用说明\n第二行\n");
        auto form = startWindow();
        form->setHelpFile(qpath(*dir / "help.txt"));
        QAction* help = form->findChild<QAction*>(QStringLiteral("N5"));
        help->trigger();
        // The second trigger must replace the text, not append to it.
        help->trigger();
        QVERIFY(Memo2(*form)->isVisible());
        QCOMPARE(Memo2(*form)->toPlainText(), QStringLiteral("使用说明\n第二行\n"));
        // Beside the editor: the record stays in view.
        QVERIFY(Memo1(*form)->isVisible());
        // Both rectangles are mapped to the window's coordinates, since positions relative to
        // different parents could not be compared.
        const QRect editor(Memo1(*form)->mapTo(form.get(), QPoint()), Memo1(*form)->size());
        const QRect pane(Memo2(*form)->mapTo(form.get(), QPoint()), Memo2(*form)->size());
        QVERIFY(!editor.intersects(pane));
        QCOMPARE(Memo2(*form)->toolTip(), QStringLiteral("此为新窗体，双击会消失"));
        // A scroll area receives its mouse events on the viewport, so the double click is sent
        // there.
        QTest::mouseDClick(Memo2(*form)->viewport(), Qt::LeftButton);
        QVERIFY(Memo2(*form)->isHidden());
        QVERIFY(Memo2(*form)->toPlainText().isEmpty());
    }

    // A Markdown help file is shown with its headings, not its marks.
    void aMarkdownHelpIsShownWithItsHeadings() {
        writeBytes(*dir / "help.md", "# 使用说明\n\n打开数据包之后……\n");
        auto form = startWindow();
        form->setHelpFile(qpath(*dir / "help.md"));
        form->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        // The heading must be a block of level 1, for its single '#', with the mark itself gone
        // from the text.
        const QTextBlock first = Memo2(*form)->document()->firstBlock();
        QCOMPARE(first.text(), QStringLiteral("使用说明"));
        QCOMPARE(first.blockFormat().headingLevel(), 1);
        QVERIFY(!Memo2(*form)->toPlainText().contains(u'#'));
    }

    void aMissingHelpFileIsAnErrorAndNoPane() {
        auto form = startWindow();
        form->setHelpFile(qpath(*dir / "none" / "help.txt"));
        form->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        QCOMPARE(prompts.messages.size(), 1);
        // The caption here is the program's title, unlike the "错误" of a failed save.
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("Qelvar2资料包修改程序"));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("help.txt")));
        QVERIFY(Memo2(*form)->isHidden());
    }

    void theShippedHelpTextIsBesideTheProgram() {
        // No help file is set, so the window uses its default one; the test needs the help text in
        // place where it runs.
        auto form = startWindow();
        form->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(Memo2(*form)->toPlainText().contains(QStringLiteral("打开数据包")));
    }
};

// Supplies main() with an application object and runs the slots. The .moc include has to follow
// because the Q_OBJECT classes are defined in a source file, not in a header.
QTEST_MAIN(EditorCommandsTest)
#include "EditorCommandsTest.moc"
