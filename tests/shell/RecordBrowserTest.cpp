// The record browser in the main window, used from the keyboard: Ctrl+B, a name typed into the
// filter in either Chinese form, Down, Enter, and what the editor then shows; the unsaved-changes
// question on the way; the marks of records changed from the original.
#include "FixturePack.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "WindowTestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <filesystem>

using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

namespace {

QTreeView* tree(const QWidget& form) {
    return control<QTreeView>(form, "recordBrowserTree");
}
QLineEdit* filterField(const QWidget& form) {
    return control<QLineEdit>(form, "recordBrowserFilter");
}

// The records the tree shows under the inner file `file`, by name.
QStringList namesUnder(const QWidget& form, int file) {
    const QAbstractItemModel* rows = tree(form)->model();
    const QModelIndex parent = rows->index(file, 0);
    QStringList names;
    for (int r = 0; r < rows->rowCount(parent); ++r) {
        names << rows->index(r, 0, parent).data().toString();
    }
    return names;
}

} // namespace

class RecordBrowserTest : public QObject, private WindowFixture {
    Q_OBJECT

    [[nodiscard]] int recordCount() const {
        std::size_t count = fixture.itemNames.size();
        for (const auto& names : fixture.periodNames) {
            count += names.size();
        }
        return static_cast<int>(count);
    }

