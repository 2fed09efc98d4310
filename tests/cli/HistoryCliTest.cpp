// velmo-pack history as a modder runs it: imports listed newest first, shown key by key, taken
// back from the middle (also over a later change of another key), refused by name over a later
// change of the same key, a mark gone back to, pruned; the JSON shapes scripts read; the exit
// codes of the writing commands. The pack's bytes are compared with item files built here.
#include "CliRun.h"
#include "PackTestSupport.h"
#include "ScratchPack.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using testsupport::CliRun;
using testsupport::quoted;
using testsupport::runCli;

class HistoryCli : public testsupport::ScratchPack {
protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ScratchPack::SetUp();
        original = items();
        const CliRun exported =
            runCli("export " + quoted(pack()) + " item 1 -o " + quoted(dir / "item1.txt"));
        ASSERT_EQ(exported.exitCode, 0) << exported.all();
        text = testsupport::readWholeFile(dir / "item1.txt");
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // The original item file with item 1's `from` replaced by `to` (the same length), each pair.
    std::string itemsWith(const std::vector<std::pair<std::string, std::string>>& changes) const {
        std::string bytes = original;
        const auto begin =
            static_cast<std::size_t>(fixture.itemStarts[1] - fixture.layout.item.offset);
        for (const auto& [from, to] : changes) {
            bytes.replace(bytes.find(from, begin), from.size(), to);
        }
        return bytes;
    }
    // Imports item 1's exported text with the replacements made.
    CliRun importItem1(const std::vector<std::pair<std::string, std::string>>& changes) {
        std::string changed = text;
        for (const auto& [from, to] : changes) {
            changed.replace(changed.find(from), from.size(), to);
        }
        std::ofstream(dir / "in.txt", std::ios::binary) << changed;
        return runCli("import " + quoted(pack()) + " item 1 " + quoted(dir / "in.txt"));
    }
    CliRun history(const std::string& arguments) { return runCli("history " + arguments); }
    nlohmann::ordered_json listed() {
        const CliRun run = history(quoted(pack()) + " --json");
        EXPECT_EQ(run.exitCode, 0) << run.all();
        return nlohmann::ordered_json::parse(run.out);
    }

    testsupport::TempDir state;
    std::string original;
    std::string text;
};

TEST_F(HistoryCli, ListShowTakeBackAndGoBackToAMark) {
    ASSERT_EQ(importItem1({{"PRICE=174", "PRICE=999"}}).exitCode, 0);
    const CliRun marked = history("mark " + quoted(pack()) + " before-type");
    ASSERT_EQ(marked.exitCode, 0) << marked.all();
    ASSERT_EQ(importItem1({{"PRICE=174", "PRICE=999"}, {"TYPE=2", "TYPE=7"}}).exitCode, 0);

    const nlohmann::ordered_json list = listed();
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::string> fields;
    for (const auto& [key, value] : list[0].items()) {
        fields.push_back(key);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"id", "when", "what", "label", "records"}));
    EXPECT_EQ(list[0]["what"], "import");
    EXPECT_EQ(list[0]["records"], nlohmann::ordered_json::array({"item 1"}));
    EXPECT_EQ(list[1]["what"], "mark");
    EXPECT_EQ(list[1]["label"], "before-type");
    EXPECT_EQ(list[1]["records"], nlohmann::ordered_json::array());
    // UTC, ISO 8601: the digits' places in "2027-01-03T10:21:45Z".
    const std::string when = list[0]["when"].get<std::string>();
    std::string shape = when;
    std::replace_if(
        shape.begin(), shape.end(), [](char c) { return c >= '0' && c <= '9'; }, '9');
    EXPECT_EQ(shape, "9999-99-99T99:99:99Z") << when;
    const int first = list[2]["id"].get<int>();
    const int second = list[0]["id"].get<int>();
    EXPECT_GT(second, first);
    EXPECT_EQ(listed().size(), 3u);
    const CliRun limited = history(quoted(pack()) + " --limit 1");
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 1) << limited.out;

    const CliRun shown =
        history("show " + quoted(pack()) + " " + std::to_string(first) + " --json");
    ASSERT_EQ(shown.exitCode, 0) << shown.all();
    const nlohmann::ordered_json entry = nlohmann::ordered_json::parse(shown.out);
    EXPECT_EQ(entry["id"], first);
    ASSERT_EQ(entry["records"].size(), 1u);
    EXPECT_EQ(entry["records"][0]["record"], "item 1");
    EXPECT_EQ(entry["records"][0]["keys"],
              nlohmann::ordered_json::parse(R"([{"key":"PRICE","before":"174","after":"999"}])"));

    // The first import taken back from under the second: its key goes back, TYPE stays.
    const std::string firstId = std::to_string(first);
    const CliRun dry = history("revert " + quoted(pack()) + " " + firstId + " --dry-run");
    EXPECT_EQ(dry.exitCode, 0) << dry.all();
    EXPECT_TRUE(items() == itemsWith({{"PRICE=174", "PRICE=999"}, {"TYPE=2", "TYPE=7"}}));
    const CliRun reverted = history("revert " + quoted(pack()) + " " + firstId);
    EXPECT_EQ(reverted.exitCode, 0) << reverted.all();
    EXPECT_TRUE(items() == itemsWith({{"TYPE=2", "TYPE=7"}}));
    EXPECT_EQ(listed()[0]["what"], "revert");

    // Back to the mark: the TYPE change and the take-back both go, as one entry.
    const CliRun back = history("back " + quoted(pack()) + " before-type");
    EXPECT_EQ(back.exitCode, 0) << back.all();
    EXPECT_TRUE(items() == itemsWith({{"PRICE=174", "PRICE=999"}}));
    EXPECT_EQ(listed()[0]["what"], "back");

    const CliRun pruned = history("prune " + quoted(pack()) + " --keep 2");
    EXPECT_EQ(pruned.exitCode, 0) << pruned.all();
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(HistoryCli, ASameKeyChangedSinceIsRefusedUnlessPreferredAndAHeldPackExits3) {
    ASSERT_EQ(importItem1({{"PRICE=174", "PRICE=999"}}).exitCode, 0);
    const std::string id = std::to_string(listed()[0]["id"].get<int>());
    ASSERT_EQ(importItem1({{"PRICE=174", "PRICE=555"}}).exitCode, 0);
    const std::string before = testsupport::readWholeFile(pack());
    const CliRun refused = history("revert " + quoted(pack()) + " " + id);
    EXPECT_EQ(refused.exitCode, 1) << refused.all();
    EXPECT_NE(refused.out.find("PRICE"), std::string::npos) << refused.all();
    EXPECT_TRUE(testsupport::readWholeFile(pack()) == before);
    EXPECT_EQ(listed().size(), 2u);
    {
        testsupport::LockHolder other(pack(), testsupport::LockHolder::Kind::Flock);
        const CliRun held =
            runCli("--wait 0 history revert " + quoted(pack()) + " " + id + " --prefer history");
        EXPECT_EQ(held.exitCode, 3) << held.all();
    }
    EXPECT_EQ(history("revert " + quoted(pack()) + " 999").exitCode, 1);
    const CliRun preferred = history("revert " + quoted(pack()) + " " + id + " --prefer history");
    EXPECT_EQ(preferred.exitCode, 0) << preferred.all();
    EXPECT_TRUE(items() == original);
}

} // namespace
