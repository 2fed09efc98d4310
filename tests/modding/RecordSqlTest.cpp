// SQL over records given as texts (a table view's rows with changes not yet saved): the table
// is made from those texts, not from the pack, and an UPDATE's changes start from them by the
// same rule as over the pack.
#include "RecordSql.h"

#include "CodePage.h"
#include "FixturePack.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "PackTestSupport.h"
#include "Schema.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace velmo;
using modding::RecordDatabase;

class NoRows final : public RecordDatabase::Rows {
public:
    void columns(const std::vector<std::string>&) override {}
    void row(const std::vector<RecordDatabase::Value>&) override {}
    void end() override {}
};

class Numbers final : public RecordDatabase::Rows {
public:
    std::vector<std::int64_t> numbers;
    void columns(const std::vector<std::string>&) override {}
    void row(const std::vector<RecordDatabase::Value>& values) override {
        numbers.push_back(values.at(0).integer);
    }
    void end() override {}
};

struct TextTables : ::testing::Test {
    testsupport::TempDir dir;
    fixture::FixturePack fixture = fixture::writeFixturePack(dir.path() / "game.pak");
    pack::OpenPack pack = pack::OpenPack::open(dir.path() / "game.pak", pack::Access::Read);
    modding::PackSchema schema = modding::inferSchema(pack);

    // The texts of a period file's records, as the fixture wrote them.
    [[nodiscard]] std::vector<modding::TableRecord> periodTexts(int period) const {
        std::vector<modding::TableRecord> texts;
        const auto& names = fixture.periodNames[static_cast<std::size_t>(period - 1)];
        for (std::size_t n = 0; n < names.size(); ++n) {
            texts.push_back(
                {static_cast<int>(n), names[n],
                 records::shownText(fixture::periodRecord(static_cast<int>(n + 1), names[n], 0))});
        }
        return texts;
    }
};

std::u16string replaced(std::u16string text, std::u16string_view from, std::u16string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST_F(TextTables, AnUpdateStartsFromTheTextsGivenAndKeepsTheWidth) {
    std::vector<modding::TableRecord> texts = periodTexts(1);
    // Record 2 changed in the view, not in the pack: FORCE=71 made 95.
    texts[2].text = replaced(texts[2].text, u"FORCE=71", u"FORCE=95");
    RecordDatabase db(pack, schema);
    db.load("period1", texts);
    std::vector<RecordDatabase::Statement> statements = db.prepare(
        "UPDATE period1 SET FORCE = FORCE + 1, SEQUENCE = SEQUENCE + 100 WHERE FORCE > 90", 1);
    ASSERT_EQ(statements.size(), 1U);
    EXPECT_FALSE(db.needsLoad());
    NoRows none;
    db.run(statements[0], 1, none, pack);
    const std::vector<RecordDatabase::RecordChange> changes = db.changes(pack);

    // FORCE by the fixture's rule, 50 + 7 (n + 1) % 50: records 5 and 6 hold 92 and 99, and
    // record 2 its changed 95.
    std::vector<int> numbers;
    for (const RecordDatabase::RecordChange& c : changes) {
        numbers.push_back(c.record.id.number);
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 5, 6}));
    const RecordDatabase::RecordChange& two = changes[0];
    ASSERT_FALSE(two.refusal);
    ASSERT_EQ(two.keys.size(), 2U);
    EXPECT_EQ(two.keys[0].key, "SEQUENCE");
    EXPECT_EQ(two.keys[0].oldValue, u"000003");
    EXPECT_EQ(two.keys[0].newValue, u"000103");
    EXPECT_EQ(two.keys[1].key, "FORCE");
    EXPECT_EQ(two.keys[1].oldValue, u"95");
    EXPECT_EQ(two.keys[1].newValue, u"96");
    EXPECT_EQ(two.newText, replaced(replaced(texts[2].text, u"FORCE=95", u"FORCE=96"),
                                    u"SEQUENCE=000003", u"SEQUENCE=000103"));
    // Records given as texts have no place or bytes of their own.
    EXPECT_TRUE(two.record.bytes.empty());
}

TEST_F(TextTables, AStatementReadingAnotherFileLoadsItFromThePack) {
    RecordDatabase db(pack, schema);
    db.load("period1", periodTexts(1));
    std::vector<RecordDatabase::Statement> statements = db.prepare(
        "SELECT number FROM period1 WHERE FORCE > (SELECT max(FORCE) FROM period2) - 10", 1);
    EXPECT_TRUE(db.needsLoad());
    Numbers rows;
    db.run(statements[0], 1, rows, pack); // period2 from the pack, period1 from the texts
    // FORCE by the fixture's rule, 50 + 7 (n + 1) % 50.
    const auto force = [](std::size_t n) {
        return 50 + static_cast<int>(7 * (n + 1) % 50);
    };
    int most = 0;
    for (std::size_t n = 0; n < fixture.periodNames[1].size(); ++n) {
        most = std::max(most, force(n));
    }
    std::vector<std::int64_t> expected;
    for (std::size_t n = 0; n < fixture.periodNames[0].size(); ++n) {
        if (force(n) > most - 10) {
            expected.push_back(static_cast<std::int64_t>(n));
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(rows.numbers, expected);
}

} // namespace
