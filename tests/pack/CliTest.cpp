// velmo-pack as a script uses it: exit codes, output lines and what lands in the pack.
#include "CliRun.h"
#include "PackTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using testsupport::CliRun;

// Runs velmo-pack; `out` holds what it printed on stdout and stderr.
CliRun run(const std::string& arguments, const std::string& folder = {}) {
    CliRun r = testsupport::runCli(arguments, folder);
    // stderr is appended after stdout, whatever order the lines were printed in. Tests that need
    // the exact bytes of an export call runCli directly, so that no message gets mixed in.
    r.out = r.all();
    return r;
}

// Keeps the whole pack as it was first written, so a test can show that a refused command left
// every byte alone.
class Cli : public testing::Test {
protected:
    void SetUp() override {
        fixture = velmo::fixture::writeFixturePack(pack());
        original = testsupport::readWholeFile(pack());
    }
    std::string pack() const { return (dir / "game.pak").string(); }

    testsupport::TempDir dir;
    velmo::fixture::FixturePack fixture;
    std::string original;
};

TEST_F(Cli, LocateAndListPrintTabSeparatedLines) {
    const CliRun locate = run("locate " + pack());
    EXPECT_EQ(locate.exitCode, 0);
    std::string expected = "item\t" + std::to_string(fixture.layout.item.offset) + "\t" +
                           std::to_string(fixture.layout.item.size) + "\n";
    // Periods are numbered from 1 on the command line and from 0 in the layout, so `periods[0]` is
    // printed as period1.
    for (int k = 0; k < 5; ++k) {
        expected += "period" + std::to_string(k + 1) + "\t" +
                    std::to_string(fixture.layout.periods[k].offset) + "\t" +
                    std::to_string(fixture.layout.periods[k].size) + "\n";
    }
    EXPECT_EQ(locate.out, expected);

    const CliRun list = run("list " + pack() + " period 3");
    EXPECT_EQ(list.exitCode, 0);
    // Index 2 is period 3, as asked for in the command above.
    const auto& starts = fixture.periodStarts[2];
    // Compares the first line only. With no line break in the output, npos + 1 is 0 and the empty
    // string fails the comparison.
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1),
              "0\t" + std::to_string(starts[0]) + "\t" + std::to_string(starts[1] - starts[0]) +
                  "\t劉備\n");
}

TEST_F(Cli, ExportThenImportLeavesThePackAsItWas) {
    const CliRun exported = testsupport::runCli("export " + pack() + " item 2");
    ASSERT_EQ(exported.exitCode, 0);
    // rfind with position 0 tests for a prefix. Records are counted from 0, so item 2 is the one
    // with SEQUENCE=3.
    EXPECT_EQ(exported.out.rfind("[ITEM]\r\nSEQUENCE=3\r\nNAME=丈八蛇矛\r\n", 0), 0u);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import reads it.
    std::ofstream(dir / "item2.txt", std::ios::binary) << exported.out;
    EXPECT_EQ(run("import " + pack() + " item 2 " + (dir / "item2.txt").string()).exitCode, 0);
    EXPECT_EQ(testsupport::readWholeFile(pack()), original);
}

TEST_F(Cli, RefusalsAndUsage) {
    std::string text = testsupport::runCli("export " + pack() + " period 1 0").out;
    std::ofstream(dir / "longer.txt", std::ios::binary) << text + "x";
    const CliRun longer = run("import " + pack() + " period 1 0 " + (dir / "longer.txt").string());
    EXPECT_EQ(longer.exitCode, 1);
    EXPECT_NE(longer.out.find("数据长度不正确"), std::string::npos) << longer.out;
    // The refusal, then the option that fits the length.
    EXPECT_EQ(std::count(longer.out.begin(), longer.out.end(), '\n'), 2);
    EXPECT_NE(longer.out.find("\n可以加上 --fit KEY（例如 --fit REMARK）"), std::string::npos);
    EXPECT_EQ(testsupport::readWholeFile(pack()), original);

    EXPECT_EQ(run("list " + pack() + " item 99").exitCode, 2);
    EXPECT_EQ(run("list " + pack() + " period 6").exitCode, 2);
    EXPECT_EQ(run("frobnicate " + pack()).exitCode, 2);
    const CliRun missing = run("export " + pack() + " item 500");
    EXPECT_EQ(missing.exitCode, 1);
    const CliRun noPack = run("locate " + (dir / "none.pak").string());
    EXPECT_EQ(noPack.exitCode, 1);
    EXPECT_NE(noPack.out.find("none.pak"), std::string::npos);
}

