// What only the main window does with the session: the unsaved-changes question, the reload
// question, the [*] title, lists that show the record actually loaded, the length of what the
// editor holds, exact captions and accessible texts, the program's icon.
#include "FixturePack.h"
#include "MainWindow.h"
#include "OpenPack.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "VelmoApplication.h"
#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <fstream>
#include <functional>
#include <memory>

using namespace velmo::settings;
using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

namespace {

// The query result is used without a null check, so the object must be one Qt has an accessible
// interface for, such as a widget. Asking the interface gives the name an assistive tool reads,
// which can differ from the widget's accessibleName property.
QString accessibleName(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

} // namespace

// Each test drives a real MainWindow through its own controls and compares three things: what the
// window shows, what the scripted prompts recorded, and the bytes of the pack on disk. Answers
// must be put into prompts before the action that asks for them; a question with no answer left is
// cancelled, and several tests rely on that.
class SessionViewTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Reads the file afresh on every call, so a comparison sees what was really written, not what
    // the window holds.
    std::string pack() const { return testsupport::readWholeFile(packPath()); }

    // Loads item n and edits its name; the edit keeps the record's length.
    void loadAndEdit(MainWindow& form, int n, const QString& from, const QString& to) {
        // The caller picks two names of equal length in the pack: 偃月刀 to 偃月劍 swaps one two-byte
        // BIG5 character for another. An edit that is already pending makes this choice ask its
        // question first.
        choose(ComboBox1(form), n);
        QString text = Memo1(form)->toPlainText();
        // A failed check returns from this helper only; the calling test is marked as failed but
        // runs on.
        QVERIFY(text.contains(from));
        text.replace(from, to);
        // Replacing the whole text also clears the undo history, so a test that needs undo must
        // insert through the cursor instead.
        Memo1(form)->setPlainText(text);
    }
private slots:
    // Qt Test runs this before each test function and before each data row, so the three answers
    // of the switching test each get their own setUp.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Before a record is loaded the current length is not shown; the editor's first text is
    // measured.
    void theLengthFollowsTheEditorFromItsFirstCharacter() {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before startWindow() below. The item section's offset and size come from the fixture's
        // layout, to match the pack it built.
        std::ofstream(*dir / "velmo.ini") << "[path]\npath=" << packPath().string()
                                          << "\n[wuping]\ndwaddr=" << fixture.layout.item.offset
                                          << "\ndwsize=" << fixture.layout.item.size << "\n";
        auto form = startWindow();
        // The window is ready for pack records although nothing has been chosen yet; this is the
        // state in which the length must stay blank.
        QVERIFY(form->packRecordMode());
        QCOMPARE(Label2(*form)->text(), QString());
        Memo1(*form)->setPlainText(QStringLiteral("剑")); // not in BIG5
        QCOMPARE(form->unheldCharacterCount(), 1);
        // Only the start of the label is compared: the point is that a length is shown at all,
        // even for text BIG5 cannot hold.
        QVERIFY(Label2(*form)->text().startsWith(QStringLiteral("当前长度：")));
    }

    // The window shows the program's icon once it is up.
    void theWindowHasTheProgramIcon() {
        auto form = startWindow();
        const QImage icon =
            QIcon(QStringLiteral(":/velmo/org.velmo.Velmo.svg")).pixmap(32, 32).toImage();
        // Retried, because the icon may be set only after the window is up.
        QTRY_VERIFY(!form->windowIcon().isNull());
        // QIcon has no equality operator, so both icons are drawn at 32 by 32 and their images
        // compared.
        QCOMPARE(form->windowIcon().pixmap(32, 32).toImage(), icon);
    }

