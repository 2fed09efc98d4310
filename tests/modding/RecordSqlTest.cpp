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
#include <sqlite3.h>
#include <tuple>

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

// The rows of a statement: number, WISDOM and REMARK of each.
class Remarks final : public RecordDatabase::Rows {
public:
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> rows;
    void columns(const std::vector<std::string>&) override {}
    void row(const std::vector<RecordDatabase::Value>& values) override {
        rows.emplace_back(values.at(0).integer, values.at(1).integer, values.at(2).text);
    }
    void end() override {}
};

// While it lives, SQLite's default VFS refuses every temporary file as it does on a system where
// none of the folders it writes them in (SQLITE_TMPDIR, TMPDIR, /var/tmp, /usr/tmp, /tmp, the
// current folder) may be written: with SQLITE_IOERR_GETTEMPPATH. Files with a name open as ever.
class NoTemporaryFolder {
public:
    NoTemporaryFolder() : vfs_(*real_) {
        vfs_.zName = "velmo-no-temporary-folder";
        vfs_.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
            if (name == nullptr) {
                ++refused_;
                return SQLITE_IOERR_GETTEMPPATH;
            }
            return real_->xOpen(real_, name, file, flags, out);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~NoTemporaryFolder() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    NoTemporaryFolder(const NoTemporaryFolder&) = delete;
    NoTemporaryFolder& operator=(const NoTemporaryFolder&) = delete;

    [[nodiscard]] static int refused() { return refused_; }

private:
    static inline sqlite3_vfs* real_ = sqlite3_vfs_find(nullptr);
    static inline int refused_ = 0;
    sqlite3_vfs vfs_;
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

// The database spills to a temporary file past its 16 MB cache; where SQLite can write no
// temporary file, it is held in memory instead, and the statements give the same rows: an UPDATE,
// then a SELECT over 24 MB of records sorted by a column.
TEST_F(TextTables, WithoutATemporaryFolderTheStatementsRunInMemory) {
    constexpr std::size_t kRecords = 3000;
    constexpr std::size_t kPadding = 8000;
    const auto& names = fixture.periodNames[0];
    std::vector<modding::TableRecord> texts;
    for (std::size_t n = 0; n < kRecords; ++n) {
        const std::u16string& name = names[n % names.size()];
        texts.push_back(
            {static_cast<int>(n), name,
             records::shownText(fixture::periodRecord(static_cast<int>(n + 1), name, kPadding))});
    }
    // By the fixture's rule: FORCE 50 + 7 (n + 1) % 50, WISDOM 40 + 11 (n + 1) % 60, REMARK the
    // dashes that fill the record to 420 + padding bytes.
    std::vector<std::tuple<int, std::int64_t, std::int64_t, std::string>> expected;
    for (std::size_t n = 0; n < kRecords; ++n) {
        const std::string record =
            fixture::periodRecord(static_cast<int>(n + 1), names[n % names.size()], kPadding);
        const std::size_t remark = record.find("REMARK=") + 7;
        const auto seq = static_cast<std::int64_t>(n + 1);
        expected.emplace_back(-static_cast<int>(50 + 7 * seq % 50), static_cast<std::int64_t>(n),
                              40 + 11 * seq % 60 + (n % 2 == 0 ? 1 : 0),
                              record.substr(remark, record.size() - 2 - remark));
    }
    std::sort(expected.begin(), expected.end());

    for (const bool temporaryFolder : {true, false}) {
        SCOPED_TRACE(temporaryFolder ? "a temporary folder" : "no temporary folder");
        std::optional<NoTemporaryFolder> none;
        if (!temporaryFolder) {
            none.emplace();
        }
        const int refusedBefore = NoTemporaryFolder::refused();
        Remarks rows;
        {
            RecordDatabase db(pack, schema);
            db.load("period1", texts);
            std::vector<RecordDatabase::Statement> statements =
                db.prepare("UPDATE period1 SET WISDOM = WISDOM + 1 WHERE number % 2 = 0; "
                           "SELECT number, WISDOM, REMARK FROM period1 ORDER BY FORCE DESC, number",
                           1);
            ASSERT_EQ(statements.size(), 2U);
            NoRows updated;
            db.run(statements[0], 1, updated, pack);
            db.run(statements[1], 1, rows, pack);
            EXPECT_EQ(db.changes(pack).size(), (kRecords + 1) / 2);
        }
        ASSERT_EQ(rows.rows.size(), kRecords);
        for (std::size_t k = 0; k < kRecords; ++k) {
            const auto& [force, number, wisdom, remark] = expected[k];
            ASSERT_EQ(std::get<0>(rows.rows[k]), number) << "row " << k;
            ASSERT_EQ(std::get<1>(rows.rows[k]), wisdom) << "record " << number;
            ASSERT_EQ(std::get<2>(rows.rows[k]), remark) << "record " << number;
        }
        // Without a temporary folder, SQLite was asked for one and refused.
        EXPECT_EQ(NoTemporaryFolder::refused() > refusedBefore, !temporaryFolder);
    }
}

} // namespace
