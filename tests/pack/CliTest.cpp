// velmo-pack as a script uses it: exit codes, output lines and what lands in the pack.
#include "CliRun.h"
#include "PackTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using testsupport::CliRun;

// Runs velmo-pack; `out` holds what it printed on stdout and stderr.
CliRun run(const std::string& arguments, const std::string& folder = {}) {
    CliRun r = testsupport::runCli(arguments, folder);
    r.out = r.all();
    return r;
}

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
    for (int k = 0; k < 5; ++k) {
        expected += "period" + std::to_string(k + 1) + "\t" +
                    std::to_string(fixture.layout.periods[k].offset) + "\t" +
                    std::to_string(fixture.layout.periods[k].size) + "\n";
    }
    EXPECT_EQ(locate.out, expected);

    const CliRun list = run("list " + pack() + " period 3");
    EXPECT_EQ(list.exitCode, 0);
    const auto& starts = fixture.periodStarts[2];
    EXPECT_EQ(list.out.substr(0, list.out.find('\n') + 1),
              "0\t" + std::to_string(starts[0]) + "\t" + std::to_string(starts[1] - starts[0]) +
                  "\t劉備\n");
}

TEST_F(Cli, ExportThenImportLeavesThePackAsItWas) {
    const CliRun exported = testsupport::runCli("export " + pack() + " item 2");
    ASSERT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.out.rfind("[ITEM]\r\nSEQUENCE=3\r\nNAME=丈八蛇矛\r\n", 0), 0u);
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
    EXPECT_EQ(english.all().find("空字符"), std::string::npos) << english.all();
}

TEST_F(Cli, FifosRelativeNamesAndLocks) {
    // A FIFO is refused at once.
    ASSERT_EQ(::mkfifo((dir / "fifo.pak").c_str(), 0600), 0);
    const CliRun fifo = run("--wait 0 locate " + (dir / "fifo.pak").string());
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_NE(fifo.out.find("不是普通文件"), std::string::npos) << fifo.out;

    // A pack named without a folder saves, with its journal beside it.
    const std::string text = testsupport::runCli("export " + pack() + " item 2").out;
    std::string changed = text;
    changed.replace(changed.find("蛇矛"), std::string("蛇矛").size(), "蛇鉾");
    std::ofstream(dir / "item2.txt", std::ios::binary) << changed;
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
    const CliRun waited = run("locate " + pack() + " --wait 1");
    EXPECT_EQ(waited.exitCode, 3);
    EXPECT_NE(waited.out.find("等待"), std::string::npos) << waited.out;

    const CliRun help = testsupport::runCli("--help", {}, "en");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
}

} // namespace
