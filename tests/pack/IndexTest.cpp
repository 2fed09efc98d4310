/*
 * Compares the indexes built from a pack's item and period files with a fixture pack whose starts
 * and names are known. The tests write the pack with make(), open it, and pass a FileRange to
 * buildItemIndex or buildPeriodIndex. make() has to run before open(), since both use the same
 * path. An index holds one start more than it has records: the last entry is the end of the file,
 * which gives the last record its length.
 */
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "RecordIndex.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo::pack;
using velmo::fixture::FixtureOptions;
using velmo::fixture::FixturePack;
using velmo::fixture::writeFixturePack;

class Index : public testing::Test {
protected:
    FixturePack make(const FixtureOptions& options = {}) {
        return writeFixturePack(dir / "game.pak", options);
    }
    OpenPack open() { return OpenPack::open(dir / "game.pak", Access::Read); }

    testsupport::TempDir dir;
};

TEST_F(Index, ItemIndexFindsEveryRecordAndName) {
    // Fourteen items: sequence numbers 10 to 14 have two digits, which moves the name line.
    const FixturePack fixture = make();
    OpenPack pack = open();
    const RecordIndex index = buildItemIndex(pack, fixture.layout.item);
    EXPECT_EQ(index.starts, fixture.itemStarts);
    EXPECT_EQ(index.names, fixture.itemNames);
    EXPECT_EQ(index.starts.back(), fixture.layout.item.end());
}

TEST_F(Index, EmptyAndTwelveByteNamesKeepListAndIndexInStep) {
    FixtureOptions options;
    // The two empty names stand before others, so skipping one would shift the later names against
    // their starts. The twelve-byte name is six characters of two bytes each.
    options.itemNames = {u"赤兔馬", u"", u"青龍偃月刀寶", u"的盧"};
    const FixturePack fixture = make(options);
    OpenPack pack = open();
    const RecordIndex index = buildItemIndex(pack, fixture.layout.item);
    EXPECT_EQ(index.names, options.itemNames);
    EXPECT_EQ(index.starts, fixture.itemStarts);
}

TEST_F(Index, AnIndexGrowsPastTheOldLimits) {
    FixtureOptions options;
    // 120 items and 600 names in the first period, against fourteen items by default.
    options.itemNames.assign(120, u"木劍");
    options.periodNames[0].assign(600, u"士兵");
    const FixturePack fixture = make(options);
    OpenPack pack = open();
    EXPECT_EQ(buildItemIndex(pack, fixture.layout.item).count(), 120u);
    EXPECT_EQ(buildPeriodIndex(pack, fixture.layout.periods[0]).starts, fixture.periodStarts[0]);
}

TEST_F(Index, ItemFileSmallerThanItsProbeIsEmpty) {
    const FixturePack fixture = make();
    OpenPack pack = open();
    // Starts at the real item file but is cut to 4,000 bytes. The result is an empty index, not an
    // error, and its single start is the end of the range.
    const FileRange small{fixture.layout.item.offset, 4000};
    const RecordIndex index = buildItemIndex(pack, small);
    EXPECT_EQ(index.count(), 0u);
    EXPECT_EQ(index.starts, std::vector<std::int64_t>{small.end()});
}

TEST_F(Index, EveryPeriodAndTheSamePeriodTwice) {
    const FixturePack fixture = make();
    OpenPack pack = open();
    for (int k = 0; k < kPeriodCount; ++k) {
        SCOPED_TRACE(k + 1);
        const RecordIndex first = buildPeriodIndex(pack, fixture.layout.periods[k]);
        EXPECT_EQ(first.starts, fixture.periodStarts[k]);
        EXPECT_EQ(first.names, fixture.periodNames[k]);
        // Built again through the same open pack, so anything carried over from the first build
        // would show as a difference.
        const RecordIndex again = buildPeriodIndex(pack, fixture.layout.periods[k]);
        EXPECT_EQ(again.starts, first.starts);
        EXPECT_EQ(again.names, first.names);
    }
}

TEST_F(Index, RangesFromAnEditedSettingsFileAreChecked) {
    const FixturePack fixture = make();
    OpenPack pack = open();
    // Unlike the short range above, which gives an empty index, these must throw from both
    // builders.
    const FileRange bad[] = {
        {-1, 100},
        {100, -1},
        {2'000'000'000, 2'000'000'000}, // the sum overflows 32 bits
        {fixture.size - 10, 100},       // past the end of the pack
    };
    for (const FileRange& range : bad) {
        EXPECT_THROW((void)buildItemIndex(pack, range), PackError) << range.offset;
        EXPECT_THROW((void)buildPeriodIndex(pack, range), PackError) << range.offset;
    }
}

TEST_F(Index, PlaceOfRecordRunsToTheNextStart) {
    const FixturePack fixture = make();
    OpenPack pack = open();
    const RecordIndex index = buildItemIndex(pack, fixture.layout.item);
    // For the last record the next start is the closing entry. With 14 records, place(13) runs
    // from starts[13] to starts[14]; place(14) is refused although starts[14] exists, because no
    // record begins there.
    const RecordPlace last = index.place(index.count() - 1);
    EXPECT_EQ(last.offset, fixture.itemStarts[index.count() - 1]);
    EXPECT_EQ(last.offset + last.length, fixture.layout.item.end());
    EXPECT_THROW((void)index.place(index.count()), std::out_of_range);
}

} // namespace
