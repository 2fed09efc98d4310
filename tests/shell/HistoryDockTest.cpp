// The history dock (编辑 → 历史记录) and 编辑 → 撤销上次保存, driven by the keyboard: what the
// user presses and answers, and the pack's bytes afterwards, compared with copies made before;
// the history and check docks, made when first shown, opening and coming back where they were.
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

Q_DECLARE_METATYPE(Answer)

namespace {

QTreeWidget* timeline(const QWidget& form) {
    return control<QTreeWidget>(form, "historyTimeline");
}
QTreeWidget* details(const QWidget& form) {
    return control<QTreeWidget>(form, "historyDetails");
}

} // namespace

class HistoryDockTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Sets the held record's `key` to `value` (of the same length) and saves it with Ctrl+S.
    static void saveKey(MainWindow& form, const QString& key, const QString& value) {
        QString text = Memo1(form)->toPlainText();
        const QRegularExpression line(QStringLiteral("^%1=.*$").arg(key),
                                      QRegularExpression::MultilineOption);
        QVERIFY(text.contains(line));
        text.replace(line, key + u'=' + value);
        Memo1(form)->setPlainText(text);
        Memo1(form)->setFocus();
        QTest::keyClick(Memo1(form), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(form.messagePanelText(), QStringLiteral("数据保存成功"));
    }
    // Opens the history as the user does (Ctrl+Shift+H), its entries in front.
    static void openHistory(MainWindow& form) {
        QTest::keyClick(&form, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(control<QDockWidget>(form, "historyDock")->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(timeline(form)));
    }
    [[nodiscard]] std::string packBytes() const { return testsupport::readWholeFile(packPath()); }
    // The dock of that name, or nothing while it has not been made.
    static QDockWidget* madeDock(const MainWindow& form, const char* name) {
        return form.findChild<QDockWidget*>(QString::fromLatin1(name));
    }
    // Presses `keys` one after the other where the focus is (in an open menu: on the menu).
    static void press(const QList<QKeyCombination>& keys) {
        for (const QKeyCombination& k : keys) {
            QWidget* target = QApplication::activePopupWidget() != nullptr
                                  ? QApplication::activePopupWidget()
                                  : QApplication::focusWidget();
            QVERIFY(target != nullptr);
            QTest::keyClick(target, k.key(), k.keyboardModifiers());
        }
    }

private slots:
    void init() {
        setUp();
        // The history lives in the state folder: this test's own.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString((*dir / "state").string()));
    }
    void cleanup() { tearDown(); }

    // Down picks the newest entry, its record and key before and after beside it; Enter takes
    // it back once answered: 是 gives the pack its bytes before the save, 否 leaves it.
    void enterOnAnEntryTakesItBack_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("是") << Answer::Yes << true;
        QTest::newRow("否") << Answer::No << false;
    }
    void enterOnAnEntryTakesItBack() {
        QFETCH(Answer, answer);
        QFETCH(bool, takenBack);
        auto form = activeWithItem(0);
        const std::string before = packBytes();
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("999"));
        const std::string saved = packBytes();
        QVERIFY(saved != before);

        openHistory(*form);
        QCOMPARE(timeline(*form)->topLevelItemCount(), 1);
        QTest::keyClick(timeline(*form), Qt::Key_Down);
        const QTreeWidgetItem* entry = timeline(*form)->currentItem();
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->text(2), QStringLiteral("编辑区"));
        QVERIFY(entry->text(3).contains(QStringLiteral("青龍偃月刀")));
        QCOMPARE(entry->text(4), QStringLiteral("1"));
        QCOMPARE(details(*form)->topLevelItemCount(), 1);
        const QTreeWidgetItem* record = details(*form)->topLevelItem(0);
        QVERIFY(record->text(0).contains(QStringLiteral("青龍偃月刀")));
        QCOMPARE(record->childCount(), 1);
        QCOMPARE(record->child(0)->text(0), QStringLiteral("PRICE"));
        QCOMPARE(record->child(0)->text(2), QStringLiteral("999"));

        prompts.questionAnswers = {answer};
        QTest::keyClick(timeline(*form), Qt::Key_Return);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].text.contains(QStringLiteral("青龍偃月刀")));
        QVERIFY(packBytes() == (takenBack ? before : saved));
        QVERIFY(prompts.messages.isEmpty());
        // The editor shows what the pack holds; the take-back is the newest entry.
        QCOMPARE(Memo1(*form)->toPlainText().contains(QStringLiteral("PRICE=999")), !takenBack);
        QVERIFY(!form->isWindowModified());
        QCOMPARE(timeline(*form)->topLevelItemCount(), takenBack ? 2 : 1);
        if (takenBack) {
            QCOMPARE(timeline(*form)->topLevelItem(0)->text(2), QStringLiteral("撤销"));
        }
    }

    // The record changed again since, the same key: the conflict is named with the choices the
    // command line has; 取消 and 保留数据包的值 write nothing, 也改回这些键 the bytes before.
    void aKeyChangedSinceIsAConflict_data() {
        QTest::addColumn<Answer>("choice");
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("取消") << Answer::Cancel << false;
        QTest::newRow("保留数据包的值") << Answer::KeepPack << false;
        QTest::newRow("也改回这些键") << Answer::TakeBackAll << true;
    }
    void aKeyChangedSinceIsAConflict() {
        QFETCH(Answer, choice);
        QFETCH(bool, takenBack);
        auto form = activeWithItem(0);
        const std::string before = packBytes();
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("111"));
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("222"));
        const std::string later = packBytes();

        openHistory(*form);
        QCOMPARE(timeline(*form)->topLevelItemCount(), 2);
        QCOMPARE(details(*form)->topLevelItem(0)->child(0)->text(2), QStringLiteral("222"));
        QTest::keyClick(timeline(*form), Qt::Key_Down); // the older save
        QCOMPARE(details(*form)->topLevelItem(0)->child(0)->text(2), QStringLiteral("111"));
        prompts.questionAnswers = {choice, Answer::Yes};
        QTest::keyClick(timeline(*form), Qt::Key_Return);
        QVERIFY(!prompts.questions.isEmpty());
        const QString conflict = prompts.questions[0].text;
        QVERIFY2(conflict.contains(QStringLiteral("青龍偃月刀")) &&
                     conflict.contains(QStringLiteral("PRICE")) &&
                     conflict.contains(QStringLiteral("“222”")),
                 qPrintable(conflict));
        QCOMPARE(prompts.questions[0].answers,
                 (QList<Answer>{Answer::KeepPack, Answer::TakeBackAll, Answer::Cancel}));
        QVERIFY(packBytes() == (takenBack ? before : later));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Ctrl+Alt+Z takes back the newest save, after the question, settling the unsaved text of
    // the record it writes first.
    void ctrlAltZTakesBackTheLastSave() {
        auto form = activeWithItem(0);
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("111"));
        const std::string first = packBytes();
        saveKey(*form, QStringLiteral("OWNER"), QStringLiteral("7"));
        Memo1(*form)->textCursor().insertText(QStringLiteral("x"));
        prompts.questionAnswers = {Answer::Yes, Answer::Discard};
        QTest::keyClick(Memo1(*form), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.questions[0].text.contains(QStringLiteral("青龍偃月刀")));
        QVERIFY(packBytes() == first);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("OWNER=0")));
        QVERIFY(!form->isWindowModified());
    }

    // 恢复原版 over a saved edit no longer loses it: Ctrl+Alt+Z brings the edit back.
    void aRestoreIsTakenBack() {
        const std::filesystem::path originalPack = *dir / "original.pak";
        std::filesystem::copy_file(packPath(), originalPack);
        auto form = activeWithItem(0);
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("999"));
        const std::string edited = packBytes();
        prompts.openAnswers = {qpath(originalPack)};
        control<QAction>(*form, "Nsetoriginal")->trigger();
        prompts.questionAnswers = {Answer::Yes};
        control<QAction>(*form, "Nrestoreoriginal")->trigger();
        QVERIFY(packBytes() == original);
        prompts.questionAnswers = {Answer::Yes};
        QTest::keyClick(Memo1(*form), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.questions[1].text.contains(QStringLiteral("恢复原版")));
        QVERIFY(packBytes() == edited);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("PRICE=999")));
        QVERIFY(prompts.messages.isEmpty());
    }

    // 恢复原版 over an edit not saved yet, saved when the window asks: the original goes back
    // over the bytes that save wrote, and the save is not taken for another program's change.
    void aRestoreAfterSavingTheEditWritesTheOriginal() {
        const std::filesystem::path originalPack = *dir / "original.pak";
        std::filesystem::copy_file(packPath(), originalPack);
        auto form = activeWithItem(0);
        prompts.openAnswers = {qpath(originalPack)};
        control<QAction>(*form, "Nsetoriginal")->trigger();
        QString text = Memo1(*form)->toPlainText();
        text.replace(QStringLiteral("PRICE=137"), QStringLiteral("PRICE=999"));
        Memo1(*form)->setPlainText(text);
        QVERIFY(form->isWindowModified());
        prompts.questionAnswers = {Answer::Save, Answer::Yes};
        control<QAction>(*form, "Nrestoreoriginal")->trigger();
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(packBytes() == original);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("PRICE=137")));
        QCOMPARE(form->messagePanelText(), QStringLiteral("已恢复原版"));
    }

    // With nothing written yet, Ctrl+Alt+Z says so and asks nothing.
    void ctrlAltZWithNothingWritten() {
        auto form = activeWithItem(0);
        QTest::keyClick(Memo1(*form), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("没有可以撤销的写入")));
        QVERIFY(packBytes() == original);
    }

    // The history and the check are made when first shown; the first time, their key or menu
    // entry shows the dock among the panels under the editor, filled, the focus in its list.
    void theDocksOpenFromTheKeyboardTheFirstTime_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<QString>("dock");
        QTest::addColumn<QString>("list");
        const auto alt = [](Qt::Key key) {
            return QKeyCombination(Qt::AltModifier, key);
        };
        const QKeyCombination ctrlShiftH(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_H);
        QTest::newRow("Ctrl+Shift+H") << QList{ctrlShiftH} << "historyDock"
                                      << "historyTimeline";
        QTest::newRow("编辑 → 历史记录")
            << QList{alt(Qt::Key_E), QKeyCombination(Qt::Key_Y)} << "historyDock"
            << "historyTimeline";
        QTest::newRow("编辑 → 检查数据")
            << QList{alt(Qt::Key_E), QKeyCombination(Qt::Key_K)} << "dataCheckDock"
            << "dataCheckList";
    }
    void theDocksOpenFromTheKeyboardTheFirstTime() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(QString, dock);
        QFETCH(QString, list);
        auto form = activeWithItem(0);
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("999"));
        QVERIFY(madeDock(*form, "historyDock") == nullptr);
        QVERIFY(madeDock(*form, "dataCheckDock") == nullptr);

        press(keys);
        auto* shown = control<QDockWidget>(*form, dock.toLatin1().constData());
        QVERIFY(shown->isVisible());
        QCOMPARE(form->dockWidgetArea(shown), Qt::BottomDockWidgetArea);
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(control<QTreeWidget>(*form, list.toLatin1().constData())));
        if (dock == u"historyDock") {
            QVERIFY(control<QAction>(*form, "Nhistory")->isChecked());
            QCOMPARE(timeline(*form)->topLevelItemCount(), 1);
            // The key again hides it, as the menu entry's check mark says.
            QTest::keyClick(form.get(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(!shown->isVisible());
            QVERIFY(!control<QAction>(*form, "Nhistory")->isChecked());
        } else {
            // The fixture pack keeps its own rules: the check has run and found nothing.
            QCOMPARE(control<QLabel>(*form, "dataCheckSummary")->text(),
                     QStringLiteral("没有超出数据规律的值。"));
        }
    }

    // A dock comes back where the user left it, also across a start that never made it: the
    // history shown at the close is shown at the next start; the check moved above the editor
    // and closed is still there two starts later.
    void theDocksComeBackWhereTheyWereLeft() {
        {
            auto form = activeWithItem(0);
            openHistory(*form);
            control<QAction>(*form, "Ncheckdata")->trigger();
            auto* check = control<QDockWidget>(*form, "dataCheckDock");
            form->addDockWidget(Qt::TopDockWidgetArea, check); // as the user drags it
            check->close();
            QVERIFY(form->close());
        }
        settings = velmo::settings::Settings{};
        {
            auto form = startWindow();
            QVERIFY(control<QDockWidget>(*form, "historyDock")->isVisible());
            QVERIFY(control<QAction>(*form, "Nhistory")->isChecked());
            QVERIFY(madeDock(*form, "dataCheckDock") == nullptr);
            QVERIFY(form->close());
        }
        settings = velmo::settings::Settings{};
        auto form = startWindow();
        control<QAction>(*form, "Ncheckdata")->trigger();
        auto* check = control<QDockWidget>(*form, "dataCheckDock");
        QVERIFY(check->isVisible());
        QCOMPARE(form->dockWidgetArea(check), Qt::TopDockWidgetArea);
    }

    // A mark, two saves after it, and 回到标记 on the mark: the pack as it was at the mark.
    void backToAMark() {
        auto form = activeWithItem(0);
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("111"));
        const std::string atMark = packBytes();
        openHistory(*form);
        prompts.textAnswers = {QStringLiteral("平衡之前")};
        QTest::keyClick(timeline(*form), Qt::Key_K, Qt::AltModifier);
        // A button's letter clicks it a moment later, as a click shows it pressed.
        QTRY_COMPARE(timeline(*form)->topLevelItemCount(), 2);
        QCOMPARE(timeline(*form)->topLevelItem(0)->text(2), QStringLiteral("标记"));
        QCOMPARE(timeline(*form)->topLevelItem(0)->text(3), QStringLiteral("平衡之前"));
        saveKey(*form, QStringLiteral("PRICE"), QStringLiteral("222"));
        saveKey(*form, QStringLiteral("OWNER"), QStringLiteral("7"));
        QCOMPARE(timeline(*form)->topLevelItemCount(), 4);
        // The same name again is refused.
        timeline(*form)->setFocus();
        prompts.textAnswers = {QStringLiteral("平衡之前")};
        QTest::keyClick(timeline(*form), Qt::Key_K, Qt::AltModifier);
        QTRY_COMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("平衡之前")));
        QCOMPARE(timeline(*form)->topLevelItemCount(), 4);

        // The filter knows the command line's words too.
        QLineEdit* filter = control<QLineEdit>(*form, "historyFilter");
        filter->setFocus();
        QTest::keyClicks(filter, QStringLiteral("mark"));
        QTest::keyClick(filter, Qt::Key_Down); // on to the entries it shows
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(timeline(*form)));
        QCOMPARE(timeline(*form)->currentItem()->text(3), QStringLiteral("平衡之前"));
        prompts.questionAnswers = {Answer::No, Answer::Yes};
        QTest::keyClick(timeline(*form), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(prompts.questions.size(), 1);
        QVERIFY(packBytes() != atMark);
        QTest::keyClick(timeline(*form), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.questions[1].text.contains(QStringLiteral("平衡之前")));
        QVERIFY(packBytes() == atMark);
        QCOMPARE(prompts.messages.size(), 1);
    }
};

QTEST_MAIN(HistoryDockTest)
#include "HistoryDockTest.moc"
