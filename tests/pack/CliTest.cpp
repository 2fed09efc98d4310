// velmo-pack as a script uses it: exit codes, output lines and what lands in the pack.
#include "PackTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct CliRun {
    int exitCode;
    std::string out;
};

CliRun run(const std::string& arguments) {
    const std::string command = std::string(VELMO_PACK_CLI) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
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
    const CliRun exported = run("export " + pack() + " item 2");
    ASSERT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.out.rfind("[ITEM]\r\nSEQUENCE=3\r\nNAME=丈八蛇矛\r\n", 0), 0u);
    std::ofstream(dir / "item2.txt", std::ios::binary) << exported.out;
    EXPECT_EQ(run("import " + pack() + " item 2 " + (dir / "item2.txt").string()).exitCode, 0);
    EXPECT_EQ(testsupport::readWholeFile(pack()), original);
}

TEST_F(Cli, RefusalsAndUsage) {
    std::string text = run("export " + pack() + " period 1 0").out;
    std::ofstream(dir / "longer.txt", std::ios::binary) << text + "x";
    const CliRun longer = run("import " + pack() + " period 1 0 " + (dir / "longer.txt").string());
    EXPECT_EQ(longer.exitCode, 1);
    EXPECT_NE(longer.out.find("数据长度不正确"), std::string::npos) << longer.out;
    EXPECT_EQ(std::count(longer.out.begin(), longer.out.end(), '\n'), 1);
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

} // namespace
