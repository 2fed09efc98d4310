// The record browser's model over the fixture pack's six inner files: the tree of files and
// records, the filter in either Chinese form, and the marks of changed records.
#include "RecordBrowserModel.h"

#include "EditingSession.h"
#include "FixturePack.h"
#include "PackTestSupport.h"
#include "SessionOnFixturePack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using velmo::editor::BrowsedFile;
using velmo::editor::RecordBrowserModel;
using velmo::records::RecordId;

// Lets queued deliveries arrive until `done` holds (or a generous while has passed).
template <class Done> bool waitFor(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

// The records the tree shows, in its order, as ids.
std::vector<RecordId> shownRecords(const RecordBrowserModel& model) {
    std::vector<RecordId> shown;
    for (int f = 0; f < model.rowCount(); ++f) {
        const QModelIndex file = model.index(f, 0);
        for (int r = 0; r < model.rowCount(file); ++r) {
            shown.push_back(*model.recordAt(model.index(r, 0, file)));
        }
    }
    return shown;
}

// The fixture pack opened in a session, and the model over what the session reads from it.
struct World : testsupport::SessionOnFixturePack {
    RecordBrowserModel model;

    World() { model.setFiles(velmo::editor::readBrowsedFiles(session)); }
    [[nodiscard]] std::size_t recordCount() const {
        std::size_t count = layout.itemNames.size();
        for (const auto& names : layout.periodNames) {
            count += names.size();
        }
        return count;
    }
};

TEST(RecordBrowserModel, ListsTheSixInnerFilesAndTheirRecordsByName) {
    World w;
    ASSERT_EQ(w.model.rowCount(), 6);
    const QModelIndex items = w.model.index(0, 0);
    ASSERT_EQ(w.model.rowCount(items), static_cast<int>(w.layout.itemNames.size()));
    EXPECT_EQ(w.model.index(3, RecordBrowserModel::kNameColumn, items).data().toString(),
              QStringLiteral("倚天劍"));
    EXPECT_EQ(w.model.index(3, RecordBrowserModel::kNumberColumn, items).data().toInt(), 3);
    const QModelIndex third = w.model.index(3, 0);
    EXPECT_EQ(third.data(RecordBrowserModel::FileIdRole).toString(), QStringLiteral("period3"));
    ASSERT_EQ(w.model.rowCount(third), static_cast<int>(w.layout.periodNames[2].size()));
    EXPECT_EQ(w.model.index(0, 0, third).data().toString(), QStringLiteral("劉備"));
    EXPECT_EQ(w.model.parent(w.model.index(0, 0, third)), third);
    // The files' titles are what the window calls them.
    w.model.setTitles({QStringLiteral("物品"), QStringLiteral("黄巾之乱")});
    EXPECT_EQ(w.model.index(0, 0).data().toString(), QStringLiteral("物品"));
    EXPECT_EQ(w.model.index(1, 0).data().toString(), QStringLiteral("黄巾之乱"));
    EXPECT_EQ(w.model.index(2, 0).data().toString(), QStringLiteral("period2"));
}

// Each filter text with the records it keeps, found in the fixture's traditional names by
// simplified and traditional text alike; asked before the keys have come and after.
TEST(RecordBrowserModel, FiltersByEitherChineseForm) {
    struct Case {
        const char* filter;
        std::vector<RecordId> kept;
    };
    const std::vector<Case> cases{
        {"刘备", {{"period3", 0}}},
        {"劉備", {{"period3", 0}}},
        {"关羽", {{"period3", 1}}},
        {"张", {{"period1", 0}, {"period1", 1}, {"period1", 2}, {"period3", 2}}},
        {"剑", {{"item", 3}, {"item", 4}}},
        {"司马", {{"period5", 0}, {"period5", 1}}},
        {"宝", {{"item", 5}, {"period1", 1}}},
        {"黄", {{"item", 13}, {"period4", 4}}},
        {"不存在", {}},
    };
    World w;
    for (const bool keysFirst : {false, true}) {
        if (keysFirst) {
            ASSERT_TRUE(waitFor([&] { return w.model.keysReady(); }));
        }
        for (const Case& c : cases) {
            w.model.setFilter(QString::fromUtf8(c.filter));
            EXPECT_EQ(shownRecords(w.model), c.kept) << c.filter << (keysFirst ? " (keys)" : "");
            // The files stay, each with its count of kept records.
            EXPECT_EQ(w.model.rowCount(), 6);
        }
        w.model.setFilter({});
        EXPECT_EQ(shownRecords(w.model).size(), w.recordCount());
        EXPECT_EQ(w.model.index(0, RecordBrowserModel::kNumberColumn).data().toString(),
                  QString::number(w.layout.itemNames.size()));
    }
}

// Names in simplified form (or in Latin letters) are found by traditional (or other-case) text.
TEST(RecordBrowserModel, SimplifiedNamesAreFoundByTraditionalText) {
    RecordBrowserModel model;
    model.setFiles({{"item", {{0, 10, 20, 30}, {u"刘表", u"Sequence刀", u"諸葛亮"}}}});
    ASSERT_TRUE(waitFor([&] { return model.keysReady(); }));
    const std::vector<std::pair<const char*, std::vector<RecordId>>> cases{
        {"劉表", {{"item", 0}}}, {"sequence", {{"item", 1}}},
        {"诸葛", {{"item", 2}}}, {"表刀", {}}, // no match across two names
        {"表\nSeq", {}},
    };
    for (const auto& [filter, kept] : cases) {
        model.setFilter(QString::fromUtf8(filter));
        EXPECT_EQ(shownRecords(model), kept) << filter;
    }
}

TEST(RecordBrowserModel, MarksFollowTheirRecordsThroughTheFilter) {
    World w;
    w.model.setMarks({{"item", 0}, {"period3", 1}, {"period9", 0}, {"item", 999}});
    const auto changed = [&](const RecordId& id) {
        const QModelIndex at = w.model.indexOf(id);
        EXPECT_TRUE(at.isValid()) << id.file << ' ' << id.number;
        return at.data(RecordBrowserModel::ChangedRole).toBool();
    };
    EXPECT_TRUE(changed({"item", 0}));
    EXPECT_FALSE(changed({"item", 1}));
    EXPECT_TRUE(changed({"period3", 1}));
    EXPECT_FALSE(changed({"period3", 0}));
    w.model.setFilter(QStringLiteral("关"));
    ASSERT_EQ(w.model.indexOf({"period3", 1}).row(), 0);
    EXPECT_TRUE(changed({"period3", 1}));
    EXPECT_FALSE(w.model.indexOf({"item", 0}).isValid()); // hidden by the filter
    // Read again (a save renamed a record), the records keep their marks.
    w.model.setFilter({});
    w.model.setFiles(velmo::editor::readBrowsedFiles(w.session));
    EXPECT_TRUE(changed({"period3", 1}));
    EXPECT_FALSE(changed({"period3", 0}));
    w.model.setMarks({});
    EXPECT_FALSE(changed({"period3", 1}));
}

TEST(RecordBrowserModel, RecordIdsAndRowsMatchUnderTheFilter) {
    World w;
    w.model.setFilter(QStringLiteral("张"));
    const QModelIndex third = w.model.fileIndex(3);
    ASSERT_EQ(w.model.rowCount(third), 1);
    const QModelIndex feiRow = w.model.index(0, 0, third);
    EXPECT_EQ(feiRow.data().toString(), QStringLiteral("張飛"));
    EXPECT_EQ(*w.model.recordAt(feiRow), (RecordId{"period3", 2}));
    EXPECT_EQ(w.model.indexOf({"period3", 2}), feiRow);
    EXPECT_EQ(w.model.index(0, RecordBrowserModel::kNumberColumn, third).data().toInt(), 2);
    EXPECT_FALSE(w.model.recordAt(third).has_value());
    EXPECT_EQ(w.model.index(3, RecordBrowserModel::kNumberColumn).data().toString(),
              QStringLiteral("1/%1").arg(w.layout.periodNames[2].size()));
    EXPECT_EQ(w.model.shownRecordCount(), 4);
    // A file without a kept record is there, greyed; with the filter gone it is enabled again.
    EXPECT_FALSE(w.model.flags(w.model.fileIndex(0)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(w.model.flags(w.model.fileIndex(1)) & Qt::ItemIsEnabled);
    w.model.setFilter({});
    EXPECT_TRUE(w.model.flags(w.model.fileIndex(0)) & Qt::ItemIsEnabled);
}

TEST(RecordBrowserModel, ReadsNothingWithoutAPack) {
    velmo::editor::EditingSession session;
    EXPECT_TRUE(velmo::editor::readBrowsedFiles(session).empty());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
