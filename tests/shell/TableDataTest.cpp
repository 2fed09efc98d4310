// What the window knows of the values: the schema in the table's headings and marks, the check
// dock, the table's SQL condition and 批量修改. Values are computed from the fixture's own rules
// (tools/fixture), not read back from the window.
#include "FixturePack.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "WindowTestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

namespace {

// The fixture's item record n (from 0): its PRICE and TYPE by the builder's rule.
int itemPrice(int n) {
    return 100 + (n + 1) * 37 % 900;
}
int itemType(int n) {
    return (n + 1) % 6;
}
// The FORCE of record n of a period.
int periodForce(int n) {
    return 50 + (n + 1) * 7 % 50;
}

int columnNamed(const QAbstractItemModel& rows, const QString& name) {
    for (int c = 0; c < rows.columnCount(); ++c) {
        if (rows.headerData(c, Qt::Horizontal).toString() == name) {
            return c;
        }
    }
    return -1;
}

} // namespace

class TableDataTest : public QObject, private WindowFixture {
    Q_OBJECT

    // Item record 3's PRICE=248 made "X48" in the pack, the fixture as it was set as the
    // original: a value the original's schema (PRICE an integer) does not allow.
    void breakItemPrice() {
        std::filesystem::copy_file(packPath(), *dir / "original.pak");
        const std::int64_t at =
            fixture.itemStarts[3] +
            static_cast<std::int64_t>(
                velmo::fixture::itemRecord(4, fixture.itemNames[3], 0).find("PRICE=248")) +
            6;
        testsupport::writeFileBytes(packPath(), at, "X");
    }

    static QTableView* showTable(MainWindow& form) {
        control<QAction>(form, "Ntable")->trigger();
        return control<QTableView>(form, "TableGrid");
    }

