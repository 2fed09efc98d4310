// The record table's model over a fixture pack: cells into record text and bytes, fitting, a
// pasted block, sorting, and the one transaction of a save, checked against the pack on disk.
#include "RecordTableModel.h"

#include "FixturePack.h"
#include "PackTestSupport.h"
#include "ReportText.h"
#include "SessionOnFixturePack.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using velmo::editor::RecordTableModel;
namespace fixture = velmo::fixture;
namespace pack = velmo::pack;

// A fixture pack opened in a session, and the table of its item file.
struct World : testsupport::SessionOnFixturePack {
    RecordTableModel model;

    World() { model.load(session, "item"); }
    [[nodiscard]] int column(const char* name) const {
        for (int c = 0; c < model.columnCount(); ++c) {
            if (model.headerData(c, Qt::Horizontal, RecordTableModel::kColumnNameRole).toString() ==
                QLatin1String(name)) {
                return c;
            }
        }
        ADD_FAILURE() << name;
        return -1;
    }
    bool set(int row, const char* key, const QString& value) {
        return model.setData(model.index(row, column(key)), value, Qt::EditRole);
    }
    [[nodiscard]] QString cell(int row, const char* key) const {
        return model.data(model.index(row, column(key)), Qt::DisplayRole).toString();
    }
    [[nodiscard]] pack::RecordPlace place(std::size_t n) const {
        return {layout.itemStarts[n], layout.itemStarts[n + 1] - layout.itemStarts[n]};
    }
    [[nodiscard]] std::string disk() const { return testsupport::readWholeFile(dir / "one.pak"); }
    // The fixture's item record n, written independently, with `edits` made in its bytes.
    [[nodiscard]] std::string
    record(std::size_t n,
           const std::vector<std::pair<std::string, std::string>>& edits = {}) const {
        std::string bytes = fixture::itemRecord(static_cast<int>(n + 1), layout.itemNames[n], 0);
        for (const auto& [from, to] : edits) {
            const auto at = bytes.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            bytes.replace(at, from.size(), to);
        }
        return bytes;
    }
    // The pack as it was, with records replaced.
    [[nodiscard]] std::string packWith(const std::map<std::size_t, std::string>& records) const {
        std::string bytes = before;
        for (const auto& [n, record] : records) {
            EXPECT_EQ(static_cast<std::int64_t>(record.size()), place(n).length);
            bytes.replace(static_cast<std::size_t>(place(n).offset), record.size(), record);
        }
        return bytes;
    }
};

std::string big5(const std::u16string& text) {
    return velmo::encoding::encode(velmo::encoding::CodePage::Big5, text).bytes;
}

// Rebuilds the fixture's price line for item n: for n = 3, 4 * 37 = 148, 148 % 900 is still 148,
// and adding 100 gives PRICE=248.
std::string price(std::size_t n) {
    return "PRICE=" + std::to_string(100 + static_cast<int>(n + 1) * 37 % 900);
}

