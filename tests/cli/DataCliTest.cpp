// velmo-pack's schema, check and sql commands as a modder runs them, on fixture packs: what lands
// on disk is compared with the record bytes changed by hand, by the rule of a changed cell (only
// the value on its line changes; --fit takes or gives filler at the end of the record's filler
// line), never by asking SQLite.
#include "CliRun.h"
#include "CodePage.h"
#include "PackTestSupport.h"
#include "ScratchPack.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::CliRun;
using testsupport::quoted;
using testsupport::readWholeFile;
using testsupport::replaced;
using testsupport::runCli;

// The records hold Big5 text while the literals here are Unicode. A Chinese character takes two
// bytes in Big5, which is what the byte counts in these tests rest on.
std::string big5(const std::u16string& text) {
    return velmo::encoding::encode(velmo::encoding::CodePage::Big5, text).bytes;
}

// A word for the shell, in single quotes.
std::string shellWord(const std::string& word) {
    std::string quotedWord = "'";
    for (const char c : word) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word opened again: a'b becomes 'a'\''b'. The SQL statements need
        // this, as their text values are in single quotes.
        quotedWord += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quotedWord + "'";
}

// Where two packs first differ, for a failure's message: comparing them whole would print
// megabytes.
std::string firstDifference(const std::string& a, const std::string& b) {
    // Tests compare the returned text with "the same", so this wording is part of what they check.
    if (a == b) {
        return "the same";
    }
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    // `at` never exceeds either size, so substr() does not throw. When one pack is the beginning
    // of the other, its side prints as empty: "abc" and "ab" differ from byte 2, "c" against "".
    return "they differ from byte " + std::to_string(at) + ": \"" + a.substr(at, 40) +
           "\" against \"" + b.substr(at, 40) + "\"";
}

// Gives each test a scratch pack together with its bytes from before any command ran. Expected
// results are made by editing those bytes with withEdit(), and sql() runs the command on the pack
// itself.
class DataCli : public testsupport::ScratchPack {
protected:
    void SetUp() override {
        // The base class has to set up the scratch pack before its bytes can be read.
        ScratchPack::SetUp();
        original = readWholeFile(pack());
    }

    // `packBytes` with record `number` of `file` changed by `edit`, which must keep its length.
    std::string withEdit(std::string packBytes, const std::string& file, int number,
                         const std::function<std::string(std::string)>& edit) const {
        const auto [offset, length] = placeOf(file, number);
        const std::string record = edit(packBytes.substr(offset, length));
        // A record that grew or shrank would shift every byte behind it, and the comparison would
        // then fail far from the cause. EXPECT is used because ASSERT cannot stand in a function
        // that returns a value.
        EXPECT_EQ(record.size(), length) << file << " " << number;
        return packBytes.replace(offset, length, record);
    }

    // `options` is appended to the line as it is, so it must begin with a space (" --fit"). The
    // statements keep their order, each as one shell word.
    CliRun sql(const std::vector<std::string>& statements, const std::string& options = {},
               const std::string& language = {}) const {
        std::string line = "sql " + quoted(pack());
        for (const std::string& s : statements) {
            line += " " + shellWord(s);
        }
        return runCli(line + options, {}, language);
    }

    // The pack as SetUp() found it; tests leave it unchanged and edit copies.
    std::string original;
};

// The record's REMARK filler ("-----") ends it, before its last line break: `count` dashes fewer.
std::string trimmedFiller(std::string record, std::size_t count) {
    // The last two bytes are the line break "\r\n", so `end` is the index just behind the filler.
    // With a count of 2, "-----\r\n" becomes "---\r\n". The check before the erase makes sure that
    // only dashes are taken, not the end of a real value.
    const std::size_t end = record.size() - 2;
    EXPECT_EQ(record.substr(end - count, count), std::string(count, '-'));
    return record.erase(end - count, count);
}