    // The window made active, the browser shown by Ctrl+B from the editor and filled.
    std::unique_ptr<MainWindow> withBrowser() {
        auto form = startWithPack();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get())) {
            return nullptr;
        }
        Memo1(*form)->setFocus();
        QTest::keyClick(Memo1(*form), Qt::Key_B, Qt::ControlModifier);
        return form;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Ctrl+B puts the focus in the filter; a name typed in either form keeps its record; Down
    // goes to it and Enter opens it in the editor, with its period chosen in the lists.
    void aRecordFoundByNameOpensFromTheKeyboard() {
        struct Case {
            QString typed;
            int file; // the tree's row of the inner file: 0 items, k period k
            int number;
        };
        const QList<Case> cases{
            {QStringLiteral("刘备"), 3, 0},  {QStringLiteral("劉備"), 3, 0},
            {QStringLiteral("赤兔"), 0, 10}, {QStringLiteral("诸葛"), 4, 2},
            {QStringLiteral("钟会"), 5, 3},
        };
        auto form = withBrowser();
        QVERIFY(form);
        auto* dock = control<QDockWidget>(*form, "recordBrowserDock");
        QVERIFY(dock->isVisible());
        QTRY_COMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                     QStringLiteral("共 %1 条记录").arg(recordCount()));
        for (const Case& c : cases) {
            Memo1(*form)->setFocus();
            QTest::keyClick(Memo1(*form), Qt::Key_B, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), filterField(*form));
            QCOMPARE(filterField(*form)->selectedText(), filterField(*form)->text());
            typeInto(filterField(*form), c.typed);
            const std::u16string& name =
                c.file == 0 ? fixture.itemNames[static_cast<std::size_t>(c.number)]
                            : fixture.periodNames[static_cast<std::size_t>(c.file - 1)]
                                                 [static_cast<std::size_t>(c.number)];
            QCOMPARE(namesUnder(*form, c.file), QStringList{QString::fromStdU16String(name)});
            QCOMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                     QStringLiteral("找到 1 条记录"));
            QTest::keyClick(filterField(*form), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), tree(*form));
            QCOMPARE(tree(*form)->currentIndex().data().toString(),
                     QString::fromStdU16String(name));
            QTest::keyClick(tree(*form), Qt::Key_Return);
            const QString shown = Memo1(*form)->toPlainText();
            QVERIFY2(shown.contains(QStringLiteral("NAME=") + QString::fromStdU16String(name)),
                     qPrintable(c.typed + u' ' + shown.left(80)));
            QCOMPARE(QApplication::focusWidget(), Memo1(*form));
            const velmo::editor::HeldRecord* held = form->session().record();
            QVERIFY(held != nullptr);
            QCOMPARE(held->entry, static_cast<std::size_t>(c.number));
            QCOMPARE(held->list, c.file == 0 ? velmo::editor::RecordList::Items
                                             : velmo::editor::RecordList::PeriodRecords);
            if (c.file > 0) {
                QCOMPARE(held->period, c.file);
                QCOMPARE(ComboBox3(*form)->currentIndex(), c.file - 1);
            }
        }
        // Esc empties the filter: every record is there again. Ctrl+B from inside the browser
        // hides it, and the focus goes back to the editor.
        QTest::keyClick(Memo1(*form), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(filterField(*form), Qt::Key_Escape);
        QCOMPARE(filterField(*form)->text(), QString());
        QCOMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                 QStringLiteral("共 %1 条记录").arg(recordCount()));
        QTest::keyClick(filterField(*form), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(dock->isHidden());
        QVERIFY(!control<QAction>(*form, "Nrecordbrowser")->isChecked());
        QCOMPARE(QApplication::focusWidget(), Memo1(*form));
        QVERIFY(prompts.questions.isEmpty());
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // A record opened from the browser settles the editor's changes first: 取消 keeps the edited
    // record in the editor, 放弃 opens the other one.
    void openingAsksAboutUnsavedChanges() {
        auto form = withBrowser();
        QVERIFY(form);
        QTRY_COMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                     QStringLiteral("共 %1 条记录").arg(recordCount()));
        choose(ComboBox1(*form), 3);
        Memo1(*form)->setFocus();
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));
        const QString edited = Memo1(*form)->toPlainText();
        QTest::keyClick(Memo1(*form), Qt::Key_B, Qt::ControlModifier);
        typeInto(filterField(*form), QStringLiteral("张飞"));
        prompts.questionAnswers = {Answer::Cancel};
        QTest::keyClick(filterField(*form), Qt::Key_Return); // Enter opens the first kept
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        QCOMPARE(form->session().record()->entry, 3u);
        prompts.questionAnswers = {Answer::Discard};
        QTest::keyClick(filterField(*form), Qt::Key_Return);
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("NAME=張飛")));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
    }

    // Left shown, the browser is there again at the next start, and fills itself once the
    // window has been painted.
    void theBrowserComesBackFilled() {
        {
            auto form = withBrowser();
            QVERIFY(form);
            QTRY_COMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                         QStringLiteral("共 %1 条记录").arg(recordCount()));
            QVERIFY(form->close());
        }
        settings = velmo::settings::Settings{};
        auto form = startWindow();
        QVERIFY(control<QDockWidget>(*form, "recordBrowserDock")->isVisible());
        QVERIFY(control<QAction>(*form, "Nrecordbrowser")->isChecked());
        // Not read while the window is made and shown: after its first frame.
        QCOMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                 QStringLiteral("正在读取记录……"));
        QTRY_COMPARE(control<QLabel>(*form, "recordBrowserCount")->text(),
                     QStringLiteral("共 %1 条记录").arg(recordCount()));
        QCOMPARE(tree(*form)->model()->rowCount(), 6);
        QCOMPARE(namesUnder(*form, 3).first(), QStringLiteral("劉備"));
    }

    // The records that differ from the original are marked in every file, also in a period
    // the lists do not show.
    void changedRecordsAreMarked() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        auto form = withBrowser();
        QVERIFY(form);
        QTRY_COMPARE(namesUnder(*form, 2).size(), static_cast<int>(fixture.periodNames[1].size()));
        choose(ComboBox3(*form), 1);
        choose(ComboBox2(*form), 1); // 呂布
        QString text = Memo1(*form)->toPlainText();
        text.replace(QStringLiteral("呂布"), QStringLiteral("呂產"));
        Memo1(*form)->setPlainText(text);
        QTest::keyClick(Memo1(*form), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(testsupport::readWholeFile(packPath()) != original);
        choose(ComboBox3(*form), 3); // the lists show another period
        prompts.openAnswers = {qpath(*dir / "original.pak")};
        control<QAction>(*form, "Nsetoriginal")->trigger();
        const QAbstractItemModel* rows = tree(*form)->model();
        const auto described = [&](int file, int row) {
            return rows->index(row, 0, rows->index(file, 0)).data(Qt::AccessibleDescriptionRole);
        };
        // The saved name is read again, and the marks stay.
        QTRY_COMPARE(rows->index(1, 0, rows->index(2, 0)).data().toString(),
                     QStringLiteral("呂產"));
        QCOMPARE(described(2, 1).toString(), QStringLiteral("已修改"));
        for (int file = 0; file < rows->rowCount(); ++file) {
            for (int row = 0; row < rows->rowCount(rows->index(file, 0)); ++row) {
                if (file != 2 || row != 1) {
                    QVERIFY2(!described(file, row).isValid(),
                             qPrintable(QStringLiteral("%1 %2").arg(file).arg(row)));
                }
            }
        }
    }
};

QTEST_MAIN(RecordBrowserTest)
#include "RecordBrowserTest.moc"
