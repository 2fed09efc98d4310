// The table view in the main window, used from the keyboard: what the grid shows and what lands
// in the pack.
#include "FixturePack.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "WindowTestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

class RecordTableTest : public QObject, private WindowFixture {
    Q_OBJECT

    // The window made active and its table shown (视图 → 表格视图), the focus in the grid;
    // nothing when the window cannot be made active.
    static QTableView* showTable(MainWindow& form) {
        QApplication::setActiveWindow(&form);
        if (!QTest::qWaitForWindowActive(&form)) {
            return nullptr;
        }
        control<QAction>(form, "Ntable")->trigger();
        auto* grid = control<QTableView>(form, "TableGrid");
        grid->setFocus();
        return grid;
    }

    // F2 on the grid's current cell, its text selected and `text` typed over it, Enter: the
    // widget the keys went to (the cell's editor, unless F2 opened none).
    static QWidget* typeIntoCell(QTableView* grid, const QString& text) {
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* cellEditor = QApplication::focusWidget();
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cellEditor, text);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        return cellEditor;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Ctrl+T, F2 on a cell, typing, Enter; then Ctrl+Shift+S writes the row, after asking about
    // the unsaved edit of the same record in the editor, which then shows the record as saved.
    // Then Enter opens a cell and Esc cancels.
    void aCellEditedFromTheKeyboardIsSavedWithSaveAll() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 3);
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Memo1(*form)->setFocus();
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));

        QTest::keyClick(Memo1(*form), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(control<QDockWidget>(*form, "RecordTable")->isVisible());
        auto* grid = control<QTableView>(*form, "TableGrid");
        QAbstractItemModel* rows = grid->model();
        QCOMPARE(rows->rowCount(), static_cast<int>(fixture.itemNames.size()));
        int price = -1;
        for (int c = 0; c < rows->columnCount(); ++c) {
            if (rows->headerData(c, Qt::Horizontal).toString() == QLatin1String("PRICE")) {
                price = c;
            }
        }
        QVERIFY(price > 0);
        QCOMPARE(rows->index(3, price).data().toString(), QStringLiteral("248"));

        grid->setFocus();
        grid->setCurrentIndex(rows->index(3, price));
        QVERIFY(typeIntoCell(grid, QStringLiteral("999")) != grid);
        // The cell takes the text once the editor has closed (a queued step of the delegate).
        QTRY_COMPARE(rows->index(3, price).data().toString(), QStringLiteral("999"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);

        prompts.questionAnswers = {Answer::Discard};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompts.questions.size(), 1);
        std::string record = velmo::fixture::itemRecord(4, fixture.itemNames[3], 0);
        record.replace(record.find("PRICE=248"), 9, "PRICE=999");
        QVERIFY(testsupport::readWholeFile(packPath()) == packWithItemRecord(3, record));
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("PRICE=999")));
        QVERIFY(!Memo1(*form)->toPlainText().contains(u'x'));
        QVERIFY(!form->isWindowModified());
        QVERIFY(prompts.messages.isEmpty());

        // Enter edits a cell too; Esc leaves it as it was.
        grid->setFocus();
        grid->setCurrentIndex(rows->index(3, price));
        QTest::keyClick(grid, Qt::Key_Return);
        QWidget* again = QApplication::focusWidget();
        QVERIFY(again != grid);
        QTest::keyClicks(again, QStringLiteral("1"));
        QTest::keyClick(again, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        QCOMPARE(rows->index(3, price).data().toString(), QStringLiteral("999"));

        // 保存全部 by its button: once it is disabled the focus is back on the rows, not on the
        // next button, which writes (恢复原版).
        QVERIFY(rows->setData(rows->index(3, price), QStringLiteral("998")));
        auto* saveAll = control<QPushButton>(*form, "TableSaveAll");
        saveAll->setFocus();
        QTest::keyClick(saveAll, Qt::Key_Space);
        QVERIFY(testsupport::readWholeFile(packPath()) != packWithItemRecord(3, record));
        QVERIFY(!saveAll->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
    }

    // The table opens on the file of the record in the editor.
    void theTableShowsThePeriodOfTheRecordInTheEditor() {
        auto form = startWithPack();
        choose(ComboBox3(*form), 1);
        choose(ComboBox2(*form), 0);
        control<QAction>(*form, "Ntable")->trigger();
        QCOMPARE(control<QComboBox>(*form, "TableFile")->currentData().toString(),
                 QStringLiteral("period2"));
        QAbstractItemModel* rows = control<QTableView>(*form, "TableGrid")->model();
        QCOMPARE(rows->rowCount(), static_cast<int>(fixture.periodNames[1].size()));
        QCOMPARE(rows->index(1, 1).data().toString(), QStringLiteral("呂布"));
    }

    // A row made too long is marked in colour and in words; 保存全部 then writes nothing and
    // names the refused record.
    void aRowThatDoesNotFitIsMarkedAndRefused() {
        auto form = startWithPack();
        QTableView* grid = showTable(*form);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* rows = grid->model();
        const int price = 5; // number, name, SEQUENCE, NAME, TYPE, PRICE
        QCOMPARE(rows->headerData(price, Qt::Horizontal).toString(), QStringLiteral("PRICE"));
        grid->setCurrentIndex(rows->index(5, price));
        typeIntoCell(grid, QStringLiteral("12345")); // was 322: 2 bytes too many
        QTRY_COMPARE(rows->index(5, price).data().toString(), QStringLiteral("12345"));

        const QModelIndex marked = rows->index(5, 0);
        QVERIFY(marked.data(Qt::BackgroundRole).value<QBrush>().style() != Qt::NoBrush);
        QVERIFY(marked.data(Qt::ToolTipRole).toString().contains(QStringLiteral("（多 2 字节）")));
        QCOMPARE(marked.data(Qt::AccessibleDescriptionRole), marked.data(Qt::ToolTipRole));
        QVERIFY(rows->headerData(5, Qt::Vertical).toString().contains(QStringLiteral("多 2 字节")));
        QVERIFY(!rows->index(4, 0).data(Qt::BackgroundRole).isValid());

        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("物品 5")));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QCOMPARE(rows->index(5, price).data().toString(), QStringLiteral("12345"));
    }

    // 保存全部 pressed with Space leaves the focus in the grid: the next Space does not land on
    // 恢复原版 beside it (with an original set, that would put the selected rows back).
    void afterSaveAllTheFocusIsInTheGrid() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        auto form = startWithOriginal();
        QTableView* grid = showTable(*form);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* rows = grid->model();
        const int price = 5; // number, name, SEQUENCE, NAME, TYPE, PRICE
        QCOMPARE(rows->headerData(price, Qt::Horizontal).toString(), QStringLiteral("PRICE"));
        grid->setCurrentIndex(rows->index(3, price));
        typeIntoCell(grid, QStringLiteral("999"));
        QTRY_COMPARE(rows->index(3, price).data().toString(), QStringLiteral("999"));

        auto* saveAll = control<QPushButton>(*form, "TableSaveAll");
        saveAll->setFocus();
        QTest::keyClick(saveAll, Qt::Key_Space);
        std::string record = velmo::fixture::itemRecord(4, fixture.itemNames[3], 0);
        record.replace(record.find("PRICE=248"), 9, "PRICE=999");
        const std::string saved = packWithItemRecord(3, record);
        QVERIFY(testsupport::readWholeFile(packPath()) == saved);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(prompts.questions.isEmpty());
        QVERIFY(testsupport::readWholeFile(packPath()) == saved);
        QVERIFY(prompts.messages.isEmpty());
    }

    // Tab goes on to the next cell; Ctrl+C copies the selected block as tab-separated text, as
    // spreadsheet programs take it, and Ctrl+V pastes it from the current cell on. Nothing is
    // written before 保存全部, and Ctrl+Z takes the paste back at once.
    void cellsAreWalkedWithTabAndCopiedAndPastedAsBlocks() {
        auto form = startWithPack();
        QTableView* grid = showTable(*form);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* rows = grid->model();
        const int price = 5; // number, name, SEQUENCE, NAME, TYPE, PRICE, …
        QCOMPARE(rows->headerData(price, Qt::Horizontal).toString(), QStringLiteral("PRICE"));
        QVERIFY(rows->columnCount() > price + 1);
        grid->setCurrentIndex(rows->index(3, price));
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), rows->index(3, price + 1));
        // Ctrl+Shift+Tab leaves the grid for the condition field before it, the cell kept.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("tableCondition"));
        QCOMPARE(grid->currentIndex(), rows->index(3, price + 1));
        grid->setFocus();

        const auto cell = [&](int row, int column) {
            return rows->index(row, column).data();
        };
        grid->selectionModel()->select(
            QItemSelection(rows->index(3, price), rows->index(4, price + 1)),
            QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        const QString block = cell(3, price).toString() + u'\t' + cell(3, price + 1).toString() +
                              u'\n' + cell(4, price).toString() + u'\t' +
                              cell(4, price + 1).toString() + u'\n';
        QCOMPARE(QApplication::clipboard()->text(), block);

        const QVariantList before{cell(6, price), cell(6, price + 1), cell(7, price),
                                  cell(7, price + 1), cell(8, price)};
        const QVariantList copied{cell(3, price), cell(3, price + 1), cell(4, price),
                                  cell(4, price + 1)};
        int differing = 0; // a cell that already holds its pasted value is not counted
        for (int n = 0; n < 4; ++n) {
            differing += before[n] == copied[n] ? 0 : 1;
        }
        QVERIFY(differing > 0);
        grid->setCurrentIndex(rows->index(6, price));
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE((QVariantList{cell(6, price), cell(6, price + 1), cell(7, price),
                               cell(7, price + 1), cell(8, price)}),
                 copied + QVariantList{before[4]});
        QCOMPARE(form->messagePanelText(), QStringLiteral("粘贴了 %1 个单元格").arg(differing));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE((QVariantList{cell(6, price), cell(6, price + 1), cell(7, price),
                               cell(7, price + 1), cell(8, price)}),
                 before);
    }

    // 恢复原版 under the table with a row changed and not saved yet, saved when the window asks:
    // the original goes back over what that save wrote.
    void aRowSavedWhenAskedIsPutBackToo() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        auto form = startWithOriginal();
        QTableView* grid = showTable(*form);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* rows = grid->model();
        int price = -1;
        for (int c = 0; c < rows->columnCount(); ++c) {
            if (rows->headerData(c, Qt::Horizontal).toString() == QLatin1String("PRICE")) {
                price = c;
            }
        }
        QVERIFY(price > 0);
        grid->setCurrentIndex(rows->index(3, price));
        typeIntoCell(grid, QStringLiteral("999"));
        QTRY_COMPARE(rows->index(3, price).data().toString(), QStringLiteral("999"));
        grid->selectionModel()->select(rows->index(3, 0), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        auto* restore = control<QPushButton>(*form, "TableRestore");
        restore->setFocus();
        prompts.questionAnswers = {Answer::Save, Answer::Yes};
        QTest::keyClick(restore, Qt::Key_Space);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(prompts.questions.size(), 2);
        QVERIFY(prompts.questions[1].text.contains(QStringLiteral("物品 3 倚天劍")));
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QCOMPARE(rows->index(3, price).data().toString(), QStringLiteral("248"));
    }

    // With an original set, the rows of records that differ from it are marked (a dot, and
    // "已修改" for assistive tools); 恢复原版 under the table puts the selected rows' records back
    // in one write, and their marks go.
    void rowsThatDifferFromTheOriginalAreMarkedAndPutBack() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        for (const int n : {2, 5}) {
            const auto start = static_cast<std::size_t>(fixture.itemStarts[n]);
            const std::size_t digit = original.find("PRICE=", start) + 6;
            QVERIFY(digit < static_cast<std::size_t>(fixture.itemStarts[n + 1]));
            testsupport::writeFileBytes(packPath(), static_cast<std::int64_t>(digit),
                                        original[digit] == '9' ? "1" : "9");
        }
        const std::string changed = testsupport::readWholeFile(packPath());
        auto form = startWithOriginal();
        QTableView* grid = showTable(*form);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* rows = grid->model();
        const auto marked = [&] {
            QList<int> numbers;
            for (int r = 0; r < rows->rowCount(); ++r) {
                const QModelIndex number = rows->index(r, 0);
                // The words and the dot go together.
                const bool described =
                    number.data(Qt::AccessibleDescriptionRole) == QStringLiteral("已修改");
                if (described || number.data(Qt::DecorationRole).isValid()) {
                    numbers << (described ? 1 : -1) * number.data().toInt();
                }
            }
            return numbers;
        };
        QCOMPARE(marked(), (QList<int>{2, 5}));
        QVERIFY(!rows->index(3, 0).data(Qt::DecorationRole).isValid());

        grid->selectionModel()->select(QItemSelection(rows->index(2, 0), rows->index(5, 0)),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        auto* restore = control<QPushButton>(*form, "TableRestore");
        restore->setFocus();
        prompts.questionAnswers = {Answer::Yes};
        QTest::keyClick(restore, Qt::Key_Space);
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        QVERIFY(changed != original);
        QCOMPARE(marked(), QList<int>{});
        QCOMPARE(form->messagePanelText(), QStringLiteral("已恢复原版：2 条记录"));
        // Asked first, naming the two records written (not the two rows as the original has them).
        QCOMPARE(prompts.questions.size(), 1);
        const QString asked = prompts.questions.front().text;
        QVERIFY(asked.contains(QStringLiteral("物品 2 丈八蛇矛")));
        QVERIFY(asked.contains(QStringLiteral("物品 5 七星寶刀")));
        QVERIFY(!asked.contains(QStringLiteral("物品 3")) &&
                !asked.contains(QStringLiteral("物品 4")));
        QCOMPARE(prompts.questions.front().answers, (QList<Answer>{Answer::Yes, Answer::No}));
        QVERIFY(prompts.messages.isEmpty());
    }

    // 恢复原版 under the table writes only over the bytes the table loaded: No writes nothing, and
    // a selected row's record that another program changed since is refused by its name, the
    // other rows with it, leaving the pack byte for byte as that program left it.
    void restoringRowsGoesOnlyOverWhatTheTableLoaded() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        const auto flipPrice = [&](int n) {
            const auto start = static_cast<std::size_t>(fixture.itemStarts[n]);
            const std::size_t digit = original.find("PRICE=", start) + 6;
            QVERIFY(digit < static_cast<std::size_t>(fixture.itemStarts[n + 1]));
            const std::string now = testsupport::readWholeFile(packPath());
            testsupport::writeFileBytes(packPath(), static_cast<std::int64_t>(digit),
                                        now[digit] == '9' ? "1" : "9");
        };
        flipPrice(2);
        flipPrice(5);
        const std::string changed = testsupport::readWholeFile(packPath());
        auto form = startWithOriginal();
        QTableView* grid = showTable(*form);
        QVERIFY(grid != nullptr);
        QAbstractItemModel* rows = grid->model();
        grid->selectionModel()->select(QItemSelection(rows->index(2, 0), rows->index(5, 0)),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        auto* restore = control<QPushButton>(*form, "TableRestore");
        restore->setFocus();
        prompts.questionAnswers = {Answer::No};
        QTest::keyClick(restore, Qt::Key_Space);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(testsupport::readWholeFile(packPath()) == changed);

        flipPrice(5);
        const std::string otherProgram = testsupport::readWholeFile(packPath());
        QVERIFY(otherProgram != changed);
        prompts.questionAnswers = {Answer::Yes};
        QTest::keyClick(restore, Qt::Key_Space);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(testsupport::readWholeFile(packPath()) == otherProgram);
        QCOMPARE(prompts.messages.size(), 1);
        const QString told = prompts.messages[0].text;
        QVERIFY2(told.contains(QStringLiteral("物品 5")) &&
                     told.contains(QStringLiteral("七星寶刀")) &&
                     told.contains(QStringLiteral("已被改动")) &&
                     !told.contains(QStringLiteral("物品 2")),
                 qPrintable(told));
    }
};

QTEST_MAIN(RecordTableTest)
#include "RecordTableTest.moc"