// Each case runs its statements on a newly written pack and compares the whole file, so a stray
// change in any other record fails the case too.
TEST_F(DataCli, UpdatesChangeExactlyTheValuesOnTheirLines) {
    // Fixture values: period records have FORCE = 50 + s*7 % 50, WISDOM = 40 + s*11 % 60 and
    // SEQUENCE s in six zero-padded digits for s = number + 1; items PRICE = 100 + s*37 % 900.
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        std::string options;
        std::function<std::string(std::string)> expected;
    };
    // Without --fit a new value has to take as many bytes as the old one, so those cases are
    // chosen to keep the width. The two --fit cases cover one value that grows and one that
    // shrinks.
    const std::vector<Case> cases{
        {"an integer key",
         {"UPDATE period1 SET FORCE = FORCE + 5 WHERE number = 0"},
         "",
         [this](std::string bytes) {
             // Number 0 has s = 1, so FORCE is 50 + 7 % 50 = 57, and 57 + 5 = 62. The leading line
             // break in the pattern ties it to the start of a line, so a longer key that ends in
             // FORCE cannot match.
             return withEdit(std::move(bytes), "period1", 0, [](std::string r) {
                 return replaced(r, "\r\nFORCE=57\r\n", "\r\nFORCE=62\r\n");
             });
         }},
        {"a zero-padded key keeps its width",
         {"UPDATE period2 SET SEQUENCE = SEQUENCE + 10 WHERE number = 1"},
         "",
         [this](std::string bytes) {
             // SQL sees the integer 2 and computes 12; the value written back must fill the six
             // digits again, or the record would lose four bytes.
             return withEdit(std::move(bytes), "period2", 1, [](std::string r) {
                 return replaced(r, "SEQUENCE=000002\r\n", "SEQUENCE=000012\r\n");
             });
         }},
        {"statements over two files are one save",
         {"UPDATE item SET PRICE = PRICE + 1 WHERE number = 0",
          "UPDATE period3 SET WISDOM = 99 WHERE name = '張飛'"},
         "",
         [this](std::string bytes) {
             // Item 0 costs 100 + 37 % 900 = 137. The second statement picks its record by name:
             // number 2, with s = 3 and WISDOM 40 + 33 % 60 = 73. Both edits go into the same
             // bytes, since one run has to save both files.
             bytes = withEdit(std::move(bytes), "item", 0, [](std::string r) {
                 return replaced(r, "PRICE=137\r\n", "PRICE=138\r\n");
             });
             return withEdit(std::move(bytes), "period3", 2, [](std::string r) {
                 return replaced(r, "WISDOM=73\r\n", "WISDOM=99\r\n");
             });
         }},
        {"the game's NAME and --fit",
         {"UPDATE item SET key_NAME = '倚天長劍' WHERE number = 3"},
         " --fit",
         [this](std::string bytes) {
             // Three characters become four, 6 bytes become 8, so two dashes leave the filler.
             return withEdit(std::move(bytes), "item", 3, [](std::string r) {
                 return trimmedFiller(replaced(r, "NAME=" + big5(u"倚天劍") + "\r\n",
                                               "NAME=" + big5(u"倚天長劍") + "\r\n"),
                                      2);
             });
         }},
        {"a shorter value padded by --fit",
         {"UPDATE period5 SET FORCE = 7 WHERE number = 0"},
         " --fit",
         [this](std::string bytes) {
             // Going from 57 to 7 frees one byte, which comes back as one dash before the record's
             // last line break.
             return withEdit(std::move(bytes), "period5", 0, [](std::string r) {
                 r = replaced(r, "\r\nFORCE=57\r\n", "\r\nFORCE=7\r\n");
                 return r.insert(r.size() - 2, "-");
             });
         }},
        {"a value set to itself",
         {"UPDATE item SET PRICE = PRICE, TYPE = TYPE + 0"},
         "",
         [](std::string bytes) {
             // The UPDATE has no WHERE and so reaches every item, yet no value differs afterwards;
             // not a byte may change, zero padding included.
             return bytes;
         }},
        {"a dry run",
         {"UPDATE period1 SET FORCE = FORCE + 5 WHERE number = 0"},
         " --dry-run",
         [](std::string bytes) {
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous case saved. Without it `original` would no longer be the right
        // starting point for `expected`.
        velmo::fixture::writeFixturePack(pack());
        const CliRun run = sql(c.statements, c.options);
        EXPECT_EQ(run.exitCode, 0) << run.all();
        const std::string expected = c.expected(original);
        const std::string bytes = readWholeFile(pack());
        EXPECT_TRUE(bytes == expected) << firstDifference(bytes, expected) << "\n" << run.all();
    }
}

// A dry run reports on standard output, one tab-separated row for each change: file, number, name,
// key, old and new value, and the change in bytes.
TEST_F(DataCli, ADryRunListsEveryChangeAndWritesNothing) {
    const CliRun run = sql({"UPDATE period1 SET FORCE = FORCE + 5 WHERE number < 2",
                            "UPDATE item SET key_NAME = '倚天長劍' WHERE number = 3"},
                           " --dry-run --fit");
    EXPECT_EQ(run.exitCode, 0) << run.all();
    EXPECT_EQ(firstDifference(readWholeFile(pack()), original), "the same");
    // One more Big5 character makes the last column +2. The FORCE rows below show 0, because two
    // digits replace two digits.
    EXPECT_NE(run.out.find("change\titem\t3\t倚天劍\tNAME\t倚天劍 → 倚天長劍\t+2\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("change\tperiod1\t0\t張角\tFORCE\t57 → 62\t0\n"), std::string::npos);
    // Number 1 has s = 2, so FORCE is 50 + 14 = 64 before the change and 69 after it.
    EXPECT_NE(run.out.find("change\tperiod1\t1\t張寶\tFORCE\t64 → 69\t0\n"), std::string::npos);
    EXPECT_NE(run.out.find("would-save\titem\t3\t"), std::string::npos);
    // "number < 2" matches two period1 records and the second statement one item, which makes
    // three.
    EXPECT_NE(run.out.find("total 3: would-save 3\n"), std::string::npos) << run.out;
}

// All cases share one pack, with no rewrite between them, because a refused run must leave nothing
// behind. If one case did write, the cases after it would fail as well.
TEST_F(DataCli, RefusalsLeaveThePackAsItWas) {
    // ATTACH and VACUUM INTO would create these files beside the pack, where comparing the pack's
    // bytes could not show it; the end of the test looks for them.
    const fs::path attached = dir / "attached.db";
    const fs::path vacuumed = dir / "vacuumed.db";
    struct Case {
        std::vector<std::string> statements;
        std::string said; // in the English message
    };
    // Where a case has several statements, the earlier ones would succeed alone, which shows that
    // one bad statement stops the whole run from saving. PRICE * 1.1 for item 1 is 174 * 1.1 =
    // 191.4, not a whole number. Adding 'x' to a name makes it a byte too long without --fit. In
    // the last case SQL reads WHER as an alias of item, so the error falls on the next word, which
    // starts at character 25 counted from 1.
    const std::vector<Case> cases{
        {{"INSERT INTO item(number, name) VALUES (99, 'x')"}, "INSERT"},
        {{"DELETE FROM item"}, "DELETE"},
        {{"CREATE TABLE t(x)"}, "CREATE TABLE"},
        {{"DROP TABLE item"}, "DROP"},
        {{"ATTACH '" + attached.string() + "' AS other"}, "ATTACH"},
        {{"UPDATE periods SET FORCE = 1"}, "cannot modify periods because it is a view"},
        {{"PRAGMA writable_schema = 1"}, "PRAGMA"},
        {{"SELECT load_extension('/tmp/none')"}, "load_extension"},
        {{"VACUUM INTO '" + vacuumed.string() + "'"}, "refused"},
        {{"BEGIN"}, "refused"},
        {{"UPDATE item SET name = 'x' WHERE number = 0"}, "name"},
        {{"UPDATE period1 SET number = 5 WHERE number = 0"}, "number"},
        {{"UPDATE item SET PRICE = PRICE + 1", "UPDATE item SET OWNER = NULL WHERE number = 2"},
         "NULL"},
        {{"UPDATE item SET DESC = 'a' || char(10) || 'b' WHERE number = 1"}, "line break"},
        {{"UPDATE item SET DESC = '😀' || substr(DESC, 2) WHERE number = 1"}, "refused"},
        {{"UPDATE item SET PRICE = PRICE * 1.1 WHERE number = 1"}, "not a whole number"},
        {{"UPDATE item SET key_NAME = key_NAME || 'x' WHERE number = 3"}, "wrong"},
        {{"UPDATE period1 SET FORCE = 1", "UPDATE period1 SET REMARK = 'x'",
          "UPDATE period1 SET BIO = BIO || 'x'"},
         "fit"},
        {{"UPDATE period1 SET FORCE = 1", "SELECT * FROM item WHERE"}, "incomplete input"},
        {{"UPDATE period1 SET FORCE = 1", "SELECT * FROM item WHER number = 1"},
         "at character 25: near \"number\": syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements.back());
        // The last case: --fit that cannot fit, without the filler line REMARK gave.
        const bool fit = c.said == "fit";
        // The fragments in `said` are English, so the language is fixed here.
        const CliRun run = sql(c.statements, fit ? " --fit" : "", "en");
        // 1 stands for a refused run; a command line that cannot be used gives 2, as in the tests
        // of the schema and of the output formats.
        EXPECT_EQ(run.exitCode, 1) << run.all();
        EXPECT_NE(run.all().find(c.said), std::string::npos) << run.all();
        EXPECT_EQ(firstDifference(readWholeFile(pack()), original), "the same");
    }
    EXPECT_FALSE(fs::exists(attached));
    EXPECT_FALSE(fs::exists(vacuumed));
}

// Number 0 has FORCE 57 and drops out, so the two rows are numbers 1 and 2 with 50 + 14 = 64 and
// 50 + 21 = 71. SEQUENCE is an integer in SQL and prints as 2, without the zeros it has in the
// record.
TEST_F(DataCli, SelectPrintsRowsAsTabsJsonOrCsv) {
    const std::string query =
        "SELECT number, key_NAME, FORCE, SEQUENCE FROM period1 WHERE FORCE > 60 ORDER BY number "
        "LIMIT 2";
    const CliRun tabs = sql({query});
    EXPECT_EQ(tabs.exitCode, 0) << tabs.all();
    EXPECT_EQ(tabs.out, "number\tkey_NAME\tFORCE\tSEQUENCE\n1\t張寶\t64\t2\n2\t張梁\t71\t3\n");

    const CliRun json = sql({query}, " --json");
    // Integer keys come out as JSON numbers, without quotes, and each row is an object on its own
    // line.
    EXPECT_EQ(json.out,
              "[\n    {\"number\":1,\"key_NAME\":\"張寶\",\"FORCE\":64,\"SEQUENCE\":2},"
              "\n    {\"number\":2,\"key_NAME\":\"張梁\",\"FORCE\":71,\"SEQUENCE\":3}\n]\n");

    const CliRun csv = sql({"SELECT name, 'a,\"b' AS q FROM item WHERE number = 0"}, " --csv");
    // CSV output starts with the UTF-8 byte order mark and ends its lines with "\r\n". A field
    // that holds a comma or a quote is put in quotes with its own quotes doubled: a,"b becomes
    // "a,""b".
    EXPECT_EQ(csv.out, "\xEF\xBB\xBFname,q\r\n青龍偃月刀,\"a,\"\"b\"\r\n");

    // The view holds the five period files, each record once, with its period.
    std::size_t periodRecords = 0;
    std::string counts = "period\tcount(*)\n";
    // The expected table is built from the fixture's own name lists, so it follows them if they
    // change. Periods count from 1 while the lists count from 0.
    for (std::size_t k = 0; k < fixture.periodNames.size(); ++k) {
        periodRecords += fixture.periodNames[k].size();
        counts +=
            std::to_string(k + 1) + "\t" + std::to_string(fixture.periodNames[k].size()) + "\n";
    }
    EXPECT_EQ(sql({"SELECT period, count(*) FROM periods GROUP BY period"}).out, counts);
    // An integer key compares as a number: 100 > 90 (as text "100" < "90").
    EXPECT_EQ(sql({"SELECT count(*) FROM periods WHERE LOYALTY > 90"}).out,
              "count(*)\n" + std::to_string(periodRecords) + "\n");
}

// Each statement sees every record of the tables it reads, whichever statements came before it
// and read other tables or the same ones.
TEST_F(DataCli, StatementsInTurnSeeAllTheirRecords) {
    const std::string items = std::to_string(fixture.itemNames.size());
    const std::string first = std::to_string(fixture.periodNames[0].size());
    // item is read again after period1, and period1 again after its update. The last SELECT must
    // already see the new FORCE although nothing is saved yet: a comparison yields 1 or 0, so
    // sum(FORCE = 62) counts the records at 62, here only number 0 with 57 + 5.
    const CliRun run =
        sql({"SELECT count(*) FROM item", "SELECT count(*) FROM period1",
             "SELECT count(*) FROM item", "UPDATE period1 SET FORCE = FORCE + 5 WHERE number = 0",
             "SELECT count(*), sum(FORCE = 62) FROM period1"});
    EXPECT_EQ(run.exitCode, 0) << run.all();
    // The save report follows the output of all statements, so everything before the first "saved"
    // is what the SELECTs printed.
    EXPECT_EQ(run.out.substr(0, run.out.find("saved")),
              "count(*)\n" + items + "\ncount(*)\n" + first + "\ncount(*)\n" + items +
                  "\ncount(*)\tsum(FORCE = 62)\n" + first + "\t1\n");
    EXPECT_NE(run.out.find("saved\tperiod1\t0\t"), std::string::npos) << run.out;
}

TEST_F(DataCli, SchemaOfTheFixture) {
    // The argument "period" limits the schema to the period files, which is why "item" must be
    // absent further down.
    const CliRun run = runCli("schema " + quoted(pack()) + " period --json");
    ASSERT_EQ(run.exitCode, 0) << run.all();
    // SEQUENCE: six zero-padded digits; CITY: one value in every record; NAME: names of 2 and 3
    // characters, 6 bytes the longest.
    EXPECT_NE(run.out.find("\"key\": \"SEQUENCE\",\n            \"type\": \"integer\",\n"
                           "            \"min\": 1,\n            \"max\": 8,\n"
                           "            \"width\": 6"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"key\": \"CITY\",\n            \"type\": \"choice\",\n"
                           "            \"values\": [\n                \"洛陽\"\n            ]"),
              std::string::npos);
    EXPECT_NE(run.out.find("\"key\": \"NAME\",\n            \"type\": \"text\",\n"
                           "            \"bytes\": 6"),
              std::string::npos);
    EXPECT_EQ(run.out.find("\"item\""), std::string::npos);
    // A name that fits no file of the pack is an error in the command line, so the code is 2 and
    // not 1.
    EXPECT_EQ(runCli("schema " + quoted(pack()) + " weapons").exitCode, 2);
}

TEST_F(DataCli, CheckFindsEveryValueOutsideTheOriginalsSchema) {
    // A second, untouched pack serves as the reference, as the scratch pack is about to be
    // changed.
    const fs::path originalPack = dir / "original.pak";
    velmo::fixture::writeFixturePack(originalPack);
    const CliRun clean = runCli("check " + quoted(pack()) + " --json");
    EXPECT_EQ(clean.exitCode, 0) << clean.all();
    EXPECT_EQ(clean.out, "[]\n");

    // One value breaking each rule of the original's schema; saved all the same.
    const CliRun patched = sql({"UPDATE period1 SET FORCE = '5x' WHERE number = 0",
                                "UPDATE period1 SET FORCE = 10 WHERE number = 1",
                                // The same number: SEQUENCE keeps its width in SQL.
                                "UPDATE period2 SET SEQUENCE = '1' WHERE number = 0",
                                "UPDATE period3 SET CITY = '長安' WHERE number = 0",
                                "UPDATE item SET key_NAME = '青龍偃月大刀' WHERE number = 0"},
                               " --fit");
    // sql does not hold values to the schema, so all of these are saved. '5x', 10 and the
    // two-character city have the length of the values they replace; only the longer item name
    // needs --fit, for two bytes.
    ASSERT_EQ(patched.exitCode, 0) << patched.all();
    // '1' equals the integer that 000001 stands for, so this record is not written, and its bytes
    // can be taken from `original` below.
    EXPECT_NE(patched.out.find("unchanged\tperiod2\t0\t"), std::string::npos) << patched.out;

    // SEQUENCE of another width, as another tool may write it: its REMARK filler takes the five
    // bytes, and a REMARK of the original has no such value either. (The list reads a period
    // record's name 30 bytes into it, which is now no name.)
    const auto [offset, length] = placeOf("period2", 0);
    std::string record = original.substr(offset, length);
    const std::size_t remark = record.find("REMARK=") + 7;
    // The value runs from behind "REMARK=", 7 characters long, to the last line break. It gets
    // five dashes because SEQUENCE is about to shrink from six digits to one.
    const std::string longerRemark = record.substr(remark, record.size() - 2 - remark) + "-----";
    record = replaced(record, "SEQUENCE=000001\r\n", "SEQUENCE=1\r\n");
    record.insert(record.size() - 2, "-----");
    // The record has its old length again, so it is written over its own place and no other record
    // moves.
    testsupport::writeFileBytes(pack(), static_cast<std::int64_t>(offset), record);
    const CliRun check =
        runCli("check " + quoted(pack()) + " --against " + quoted(originalPack) + " --json");
    EXPECT_EQ(check.exitCode, 1) << check.all();
    // Findings come ordered by file and then by number, each naming the one rule it breaks. The
    // range finding is the 10, since the fixture's FORCE is never below 50; "5x" already fails as
    // an integer.
    EXPECT_EQ(check.out,
              "[\n"
              "    {\"file\":\"item\",\"number\":0,\"name\":\"青龍偃月大刀\",\"key\":\"NAME\","
              "\"value\":\"青龍偃月大刀\",\"rule\":\"length\"},\n"
              "    {\"file\":\"period1\",\"number\":0,\"name\":\"張角\",\"key\":\"FORCE\","
              "\"value\":\"5x\",\"rule\":\"integer\"},\n"
              "    {\"file\":\"period1\",\"number\":1,\"name\":\"張寶\",\"key\":\"FORCE\","
              "\"value\":\"10\",\"rule\":\"range\"},\n"
              "    {\"file\":\"period2\",\"number\":0,\"name\":\"\",\"key\":\"SEQUENCE\","
              "\"value\":\"1\",\"rule\":\"width\"},\n"
              "    {\"file\":\"period2\",\"number\":0,\"name\":\"\",\"key\":\"REMARK\","
              "\"value\":\"" +
                  longerRemark +
                  "\",\"rule\":\"choice\"},\n"
                  "    {\"file\":\"period3\",\"number\":0,\"name\":\"劉備\",\"key\":\"CITY\","
                  "\"value\":\"長安\",\"rule\":\"choice\"}\n"
                  "]\n");
    const CliRun lines =
        runCli("check " + quoted(pack()) + " --against " + quoted(originalPack), {}, "en");
    EXPECT_EQ(lines.exitCode, 1);
    // Without --json a finding is one tab-separated row with the same fields in the same order.
    EXPECT_NE(lines.out.find("period1\t1\t張寶\tFORCE\t10\trange\n"), std::string::npos);
    // The six are the item name, two FORCE values, SEQUENCE, REMARK and CITY. The total goes to
    // standard error, so standard output holds only the findings.
    EXPECT_NE(lines.err.find("6 values outside the schema"), std::string::npos) << lines.err;
    // Against itself the pack keeps to its own schema.
    EXPECT_EQ(runCli("check " + quoted(pack())).exitCode, 0);
}

// Running the same line with and without a language shows that Chinese is the default here and
// that the exit code does not depend on the language.
TEST_F(DataCli, OutputFormatsThatExcludeEachOtherAreRefusedInEitherLanguage) {
    const std::string line = "sql " + quoted(pack()) + " 'SELECT 1' --json --csv";
    const CliRun chinese = runCli(line);
    const CliRun english = runCli(line, {}, "en");
    EXPECT_EQ(chinese.exitCode, 2);
    EXPECT_EQ(english.exitCode, 2);
    EXPECT_NE(chinese.err.find("velmo-pack: --csv 和 --json 不能同时使用\n"), std::string::npos)
        << chinese.err;
    EXPECT_NE(english.err.find("velmo-pack: --csv and --json cannot be used together\n"),
              std::string::npos)
        << english.err;
    // The refusal comes before the statement runs, so neither run may print a result; joining the
    // two outputs checks both at once.
    EXPECT_EQ(chinese.out + english.out, "");
}

} // namespace