TEST_F(Cli, BadImportFilesAreRefusedAndNothingIsWritten) {
    const std::string text = testsupport::runCli("export " + pack() + " item 2").out;
    std::string withNul = text;
    // Overwrites the fifth letter of SEQUENCE: "[ITEM]" and its line break take positions 0 to 7.
    // The length stays the same, so the null character is the only thing wrong.
    withNul[12] = '\0';
    std::ofstream(dir / "nul.txt", std::ios::binary) << withNul;
    struct Row {
        std::string file;
        const char* says;
    };
    // A FIFO no one writes to, or a device, is refused at once instead of read or waited on.
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    const Row rows[] = {
        {(dir / "nul.txt").string(), "U+0000"},
        {"/dev/zero", "不是一个普通文件"},
        {(dir / "fifo.txt").string(), "不是一个普通文件"},
    };
    // The pack is compared after each row, so a write by one bad file cannot be hidden by a later
    // one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const CliRun r = run("import " + pack() + " item 2 " + row.file);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::readWholeFile(pack()), original);
    }
    // The refusal in the user's language.
    const CliRun english =
        testsupport::runCli("import " + pack() + " item 2 " + (dir / "nul.txt").string(), {}, "en");
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_NE(english.all().find("is a null character (U+0000), which a record cannot hold"),
              std::string::npos)
        << english.all();
    // The English message must replace the Chinese one and not merely be added to it.
    EXPECT_EQ(english.all().find("空字符"), std::string::npos) << english.all();
}