    // The title names the record, the pack or the INI file, and marks an edit.
    void theTitleSaysWhereTheUserIs() {
        // Binary mode keeps the line end as exactly CR LF; text mode on Windows would write a
        // second CR.
        std::ofstream(*dir / "a.ini", std::ios::binary) << "A=1\r\n";
        const QString program = QStringLiteral("Qelvar2资料包修改程序");
        const QString pack = QStringLiteral("game.pak — ") + program;
        const QString record = QStringLiteral("青龍偃月刀 — ") + pack;
        auto form = startWindow();
        // The native window's title is read because the [*] mark is already resolved there;
        // windowTitle() would return the placeholder itself.
        QCOMPARE(form->windowHandle()->title(), program);
        struct Step {
            const char* name;
            std::function<void(MainWindow&)> act;
            QString title;
        };
        // The steps run in order on one window, each starting from the state the one before left,
        // so they cannot be reordered freely. Choosing a period loads no record, hence the title
        // still names only the pack after it.
        const QList<Step> steps{
            {"a pack opened",
             [this](MainWindow& w) {
                 // Set before the click, since the file dialog takes its answer while the click is
                 // being handled.
                 prompts.openAnswers = {qpath(packPath())};
                 Bopenpak(w)->click();
             },
             pack},
            {"a period chosen", [](MainWindow& w) { choose(ComboBox3(w), 0); }, pack},
            {"an item loaded", [](MainWindow& w) { choose(ComboBox1(w), 0); }, record},
            {"edited",
             [](MainWindow& w) {
                 // Inserted through the cursor, not with setPlainText(), so that the next step can
                 // undo it.
                 Memo1(w)->moveCursor(QTextCursor::End);
                 Memo1(w)->textCursor().insertText(QStringLiteral("x"));
             },
             // The mark of the change follows the record's name.
             QStringLiteral("青龍偃月刀* — ") + pack},
            {"undone", [](MainWindow& w) { Memo1(w)->undo(); }, record},
            {"a period record loaded", [](MainWindow& w) { choose(ComboBox2(w), 1); },
             QStringLiteral("張寶 — ") + pack},
            {"an INI file opened",
             [this](MainWindow& w) {
                 prompts.openAnswers = {qpath(*dir / "a.ini")};
                 Bopenini(w)->click();
             },
             QStringLiteral("a.ini — ") + program},
        };
        for (const Step& step : steps) {
            step.act(*form);
            // The message carries the step's name and the title found, as one check serves every
            // step.
            QVERIFY2(
                form->windowHandle()->title() == step.title,
                qPrintable(QStringLiteral("%1: %2").arg(step.name, form->windowHandle()->title())));
        }
    }

    // With a pack and nothing chosen the item field says how many there are to choose from;
    // without a pack the editor says how to open one.
    void emptyPlacesSayWhatToDo() {
        auto form = startWindow();
        QVERIFY(Memo1(*form)->placeholderText().contains(QStringLiteral("Ctrl+O")));
        prompts.openAnswers = {qpath(packPath())};
        Bopenpak(*form)->click();
        // Nothing is selected after opening a pack; the placeholder is visible only in that state.
        QCOMPARE(ComboBox1(*form)->currentText(), QString());
        QCOMPARE(ComboBox1(*form)->placeholderText(),
                 QStringLiteral("共 %1 件物品，请选择").arg(fixture.itemNames.size()));
        QVERIFY(!Memo1(*form)->placeholderText().contains(QStringLiteral("Ctrl+O")));
        choose(ComboBox1(*form), 0);
        // With a record loaded the hint is gone, so an editor the user has emptied does not show
        // advice on opening a pack.
        QCOMPARE(Memo1(*form)->placeholderText(), QString());
    }

