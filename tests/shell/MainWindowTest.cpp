/*
 * Drives a real main window through its lists, editor and buttons, with prompts recorded and
 * answered from a script, and checks what comes out in three places: the window, velmo.ini and the
 * bytes of the pack. Tests that start from settings write velmo.ini first and then call
 * startWindow; those that need an open pack call startWithPack. Answers must be queued before the
 * click or choice that raises the prompt, while the recorded messages and questions add up over a
 * test, so a size compared later counts the earlier ones too. Saves are checked against the
 * original pack with a single record replaced, which also catches a stray write elsewhere.
 */
#include "MainWindow.h"

#include "CodePage.h"
#include "FixturePack.h"
#include "Fonts.h"
#include "OpenPack.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "Save.h"
#include "ScriptedPrompts.h"
#include "VelmoApplication.h"
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo::settings;
using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;
using namespace velmo::ui;

// QObject has to stay the first base, because moc requires it there when a class has several. The
// fixture is a private base, so its members serve the tests without becoming test slots.
class MainWindowTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Replaces the first occurrence only and sets the whole text, which the window sees as a text
    // change. A failing QVERIFY returns from this helper, not from the calling test: the test is
    // marked failed but runs on with the text unchanged.
    void replaceInEditor(MainWindow& form, const QString& from, const QString& to) {
        QString text = Memo1(form)->toPlainText();
        QVERIFY(text.contains(from));
        text.replace(text.indexOf(from), from.size(), to);
        Memo1(form)->setPlainText(text);
    }
    // Item record n as the pack holds it once an "x" typed at its end has been fitted: one
    // dash fewer on its REMARK line, the "x" after its text, zero bytes to its length.
    [[nodiscard]] std::string fittedWithX(std::size_t n) const {
        // The length comes from the start of the next record, so n needs an entry after it in
        // itemStarts.
        const auto start = static_cast<std::size_t>(fixture.itemStarts[n]);
        const auto length = static_cast<std::size_t>(fixture.itemStarts[n + 1]) - start;
        const std::string before = original.substr(start, length);
        // "REMARK=" is 7 bytes, so this is the index of the first dash itself. The record must
        // have a REMARK line that begins with a dash.
        const std::size_t dash = before.find("REMARK=-") + 7;
        // One past the last byte that is not zero: the end of the text, where a typed "x" lands,
        // and not the end of the record.
        const std::size_t end = before.find_last_not_of('\0') + 1;
        // For a record that is just "REMARK=---" and two zero bytes, dash is 7 and end is 10: 7
        // bytes are kept before the dash, 10 - 7 - 1 = 2 after it, and the "x" makes "REMARK=--x",
        // 10 bytes again.
        std::string after = before.substr(0, dash) + before.substr(dash + 1, end - dash - 1) + "x";
        // Puts the zero bytes back, so that the record keeps its length and the ones after it stay
        // where they were.
        after.resize(length, '\0');
        return after;
    }

