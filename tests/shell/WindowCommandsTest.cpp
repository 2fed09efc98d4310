// The window's keyboard, length fitting, patches, the pack given on the command line and the font
// dialog's start: what the user presses or chooses, and what the window and the pack show then.
#include "FixturePack.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "PatchPreviewDialog.h"
#include "ScriptedPrompts.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <functional>

using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

namespace {

// The stream is a temporary, closed when the statement ends, so a window may open the file right
// after the call. Binary mode keeps \r\n and BIG5 bytes as given.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

QAction* action(const QWidget& form, const char* objectName) {
    return control<QAction>(form, objectName);
}

// The widget that has the keyboard focus (offscreen, QApplication::focusWidget stays right).
QWidget* focused() {
    return QApplication::focusWidget();
}

} // namespace

class WindowCommandsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    static void putCaretAfter(MainWindow& form, const QString& text) {
        QTextCursor c = Memo1(form)->textCursor();
        c.setPosition(static_cast<int>(Memo1(form)->toPlainText().indexOf(text) + text.size()));
        Memo1(form)->setTextCursor(c);
    }
    [[nodiscard]] std::string itemBytes(std::size_t n, const std::string& pack) const {
        return pack.substr(
            static_cast<std::size_t>(fixture.itemStarts[n]),
            static_cast<std::size_t>(fixture.itemStarts[n + 1] - fixture.itemStarts[n]));
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // What each key does, pressed on the widget a user would have the focus in.
    void keysDoWhatTheirEntriesSay() {
        struct KeyCase {
            const char* name;
            const char* focus; // object name of the widget the key is pressed on
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            std::function<void(MainWindow&)> before;
            std::function<void(MainWindow&, const QString& textBefore)> check;
        };
        const auto noRecordChange = [](MainWindow& form, const QString& textBefore) {
            QCOMPARE(Memo1(form)->toPlainText(), textBefore);
        };
        const auto opensMenu = [noRecordChange](const QString& title) {
            return [noRecordChange, title](MainWindow& form, const QString& textBefore) {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY2(menu != nullptr, "no menu opened");
                QCOMPARE(menu->title(), title);
                menu->close();
                noRecordChange(form, textBefore);
            };
        };
        const QList<KeyCase> cases{
            {"Alt+F opens 文件", "Memo1", Qt::Key_F, Qt::AltModifier, {}, opensMenu("文件(&F)")},
            {"Alt+S opens 系统", "Memo1", Qt::Key_S, Qt::AltModifier, {}, opensMenu("系统(&S)")},
            {"Alt+E opens 编辑", "Memo1", Qt::Key_E, Qt::AltModifier, {}, opensMenu("编辑(&E)")},
            {"Alt+X opens no menu and types nothing",
             "Memo1",
             Qt::Key_X,
             Qt::AltModifier,
             {},
             [noRecordChange](MainWindow& form, const QString& before) {
                 QVERIFY(QApplication::activePopupWidget() == nullptr);
                 noRecordChange(form, before);
             }},
            {"Tab leaves the editor for the period side on its right",
             "Memo1",
             Qt::Key_Tab,
             Qt::NoModifier,
             {},
             [noRecordChange](MainWindow& form, const QString& before) {
                 QCOMPARE(focused(), static_cast<QWidget*>(ComboBox3(form)));
                 noRecordChange(form, before);
             }},
            {"Shift+Tab leaves the editor for 定位 on its left",
             "Memo1",
             Qt::Key_Backtab,
             Qt::ShiftModifier,
             {},
             [noRecordChange](MainWindow& form, const QString& before) {
                 QCOMPARE(focused(), static_cast<QWidget*>(Bpos(form)));
                 noRecordChange(form, before);
             }},
            {"Ctrl+F goes to the search field",
             "Memo1",
             Qt::Key_F,
             Qt::ControlModifier,
             {},
             [noRecordChange](MainWindow& form, const QString& before) {
                 QCOMPARE(focused(), static_cast<QWidget*>(Edit1(form)));
                 QCOMPARE(Edit1(form)->selectedText(), Edit1(form)->text());
                 noRecordChange(form, before);
             }},
            {"F3 finds the next occurrence", "Memo1", Qt::Key_F3, Qt::NoModifier,
             [](MainWindow& form) { Edit1(form)->setText(QStringLiteral("武力")); },
             [noRecordChange](MainWindow& form, const QString& before) {
                 QCOMPARE(Memo1(form)->textCursor().selectionStart(),
                          static_cast<int>(before.indexOf(QStringLiteral("武力"))));
                 QCOMPARE(focused(), static_cast<QWidget*>(Memo1(form)));
                 noRecordChange(form, before);
             }},
            {"Esc closes the help pane", "Memo1", Qt::Key_Escape, Qt::NoModifier,
             [](MainWindow& form) {
                 action(form, "N5")->trigger();
                 QVERIFY(Memo2(form)->isVisible());
             },
             [noRecordChange](MainWindow& form, const QString& before) {
                 QVERIFY(Memo2(form)->isHidden());
                 noRecordChange(form, before);
             }},
        };
        for (const KeyCase& c : cases) {
            auto form = activeWithItem(3);
            if (c.before) {
                c.before(*form);
            }
            auto* target = form->findChild<QWidget*>(QString::fromLatin1(c.focus));
            QVERIFY(target != nullptr);
            target->setFocus();
            const QString textBefore = Memo1(*form)->toPlainText();
            QTest::keyClick(target, c.key, c.modifiers);
            c.check(*form, textBefore);
            if (QTest::currentTestFailed()) {
                qWarning("in case: %s", c.name);
                return;
            }
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // The highlight is the current search text's: it goes when the text in the field changes,
    // and does not follow into another record; after 全部替换 the bar says what the status says.
    void theHighlightFollowsTheSearchText() {
        const auto highlighted = [](MainWindow& form) {
            QList<int> at;
            for (const QTextEdit::ExtraSelection& mark : Memo1(form)->extraSelections()) {
                at << mark.cursor.selectionStart();
            }
            return at;
        };
        struct Step {
            const char* name;
            std::function<void(MainWindow&)> act;
            QList<int> marks;
        };
        const QList<Step> steps{
            {"定位 marks both", [](MainWindow& form) { Bpos(form)->click(); }, {3, 9}},
            {"a changed search text takes them away",
             [](MainWindow& form) {
                 Edit1(form)->setFocus();
                 QTest::keyClick(Edit1(form), Qt::Key_Backspace);
             },
             {}},
            {"定位 marks the new text's", [](MainWindow& form) { Bpos(form)->click(); }, {3, 9}},
            {"another record has none of them",
             [](MainWindow& form) { choose(ComboBox1(form), 1); },
             {}},
        };
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        Memo1(*form)->setPlainText(QStringLiteral("abcXYZdefXYZ"));
        Edit1(*form)->setText(QStringLiteral("XYZ"));
        prompts.questionAnswers = {Answer::Discard};
        for (const Step& step : steps) {
            step.act(*form);
            QVERIFY2(highlighted(*form) == step.marks, step.name);
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == original);

        Memo1(*form)->setPlainText(QStringLiteral("abcXYZdefXYZ"));
        Edit1(*form)->setText(QStringLiteral("XYZ"));
        control<QAction>(*form, "Nreplace")->trigger();
        control<QLineEdit>(*form, "ReplaceWith")->setText(QStringLiteral("Q"));
        control<QPushButton>(*form, "Breplaceall")->click();
        QCOMPARE(Memo1(*form)->toPlainText(), QStringLiteral("abcQdefQ"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("已替换 2 处，还没有保存"));
        QCOMPARE(control<QLabel>(*form, "ReplaceLength")->text(), form->messagePanelText());
        QVERIFY(highlighted(*form).isEmpty());
    }

    // 编辑 → 撤销, 重做, 剪切, 复制, 粘贴, 全选 act on the text control that has the focus: the
    // record editor or the search field.
    void theEditMenuActsOnTheFocusedControl() {
        struct Case {
            const char* name;
            const char* focus;
            QStringList entries; // triggered in turn
            std::function<QString(MainWindow&)> shown;
            QString expected;
        };
        const auto editorText = [](MainWindow& form) {
            return Memo1(form)->toPlainText();
        };
        const auto fieldText = [](MainWindow& form) {
            return Edit1(form)->text();
        };
        const QList<Case> cases{
            {"typing undone, then redone",
             "Memo1",
             {"Nundo", "Nredo"},
             editorText,
             QStringLiteral("Z") + QStringLiteral("x")},
            {"typing undone", "Memo1", {"Nundo"}, editorText, QStringLiteral("x")},
            {"all cut, then pasted twice",
             "Memo1",
             {"Nselectall", "Ncut", "Npaste", "Npaste"},
             editorText,
             QStringLiteral("ZxZx")},
            {"all copied and pasted at the end",
             "Memo1",
             {"Nselectall", "Ncopy", "Npaste"},
             editorText,
             QStringLiteral("Zx")},
            {"the search field's typing undone",
             "Edit1",
             {"Nundo"},
             fieldText,
             QStringLiteral("SEQUENCE")},
        };
        for (const Case& c : cases) {
            auto form = activeWithItem(0);
            Memo1(*form)->setPlainText(QStringLiteral("x"));
            auto* target = form->findChild<QWidget*>(QString::fromLatin1(c.focus));
            target->setFocus();
            if (target == Memo1(*form)) {
                Memo1(*form)->moveCursor(QTextCursor::Start);
            }
            QTest::keyClicks(target, QStringLiteral("Z"));
            for (const QString& entry : c.entries) {
                control<QMenu>(*form, "editMenu")->aboutToShow();
                QAction* a = action(*form, entry.toLatin1().constData());
                QVERIFY2(a->isEnabled(), qPrintable(entry + u' ' + QLatin1String(c.name)));
                a->trigger();
            }
            QVERIFY2(c.shown(*form) == c.expected,
                     qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + c.shown(*form)));
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // The status bar's fields: the caret's line and column as it moves, the encoding of what the
    // editor holds, the pack's state (with the count of records that differ from the original
    // once one is set).
    void theStatusFieldsFollowTheEditor() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        auto form = startWindow();
        const auto field = [&form](const char* name) {
            return control<QLabel>(*form, name)->text();
        };
        QCOMPARE(field("PackState"), QStringLiteral("没有打开数据包"));
        QCOMPARE(field("EncodingShown"), QString());
        prompts.openAnswers = {qpath(packPath())};
        Bopenpak(*form)->click();
        choose(ComboBox1(*form), 0);
        QCOMPARE(field("EncodingShown"), QStringLiteral("BIG5"));
        QCOMPARE(field("PackState"), QStringLiteral("game.pak"));
        QTextCursor caret = Memo1(*form)->textCursor();
        caret.setPosition(Memo1(*form)->document()->findBlockByNumber(2).position() + 3);
        Memo1(*form)->setTextCursor(caret);
        QCOMPARE(field("CaretPlace"), QStringLiteral("行 3，列 4"));
        prompts.openAnswers = {qpath(*dir / "original.pak")};
        action(*form, "Nsetoriginal")->trigger();
        QCOMPARE(field("PackState"), QStringLiteral("game.pak（与原版不同：0 条）"));
    }

    // Tab goes through the controls in the order they are seen, left side from the top, the
    // editor, the right side, and round again; Shift+Tab goes back the same way. Every stop is a
    // control the user sees (no tab bar of the hidden docks), with the panels under the editor
    // shown and hidden first, as a user may have.
    void tabFollowsTheVisualOrderWithNoHiddenStop() {
        const QStringList seen{"ComboBox1", "Bopenpak",  "Bsave",     "Edit1",
                               "Bpos",      "Memo1",     "ComboBox3", "ComboBox2",
                               "Bopenini",  "Bsavefile", "Bsavebig5"};
        struct Case {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QStringList expected;
        };
        QStringList backwards = seen;
        std::reverse(backwards.begin(), backwards.end());
        backwards.move(backwards.size() - 1, 0); // from ComboBox1 back to the right side's last
        const QList<Case> cases{{"Tab", Qt::Key_Tab, Qt::NoModifier, seen},
                                {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, backwards}};
        auto form = activeWithItem(0);
        for (const char* panel : {"Ntable", "Nfindinpack", "Nhistory", "Ncheckdata"}) {
            action(*form, panel)->trigger();
            QApplication::processEvents();
        }
        for (auto* dock : form->findChildren<QDockWidget*>()) {
            dock->hide();
        }
        for (const Case& c : cases) {
            ComboBox1(*form)->setFocus();
            QStringList stops;
            for (qsizetype n = 0; n <= seen.size(); ++n) {
                QWidget* w = focused();
                QVERIFY2(w != nullptr && w->isVisible(), c.name);
                // A list's field stands for its list.
                QWidget* stop =
                    qobject_cast<QComboBox*>(w->parentWidget()) != nullptr ? w->parentWidget() : w;
                stops << stop->objectName();
                QTest::keyClick(w, c.key, c.modifiers);
            }
            QCOMPARE(stops, c.expected + QStringList{c.expected.first()});
        }
    }

    // After 取消 in the unsaved question, the focus is back in the editor, where the unsaved
    // text is, not in the list that asked.
    void cancellingTheQuestionGivesTheEditorTheFocusBack() {
        auto form = activeWithItem(0);
        Memo1(*form)->textCursor().insertText(QStringLiteral("x"));
        const QString edited = Memo1(*form)->toPlainText();
        ComboBox1(*form)->setFocus();
        prompts.questionAnswers = {Answer::Cancel};
        choose(ComboBox1(*form), 2);
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(focused(), static_cast<QWidget*>(Memo1(*form)));
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        QCOMPARE(ComboBox1(*form)->currentIndex(), 0);
    }

    // The editor, first in the focus order, has the focus when the window opens: typing goes
    // into the record, not into the search field.
    void theEditorHasTheFocusWhenTheWindowOpens() {
        auto form = startWindow();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(focused(), static_cast<QWidget*>(Memo1(*form)));
    }

    // The help pane is there to be read: typing changes nothing, Page Down scrolls, Tab and
    // Shift+Tab move on.
    void theHelpPaneIsReadNotTypedInto() {
        auto form = activeWithItem(3);
        action(*form, "N5")->trigger();
        const QString help = Memo2(*form)->toPlainText();
        QVERIFY(!help.isEmpty());
        Memo2(*form)->setFocus();
        QTest::keyClicks(Memo2(*form), QStringLiteral("zz"));
        QTest::keyClick(Memo2(*form), Qt::Key_PageDown);
        QVERIFY(Memo2(*form)->verticalScrollBar()->value() > 0);
        // The help lies right of the period side: Shift+Tab goes back to its last button.
        QTest::keyClick(Memo2(*form), Qt::Key_Tab);
        QVERIFY(focused() != Memo2(*form));
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(Memo2(*form)));
        QTest::keyClick(Memo2(*form), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(Bsavebig5(*form)));
        QCOMPARE(Memo2(*form)->toPlainText(), help);
    }

    // While the help has the focus, keys go to it: nothing typed reaches the record. Esc or a
    // double click gives the editor the focus back.
    void keysPressedWhileTheHelpIsShownChangeNoRecordByte() {
        struct Case {
            const char* name;
            QString typed;
            std::function<void(MainWindow&)> close;
        };
        const QList<Case> cases{
            {"Q then Esc", QStringLiteral("Q"),
             [](MainWindow&) {
                 QTest::keyClick(focused(), Qt::Key_Escape);
             }},
            {"Enter, Backspace, Delete then a double click", QStringLiteral("\r\b\x7f"),
             [](MainWindow& form) {
                 QTest::mouseDClick(Memo2(form)->viewport(), Qt::LeftButton);
             }},
            {"text then Esc", QStringLiteral("ZZ top"),
             [](MainWindow&) {
                 QTest::keyClick(focused(), Qt::Key_Escape);
             }},
        };
        for (const Case& c : cases) {
            auto form = activeWithItem(3);
            const QString before = Memo1(*form)->toPlainText();
            QTest::keyClick(Memo1(*form), Qt::Key_F1);
            QVERIFY2(Memo2(*form)->isVisible(), c.name);
            QCOMPARE(focused(), static_cast<QWidget*>(Memo2(*form)));
            for (const QChar ch : c.typed) {
                if (ch == u'\r') {
                    QTest::keyClick(focused(), Qt::Key_Return);
                } else if (ch == u'\b') {
                    QTest::keyClick(focused(), Qt::Key_Backspace);
                } else if (ch == QChar(0x7f)) {
                    QTest::keyClick(focused(), Qt::Key_Delete);
                } else {
                    QTest::keyClick(focused(), ch.toLatin1());
                }
            }
            c.close(*form);
            QVERIFY2(Memo2(*form)->isHidden(), c.name);
            QCOMPARE(focused(), static_cast<QWidget*>(Memo1(*form)));
            QCOMPARE(Memo1(*form)->toPlainText(), before);
            QVERIFY2(!form->isWindowModified(), c.name);
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // 文件 → 最近打开 keeps packs and INI files across a restart, the latest first; one that
    // is gone is removed when chosen.
    void recentFilesSurviveARestart() {
        writeBytes(*dir / "a.ini", "A=1\r\n");
        std::filesystem::create_directory(*dir / "sub");
        writeBytes(*dir / "sub" / "b.ini", "B=2\r\n");
        {
            auto form = startWithPack();
            prompts.openAnswers = {qpath(*dir / "a.ini")};
            Bopenini(*form)->click();
            prompts.openAnswers = {qpath(*dir / "sub" / "b.ini")};
            Bopenini(*form)->click();
            // The dialog started in the folder of what was open: the pack's, then a.ini's.
            QCOMPARE(prompts.dialogFolders,
                     (QStringList{QString(), qpath(dir->path()), qpath(dir->path())}));
            QVERIFY(form->close());
        }
        std::filesystem::remove(*dir / "a.ini");
        settings = velmo::settings::Settings{};
        auto form = startWindow();
        QMenu* recent = control<QMenu>(*form, "recentMenu");
        QStringList shown;
        for (QAction* a : recent->actions()) {
            shown << a->data().toString();
        }
        QCOMPARE(shown, (QStringList{qpath(*dir / "sub" / "b.ini"), qpath(*dir / "a.ini"),
                                     qpath(packPath())}));
        // The gone one is said to be gone and leaves the list, here and in velmo.ini.
        recent->actions()[1]->trigger();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("a.ini")));
        QCOMPARE(recent->actions().size(), 2);
        velmo::settings::Settings reread;
        velmo::settings::SettingsFile(settingsPath()).readInto(reread);
        QCOMPARE(reread.RecentFiles,
                 (QStringList{qpath(*dir / "sub" / "b.ini"), qpath(packPath())}));
        // The others open what they name.
        recent->actions()[0]->trigger();
        QCOMPARE(Memo1(*form)->toPlainText(), QStringLiteral("B=2\n"));
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("b.ini[*] — ")));
    }

    // A settings file that cannot be written does not turn a file that opened into an error:
    // the file is shown, the menu lists it, and the status text says it will not be remembered.
    void aRecentFileThatCannotBeRememberedStillOpens() {
        writeBytes(*dir / "a.ini", "A=1\r\n");
        auto form = startWithPack();
        // A folder in place of velmo.ini makes writing fail for any user, whereas removed
        // permissions would not stop root. The swap comes after the window has started, so the
        // failure falls on the write that opening a.ini causes.
        std::filesystem::remove(*dir / "velmo.ini");
        std::filesystem::create_directory(*dir / "velmo.ini");
        prompts.openAnswers = {qpath(*dir / "a.ini")};
        Bopenini(*form)->click();
        QCOMPARE(Memo1(*form)->toPlainText(), QStringLiteral("A=1\n"));
        // The failure may not raise a message box. It is told in the status text alone, behind the
        // usual words about the opened file.
        QCOMPARE(prompts.messages.size(), 0);
        QVERIFY2(form->messagePanelText().startsWith(QStringLiteral("处理完毕（")),
                 qPrintable(form->messagePanelText()));
        QVERIFY(form->messagePanelText().contains(QStringLiteral("velmo.ini")));
        QCOMPARE(control<QMenu>(*form, "recentMenu")->actions().first()->data().toString(),
                 qpath(*dir / "a.ini"));
    }

    // The window opens as large as it was when it closed, within the screen it opens on: one
    // saved on a larger screen comes back whole on this one.
    void theWindowKeepsItsSizeWithinTheScreen() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize fits = screen.size() - QSize(100, 100);
        const QSize larger = screen.size() + QSize(400, 300);
        for (const QSize& saved : {fits, larger}) {
            {
                auto form = startWindow();
                form->resize(saved);
                QVERIFY(form->close());
            }
            auto form = startWindow();
            if (saved == fits) {
                QCOMPARE(form->size(), fits);
            } else {
                QVERIFY(screen.contains(form->frameGeometry()));
            }
            QVERIFY(form->close());
        }
    }

    // A status text that describes the editor text goes when the text changes, by an undo too.
    void transientStatusTextsFollowTheText() {
        auto form = activeWithItem(3);
        const QString loaded = Memo1(*form)->toPlainText();
        putCaretAfter(*form, QStringLiteral("PRICE=248"));
        QTest::keyClicks(Memo1(*form), QStringLiteral("9"));
        QTest::keyClick(Memo1(*form), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(form->messagePanelText().startsWith(QStringLiteral("光标所在的第")));
        // Two edits lie on the undo stack here, the typed 9 and the fitting that Ctrl+L made. This
        // undo takes back the fitting; the second Ctrl+Z further down takes back the 9, after
        // which the text equals loaded again.
        QTest::keyClick(Memo1(*form), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->messagePanelText(), QString());
        Edit1(*form)->setText(QStringLiteral("武力"));
        QTest::keyClick(Memo1(*form), Qt::Key_F3);
        // The total is counted in the loaded text although the 9 is still in the editor, as a
        // digit in the price does not change how often the search text occurs.
        QCOMPARE(form->messagePanelText(),
                 QStringLiteral("第 1 处，共 %1 处").arg(loaded.count(QStringLiteral("武力"))));
        QTest::keyClick(Memo1(*form), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->messagePanelText(), QString());
        QCOMPARE(Memo1(*form)->toPlainText(), loaded);
    }

    // Replace next and replace all work in the editor only, as one undo step each; the bar
    // shows the length replacing all would give.
    void replaceAllThenUndo() {
        auto form = activeWithItem(3);
        const QString loaded = Memo1(*form)->toPlainText();
        // The record's length in bytes, not in characters: the length shown by the window is
        // counted the same way.
        const int length = static_cast<int>(fixture.itemStarts[4] - fixture.itemStarts[3]);
        QTest::keyClick(Memo1(*form), Qt::Key_H, Qt::ControlModifier);
        auto* find = control<QLineEdit>(*form, "ReplaceFind");
        auto* with = control<QLineEdit>(*form, "ReplaceWith");
        QVERIFY(find->isVisible());
        QCOMPARE(focused(), static_cast<QWidget*>(with));
        find->setFocus();
        find->selectAll();
        QTest::keyClicks(find, QStringLiteral("E"));
        // The bar's find field and the main search field share one text, so typing in the first
        // has to show in the second.
        QCOMPARE(Edit1(*form)->text(), QStringLiteral("E"));
        with->setFocus();
        QTest::keyClicks(with, QStringLiteral("EE"));
        // zeros holds how often E occurs in the record. E is one byte, so turning each into EE
        // adds exactly one byte per occurrence; that is why the same number serves below as the
        // count and as the bytes added.
        const int zeros = static_cast<int>(loaded.count(u'E'));
        // With a single occurrence, replacing the next one and replacing all would give the same
        // text, and the test could not tell them apart.
        QVERIFY(zeros >= 2);
        QCOMPARE(control<QLabel>(*form, "ReplaceLength")->text(),
                 QStringLiteral("共 %1 处；全部替换后长度为 %2（多 %1 字节）")
                     .arg(zeros)
                     .arg(length + zeros));
        // Enter in the replacement selects the first; the next Enter replaces it.
        QTest::keyClick(with, Qt::Key_Return);
        // The search respects case, as indexOf does here; a lower-case e earlier in the record
        // would not count.
        const int first = static_cast<int>(loaded.indexOf(u'E'));
        QCOMPARE(Memo1(*form)->textCursor().selectionStart(), first);
        QCOMPARE(Memo1(*form)->toPlainText(), loaded);
        QTest::keyClick(with, Qt::Key_Return);
        QString once = loaded;
        once.insert(first, u'E');
        QCOMPARE(Memo1(*form)->toPlainText(), once);
        // The first E has become EE, so there is one occurrence more. Those two are numbers 1 and
        // 2, and the search goes on behind the replacement, which makes the next hit number 3.
        QCOMPARE(form->messagePanelText(),
                 QStringLiteral("已替换（还没有保存）；第 3 处，共 %1 处").arg(zeros + 1));
        // A single undo has to bring the text back whole; a removal and an insertion recorded as
        // separate steps would fail here. The same holds for replacing all further down.
        Memo1(*form)->undo();
        QCOMPARE(Memo1(*form)->toPlainText(), loaded);
        control<QPushButton>(*form, "Breplaceall")->click();
        QString all = loaded;
        all.replace(u'E', QStringLiteral("EE"));
        QCOMPARE(Memo1(*form)->toPlainText(), all);
        QCOMPARE(form->messagePanelText(), QStringLiteral("已替换 %1 处，还没有保存").arg(zeros));
        QCOMPARE(Label2(*form)->text(),
                 QStringLiteral("当前长度：%1（多 %2 字节）").arg(length + zeros).arg(zeros));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QVERIFY(form->isWindowModified());
        Memo1(*form)->undo();
        QCOMPARE(Memo1(*form)->toPlainText(), loaded);
        // Undoing back to the loaded text has to clear the modified mark too, or closing the
        // window would ask about changes that no longer exist.
        QVERIFY(!form->isWindowModified());
        // Esc closes the bar and gives the editor the focus.
        QTest::keyClick(with, Qt::Key_Escape);
        QVERIFY(!find->isVisible());
        QCOMPARE(focused(), static_cast<QWidget*>(Memo1(*form)));
    }

    // A pack or an INI file dropped on the window opens, after the unsaved-changes question.
    void aDroppedFileOpens() {
        writeBytes(*dir / "a.ini", "A=1\r\n");
        auto form = activeWithItem(3);
        Memo1(*form)->textCursor().insertText(QStringLiteral("x"));
        const QString edited = Memo1(*form)->toPlainText();
        // Sends what a real drag would, an enter event and then the drop, and returns whether the
        // enter was accepted. Both events point to data, which lives on the stack; that works
        // because sendEvent delivers them before it returns. The drop follows even after a
        // refusal, so a caller sees the refusal in the return value alone.
        const auto drop = [](const QString& path, QWidget* on) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(on, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(on, &dropped);
            // Lets work that the drop may have queued finish before the caller looks at the
            // window.
            QCoreApplication::processEvents();
            return enter.isAccepted();
        };
        // Cancelled: nothing changes, and the file's name is not typed into the record.
        QVERIFY(drop(qpath(*dir / "a.ini"), Memo1(*form)->viewport()));
        // No answer has been scripted yet, and the unanswered question counts as a cancel.
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        prompts.questionAnswers = {Answer::Discard};
        // This time the file is dropped on the window itself; the drop before landed on the
        // editor's viewport, which would by itself take a dropped file as text.
        QVERIFY(drop(qpath(*dir / "a.ini"), form.get()));
        QCOMPARE(Memo1(*form)->toPlainText(), QStringLiteral("A=1\n"));
        QVERIFY(drop(qpath(packPath()), form.get()));
        QCOMPARE(form->session().packPath(), qpath(packPath()));
        // The extension is neither that of a pack nor of an INI file, so the refusal has to come
        // at drag enter, before any question.
        QVERIFY(!drop(qpath(*dir / "velmo.txt"), form.get()));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // 在数据包中查找 (Ctrl+Shift+F) lists every record holding the text; Enter on a hit in a period
    // file asks about the unsaved edit, then opens that record, its period chosen, the hit
    // selected.
    void findInThePackOpensAHit() {
        auto form = activeWithItem(3);
        Memo1(*form)->textCursor().insertText(QStringLiteral("x"));
        QTest::keyClick(Memo1(*form), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(control<QDockWidget>(*form, "PackSearchResults")->isVisible());
        auto* field = control<QLineEdit>(*form, "packFindField");
        QCOMPARE(focused(), static_cast<QWidget*>(field));

        // The name of the last record of the last period file, wherever a name holds it.
        const std::u16string needle = fixture.periodNames[4].back();
        QStringList expected;
        const auto expect = [&](const QString& file, const std::vector<std::u16string>& names) {
            for (std::size_t n = 0; n < names.size(); ++n) {
                if (names[n].find(needle) != std::u16string::npos) {
                    expected << file + u' ' + QString::number(n);
                }
            }
        };
        // The file column names the file as the user knows it: 物品, or the period's name.
        expect(QStringLiteral("物品"), fixture.itemNames);
        const QStringList periods{QStringLiteral("黄巾之乱"), QStringLiteral("讨伐董卓"),
                                  QStringLiteral("群雄割据"), QStringLiteral("赤壁之战"),
                                  QStringLiteral("三国归魏")};
        for (int p = 0; p < 5; ++p) {
            expect(periods[p], fixture.periodNames[p]);
        }
        field->insert(QString::fromStdU16String(needle)); // as an input method gives it
        QTest::keyClick(field, Qt::Key_Return);
        // The hits come from the panel's own threads; 停止 is enabled while they search.
        QTRY_VERIFY(!control<QPushButton>(*form, "packFindStop")->isEnabled());
        auto* hits = control<QTreeWidget>(*form, "packFindHits");
        QStringList listed;
        for (int r = 0; r < hits->topLevelItemCount(); ++r) {
            listed << hits->topLevelItem(r)->text(0) + u' ' + hits->topLevelItem(r)->text(1);
        }
        QCOMPARE(listed, expected);

        // Down goes from the field to the hits; End to the last one.
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(focused(), static_cast<QWidget*>(hits));
        QTest::keyClick(hits, Qt::Key_End);
        QCOMPARE(hits->currentItem(), hits->topLevelItem(hits->topLevelItemCount() - 1));
        prompts.questionAnswers = {Answer::Discard};
        QTest::keyClick(hits, Qt::Key_Return);
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(ComboBox3(*form)->currentIndex(), 4);
        QCOMPARE(ComboBox2(*form)->currentIndex(),
                 static_cast<int>(fixture.periodNames[4].size()) - 1);
        const QTextCursor caret = Memo1(*form)->textCursor();
        QCOMPARE(caret.selectedText(), QString::fromStdU16String(needle));
        QCOMPARE(caret.blockNumber(), 2);
        QCOMPARE(focused(), static_cast<QWidget*>(Memo1(*form)));
        QVERIFY(!form->isWindowModified());

        // A regular expression that does not compile is said in the panel; nothing is listed.
        control<QCheckBox>(*form, "packFindRegex")->setChecked(true);
        field->setText(QStringLiteral("(趙"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(hits->topLevelItemCount(), 0);
        QVERIFY(!control<QLabel>(*form, "packFindSummary")->text().isEmpty());
        // One ICU took and RE2 does not (a backreference) is refused, pointing at the help.
        field->setText(QStringLiteral("(趙)\\1"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(hits->topLevelItemCount(), 0);
        QVERIFY(control<QLabel>(*form, "packFindSummary")->text().contains(u"find --help"));
        QCOMPARE(prompts.messages.size(), 0);
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // 简繁通查: the simplified form typed finds the traditional one the pack holds.
    void findInThePackFindsEitherForm() {
        auto form = activeWithItem(3);
        form->showPackSearch();
        auto* stopButton = control<QPushButton>(*form, "packFindStop"); // enabled while searching
        control<QCheckBox>(*form, "packFindForms")->setChecked(true);
        auto* field = control<QLineEdit>(*form, "packFindField");
        field->setText(QStringLiteral("孙子兵法")); // the item file holds 孫子兵法
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!stopButton->isEnabled());
        auto* hits = control<QTreeWidget>(*form, "packFindHits");
        QVERIFY(hits->topLevelItemCount() > 0);
        for (int r = 0; r < hits->topLevelItemCount(); ++r) {
            QVERIFY2(hits->topLevelItem(r)->text(5).contains(u"孫子兵法"),
                     qPrintable(hits->topLevelItem(r)->text(5)));
        }
        control<QCheckBox>(*form, "packFindForms")->setChecked(false);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!stopButton->isEnabled());
        QCOMPARE(hits->topLevelItemCount(), 0);
    }

    // A search runs off the window's thread with the pack free: the window saves meanwhile, Esc
    // stops the search at once, and the window closes while one runs. (-*x)? makes RE2 read on
    // to a line's end at every character of its 200,000-character lines: it would run for hours.
    void findInThePackNeverHoldsTheWindowNorThePack() {
        velmo::fixture::FixtureOptions options;
        options.recordPadding = 200'000;
        fixture = velmo::fixture::writeFixturePack(packPath(), options);
        original = testsupport::readWholeFile(packPath());
        auto form = activeWithItem(0);
        form->showPackSearch();
        auto* stopButton = control<QPushButton>(*form, "packFindStop"); // enabled while searching
        control<QCheckBox>(*form, "packFindRegex")->setChecked(true);
        auto* field = control<QLineEdit>(*form, "packFindField");
        field->setText(QStringLiteral("(-*x)?"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(stopButton->isEnabled());

        // The record's save goes through the records transaction under the pack's write lock.
        QString text = Memo1(*form)->toPlainText();
        QVERIFY(text.contains(u"偃月刀"));
        text.replace(QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        Memo1(*form)->setPlainText(text);
        QTest::keyClick(Memo1(*form), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!form->isWindowModified());
        QVERIFY(testsupport::readWholeFile(packPath()) != original);
        QVERIFY(stopButton->isEnabled());

        // Esc in the panel stops it; the 停止 button is for the mouse.
        QElapsedTimer stopping;
        stopping.start();
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!stopButton->isEnabled());
        const QString summary = control<QLabel>(*form, "packFindSummary")->text();
        QVERIFY2(summary.contains(u"已停止"), qPrintable(summary));
        // A new search waits for the stopped one's workers: they are gone within a second.
        field->setText(QStringLiteral("偃月劍"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!stopButton->isEnabled());
        QVERIFY(stopping.elapsed() < 1000);
        QCOMPARE(control<QTreeWidget>(*form, "packFindHits")->topLevelItemCount(),
                 static_cast<int>(text.count(u"偃月劍")));

        // Closing the window while a search runs.
        field->setText(QStringLiteral("(-*x)?"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(stopButton->isEnabled());
        QElapsedTimer closing;
        closing.start();
        QVERIFY(form->close());
        form.reset();
        QVERIFY(closing.elapsed() < 1000);
    }

    // 文件 → 设置原版数据包 marks the records that differ from the original in the lists, and
    // remembers the original for the pack; 编辑 → 恢复原版 puts the held record's bytes back,
    // after the unsaved-changes question, leaving the pack byte for byte the original.
    void comparedWithTheOriginal() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        const QString described = QStringLiteral("已修改");
        const auto marked = [&](MainWindow& form) {
            QList<int> entries;
            for (int n = 0; n < ComboBox1(form)->count(); ++n) {
                if (ComboBox1(form)->itemData(n, Qt::AccessibleDescriptionRole) == described) {
                    entries << n;
                }
            }
            return entries;
        };
        {
            auto form = activeWithItem(0);
            QString text = Memo1(*form)->toPlainText();
            text.replace(QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
            Memo1(*form)->setPlainText(text);
            QTest::keyClick(Memo1(*form), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(testsupport::readWholeFile(packPath()) != original);
            QCOMPARE(marked(*form), QList<int>{});
            prompts.openAnswers = {qpath(*dir / "original.pak")};
            action(*form, "Nsetoriginal")->trigger();
            QCOMPARE(marked(*form), QList<int>{0});
            QVERIFY(form->close());
        }
        velmo::settings::Settings reread;
        velmo::settings::SettingsFile(settingsPath()).readInto(reread);
        QCOMPARE(reread.originalFor(qpath(packPath())), qpath(*dir / "original.pak"));

        // After a restart, the marks are back; the record goes back to the original's bytes.
        settings = velmo::settings::Settings{};
        auto form = activeWithItem(0);
        QTRY_COMPARE(marked(*form), QList<int>{0});
        // F7 shows the original beside the editor, the changed line (the name, line 3) marked.
        QString originalSide;
        QString summary;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (window == nullptr) {
                return;
            }
            originalSide =
                window->findChild<QPlainTextEdit*>(QStringLiteral("originalText"))->toPlainText();
            summary = window->findChild<QLabel*>(QStringLiteral("comparisonSummary"))->text();
            window->reject();
        });
        QTest::keyClick(Memo1(*form), Qt::Key_F7);
        QVERIFY(originalSide.contains(QStringLiteral("偃月刀")));
        QVERIFY(!originalSide.contains(QStringLiteral("偃月劍")));
        QCOMPARE(summary, QStringLiteral("不同的行：3"));
        Memo1(*form)->textCursor().insertText(QStringLiteral("x"));
        prompts.questionAnswers = {Answer::Cancel};
        action(*form, "Nrestoreoriginal")->trigger();
        QVERIFY(testsupport::readWholeFile(packPath()) != original);
        prompts.questionAnswers = {Answer::Discard, Answer::Yes};
        action(*form, "Nrestoreoriginal")->trigger();
        QCOMPARE(prompts.questions.size(), 3);
        QVERIFY(prompts.questions.back().text.contains(QStringLiteral("物品 0 青龍偃月劍")));
        // … and says where the restore can be taken back.
        QVERIFY(prompts.questions.back().text.contains(QStringLiteral("编辑 → 历史记录")));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QCOMPARE(marked(*form), QList<int>{});
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("偃月刀")));
        QVERIFY(!form->isWindowModified());
        QCOMPARE(form->messagePanelText(), QStringLiteral("已恢复原版"));
    }

    // 恢复原版 asks first, naming the record: No writes nothing. Yes writes the original's bytes
    // as the window compared them, even when the original has changed since. A record another
    // program changed after the window loaded it is refused by its name, and the pack stays byte
    // for byte as that program left it.
    void restoreWritesWhatWasComparedOnlyOverWhatWasLoaded() {
        const std::filesystem::path originalPath = *dir / "original.pak";
        std::filesystem::copy_file(packPath(), originalPath);
        // Puts `value` after "OWNER=" in item 0 of the pack at `path`.
        const auto setOwner = [&](const std::filesystem::path& path, const char* value) {
            const std::size_t at =
                original.find("OWNER=", static_cast<std::size_t>(fixture.itemStarts[0])) + 6;
            QVERIFY(at < static_cast<std::size_t>(fixture.itemStarts[1]));
            testsupport::writeFileBytes(path, static_cast<std::int64_t>(at), value);
        };
        setOwner(packPath(), "1");
        const std::string modded = testsupport::readWholeFile(packPath());
        auto form = activeWithItem(0);
        prompts.openAnswers = {qpath(originalPath)};
        action(*form, "Nsetoriginal")->trigger();

        prompts.questionAnswers = {Answer::No};
        action(*form, "Nrestoreoriginal")->trigger();
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].text.contains(QStringLiteral("物品 0 青龍偃月刀")));
        QCOMPARE(prompts.questions[0].answers, (QList<Answer>{Answer::Yes, Answer::No}));
        QVERIFY(testsupport::readWholeFile(packPath()) == modded);

        // The original changes after the comparison: what the window showed is what is written.
        setOwner(originalPath, "5");
        prompts.questionAnswers = {Answer::Yes};
        action(*form, "Nrestoreoriginal")->trigger();
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QCOMPARE(form->messagePanelText(), QStringLiteral("已恢复原版"));
        QVERIFY(prompts.messages.isEmpty());

        // Compared again (after the restore) with OWNER=5; another program then writes OWNER=7.
        setOwner(packPath(), "7");
        const std::string otherProgram = testsupport::readWholeFile(packPath());
        prompts.questionAnswers = {Answer::Yes};
        action(*form, "Nrestoreoriginal")->trigger();
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(testsupport::readWholeFile(packPath()) == otherProgram);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].icon, velmo::ui::Prompts::Icon::Error);
        QVERIFY2(prompts.messages[0].text.contains(QStringLiteral("青龍偃月刀")) &&
                     prompts.messages[0].text.contains(QStringLiteral("已被改动")),
                 qPrintable(prompts.messages[0].text));
        QCOMPARE(form->messagePanelText(), QStringLiteral("已恢复原版"));
    }

    void ctrlSSavesTheRecord() {
        auto form = activeWithItem(0);
        QString text = Memo1(*form)->toPlainText();
        text.replace(QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        Memo1(*form)->setPlainText(text);
        QTest::keyClick(Memo1(*form), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        QVERIFY(testsupport::readWholeFile(packPath()) != original);
        // After a save the session takes the saved text as the loaded one. Later checks for
        // unsaved edits then measure against what the pack now holds.
        QCOMPARE(form->session().textAsLoaded(), text);
    }

    void enterInTheSearchFieldFindsOnAndStaysThere() {
        auto form = activeWithItem(3);
        const QString text = Memo1(*form)->toPlainText();
        const int first = static_cast<int>(text.indexOf(QStringLiteral("武力")));
        const int second = static_cast<int>(text.indexOf(QStringLiteral("武力"), first + 1));
        // The steps below rely on item 3 having exactly two occurrences: two presses of Enter find
        // them, and the third finds nothing.
        QVERIFY(first >= 0 && second > first);
        Edit1(*form)->setText(QStringLiteral("武力"));
        Edit1(*form)->setFocus();
        QTest::keyClick(Edit1(*form), Qt::Key_Return);
        QCOMPARE(Memo1(*form)->textCursor().selectionStart(), first);
        // The focus stays in the field, so pressing Enter again goes on to the next hit, while the
        // selection in the editor shows where it is.
        QCOMPARE(focused(), static_cast<QWidget*>(Edit1(*form)));
        QTest::keyClick(Edit1(*form), Qt::Key_Return);
        QCOMPARE(Memo1(*form)->textCursor().selectionStart(), second);
        QCOMPARE(focused(), static_cast<QWidget*>(Edit1(*form)));
        QCOMPARE(Memo1(*form)->toPlainText(), text);
        // No third one: the panel says so, and the next search starts from the top again.
        QTest::keyClick(Edit1(*form), Qt::Key_Return);
        QCOMPARE(form->messagePanelText(), QStringLiteral("没有找到，下次将从文件头重新查找"));
        QCOMPARE(focused(), static_cast<QWidget*>(Edit1(*form)));
        // "定位" takes the user to the place found.
        Bpos(*form)->click();
        // The failed search has set the start back to the top, so this click finds the first
        // occurrence again.
        QCOMPARE(Memo1(*form)->textCursor().selectionStart(), first);
        QCOMPARE(focused(), static_cast<QWidget*>(Memo1(*form)));
        QCOMPARE(Memo1(*form)->toPlainText(), text);
    }

    void lengthIsShownAndFittedOnTheCaretsLine() {
        auto form = activeWithItem(3);
        const QString loaded = Memo1(*form)->toPlainText();
        // The expected length comes from the offsets in the fixture, so it is independent of how
        // the window counts.
        const QString length = QString::number(fixture.itemStarts[4] - fixture.itemStarts[3]);
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：") + length);
        QVERIFY(action(*form, "Nfit")->isEnabled());
        // Three bytes more: a digit in the price, a character in the effect.
        putCaretAfter(*form, QStringLiteral("PRICE=248"));
        QTest::keyClicks(Memo1(*form), QStringLiteral("9"));
        putCaretAfter(*form, QStringLiteral("統率加三"));
        Memo1(*form)->textCursor().insertText(QStringLiteral("強"));
        // The digit 9 adds one byte and 強 adds two, being a BIG5 character: 1 + 2 = 3.
        QCOMPARE(Label2(*form)->text(),
                 QStringLiteral("当前长度：%1（多 3 字节）").arg(length.toInt() + 3));
        // The effect has no filler: the record's filler line, REMARK, gives three dashes, and
        // the panel names that line.
        const QString edited = Memo1(*form)->toPlainText();
        QString expected = edited;
        // "REMARK=" has seven characters, so the index plus 7 is the first dash. Each dash is one
        // byte, and taking three away makes up for the three bytes added.
        const auto dashes = expected.indexOf(QStringLiteral("REMARK=-")) + 7;
        expected.remove(dashes, 3);
        // Counts the line breaks in front of the dashes and adds 1, because the panel numbers
        // lines from 1.
        const int remarkLine = static_cast<int>(edited.left(dashes).count(u'\n')) + 1;
        // The caret is still on the effect line, behind the inserted character. The fitting
        // therefore has to pick another line, which is the case where the user must be told which
        // one was changed.
        QTest::keyClick(Memo1(*form), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Memo1(*form)->toPlainText(), expected);
        QVERIFY2(form->messagePanelText().contains(
                     QStringLiteral("已补齐第 %1 行（REMARK）的长度").arg(remarkLine)),
                 qPrintable(form->messagePanelText()));
        Memo1(*form)->undo();
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        // On the REMARK line itself the same three dashes go, and nothing else changes.
        putCaretAfter(*form, QStringLiteral("REMARK="));
        QTest::keyClick(Memo1(*form), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Memo1(*form)->toPlainText(), expected);
        // The wording differs from the one above because the caret's own line gave up the bytes
        // this time.
        QCOMPARE(form->messagePanelText(),
                 QStringLiteral("已补齐长度：第 %1 行（REMARK）").arg(remarkLine));
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：") + length);
        // One undo step takes the fitting back.
        Memo1(*form)->undo();
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        // Redo brings back the fitted text, whose length is right again, so the save has to
        // succeed.
        Memo1(*form)->redo();
        Bsave(*form)->click();
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据保存成功"));
        // Makes sure that the save had something to write: had the fitted text equalled the loaded
        // one, its success would prove little.
        QVERIFY(loaded != expected);
    }

    // Errors and notices are shown over the window: in front of it, centred on it, in its skin.
    void messageBoxesBelongToTheWindow() {
        auto form = activeWithItem(3);
        // One X makes the record a byte too long, so the save has to be refused.
        Memo1(*form)->setPlainText(Memo1(*form)->toPlainText() + QStringLiteral("X"));
        Bsave(*form)->click();
        // Choosing the open pack as its own original is refused with a notice, which gives the
        // test its second kind of box. The refused save is recorded among the questions and this
        // notice among the messages, hence one of each.
        prompts.openAnswers = {qpath(packPath())};
        action(*form, "Nexportpatch")->trigger();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("错误"));
        QVERIFY(prompts.questions[0].text.startsWith(QStringLiteral("数据长度不正确")));
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("提示"));
        for (const ScriptedPrompts::Message& m : prompts.messages) {
            QCOMPARE(m.parent, static_cast<QWidget*>(form.get()));
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // 文件 → 模组…: a mod installed over the record the editor holds with unsaved edits asks
    // first, then the editor and the lists show the record as the pack now holds it.
    void aModInstalledInTheModsWindowReloadsTheEditedRecord() {
        std::string renamed = itemBytes(1, original);
        const std::string oldName = "\xA4\xE8\xA4\xD1"; // 方天 in BIG5
        const std::string newName = "\xA5\xD2\xA4\x41"; // 甲乙 in BIG5
        // Four bytes take the place of four, so the record keeps its length and the records behind
        // it stay where they were.
        renamed.replace(renamed.find(oldName), oldName.size(), newName);
        writeBytes(*dir / "modified.pak", packWithItemRecord(1, renamed));
        auto form = startWindow();
        // The first part makes the mod file: with the renamed pack open and the untouched one
        // chosen as the original, the export writes the difference to rename.vpatch.
        form->openPack(qpath(*dir / "modified.pak"));
        prompts.openAnswers = {qpath(packPath())};
        prompts.saveAnswers = {qpath(*dir / "rename.vpatch")};
        action(*form, "Nexportpatch")->trigger();

        // Back on the untouched pack, item 1 gets an edit that is never saved. It sits in the very
        // record the mod will overwrite, so installing cannot go ahead without asking.
        form->openPack(qpath(packPath()));
        choose(ComboBox1(*form), 1);
        QString edited = Memo1(*form)->toPlainText();
        edited.replace(QStringLiteral("TYPE=2"), QStringLiteral("TYPE=5"));
        Memo1(*form)->setPlainText(edited);
        prompts.questionAnswers = {ScriptedPrompts::Answer::Discard};
        QStringList installed;
        // The mods window is modal, so it is worked from a timer that fires while trigger() is
        // still waiting. The object name is checked first, so that some other dialog is not driven
        // by mistake.
        QTimer::singleShot(0, [&] {
            auto* mods = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (mods == nullptr || mods->objectName() != QStringLiteral("ModsWindow")) {
                return;
            }
            prompts.openAnswers = {qpath(*dir / "rename.vpatch")};
            mods->findChild<QPushButton*>(QStringLiteral("installButton"))->click();
            // Read after the click, so the rows show the list as the window has refreshed it, not
            // as it was when it opened.
            auto* list = mods->findChild<QTableWidget*>(QStringLiteral("installedList"));
            for (int r = 0; r < list->rowCount(); ++r) {
                installed << list->item(r, 0)->text();
            }
            mods->reject();
        });
        action(*form, "Nmods")->trigger();
        // The mod is listed under its file name without the .vpatch ending.
        QCOMPARE(installed, QStringList{QStringLiteral("rename")});
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(testsupport::readWholeFile(packPath()) ==
                testsupport::readWholeFile(*dir / "modified.pak"));
        // The discarded edit has to be gone from the editor: saving it later would put the old
        // record, name included, over the mod.
        QVERIFY(!Memo1(*form)->toPlainText().contains(QStringLiteral("TYPE=5")));
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("甲乙畫戟")));
        QCOMPARE(ComboBox1(*form)->itemText(1), QStringLiteral("甲乙畫戟"));
        QVERIFY(!form->isWindowModified());
    }

    // 导出补丁 compares with the original set for the pack without asking for it again, and
    // proposes a name after the pack; each file dialog says what it chooses.
    void exportingUsesTheOriginalSetForThePack() {
        const std::string item1 = itemBytes(1, original);
        std::string renamed = item1;
        const std::string oldName = "\xA4\xE8\xA4\xD1"; // 方天 in BIG5
        renamed.replace(renamed.find(oldName), oldName.size(), "\xA5\xD2\xA4\x41");
        writeBytes(*dir / "modified.pak", packWithItemRecord(1, renamed));
        auto form = startWindow();
        form->openPack(qpath(*dir / "modified.pak"));
        prompts.openAnswers = {qpath(packPath())};
        action(*form, "Nsetoriginal")->trigger();
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("选择原版数据包")});
        prompts.saveAnswers = {qpath(*dir / "shared.vpatch")};
        action(*form, "Nexportpatch")->trigger();
        QCOMPARE(prompts.dialogTitles,
                 (QStringList{QStringLiteral("选择原版数据包"), QStringLiteral("导出补丁")}));
        QCOMPARE(prompts.lastSaveProposal, QStringLiteral("modified.vpatch"));
        const std::string patch = testsupport::readWholeFile(*dir / "shared.vpatch");
        QVERIFY(patch.find("record item 1") != std::string::npos);
    }

    void aPatchIsPreviewedThenAppliedWhole() {
        // A modified copy of the pack: item 1 renamed, item 3 already as the patch asks.
        const std::string item1 = itemBytes(1, original);
        std::string renamed = item1;
        const std::string oldName = "\xA4\xE8\xA4\xD1"; // 方天 in BIG5
        const std::string newName = "\xA5\xD2\xA4\x41"; // 甲乙 in BIG5
        QVERIFY(renamed.find(oldName) != std::string::npos);
        renamed.replace(renamed.find(oldName), oldName.size(), newName);
        writeBytes(*dir / "modified.pak", packWithItemRecord(1, renamed));

        // Export: this window has modified.pak open, the original is chosen by the user.
        auto form = startWindow();
        form->openPack(qpath(*dir / "modified.pak"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("打开数据包成功"));
        // The pack itself is no original to compare with.
        prompts.openAnswers = {qpath(*dir / "modified.pak")};
        action(*form, "Nexportpatch")->trigger();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("提示"));
        QVERIFY(prompts.saveAnswers.isEmpty() && prompts.lastSaveFilter.isEmpty());
        prompts.messages.clear();
        prompts.openAnswers = {qpath(packPath())};
        prompts.saveAnswers = {qpath(*dir / "mod.vpatch")};
        action(*form, "Nexportpatch")->trigger();
        QCOMPARE(prompts.lastSaveFilter, QStringLiteral("Velmo补丁 (*.vpatch)"));
        const std::string patch = testsupport::readWholeFile(*dir / "mod.vpatch");
        QVERIFY(patch.rfind("velmo-patch 2\n", 0) == 0);
        QVERIFY(patch.find("record item 1") != std::string::npos);
        QVERIFY(patch.find(QCryptographicHash::hash(QByteArray::fromStdString(item1),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .toStdString()) != std::string::npos);

        // Apply on the original, with item 1 in the editor: the preview lists it as to apply.
        form->openPack(qpath(packPath()));
        choose(ComboBox1(*form), 1);
        // Unsaved edits of that record are settled first: here the user discards them.
        QString edited = Memo1(*form)->toPlainText();
        edited.replace(QStringLiteral("TYPE=2"), QStringLiteral("TYPE=5"));
        Memo1(*form)->setPlainText(edited);
        prompts.questionAnswers = {ScriptedPrompts::Answer::Discard};
        QStringList rows;
        bool applyOffered = false;
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (preview == nullptr) {
                return;
            }
            auto* table = preview->findChild<QTableWidget*>(QStringLiteral("records"));
            for (int r = 0; table != nullptr && r < table->rowCount(); ++r) {
                rows << table->item(r, 0)->text() + u'|' + table->item(r, 1)->text() + u'|' +
                            table->item(r, 2)->text();
            }
            auto* apply = preview->findChild<QPushButton*>(QStringLiteral("applyAllButton"));
            applyOffered = apply != nullptr && apply->isEnabled();
            QCOMPARE(apply->text(), QStringLiteral("全部应用"));
            apply->click();
        });
        prompts.openAnswers = {qpath(*dir / "mod.vpatch")};
        action(*form, "Napplypatch")->trigger();
        QCOMPARE(rows, QStringList{QStringLiteral("物品 1|方天畫戟|将应用")});
        QVERIFY(applyOffered);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(!Memo1(*form)->toPlainText().contains(QStringLiteral("TYPE=5")));
        QCOMPARE(form->messagePanelText(), QStringLiteral("补丁应用成功：写入了 1 条记录"));
        // The pack now is the modified one, byte for byte; the editor shows the new record.
        QVERIFY(testsupport::readWholeFile(packPath()) ==
                testsupport::readWholeFile(*dir / "modified.pak"));
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("甲乙畫戟")));
        QCOMPARE(ComboBox1(*form)->itemText(1), QStringLiteral("甲乙畫戟"));
        QVERIFY(!form->isWindowModified());

        // The same patch again: unchanged, nothing to apply; cancelling writes nothing.
        const std::string applied = testsupport::readWholeFile(packPath());
        rows.clear();
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (preview == nullptr) {
                return;
            }
            auto* table = preview->findChild<QTableWidget*>(QStringLiteral("records"));
            rows << table->item(0, 2)->text();
            applyOffered =
                preview->findChild<QPushButton*>(QStringLiteral("applyAllButton"))->isEnabled();
            preview->reject();
        });
        prompts.openAnswers = {qpath(*dir / "mod.vpatch")};
        action(*form, "Napplypatch")->trigger();
        QCOMPARE(rows, QStringList{QStringLiteral("未改变")});
        QVERIFY(!applyOffered);
        QVERIFY(testsupport::readWholeFile(packPath()) == applied);
    }

    void aMismatchedPatchCannotBeApplied() {
        // A patch made against other bytes of item 2 than the pack holds.
        writeBytes(*dir / "bad.vpatch", "velmo-patch 1\n\nrecord item 2\nname x\nold-sha256 " +
                                            std::string(64, '0') + "\n| [ITEM]\nend\n");
        auto form = startWithPack();
        QString refusedRow;
        // Starts as true, so that the check at the end fails if the preview never opens and the
        // timer leaves early.
        bool applyOffered = true;
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (preview == nullptr) {
                return;
            }
            QCOMPARE(preview->objectName(), QStringLiteral("PatchPreviewDialog"));
            auto* table = preview->findChild<QTableWidget*>(QStringLiteral("records"));
            refusedRow = table->item(0, 2)->text() + u'|' + table->item(0, 3)->text();
            applyOffered =
                preview->findChild<QPushButton*>(QStringLiteral("applyAllButton"))->isEnabled();
            preview->reject();
        });
        // The file carries the header "velmo-patch 1", while the export writes "velmo-patch 2". It
        // still has to be read and get a row in the preview, so both headers must be understood.
        prompts.openAnswers = {qpath(*dir / "bad.vpatch")};
        action(*form, "Napplypatch")->trigger();
        QVERIFY(refusedRow.startsWith(QStringLiteral("不匹配|")));
        // The state and the bar make up four characters, so anything longer means that the fourth
        // column gives a reason for the refusal.
        QVERIFY(refusedRow.size() > 4);
        QVERIFY(!applyOffered);
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    void thePreviewListsEveryRecordAndOffersOnlyAWholePatch() {
        using Outcome = velmo::records::Outcome;
        const auto report = [](int number, Outcome outcome, const char* message) {
            std::optional<velmo::messages::Phrase> said;
            if (*message != '\0') {
                said = velmo::messages::Phrase(velmo::messages::kAsItStands, {message});
            }
            return velmo::records::RecordReport{
                {"period2", number}, u"呂布", outcome, said, std::nullopt};
        };
        struct PreviewCase {
            std::vector<velmo::records::RecordReport> reports;
            bool applyOffered;
        };
        const QList<PreviewCase> cases{
            {{report(4, Outcome::Planned, ""), report(5, Outcome::Unchanged, "")}, true},
            {{report(4, Outcome::Planned, ""), report(5, Outcome::Refused, "不是补丁所依据的内容")},
             false},
            {{report(5, Outcome::Unchanged, "")}, false},
        };
        for (const PreviewCase& c : cases) {
            velmo::records::Plan plan;
            plan.reports = c.reports;
            if (c.applyOffered) {
                plan.edits.resize(1);
            }
            velmo::dialogs::PatchPreviewDialog preview(QStringLiteral("mod.vpatch"), plan);
            auto* table = preview.findChild<QTableWidget*>(QStringLiteral("records"));
            QVERIFY(table != nullptr);
            QCOMPARE(table->rowCount(), static_cast<int>(c.reports.size()));
            for (int r = 0; r < table->rowCount(); ++r) {
                const auto& expected = c.reports[static_cast<std::size_t>(r)];
                QCOMPARE(table->item(r, 0)->text(),
                         QStringLiteral("讨伐董卓 %1").arg(expected.id.number));
                QCOMPARE(table->item(r, 1)->text(), QStringLiteral("呂布"));
                QCOMPARE(table->item(r, 2)->text(),
                         expected.outcome == Outcome::Planned     ? QStringLiteral("将应用")
                         : expected.outcome == Outcome::Unchanged ? QStringLiteral("未改变")
                                                                  : QStringLiteral("不匹配"));
                QCOMPARE(table->item(r, 3)->text(),
                         QString::fromStdString(velmo::messages::text(expected.message)));
            }
            auto* apply = preview.findChild<QPushButton*>(QStringLiteral("applyAllButton"));
            QCOMPARE(apply->isEnabled(), c.applyOffered);
            for (QWidget* w : std::initializer_list<QWidget*>{&preview, table, apply}) {
                QVERIFY(!w->accessibleName().isEmpty());
            }
        }
    }

    // The keyboard alone: arrows move through the records, Tab goes on to the buttons and back,
    // Enter on "全部应用" applies, Esc cancels.
    void thePreviewIsUsedWithTheKeyboardAlone() {
        using Outcome = velmo::records::Outcome;
        velmo::records::Plan plan;
        plan.reports = {{{"item", 2}, u"丈八蛇矛", Outcome::Planned, std::nullopt, std::nullopt},
                        {{"item", 5}, u"七星寶刀", Outcome::Planned, std::nullopt, std::nullopt},
                        {{"period1", 0}, u"張角", Outcome::Planned, std::nullopt, std::nullopt}};
        plan.edits.resize(3);
        const auto shown = [](QDialog& preview) {
            preview.show();
            QApplication::setActiveWindow(&preview);
            return QTest::qWaitForWindowActive(&preview);
        };

        velmo::dialogs::PatchPreviewDialog preview(QStringLiteral("mod.vpatch"), plan);
        QVERIFY(shown(preview));
        auto* table = preview.findChild<QTableWidget*>(QStringLiteral("records"));
        auto* apply = preview.findChild<QPushButton*>(QStringLiteral("applyAllButton"));
        auto* cancel = preview.findChild<QPushButton*>(QStringLiteral("cancelButton"));
        QCOMPARE(focused(), static_cast<QWidget*>(table));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentRow(), 2);
        QTest::keyClick(table, Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget*>(apply));
        QTest::keyClick(apply, Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget*>(cancel));
        QTest::keyClick(cancel, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(apply));
        QTest::keyClick(apply, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(table));
        QTest::keyClick(table, Qt::Key_Tab);
        QTest::keyClick(apply, Qt::Key_Return);
        QVERIFY(preview.isHidden());
        QCOMPARE(preview.result(), static_cast<int>(QDialog::Accepted));

        velmo::dialogs::PatchPreviewDialog again(QStringLiteral("mod.vpatch"), plan);
        QVERIFY(shown(again));
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(again.isHidden());
        QCOMPARE(again.result(), static_cast<int>(QDialog::Rejected));
    }

    void aPackOnTheCommandLineIsOpened() {
        setUp(false);
        // Replaces the fixture data with that of the pack written here, so the item count below
        // belongs to given.pak.
        fixture = velmo::fixture::writeFixturePack(*dir / "given.pak");
        auto form = startWindow();
        // As main() hands it over: the slot by name, queued until the window runs.
        QVERIFY(QMetaObject::invokeMethod(form.get(), "openPack", Qt::QueuedConnection,
                                          Q_ARG(QString, qpath(*dir / "given.pak"))));
        // The queued call runs only once events are processed, and QTRY_COMPARE does that while it
        // waits. A plain QCOMPARE would look before the pack is open.
        QTRY_COMPARE(form->session().packPath(), qpath(*dir / "given.pak"));
        QCOMPARE(form->messagePanelText(), QStringLiteral("打开数据包成功"));
        QCOMPARE(ComboBox1(*form)->count(), static_cast<int>(fixture.itemNames.size()));
        // An empty lastOpenFilter shows that no file dialog was involved: the pack came from the
        // argument alone.
        QVERIFY(prompts.openAnswers.isEmpty() && prompts.lastOpenFilter.isEmpty());
    }

    void theFontDialogStartsFromTheEditorsFont() {
        auto form = startWindow();
        // Kept before the first dialog, because choosing a font there changes the editor's own.
        const QFont editorFont = Memo1(*form)->font();
        // Without a record there is nothing to fit.
        QVERIFY(!action(*form, "Nfit")->isEnabled());
        QFont chosen(QStringLiteral("DejaVu Sans"));
        chosen.setPointSize(15);
        prompts.fontAnswer = chosen;
        action(*form, "N11")->trigger();
        QCOMPARE(prompts.fontStarts.size(), 1);
        QCOMPARE(prompts.fontStarts[0], editorFont);
        // Without an answer the second dialog counts as cancelled. It is opened just to see which
        // font it starts from, which has to be the one chosen before.
        prompts.fontAnswer.reset();
        action(*form, "N11")->trigger();
        QCOMPARE(prompts.fontStarts.size(), 2);
        // Family and size are compared one by one and not the whole font, since other attributes
        // may differ once the font has been set on the editor.
        QCOMPARE(prompts.fontStarts[1].family(), chosen.family());
        QCOMPARE(prompts.fontStarts[1].pointSize(), 15);
    }
};

// Supplies main() with a QApplication and runs the private slots. The class with Q_OBJECT is
// defined in this .cpp, so the .moc file has to be included below it for the generated code to see
// the class.
QTEST_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