    void switchingRecordAsksAboutUnsavedChanges_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("itemOneShown");
        QTest::addColumn<bool>("packSaved");
        // Saving and discarding both go on to item 1 and differ only in the pack; cancelling and
        // discarding both leave the pack alone and differ only in the record shown.
        QTest::newRow("保存") << Answer::Save << true << true;
        QTest::newRow("放弃") << Answer::Discard << true << false;
        QTest::newRow("取消") << Answer::Cancel << false << false;
    }
    void switchingRecordAsksAboutUnsavedChanges() {
        QFETCH(Answer, answer);
        QFETCH(bool, itemOneShown);
        QFETCH(bool, packSaved);
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const QString edited = Memo1(*form)->toPlainText();
        prompts.questionAnswers = {answer};
        // The edit of item 0 is pending, so this choice raises the one question, answered by the
        // row's answer.
        choose(ComboBox1(*form), 1);
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("提示"));
        QCOMPARE(prompts.questions[0].answers,
                 (QList<Answer>{Answer::Save, Answer::Discard, Answer::Cancel}));
        // The list has already moved to entry 1 when the question comes, so a cancel has to put it
        // back to 0, or it would name a record other than the one in the editor.
        QCOMPARE(ComboBox1(*form)->currentIndex(), itemOneShown ? 1 : 0);
        QCOMPARE(Memo1(*form)->toPlainText().contains(QStringLiteral("方天畫戟")), itemOneShown);
        if (!itemOneShown) {
            QCOMPARE(Memo1(*form)->toPlainText(), edited);
            QVERIFY(form->isWindowModified());
        }
        // The whole pack is compared, so a stray write outside the record fails too. Record
        // numbers start at 1 and indexes at 0: the record at index 0 is built with number 1.
        QVERIFY(pack() ==
                (packSaved ? packWithItemRecord(0, velmo::fixture::itemRecord(1, u"青龍偃月劍", 0))
                           : original));
    }

    void everyWayToLeaveTheEditAsks() {
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const QString edited = Memo1(*form)->toPlainText();
        // Another pack, an INI file, the same record again, closing: each asks, and a
        // cancelled question leaves the edit where it is.
        prompts.openAnswers = {qpath(packPath())};
        // The file answer is assigned anew before each opening, not appended, so one left unused
        // here cannot reach the next step.
        Bopenpak(*form)->click();
        prompts.openAnswers = {qpath(*dir / "a.ini")};
        Bopenini(*form)->click();
        // Choosing the entry that is already selected counts as leaving the edit, because it would
        // load the record again.
        choose(ComboBox1(*form), 0);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(prompts.questions.size(), 4);
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        QCOMPARE(ComboBox1(*form)->currentIndex(), 0);
        QVERIFY(pack() == original);

        // Discarding on choosing the same record reloads it as the pack holds it.
        prompts.questionAnswers = {Answer::Discard};
        choose(ComboBox1(*form), 0);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("偃月刀")));
        QVERIFY(!form->isWindowModified());
        // Unchanged text asks nothing, also on closing.
        QVERIFY(form->close());
        // Four cancelled questions and one discarded make five; the close just before added none.
        QCOMPARE(prompts.questions.size(), 5);
    }

    void choosingAPeriodAlwaysReadsIt() {
        auto form = startWithPack();
        choose(ComboBox3(*form), 1);
        choose(ComboBox2(*form), 0);
        // Loading the record left the panel empty, so the message checked below can only come from
        // choosing the period again.
        QCOMPARE(form->messagePanelText(), QString());
        // The same entry as before: the list must act on the choice itself, not on a change of its
        // index.
        choose(ComboBox3(*form), 1);
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据读取成功"));
        QCOMPARE(ComboBox2(*form)->count(), static_cast<int>(fixture.periodNames[1].size()));
        QVERIFY(prompts.questions.isEmpty());
    }

    // The held record stays when another period is chosen: its edits are not asked about and
    // are still saved into the record they belong to.
    void choosingAPeriodKeepsAnEditedRecord() {
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const QString edited = Memo1(*form)->toPlainText();
        choose(ComboBox3(*form), 2);
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        QVERIFY(form->isWindowModified());
        // The item is saved while the list of periods stands on another period, so the save must
        // go by the held record and not by what the lists show.
        Bsave(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        QVERIFY(pack() != original);
    }

    // Text typed on a closed list chooses nothing (it has no field to type into), however the
    // list is left, and neither do Enter or the wheel: a list chooses in its open popup only.
    void typedTextChoosesNothing() {
        // leave is the way focus or attention moves off the list after the typing; a choice held
        // back until then would show up here.
        struct Way {
            const char* name;
            std::function<void(MainWindow&, QComboBox*)> leave;
        };
        const QList<Way> ways{
            {"Enter",
             [](MainWindow&, QComboBox*) {
                 // The focus widget is looked up again for each key, since the key before may have
                 // moved the focus.
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             }},
            {"Tab",
             [](MainWindow&, QComboBox*) {
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             }},
            {"a click elsewhere",
             [](MainWindow& form, QComboBox*) {
                 // The viewport gets the click because a scrolling editor receives its mouse
                 // events there.
                 QTest::mouseClick(Memo1(form)->viewport(), Qt::LeftButton);
             }},
            {"the wheel, then the list opened and closed",
             [](MainWindow& form, QComboBox* list) {
                 // An angle of -120 is one notch down, which on an ordinary closed combo box
                 // selects the next entry.
                 QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(),
                                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                   false);
                 QApplication::sendEvent(list, &wheel);
                 // Opened and closed with nothing chosen, so text typed earlier must not be taken
                 // as a choice by the popup either.
                 list->showPopup();
                 list->hidePopup();
                 Memo1(form)->setFocus();
             }},
        };
        // Each list, with the name of an entry other than the chosen one typed on it.
        const QList<std::pair<const char*, QString>> lists{
            {"ComboBox1", QStringLiteral("倚天劍")},
            {"ComboBox2", QString::fromStdU16String(fixture.periodNames[0][1])},
            {"ComboBox3", QStringLiteral("讨伐董卓")},
        };
        // Three lists by four ways gives twelve runs, each with a new window, so no run inherits a
        // selection or an edit.
        for (const auto& [listName, typed] : lists) {
            for (const Way& way : ways) {
                auto form = startWithPack();
                // Keys are sent to the focus widget, and there is none until the window is active.
                QApplication::setActiveWindow(form.get());
                QVERIFY(QTest::qWaitForWindowActive(form.get()));
                choose(ComboBox3(*form), 0);
                choose(ComboBox2(*form), 0);
                // The edit is made last, so the choices above ask nothing. From here on any choice
                // that reloads the record would raise a question, which is how a hidden one is
                // caught.
                loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
                const QString edited = Memo1(*form)->toPlainText();
                auto* list = form->findChild<QComboBox*>(QString::fromLatin1(listName));
                // On a closed list without a text field, Qt by default searches the entries for
                // typed letters and selects the match; that is the behaviour ruled out here.
                QVERIFY(!list->isEditable());
                const QString chosen = list->currentText();
                list->setFocus();
                typeInto(QApplication::focusWidget(), typed);
                typeInto(QApplication::focusWidget(), QStringLiteral("a"));
                way.leave(*form, list);
                const QString where = QStringLiteral("%1, %2").arg(listName, way.name);
                QVERIFY2(prompts.questions.isEmpty(), qPrintable(where));
                QVERIFY2(list->currentText() == chosen, qPrintable(where));
                QCOMPARE(Memo1(*form)->toPlainText(), edited);
                // The session is checked besides the lists, as a record could be loaded without
                // the list showing it. Entries count from 0 but periods from 1, so the first
                // period in the list is 1.
                QCOMPARE(form->session().record()->entry, 0u);
                QCOMPARE(form->session().period(), 1);
            }
        }
    }

    // A click anywhere on a list, its text too, opens it; so do the arrow keys on it.
    void aClickOrAnArrowOpensTheList() {
        auto form = startWithPack();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        choose(ComboBox1(*form), 0);
        struct Way {
            const char* name;
            std::function<void(QComboBox*)> open;
        };
        const QList<Way> ways{
            {"a click on its text",
             [](QComboBox* list) {
                 // Eight pixels from the left edge at half height lies on the text, away from the
                 // arrow at the other end.
                 QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(8, list->height() / 2));
             }},
            {"Down",
             [](QComboBox* list) {
                 list->setFocus();
                 // On an ordinary closed combo box this key would step to the next entry; here it
                 // may only open the popup.
                 QTest::keyClick(list, Qt::Key_Down);
             }},
        };
        for (const Way& way : ways) {
            QComboBox* items = ComboBox1(*form);
            way.open(items);
            QTRY_VERIFY2(items->view()->isVisible(), way.name);
            // Closed without a choice, so the next way starts from the same entry and a closed
            // list.
            items->hidePopup();
            QCOMPARE(items->currentIndex(), 0);
            QCOMPARE(form->session().record()->entry, 0u);
        }
    }

    // In the open list, typing the start of a name goes to that entry; Enter chooses it.
    void typingInTheOpenListJumpsToAName() {
        auto form = startWithPack();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QComboBox* items = ComboBox1(*form);
        items->setFocus();
        items->showPopup();
        QAbstractItemView* view = items->view();
        QTRY_VERIFY(view->isVisible());
        // The keys go to the popup's view, which matches them against the start of each entry.
        typeInto(view, QStringLiteral("倚"));
        QCOMPARE(view->currentIndex().row(), 3); // 倚天劍
        QTest::keyClick(view, Qt::Key_Return);
        // No record was loaded before, so this one comes from the popup's choice; its entry is the
        // row the search stopped on.
        QCOMPARE(form->session().record()->entry, 3u);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("倚天劍")));
    }

    void aFailedLoadLeavesTheListOnTheShownRecord() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 1);
        const QString text = Memo1(*form)->toPlainText();
        const QString length = Label1(*form)->text();
        {
            // While this second handle has the pack open for reading and writing, the window's
            // load of item 4 fails. The block ends the handle's life before the checks.
            velmo::pack::OpenPack other =
                velmo::pack::OpenPack::open(packPath(), velmo::pack::Access::ReadWrite);
            choose(ComboBox1(*form), 4);
        }
        QCOMPARE(prompts.messages.size(), 1);
        // The list had moved to 4 and must return to 1, the record whose text and length are still
        // shown.
        QCOMPARE(ComboBox1(*form)->currentIndex(), 1);
        QCOMPARE(Memo1(*form)->toPlainText(), text);
        QCOMPARE(Label1(*form)->text(), length);
    }

    void aRecordChangedElsewhereIsOfferedForReloading() {
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const std::string theirs = velmo::fixture::itemRecord(1, u"冷艷鋸", 0);
        // Written straight into the file at the start of the record being edited, behind the
        // window's back, so that the save finds other bytes than it loaded.
        testsupport::writeFileBytes(packPath(), fixture.itemStarts[0], theirs);
        // Taken after the outside write: comparing with it later shows that the save wrote nothing
        // over the other program's record.
        const std::string changed = pack();
        prompts.questionAnswers = {Answer::Reload};
        Bsave(*form)->click();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("错误"));
        QCOMPARE(prompts.questions[0].answers, (QList<Answer>{Answer::Reload, Answer::Cancel}));
        QVERIFY(prompts.questions[0].text.contains(qpath(packPath())));
        QVERIFY(pack() == changed);
        // Reloading drops the edit and shows the other program's name, so the window is unmodified
        // again.
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("冷艷鋸")));
        QVERIFY(!form->isWindowModified());
    }

    // applicationDisplayName() falls back to the application's name when none is set, so the first
    // check fails as soon as a different display name is given.
    void captionsAreExactlyTheirOwn() {
        // The platform appends a display name to every caption; there is none.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        Memo1(*form)->moveCursor(QTextCursor::End);
        // One character more than the loaded record has makes the save ask a question. It gets no
        // scripted answer and is cancelled; only its caption matters here, compared whole so that
        // any suffix fails.
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));
        Bsave(*form)->click();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("错误"));
    }

    void theDesktopQuestionOffersItsAnswersByName() {
        // The real dialogs, not the scripted ones, so a message box does open in this test.
        velmo::ui::DesktopPrompts desktop;
        QStringList buttons;
        QString caption;
        // question() blocks in the box's own event loop, so the clicking must be queued
        // beforehand; the timer fires once that loop runs.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            QAbstractButton* discard = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                // The text includes the ampersand that marks the shortcut letter, so the button is
                // found only if its letter is right too.
                if (b->text() == QStringLiteral("放弃(&D)")) {
                    discard = b;
                }
            }
            QVERIFY(discard != nullptr);
            // The click closes the box and lets question() return its answer; without it the test
            // would wait there.
            discard->click();
        });
        const Answer answer = desktop.question(nullptr, QStringLiteral("提示"), QStringLiteral("?"),
                                               {Answer::Save, Answer::Discard, Answer::Cancel});
        QCOMPARE(answer, Answer::Discard);
        QCOMPARE(caption, QStringLiteral("提示"));
        // The order of the buttons is not part of the check, so both lists are sorted before they
        // are compared.
        buttons.sort();
        // Each with its letter: Alt+S, Alt+D, Alt+C.
        QStringList expected{QStringLiteral("保存(&S)"), QStringLiteral("放弃(&D)"),
                             QStringLiteral("取消(&C)")};
        expected.sort();
        QCOMPARE(buttons, expected);
    }

    void labelsAndTheMessagePanelReadTheirCurrentText() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        auto* panel = form->findChild<QLabel*>(QStringLiteral("MessagePanel"));
        // Chosen after the item, because loading a record leaves the panel empty and choosing a
        // period fills it; all three labels then have text.
        choose(ComboBox3(*form), 0);
        QCOMPARE(panel->text(), QStringLiteral("数据读取成功"));
        for (QLabel* label : {Label1(*form), Label2(*form), panel}) {
            // Checked first, since an empty label with an empty name would pass the comparison
            // below.
            QVERIFY(!label->text().isEmpty());
            QCOMPARE(accessibleName(label), label->text());
        }
        QVERIFY(Label2(*form)->text().startsWith(QStringLiteral("当前长度：")));
        // The button's name is a text of its own, unlike the labels, whose name follows whatever
        // they show.
        QCOMPARE(accessibleName(Bsave(*form)), QStringLiteral("保存修改按钮"));
        // A list's accessible value is its entry; its name says which list it is.
        QCOMPARE(ComboBox1(*form)->accessibleName(), QStringLiteral("物品列表"));
        QCOMPARE(ComboBox3(*form)->accessibleName(), QStringLiteral("时期列表"));
    }
};

// Written out in place of QTEST_MAIN, which would create a plain QApplication: these tests run
// under the program's own application class. It is created before the test object and so outlives
// it, and the result of qExec() becomes the exit code, zero when every test passed.
int main(int argc, char** argv) {
    velmo::ui::VelmoApplication app(argc, argv);
    SessionViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SessionViewTest.moc"