private slots:
    // Qt Test calls init before and cleanup after each test function, also after a failed one, so
    // a test may leave early without tidying up.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Builds the window itself instead of calling startWindow, because the button's state has to
    // be seen between construction and show().
    void firstStartWithoutSettingsFile() {
        MainWindow form(settings, SettingsFile(settingsPath()), prompts);
        QVERIFY(!Bopenpak(form)->isEnabled()); // until the window has been shown
        form.show();
        QVERIFY(Bopenpak(form)->isEnabled());
        QCOMPARE(form.messagePanelText(), QStringLiteral("当前没有打开数据包，请选择"));
        QCOMPARE(Memo1(form)->font().pointSize(), 10);
        QCOMPARE(Memo1(form)->font().family(), installedFamily("黑体"));
        // Holds for whichever family was picked on this machine: it must be able to show
        // Simplified Chinese.
        QVERIFY(QFontDatabase::writingSystems(Memo1(form)->font().family())
                    .contains(QFontDatabase::SimplifiedChinese));
        QCOMPARE(Edit1(form)->font().pointSize(), 10);
        // The application title, with the place where an unsaved edit shows.
        QCOMPARE(form.windowTitle(), QStringLiteral("Qelvar2资料包修改程序[*]"));
        // windowTitle() returns the "[*]" as it was set; Qt shows an asterisk in its place only
        // while the window is marked modified.
        QVERIFY(!form.isWindowModified());
        QVERIFY(form.packRecordMode());
        QVERIFY(prompts.messages.isEmpty());
    }

    void startWithAPackThatHasVanished() {
        // The temporary stream is destroyed at the end of the statement, which writes out and
        // closes velmo.ini before the window reads it.
        std::ofstream(*dir / "velmo.ini")
            << "[path]\npath=" << (*dir / "gone.pak").string() << "\n[ime]\nsize=14\nfont=宋体\n";
        auto form = startWindow();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
        QVERIFY(prompts.messages[0].text.contains(qpath(*dir / "gone.pak")));
        QVERIFY(Bopenpak(*form)->isEnabled());
        // The missing pack must not cost the user the other settings: the font from the same file
        // still applies.
        QCOMPARE(Memo1(*form)->font().pointSize(), 14);
        QCOMPARE(Memo1(*form)->font().family(), QStringLiteral("宋体"));
    }

    void startWithThePackUsedLast() {
        // The offset and size of the item file come from the fixture's layout, so the list can be
        // filled at start without a file dialog.
        std::ofstream(*dir / "velmo.ini") << "[path]\npath=" << packPath().string()
                                          << "\n[wuping]\ndwaddr=" << fixture.layout.item.offset
                                          << "\ndwsize=" << fixture.layout.item.size << "\n";
        auto form = startWindow();
        QCOMPARE(ComboBox1(*form)->count(), static_cast<int>(fixture.itemNames.size()));
        QCOMPARE(form->messagePanelText(), QStringLiteral("当前数据包是") + qpath(packPath()));
        // The pack opened at start is among the recent files, in the menu and in velmo.ini.
        const QList<QAction*> recent =
            form->findChild<QMenu*>(QStringLiteral("recentMenu"))->actions();
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent[0]->data().toString(), qpath(packPath()));
        // Reads into a fresh Settings, so the check is on what reached the disk and not on the
        // values the window holds in memory.
        Settings reread;
        SettingsFile(settingsPath()).readInto(reread);
        QCOMPARE(reread.RecentFiles, QStringList{qpath(packPath())});
    }

    // The path in velmo.ini is the bare file name, and the session must report the absolute path
    // of the fixture's pack, whatever the current folder is.
    void aRelativePackPathIsBesideTheSettingsFile() {
        std::ofstream(*dir / "velmo.ini")
            << "[path]\npath=game.pak\n[wuping]\ndwaddr=" << fixture.layout.item.offset
            << "\ndwsize=" << fixture.layout.item.size << "\n";
        auto form = startWindow();
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(form->session().packPath(), qpath(packPath()));
        QCOMPARE(ComboBox1(*form)->count(), static_cast<int>(fixture.itemNames.size()));
    }

    void anotherPackLeavesNothingOfTheFormerOneInTheWindow() {
        auto form = startWithPack();
        // Fills the period list and the editor first, so that there is something the second pack
        // could wrongly leave standing.
        choose(ComboBox3(*form), 2);
        choose(ComboBox2(*form), 1);
        velmo::fixture::FixtureOptions other;
        other.firstFileOffset = 52'000'000;
        // Two names, fewer than the first pack has, so a count of 2 below can only come from the
        // new pack.
        other.itemNames = {u"雌雄雙股劍", u"古錠刀"};
        velmo::fixture::writeFixturePack(*dir / "two.pak", other);
        prompts.openAnswers = {qpath(*dir / "two.pak")};
        Bopenpak(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("打开数据包成功"));
        // An index of -1 means that nothing is chosen. Without a chosen period there are no period
        // records to list, hence the empty ComboBox2.
        QCOMPARE(ComboBox3(*form)->currentIndex(), -1);
        QCOMPARE(ComboBox2(*form)->count(), 0);
        QCOMPARE(ComboBox1(*form)->count(), 2);
        QCOMPARE(ComboBox1(*form)->currentIndex(), -1);
        QVERIFY(Memo1(*form)->toPlainText().isEmpty());
        QVERIFY(Label1(*form)->text().isEmpty());
        QVERIFY(form->packRecordMode());
        QVERIFY(prompts.messages.isEmpty());
    }

    void offsetsOutOfRangeAreAClearMessageAtStart() {
        // Each number fits a signed 32-bit integer, but their sum, 4000000000, is above its
        // maximum of 2147483647. A range check that added them in 32 bits could wrap to a negative
        // end and let them through.
        std::ofstream(*dir / "velmo.ini") << "[path]\npath=" << packPath().string()
                                          << "\n[wuping]\ndwaddr=2000000000\ndwsize=2000000000\n";
        auto form = startWindow();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
        QVERIFY2(prompts.messages[0].text.contains(QStringLiteral("超出")),
                 qPrintable(prompts.messages[0].text));
        QVERIFY(Bopenpak(*form)->isEnabled());
    }

    void openPackListsItemsAndWritesSettings() {
        auto form = startWithPack();
        QCOMPARE(prompts.lastOpenFilter, QStringLiteral("Qelvar2打包文件 (*.pak)"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("打开数据包成功"));
        QCOMPARE(ComboBox1(*form)->count(), static_cast<int>(fixture.itemNames.size()));
        for (int n = 0; n < ComboBox1(*form)->count(); ++n) {
            QCOMPARE(ComboBox1(*form)->itemText(n),
                     QString::fromStdU16String(fixture.itemNames[n]));
        }
        Settings reread;
        SettingsFile(settingsPath()).readInto(reread);
        QCOMPARE(reread.PakPath, qpath(packPath()));
        QCOMPARE(reread.ItemFileOffset, fixture.layout.item.offset);
        QCOMPARE(reread.ItemFileSize, fixture.layout.item.size);
        QCOMPARE(reread.PeriodOffset[4], fixture.layout.periods[4].offset);
        QCOMPARE(reread.PeriodSize[2], fixture.layout.periods[2].size);
    }

    void cancellingTheOpenDialogChangesNothing() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        const QString text = Memo1(*form)->toPlainText();
        // With no answer queued, the scripted file dialog acts as if the user had cancelled it.
        prompts.openAnswers.clear();
        Bopenpak(*form)->click();
        QCOMPARE(Memo1(*form)->toPlainText(), text);
        QCOMPARE(ComboBox1(*form)->currentIndex(), 0);
    }

    void aPackWithoutDirectoryKeepsTheFormerPack() {
        auto form = startWithPack();
        velmo::fixture::FixtureOptions none;
        none.withDirectory = false;
        velmo::fixture::writeFixturePack(*dir / "other.pak", none);
        // Taken before the failed opening, to show that velmo.ini stays the same in full and not
        // just in its path.
        const QString settingsBefore =
            QString::fromStdString(testsupport::readWholeFile(*dir / "velmo.ini"));
        prompts.openAnswers = {qpath(*dir / "other.pak")};
        Bopenpak(*form)->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("没有找到")));
        // The settings in memory are checked apart from the file: if they named the refused pack,
        // a later write would carry it into velmo.ini.
        QCOMPARE(settings.PakPath, qpath(packPath()));
        QCOMPARE(QString::fromStdString(testsupport::readWholeFile(*dir / "velmo.ini")),
                 settingsBefore);
        QCOMPARE(ComboBox1(*form)->count(), static_cast<int>(fixture.itemNames.size()));
    }

    // velmo.ini keeps what the user meant: the absolute path of a pack named relative to the
    // current folder, and never a path it cannot hold (a line break would start a new line).
    void velmoIniRemembersPacksByAbsolutePathOrNotAtAll() {
        auto form = startWithPack();
        std::filesystem::create_directories(*dir / "sub");
        velmo::fixture::writeFixturePack(*dir / "sub" / "p.pak");
        // The current folder belongs to the whole process. It is put back before the checks that
        // follow, since a failing check returns at once and would leave later tests in "sub".
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(qpath(*dir / "sub")));
        form->openPack(QStringLiteral("p.pak"));
        QVERIFY(QDir::setCurrent(before));
        Settings reread;
        SettingsFile(settingsPath()).readInto(reread);
        QCOMPARE(reread.PakPath, qpath(*dir / "sub" / "p.pak"));

        const std::filesystem::path odd = *dir / "two\nlines.pak";
        velmo::fixture::writeFixturePack(odd);
        const std::string settingsBefore = testsupport::readWholeFile(*dir / "velmo.ini");
        // Drops whatever the earlier opening recorded, so the count below belongs to the odd path
        // alone.
        prompts.messages.clear();
        form->openPack(qpath(odd));
        QCOMPARE(form->messagePanelText(), QStringLiteral("打开数据包成功"));
        QCOMPARE(ComboBox1(*form)->count(), static_cast<int>(fixture.itemNames.size()));
        // Only the remembering is refused: the pack itself is open and listed, and the single
        // message says that its path cannot be kept.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].text.contains(QStringLiteral("无法记住")),
                 qPrintable(prompts.messages[0].text));
        QVERIFY(testsupport::readWholeFile(*dir / "velmo.ini") == settingsBefore);
    }

    void choosingAPeriodListsItsRecords() {
        auto form = startWithPack();
        choose(ComboBox3(*form), 2);
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据读取成功"));
        QCOMPARE(ComboBox2(*form)->count(), static_cast<int>(fixture.periodNames[2].size()));
        QCOMPARE(ComboBox2(*form)->itemText(1), QStringLiteral("關羽"));
    }

    void loadEditWithEqualLengthAndSave() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        QVERIFY(Memo1(*form)->toPlainText().startsWith(
            QStringLiteral("[ITEM]\nSEQUENCE=1\nNAME=青龍偃月刀\n")));
        const QString length = QString::number(fixture.itemStarts[1] - fixture.itemStarts[0]);
        QCOMPARE(Label1(*form)->text(), QStringLiteral("原长度：") + length);
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：") + length);

        // 刀 and 劍 take two bytes each in Big5, so the record keeps its length and can be saved
        // without fitting.
        replaceInEditor(*form, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：") + length);
        Bsave(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        QVERIFY(prompts.messages.isEmpty());
        // Compares the whole pack, so a byte changed outside record 0 fails as well.
        QVERIFY(testsupport::readWholeFile(packPath()) ==
                packWithItemRecord(0, velmo::fixture::itemRecord(1, u"青龍偃月劍", 0)));
        // The name line changed, so the list follows it.
        QCOMPARE(ComboBox1(*form)->itemText(0), QStringLiteral("青龍偃月劍"));
        QCOMPARE(ComboBox1(*form)->currentIndex(), 0);
    }

    void onePeriodRecordSavedKeepsTheItemListAlone() {
        auto form = startWithPack();
        choose(ComboBox3(*form), 1);
        choose(ComboBox2(*form), 1);
        // The editor holds one record at a time: choosing a period record takes the choice away
        // from the item list.
        QCOMPARE(ComboBox1(*form)->currentIndex(), -1);
        // "090" and not "90", to keep the three characters of "100" and with them the record's
        // length.
        replaceInEditor(*form, QStringLiteral("LOYALTY=100"), QStringLiteral("LOYALTY=090"));
        Bsave(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        QCOMPARE(ComboBox2(*form)->itemText(1), QStringLiteral("呂布"));
    }

    void oneCharacterMoreIsRefused() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 3);
        const QString length = QString::number(fixture.itemStarts[4] - fixture.itemStarts[3]);
        Memo1(*form)->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));
        // "x" is a single byte in Big5, so the text is one byte longer than the record, and the
        // label names the surplus.
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：") +
                                            QString::number(length.toInt() + 1) +
                                            QStringLiteral("（多 1 字节）"));
        Bsave(*form)->click();
        // The refusal is recorded as a question, not a message, because it offers a choice. No
        // answer is queued here, and the pack must stay as it was.
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("错误"));
        // The message begins as it always did, gives both lengths and names the way out, which
        // it offers as a button.
        QVERIFY(prompts.questions[0].text.startsWith(
            QStringLiteral("数据长度不正确：记录 %1 字节，文本 %2 字节（多 1 字节）\n")
                .arg(length)
                .arg(length.toInt() + 1)));
        QVERIFY(prompts.questions[0].text.contains(QStringLiteral("补齐长度（Ctrl+L）")));
        QCOMPARE(prompts.questions[0].answers, (QList<Answer>{Answer::Fit, Answer::Cancel}));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        // 补齐长度 in the box takes a dash from the record's REMARK line, and the record, which
        // then fits, is saved: the pack holds the typed "x" in place of that dash.
        const QString typed = Memo1(*form)->toPlainText();
        prompts.questionAnswers = {Answer::Fit};
        Bsave(*form)->click();
        QString fitted = typed;
        // The same offset of 7 as in fittedWithX, here in characters; the two agree because
        // "REMARK=" is plain ASCII. One dash goes and the typed "x" stays.
        fitted.remove(fitted.indexOf(QStringLiteral("REMARK=-")) + 7, 1);
        QCOMPARE(Memo1(*form)->toPlainText(), fitted);
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        // Counts both clicks: the refusal before and the one just answered. A third would mean
        // that the fitted record was refused again.
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(testsupport::readWholeFile(packPath()) == packWithItemRecord(3, fittedWithX(3)));
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：") + length);
        QVERIFY(!form->isWindowModified());
    }

    // Choosing another record with a record one byte too long: 保存 in the question, then
    // 补齐长度 in the refusal, fits the record, saves it and goes on to the chosen record.
    void fitAndSaveGoesOnToTheChosenRecord() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 3);
        Memo1(*form)->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));
        // Used up in order: the first answers the question about unsaved changes, the second the
        // refusal that the save then runs into.
        prompts.questionAnswers = {Answer::Save, Answer::Fit};
        choose(ComboBox1(*form), 2);
        QCOMPARE(prompts.questions.size(), 2);
        QCOMPARE(prompts.questions[1].answers, (QList<Answer>{Answer::Fit, Answer::Cancel}));
        QVERIFY(testsupport::readWholeFile(packPath()) == packWithItemRecord(3, fittedWithX(3)));
        QCOMPARE(ComboBox1(*form)->currentIndex(), 2);
        QVERIFY(
            Memo1(*form)->toPlainText().contains(QString::fromStdU16String(fixture.itemNames[2])));
        QVERIFY(!form->isWindowModified());
    }

    void aCharacterBig5LacksIsMarkedAndRefused() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 3);
        // 剑 is the simplified form, which Big5 has no code for. One character replaces one, so it
        // is the only thing wrong with the text.
        replaceInEditor(*form, QStringLiteral("倚天劍"), QStringLiteral("倚天剑"));
        QCOMPARE(form->unheldCharacterCount(), 1);
        QCOMPARE(Memo1(*form)->extraSelections().size(), 1);
        Bsave(*form)->click();
        // A plain message this time, with no offer to fit the length, since no padding can make
        // the character storable.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].text.contains(QStringLiteral("“剑”")),
                 qPrintable(prompts.messages[0].text));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    void beforeAnyPackTheDesignEntriesDoNothing() {
        auto form = startWindow();
        // No pack is open, so there is no record to load: an attempt would show up as text in the
        // editor or as a message.
        choose(ComboBox1(*form), 2);
        QVERIFY(Memo1(*form)->toPlainText().isEmpty());
        QVERIFY(prompts.messages.isEmpty());
    }

    void aPackHeldByAnotherEditorIsNamed() {
        auto form = startWithPack();
        // Held until the end of the test. That it opens at all shows that the window, having only
        // listed the records, does not keep the pack to itself; the conflict comes when a record
        // is chosen.
        velmo::pack::OpenPack other =
            velmo::pack::OpenPack::open(packPath(), velmo::pack::Access::ReadWrite);
        choose(ComboBox1(*form), 1);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("Qelvar2资料包修改程序"));
        QVERIFY(prompts.messages[0].text.contains(qpath(packPath())));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("另一个编辑器")));
    }

    void anInterruptedSaveIsRolledBackAndNamed() {
        // A save killed after writing the pack and before removing its journal.
        const pid_t pid = ::fork();
        // The child does the save in a process of its own, so that it can be killed without ending
        // the test run.
        if (pid == 0) {
            velmo::pack::OpenPack pack =
                velmo::pack::OpenPack::open(packPath(), velmo::pack::Access::ReadWrite);
            const velmo::pack::RecordPlace place{fixture.itemStarts[0],
                                                 fixture.itemStarts[1] - fixture.itemStarts[0]};
            std::u16string text = velmo::pack::loadRecord(pack, place).text;
            text.replace(text.find(u"偃月刀"), 3, u"偃月劍");
            velmo::pack::SaveHooks hooks;
            hooks.onStep = [](velmo::pack::SaveStep s) {
                // At this step the new bytes are in the pack and the journal is still there.
                // SIGKILL cannot be caught, so no destructor gets to clean up and the files stay
                // just as a crash would leave them.
                if (s == velmo::pack::SaveStep::PackWritten) {
                    ::raise(SIGKILL);
                }
            };
            (void)testsupport::saveRecord(pack, place, text, hooks);
            ::_exit(0);
        }
        // Waiting ensures that the child is gone, and with it its hold on the pack, before the
        // window opens the same file.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that never reached the hook would leave through _exit(0) and fail here, so the
        // test cannot pass without a real interruption.
        QVERIFY(WIFSIGNALED(status));

        auto form = startWithPack();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("提示"));
        QVERIFY2(prompts.messages[0].text.contains(QStringLiteral("“青龍偃月刀”")),
                 qPrintable(prompts.messages[0].text));
        // Checked before a record is chosen: opening the pack has already brought the old bytes
        // back.
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        choose(ComboBox1(*form), 0);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("偃月刀")));
    }

    void unhandledErrorsGetAFullStop() {
        // Latin text gets ".", Chinese text gets "。", and a text that already ends in a full stop
        // gets no second one.
        QCOMPARE(unhandledErrorText(std::runtime_error("disk full")), QStringLiteral("disk full."));
        QCOMPARE(unhandledErrorText(std::runtime_error("磁盘已满")), QStringLiteral("磁盘已满。"));
        QCOMPARE(unhandledErrorText(std::runtime_error("done.")), QStringLiteral("done."));
    }
};

// Makes the QApplication that widgets need and runs the private slots. The moc output is included
// below because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