TEST_F(Cli, FifosRelativeNamesAndLocks) {
    // A FIFO is refused at once.
    ASSERT_EQ(::mkfifo((dir / "fifo.pak").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until someone writes to it, so a check made too
    // late would hang here.
    const CliRun fifo = run("--wait 0 locate " + (dir / "fifo.pak").string());
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_NE(fifo.out.find("不是普通文件"), std::string::npos) << fifo.out;

    // A pack named without a folder saves, with its journal beside it.
    const std::string text = testsupport::runCli("export " + pack() + " item 2").out;
    std::string changed = text;
    // Both words have the same number of bytes, so the record keeps its length and the import is
    // accepted.
    changed.replace(changed.find("蛇矛"), std::string("蛇矛").size(), "蛇鉾");
    std::ofstream(dir / "item2.txt", std::ios::binary) << changed;
    // Runs inside the pack's folder, because only a bare file name leaves the path without a
    // parent folder.
    const CliRun relative = run("import game.pak item 2 item2.txt", dir.path().string());
    EXPECT_EQ(relative.exitCode, 0) << relative.out;
    EXPECT_EQ(testsupport::runCli("export " + pack() + " item 2").out, changed);
    EXPECT_FALSE(std::filesystem::exists(dir / "game.pak.velmo-journal"));

    // Held by another program: refused at once with --wait 0, after saying what it waits for
    // otherwise; exit code 3 either way.
    const testsupport::LockHolder holder(pack(), testsupport::LockHolder::Kind::Posix);
    const CliRun atOnce =
        run("--wait 0 import " + pack() + " item 2 " + (dir / "item2.txt").string());
    EXPECT_EQ(atOnce.exitCode, 3);
    EXPECT_EQ(atOnce.out.find("等待"), std::string::npos) << atOnce.out;
    EXPECT_NE(atOnce.out.find("进程 " + std::to_string(holder.pid())), std::string::npos);
    // Here --wait stands after the command and its pack, while above it came first: both positions
    // work.
    const CliRun waited = run("locate " + pack() + " --wait 1");
    EXPECT_EQ(waited.exitCode, 3);
    EXPECT_NE(waited.out.find("等待"), std::string::npos) << waited.out;

    // `out` is stdout alone here, so the help must be printed there and not on stderr.
    const CliRun help = testsupport::runCli("--help", {}, "en");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
}

// Occurrences of `needle` in every record's text as the editor shows it (up to its first zero
// byte), for a needle that is no part of a double-byte character.
std::size_t hitsInRecords(const std::string& pack, const velmo::fixture::FixturePack& fixture,
                          const std::string& needle) {
    std::size_t hits = 0;
    const auto count = [&](const std::vector<std::int64_t>& starts) {
        for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
            std::string_view text(pack.data() + starts[n],
                                  static_cast<std::size_t>(starts[n + 1] - starts[n]));
            text = text.substr(0, text.find('\0'));
            for (std::size_t at = text.find(needle); at != std::string_view::npos;
                 at = text.find(needle, at + needle.size())) {
                ++hits;
            }
        }
    };
    count(fixture.itemStarts);
    for (const auto& starts : fixture.periodStarts) {
        count(starts);
    }
    return hits;
}

std::size_t linesIn(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// find writes at most --max-hits occurrences (10,000 unless told), each as it is found, and says
// on stderr when there were more; the exit status still tells that something was found.
TEST_F(Cli, FindWritesABoundedNumberOfHits) {
    const std::size_t all = hitsInRecords(original, fixture, "-");
    ASSERT_GT(all, 10'000u);
    const CliRun capped = testsupport::runCli("find " + pack() + " -");
    EXPECT_EQ(capped.exitCode, 0);
    EXPECT_EQ(linesIn(capped.out), 10'000u);
    EXPECT_NE(capped.err.find("10000"), std::string::npos) << capped.err;
    const CliRun every = testsupport::runCli("find --max-hits 0 " + pack() + " -");
    EXPECT_EQ(every.exitCode, 0);
    EXPECT_EQ(linesIn(every.out), all);
    EXPECT_EQ(every.err, "");
    const CliRun json = testsupport::runCli("find --json --max-hits 2 " + pack() + " 孫");
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.out, "[\n    {\n        \"column\": 6,\n        \"file\": \"item\",\n"
                        "        \"length\": 1,\n        \"line\": 3,\n        \"name\": "
                        "\"孫子兵法\",\n        \"number\": 6,\n        \"text\": "
                        "\"NAME=孫子兵法\"\n    },\n    {\n        \"column\": 6,\n        "
                        "\"file\": \"period2\",\n        \"length\": 1,\n        \"line\": 3,\n"
                        "        \"name\": \"孫堅\",\n        \"number\": 4,\n        "
                        "\"text\": \"NAME=孫堅\"\n    }\n]\n");
    EXPECT_NE(json.err.find("2"), std::string::npos);
    EXPECT_EQ(testsupport::runCli("find --json " + pack() + " 不在其中").out, "[]\n");
}

// Under an 800 MB address-space limit, --json writes some 400,000 hits of 600-character lines as it
// finds them (holding them all took gigabytes, and ended in std::bad_alloc).
TEST_F(Cli, FindStreamsItsJsonUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
    velmo::fixture::FixtureOptions options;
    velmo::fixture::repeatDefaultNames(options, 120);
    options.recordPadding = 300;
    const std::filesystem::path many = dir / "many.pak";
    const velmo::fixture::FixturePack written = velmo::fixture::writeFixturePack(many, options);
    const std::size_t expected = hitsInRecords(testsupport::readWholeFile(many), written, "-");
    ASSERT_GT(expected, 300'000u);
    const std::filesystem::path out = dir / "hits.json";
    const std::string command = "ulimit -v 800000 && exec " + std::string(VELMO_PACK_CLI) +
                                " find --json --max-hits 0 '" + many.string() + "' - > '" +
                                out.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream json(out, std::ios::binary);
    std::string line;
    std::size_t hits = 0;
    while (std::getline(json, line)) {
        hits += line.rfind("        \"file\": ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(hits, expected);
}

// An expression that made ICU backtrack for ever is searched in linear time, a line of 400,000
// characters is searched and its text cut around the hit, and what RE2 does not take is refused
// as a mistake of the command line, pointing at find --help.
TEST_F(Cli, FindSearchesAnyExpressionInLinearTime) {
    velmo::fixture::FixtureOptions options;
    options.recordPadding = 400'000;
    options.itemNames.resize(1);
    for (auto& names : options.periodNames) {
        names.resize(1);
    }
    const std::filesystem::path longer = dir / "long.pak";
    (void)velmo::fixture::writeFixturePack(longer, options);
    const CliRun none = run("find -E " + longer.string() + " '^REMARK=(-|--)+x$'");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.out.find("没有找到"), std::string::npos) << none.out;
    const CliRun whole = testsupport::runCli("find -E " + longer.string() + " '^REMARK=(.)*$'");
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(linesIn(whole.out), 6u);
    const std::string text = "\t1\tREMARK=" + std::string(153, '-') + "…\n";
    EXPECT_EQ(whole.out.substr(whole.out.size() - text.size()), text);

    for (const char* pattern : {"'(a)\\1'", "'(?=a)'", "'\\bHP'"}) {
        const CliRun refused = run("find -E " + pack() + " " + pattern);
        EXPECT_EQ(refused.exitCode, 2) << pattern;
        EXPECT_NE(refused.out.find("find --help"), std::string::npos) << refused.out;
    }
    EXPECT_NE(testsupport::runCli("find --help", {}, "en").out.find("backreferences (\\1)"),
              std::string::npos);
}

// find holds the pack while it reads the inner files, not while it searches them: a save with
// --wait goes through while a search that would run for hours goes on.
TEST_F(Cli, FindLeavesThePackFreeWhileItSearches) {
    velmo::fixture::FixtureOptions options;
    options.recordPadding = 200'000;
    const std::filesystem::path slow = dir / "slow.pak";
    (void)velmo::fixture::writeFixturePack(slow, options);
    const std::filesystem::path pid = dir / "find.pid";
    const std::string background = std::string(VELMO_PACK_CLI) + " find -E '" + slow.string() +
                                   "' '(-*x)?' > /dev/null 2>&1 & echo $! > '" + pid.string() + "'";
    ASSERT_EQ(std::system(background.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string text = testsupport::runCli("export " + slow.string() + " item 2").out;
    std::string changed = text;
    changed.replace(changed.find("蛇矛"), std::string("蛇矛").size(), "蛇鉾");
    std::ofstream(dir / "item2.txt", std::ios::binary) << changed;
    const CliRun saved =
        run("--wait 2 import " + slow.string() + " item 2 " + (dir / "item2.txt").string());
    const pid_t finder = std::stoi(testsupport::readWholeFile(pid));
    const bool stillSearching = ::kill(finder, 0) == 0;
    ::kill(finder, SIGKILL);
    EXPECT_EQ(saved.exitCode, 0) << saved.out;
    EXPECT_TRUE(stillSearching);
    EXPECT_EQ(testsupport::runCli("export " + slow.string() + " item 2").out, changed);
}

} // namespace