    // Runs `inDialog` on the batch edit dialog once 批量修改 has opened it.
    static void withBatchDialog(MainWindow& form, const std::function<void(QDialog&)>& inDialog) {
        bool ran = false;
        QTimer::singleShot(0, &form, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                inDialog(*dialog);
                ran = true;
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            }
        });
        control<QPushButton>(form, "TableBatchEdit")->click();
        QVERIFY(ran);
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The headings' tool tips give each key's schema, the original's once one is set; the one
    // cell outside it is marked and says why, also to assistive tools.
    void theHeadingsShowTheSchemaAndACellOutsideItIsMarked() {
        breakItemPrice();
        auto form = startWithPack();
        QAbstractItemModel* rows = showTable(*form)->model();
        const int price = columnNamed(*rows, QStringLiteral("PRICE"));
        QVERIFY(price > 0);
        // The pack's own schema: PRICE holds a word, so it is text, and nothing is marked.
        QVERIFY(rows->index(3, price).data(Qt::DecorationRole).isNull());
        QVERIFY(rows->headerData(price, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("PRICE：文字")));

        // The original is set while the table is hidden: shown again, it marks by the original.
        control<QAction>(*form, "Ntable")->trigger();
        QVERIFY(!control<QDockWidget>(*form, "RecordTable")->isVisible());
        prompts.openAnswers = {qpath(*dir / "original.pak")};
        control<QAction>(*form, "Nsetoriginal")->trigger();
        control<QAction>(*form, "Ntable")->trigger();
        QVERIFY(control<QDockWidget>(*form, "RecordTable")->isVisible());
        int low = itemPrice(0);
        int high = low;
        for (int n = 0; n < static_cast<int>(fixture.itemNames.size()); ++n) {
            low = std::min(low, itemPrice(n));
            high = std::max(high, itemPrice(n));
        }
        QCOMPARE(rows->headerData(price, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("PRICE：整数 %1–%2").arg(low).arg(high));
        QCOMPARE(rows->headerData(columnNamed(*rows, QStringLiteral("TYPE")), Qt::Horizontal,
                                  Qt::ToolTipRole)
                     .toString(),
                 QStringLiteral("TYPE：整数 0–5"));
        const QModelIndex broken = rows->index(3, price);
        QCOMPARE(broken.data().toString(), QStringLiteral("X48"));
        QVERIFY(!broken.data(Qt::DecorationRole).value<QIcon>().isNull());
        for (const int role : {int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole)}) {
            const QString why = broken.data(role).toString();
            QVERIFY2(why.contains(QStringLiteral("X48")) &&
                         why.contains(QStringLiteral("不是整数")),
                     qPrintable(why));
        }
        QVERIFY(rows->index(4, price).data(Qt::DecorationRole).isNull());
        QVERIFY(rows->index(4, price).data(Qt::ToolTipRole).toString().isEmpty());

        // A period's zero-padded SEQUENCE and its one city.
        control<QComboBox>(*form, "TableFile")->setCurrentIndex(1);
        emit control<QComboBox>(*form, "TableFile")->activated(1);
        QCOMPARE(rows->headerData(columnNamed(*rows, QStringLiteral("SEQUENCE")), Qt::Horizontal,
                                  Qt::ToolTipRole)
                     .toString(),
                 QStringLiteral("SEQUENCE：整数 1–%1，补零为 6 位")
                     .arg(std::max_element(
                              fixture.periodNames.begin(), fixture.periodNames.end(),
                              [](const auto& a, const auto& b) { return a.size() < b.size(); })
                              ->size()));
        QCOMPARE(rows->headerData(columnNamed(*rows, QStringLiteral("CITY")), Qt::Horizontal,
                                  Qt::ToolTipRole)
                     .toString(),
                 QStringLiteral("CITY：1 个值之一：洛陽"));
    }

    // An original that can no longer be read leaves the values unmarked: the table still shows
    // its rows, and no message box stands in the way.
    void anOriginalThatCannotBeReadLeavesTheValuesUnmarked() {
        breakItemPrice();
        auto form = startWithOriginal();
        std::filesystem::remove(*dir / "original.pak");
        QAbstractItemModel* rows = showTable(*form)->model();
        QCOMPARE(rows->rowCount(), static_cast<int>(fixture.itemNames.size()));
        QVERIFY(rows->index(3, columnNamed(*rows, QStringLiteral("PRICE")))
                    .data(Qt::DecorationRole)
                    .isNull());
        QVERIFY(prompts.messages.isEmpty());
    }

    // 编辑 → 检查数据 lists the broken value; Enter opens its record after the unsaved question;
    // a value the table then breaks and saves joins the list.
    void theCheckDockListsBrokenValuesAndOpensTheirRecord() {
        breakItemPrice();
        auto form = startWithOriginal();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        choose(ComboBox1(*form), 0);
        Memo1(*form)->setFocus();
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));

        control<QAction>(*form, "Ncheckdata")->trigger();
        QVERIFY(control<QDockWidget>(*form, "dataCheckDock")->isVisible());
        auto* list = control<QTreeWidget>(*form, "dataCheckList");
        QCOMPARE(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* item = list->topLevelItem(0);
        QCOMPARE(item->text(0), QStringLiteral("物品"));
        QCOMPARE(item->text(1), QStringLiteral("3"));
        QCOMPARE(item->text(2), QString::fromStdU16String(fixture.itemNames[3]));
        QCOMPARE(item->text(3), QStringLiteral("PRICE"));
        QCOMPARE(item->text(4), QStringLiteral("X48"));
        QVERIFY(item->text(5).startsWith(QStringLiteral("不是整数")));

        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        prompts.questionAnswers = {Answer::Discard};
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("PRICE=X48")));
        QCOMPARE(ComboBox1(*form)->currentIndex(), 3);

        // The table writes TYPE=9 into record 5: the list follows the write.
        QAbstractItemModel* rows = showTable(*form)->model();
        QVERIFY(rows->setData(rows->index(5, columnNamed(*rows, QStringLiteral("TYPE"))),
                              QStringLiteral("9")));
        control<QAction>(*form, "Nsaveall")->trigger();
        QVERIFY(testsupport::readWholeFile(packPath()) != original);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("5"));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("TYPE"));
        QVERIFY(list->topLevelItem(1)->text(5).startsWith(QStringLiteral("不在 0–5")));
    }

    // The condition field keeps the rows it holds for, with the plain filter; a condition that
    // cannot run says SQLite's message and keeps the rows; key names are completed.
    void theConditionFieldFiltersTheRows() {
        auto form = startWithPack();
        QAbstractItemModel* rows = showTable(*form)->model();
        control<QComboBox>(*form, "TableFile")->setCurrentIndex(1);
        emit control<QComboBox>(*form, "TableFile")->activated(1);
        // The condition reads the rows as they are now: record 0 changed, not saved.
        QVERIFY(periodForce(0) <= 90);
        QVERIFY(rows->setData(rows->index(0, columnNamed(*rows, QStringLiteral("FORCE"))),
                              QStringLiteral("95")));
        // Tab goes from the plain filter on to the condition field beside it.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto* condition = control<QLineEdit>(*form, "tableCondition");
        control<QLineEdit>(*form, "TableFilter")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(condition));
        QTest::keyClicks(condition, QStringLiteral("FORCE > 90"));
        QStringList expected;
        for (int n = 0; n < static_cast<int>(fixture.periodNames[0].size()); ++n) {
            if (n == 0 || periodForce(n) > 90) {
                expected.append(QString::number(n));
            }
        }
        QVERIFY(!expected.isEmpty());
        const auto shown = [rows] {
            QStringList numbers;
            for (int r = 0; r < rows->rowCount(); ++r) {
                numbers.append(rows->index(r, 0).data().toString());
            }
            return numbers;
        };
        QCOMPARE(shown(), expected);
        auto* error = control<QLabel>(*form, "tableConditionError");
        QVERIFY(error->isHidden());

        QTest::keyClicks(condition, QStringLiteral(" AND ("));
        QVERIFY(error->isVisible());
        QVERIFY2(error->text().contains(QStringLiteral("syntax error")) ||
                     error->text().contains(QStringLiteral("incomplete")),
                 qPrintable(error->text()));
        QCOMPARE(shown(), expected);

        condition->clear();
        QCOMPARE(rows->rowCount(), static_cast<int>(fixture.periodNames[0].size()));
        QVERIFY(error->isHidden());
        QTest::keyClicks(condition, QStringLiteral("WIS"));
        auto* completer = condition->parent()->findChild<QCompleter*>();
        QVERIFY(completer != nullptr);
        QCOMPARE(completer->currentCompletion(), QStringLiteral("WISDOM"));
        // The key NAME is the column key_NAME beside the list's name, as velmo-pack sql names it.
        condition->clear();
        QTest::keyClicks(condition, QStringLiteral("key_"));
        QCOMPARE(completer->currentCompletion(), QStringLiteral("key_NAME"));
        // (Chinese text typed as an input method commits it.)
        condition->insert(QStringLiteral("NAME = '") +
                          QString::fromStdU16String(fixture.periodNames[0][1]) +
                          QStringLiteral("'"));
        QCOMPARE(shown(), QStringList{QStringLiteral("1")});
    }

    // 批量修改 SET PRICE = PRICE + 10 WHERE TYPE = 3: the preview names the cells, 应用 makes them
    // unsaved edits, 撤销 takes them back, and 保存全部 writes exactly those records.
    void aBatchEditIsPreviewedAppliedUndoneAndSaved() {
        auto form = startWithPack();
        QAbstractItemModel* rows = showTable(*form)->model();
        const int price = columnNamed(*rows, QStringLiteral("PRICE"));
        std::vector<int> typeThree;
        for (int n = 0; n < static_cast<int>(fixture.itemNames.size()); ++n) {
            if (itemType(n) == 3) {
                typeThree.push_back(n);
            }
        }
        QCOMPARE(typeThree.size(), std::size_t(2));
        const auto batch = [&](const QString& assignments, bool apply) {
            withBatchDialog(*form, [&](QDialog& dialog) {
                control<QLineEdit>(dialog, "batchSet")->setText(assignments);
                control<QLineEdit>(dialog, "batchWhere")->setText(QStringLiteral("TYPE = 3"));
                control<QPushButton>(dialog, "batchPreview")->click();
                auto* cells = control<QTreeWidget>(dialog, "batchCells");
                QCOMPARE(cells->topLevelItemCount(), 2);
                for (int k = 0; k < 2; ++k) {
                    const int n = typeThree[static_cast<std::size_t>(k)];
                    const QTreeWidgetItem* cell = cells->topLevelItem(k);
                    QCOMPARE(cell->text(0),
                             QStringLiteral("%1 %2").arg(n).arg(QString::fromStdU16String(
                                 fixture.itemNames[static_cast<std::size_t>(n)])));
                    QCOMPARE(cell->text(1), QStringLiteral("PRICE"));
                    QCOMPARE(cell->text(2), QString::number(itemPrice(n)));
                }
                if (apply) {
                    QCOMPARE(cells->topLevelItem(0)->text(3),
                             QString::number(itemPrice(typeThree[0]) + 10));
                    QCOMPARE(cells->topLevelItem(0)->text(4), QStringLiteral("0"));
                    QVERIFY(cells->topLevelItem(0)->toolTip(3).isEmpty());
                    control<QPushButton>(dialog, "batchApply")->click();
                } else {
                    // Enter previews again and changes nothing: only 应用 does.
                    QTest::keyClick(control<QLineEdit>(dialog, "batchWhere"), Qt::Key_Return);
                    QVERIFY(dialog.isVisible());
                    // Two digits more each: neither record would fit, and the new prices
                    // lie beyond every price the pack has.
                    QCOMPARE(cells->topLevelItem(0)->text(4), QStringLiteral("+2"));
                    QVERIFY(cells->topLevelItem(0)->toolTip(3).contains(QStringLiteral("不在")));
                    const QString summary = control<QLabel>(dialog, "batchSummary")->text();
                    QVERIFY2(summary.contains(QString::fromStdU16String(
                                 fixture.itemNames[static_cast<std::size_t>(typeThree[1])])),
                             qPrintable(summary));
                }
            });
        };
        batch(QStringLiteral("PRICE = PRICE * 100"), false);
        QCOMPARE(rows->index(typeThree[0], price).data().toString(),
                 QString::number(itemPrice(typeThree[0])));

        batch(QStringLiteral("PRICE = PRICE + 10"), true);
        for (const int n : typeThree) {
            QCOMPARE(rows->index(n, price).data().toString(), QString::number(itemPrice(n) + 10));
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == original);
        auto* undo = control<QPushButton>(*form, "TableUndo");
        QVERIFY(undo->isEnabled());
        undo->click();
        for (const int n : typeThree) {
            QCOMPARE(rows->index(n, price).data().toString(), QString::number(itemPrice(n)));
        }
        QVERIFY(!undo->isEnabled());

        batch(QStringLiteral("PRICE = PRICE + 10"), true);
        control<QAction>(*form, "Nsaveall")->trigger();
        std::string expected = original;
        for (const int n : typeThree) {
            std::string record = velmo::fixture::itemRecord(
                n + 1, fixture.itemNames[static_cast<std::size_t>(n)], 0);
            const std::string before = "PRICE=" + std::to_string(itemPrice(n));
            record.replace(record.find(before), before.size(),
                           "PRICE=" + std::to_string(itemPrice(n) + 10));
            expected.replace(
                static_cast<std::size_t>(fixture.itemStarts[static_cast<std::size_t>(n)]),
                record.size(), record);
        }
        QVERIFY(testsupport::readWholeFile(packPath()) == expected);
        QVERIFY(prompts.messages.isEmpty());
    }
};

QTEST_MAIN(TableDataTest)
#include "TableDataTest.moc"