TEST(RecordTableModel, RowsAndColumnsAreThoseOfTheTableCommand) {
    World w;
    ASSERT_EQ(w.model.rowCount(), static_cast<int>(w.layout.itemNames.size()));
    QStringList columns;
    QStringList headings;
    for (int c = 0; c < w.model.columnCount(); ++c) {
        columns
            << w.model.headerData(c, Qt::Horizontal, RecordTableModel::kColumnNameRole).toString();
        headings << w.model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(columns.join(u','),
              QStringLiteral("number,name,SEQUENCE,NAME,TYPE,PRICE,DESC,EFFECT,OWNER,REMARK"));
    // The headings the user reads name the number and the name in words.
    EXPECT_EQ(headings.join(u','),
              QStringLiteral("编号,名称,SEQUENCE,NAME,TYPE,PRICE,DESC,EFFECT,OWNER,REMARK"));
    EXPECT_EQ(w.cell(3, "number"), QStringLiteral("3"));
    EXPECT_EQ(w.cell(3, "NAME"), QStringLiteral("倚天劍"));
    EXPECT_EQ(w.cell(3, "PRICE"), QStringLiteral("248"));
    for (int r = 0; r < w.model.rowCount(); ++r) {
        EXPECT_EQ(big5(w.model.rowText(r)), w.record(static_cast<std::size_t>(r)));
        EXPECT_TRUE(w.model.fits(r));
    }
}

TEST(RecordTableModel, CellEditsChangeTheRowTextUntilUndone) {
    World w;
    EXPECT_FALSE(w.model.setData(w.model.index(3, 0), QStringLiteral("9"), Qt::EditRole));
    EXPECT_FALSE(w.model.setData(w.model.index(3, 1), QStringLiteral("x"), Qt::EditRole));
    // What the save would refuse never gets into a cell: a line break, a null character.
    for (const QString& refused : {QStringLiteral("1\n2"), QStringLiteral("1\r"),
                                   QString(QStringLiteral("1%12")).arg(QChar(0))}) {
        EXPECT_FALSE(w.set(3, "PRICE", refused)) << refused.toStdString();
    }
    EXPECT_FALSE(w.model.hasChanges());

    ASSERT_TRUE(w.set(3, "PRICE", QStringLiteral("999")));
    EXPECT_EQ(big5(w.model.rowText(3)), w.record(3, {{"PRICE=248", "PRICE=999"}}));
    EXPECT_TRUE(w.model.isChanged(3));
    EXPECT_TRUE(w.model.fits(3));
    EXPECT_EQ(w.model.lengthDifference(3), 0);

    ASSERT_TRUE(w.set(3, "NAME", QStringLiteral("倚天長劍")));
    EXPECT_EQ(w.model.lengthDifference(3), 2);
    EXPECT_FALSE(w.model.fits(3));
    EXPECT_FALSE(w.model.data(w.model.index(3, 5), RecordTableModel::FitsRole).toBool());
    EXPECT_FALSE(w.model.data(w.model.index(3, 5), Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(w.model.changedRowCount(), 1);

    w.model.undo();
    EXPECT_EQ(w.cell(3, "NAME"), QStringLiteral("倚天劍"));
    EXPECT_TRUE(w.model.fits(3));
    w.model.undo();
    EXPECT_EQ(big5(w.model.rowText(3)), w.record(3));
    EXPECT_FALSE(w.model.hasChanges());
    EXPECT_FALSE(w.model.canUndo());
}

TEST(RecordTableModel, FitTrimsTheFillerOfTheKeyAsImportTableDoes) {
    World w;
    ASSERT_TRUE(w.set(3, "NAME", QStringLiteral("倚天長劍"))); // 2 bytes too many
    ASSERT_TRUE(w.set(4, "PRICE", QStringLiteral("1")));       // 2 bytes too few
    ASSERT_TRUE(w.set(5, "DESC", QStringLiteral("x")));        // far too few
    // PRICE ends in no filler: trimming that key is refused.
    const RecordTableModel::FitResult byPrice = w.model.fitRows({3}, w.column("PRICE"));
    EXPECT_EQ(byPrice.fitted, 0);
    EXPECT_EQ(byPrice.refusals.size(), 1);
    EXPECT_TRUE(byPrice.refusals.front().startsWith(u"物品 3 倚天劍"));
    // The name column names no key: the record's filler line (REMARK=-----) is fitted.
    const RecordTableModel::FitResult fit = w.model.fitRows({3, 4, 5}, 1);
    EXPECT_EQ(fit.fitted, 3) << fit.refusals.join(u'\n').toStdString();
    const std::string remark = w.record(3).substr(w.record(3).find("REMARK="));
    const std::string dashes = remark.substr(7, remark.size() - 9);
    EXPECT_EQ(big5(w.model.rowText(3)),
              w.record(3, {{"NAME=" + big5(u"倚天劍"), "NAME=" + big5(u"倚天長劍")},
                           {"REMARK=" + dashes, "REMARK=" + dashes.substr(2)}}));
    EXPECT_EQ(big5(w.model.rowText(4)),
              w.record(4, {{price(4), "PRICE=1"}, {"REMARK=", "REMARK=--"}}));
    for (const int r : {3, 4, 5}) {
        EXPECT_TRUE(w.model.fits(r)) << r;
    }
    // One undo step for the whole fit.
    w.model.undo();
    EXPECT_EQ(w.model.lengthDifference(3), 2);
    EXPECT_EQ(w.model.lengthDifference(4), -2);
}

TEST(RecordTableModel, PastesABlockOfTabSeparatedCells) {
    World w;
    const int type = w.column("TYPE");
    // Two rows of two cells into rows 6 and 2 (the order a sorted view shows them in), a third
    // line with no row left for it.
    const RecordTableModel::PasteResult pasted =
        w.model.paste({6, 2}, type, QStringLiteral("5\t111\r\n4\t\"222\"\r\n1\t2\r\n"));
    EXPECT_EQ(pasted.changed, 4);
    EXPECT_EQ(pasted.skipped, 2);
    EXPECT_EQ(big5(w.model.rowText(6)),
              w.record(6, {{"TYPE=1", "TYPE=5"}, {price(6), "PRICE=111"}}));
    EXPECT_EQ(big5(w.model.rowText(2)),
              w.record(2, {{"TYPE=3", "TYPE=4"}, {price(2), "PRICE=222"}}));
    // A pasted value the save would refuse (a null character) is skipped, as a cell with no key.
    const RecordTableModel::PasteResult withNul =
        w.model.paste({1}, type, QString(QStringLiteral("7\t1%12")).arg(QChar(0)));
    EXPECT_EQ(withNul.changed, 1);
    EXPECT_EQ(withNul.skipped, 1);
    EXPECT_EQ(big5(w.model.rowText(1)), w.record(1, {{"TYPE=2", "TYPE=7"}}));
    w.model.undo();
    // The number and name columns take nothing.
    EXPECT_EQ(w.model.paste({0}, 0, QStringLiteral("7\tx")).skipped, 2);
    EXPECT_EQ(w.cell(0, "number"), QStringLiteral("0"));
    // What copy gives, paste takes back.
    EXPECT_EQ(w.model.copy({6, 2}, type, type + 1), QStringLiteral("5\t111\n4\t222\n"));
    w.model.undo();
    EXPECT_FALSE(w.model.hasChanges());

    EXPECT_EQ(velmo::editor::tabSeparatedCells(QStringLiteral("a\t\"b\tc\"\"\"\n\td")),
              (QList<QStringList>{{"a", "b\tc\""}, {"", "d"}}));
}

TEST(RecordTableModel, SortsNumbersAsNumbers) {
    World w;
    velmo::editor::RecordTableFilter sorted;
    sorted.setSourceModel(&w.model);
    sorted.sort(0, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < 4; ++r) {
        order << sorted.index(r, 0).data().toString();
    }
    // Sorted as text, 10 would come before 2; record 10 exists, as the filter below shows.
    EXPECT_EQ(order.join(u','), QStringLiteral("0,1,2,3"));
    sorted.setFilterFixedString(QStringLiteral("赤兔"));
    ASSERT_EQ(sorted.rowCount(), 1);
    EXPECT_EQ(sorted.index(0, 0).data().toString(), QStringLiteral("10"));
}

// All or nothing: a row that cannot be saved, or a record changed on disk since the table was
// loaded, and the pack stays byte for byte as it was.
TEST(RecordTableModel, SaveWritesNothingWhenAnyRowIsRefused) {
    struct Case {
        const char* name;
        std::function<void(World&)> refuse;
    };
    const Case cases[] = {
        {"too long",
         [](World& w) {
             ASSERT_TRUE(w.set(5, "NAME", QStringLiteral("七星寶刀刀")));
         }},
        {"changed on disk",
         [](World& w) {
             ASSERT_TRUE(w.set(5, "OWNER", QStringLiteral("7")));
             std::string changed = w.record(5, {{"OWNER=0", "OWNER=9"}});
             testsupport::writeFileBytes(w.dir / "one.pak", w.place(5).offset, changed);
             w.before = w.packWith({{5, changed}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        ASSERT_TRUE(w.set(0, "PRICE", QStringLiteral("999")));
        c.refuse(w);
        const velmo::editor::WritesOutcome saved = w.model.save(w.session);
        EXPECT_FALSE(saved.report.written);
        EXPECT_EQ(w.disk(), w.before);
        ASSERT_EQ(saved.report.records.size(), 2U);
        EXPECT_EQ(saved.report.records[0].outcome, velmo::records::Outcome::NotSaved);
        EXPECT_EQ(saved.report.records[1].outcome, velmo::records::Outcome::Refused);
        EXPECT_EQ(saved.report.records[1].id.number, 5);
        EXPECT_TRUE(velmo::editor::reportText(saved.report).refusal().contains(u"物品 5"));
        EXPECT_EQ(w.model.changedRowCount(), 2);
    }
}

TEST(RecordTableModel, SaveWritesExactlyTheChangedRecords) {
    World w;
    ASSERT_TRUE(w.set(0, "PRICE", QStringLiteral("999")));
    ASSERT_TRUE(w.set(9, "OWNER", QStringLiteral("3")));
    ASSERT_TRUE(w.set(9, "NAME", QStringLiteral("遁甲天書")));
    const velmo::editor::WritesOutcome saved = w.model.save(w.session);
    ASSERT_TRUE(saved.report.written)
        << velmo::editor::reportText(saved.report).refusal().toStdString();
    EXPECT_EQ(saved.report.count(velmo::records::Outcome::Saved), 2u);
    EXPECT_EQ(w.disk(), w.packWith({{0, w.record(0, {{price(0), "PRICE=999"}})},
                                    {9, w.record(9, {{"OWNER=0", "OWNER=3"}})}}));
    EXPECT_FALSE(w.model.hasChanges());
    EXPECT_FALSE(w.model.canUndo());
    EXPECT_EQ(w.cell(0, "PRICE"), QStringLiteral("999"));
}

} // namespace
