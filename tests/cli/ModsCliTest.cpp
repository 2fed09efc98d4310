// velmo-pack mods as a player runs it: three mods made with diff, two of them over the same
// records with different keys, the third in conflict; checked, installed, listed, merged and
// uninstalled, with the pack's bytes compared against packs built here.
#include "CliRun.h"
#include "PackTestSupport.h"
#include "ScratchPack.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::CliRun;
using testsupport::readWholeFile;
using testsupport::runCli;

using testsupport::quoted;
// The first field of each line of `out`, with its record (file and number) and fifth field.
std::vector<std::string> checkLines(const std::string& out) {
    // A row of five or more tab-separated fields becomes four words, so "clean, item, 1, x, path"
    // gives "clean item 1 path" and the fourth field is dropped. A shorter row is kept whole, so
    // an unexpected line still shows up in a comparison.
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) {
            f.push_back(cell);
        }
        lines.push_back(f.size() > 4 ? f[0] + " " + f[1] + " " + f[2] + " " + f[4] : line);
    }
    return lines;
}

class ModsCli : public testsupport::ScratchPack {
protected:
    void SetUp() override {
        ScratchPack::SetUp();
        original = items();
        // Items 1 and 2 (sequences 2 and 3): PRICE=174 and 211, TYPE=2 and 3, OWNER=0.
        balance = withChanges({{1, "PRICE=174", "PRICE=999"}, {2, "PRICE=211", "PRICE=888"}});
        owners = withChanges({{1, "OWNER=0", "OWNER=7"}, {2, "TYPE=3", "TYPE=5"}});
        rival = withChanges({{1, "PRICE=174", "PRICE=555"}});
        both = withChanges({{1, "PRICE=174", "PRICE=999"},
                            {2, "PRICE=211", "PRICE=888"},
                            {1, "OWNER=0", "OWNER=7"},
                            {2, "TYPE=3", "TYPE=5"}});
        for (const auto& [name, bytes] :
             {std::pair{"balance", &balance}, {"owners", &owners}, {"rival", &rival}}) {
            const fs::path modified = dir / (std::string(name) + ".pak");
            (void)velmo::fixture::writeFixturePack(modified);
            testsupport::writeFileBytes(modified, fixture.layout.item.offset, *bytes);
            const CliRun diff = makePatch(modified, dir / (std::string(name) + ".vpatch"));
            EXPECT_EQ(diff.exitCode, 0) << diff.all();
        }
    }
    std::string patch(const std::string& name) const { return quoted(dir / (name + ".vpatch")); }

    // The item number indexes fixture.itemStarts from zero, so item 1 is the second record.
    struct Change {
        int item;
        std::string from;
        std::string to;
    };
    // The original item file with, in item `item`'s record, `from` replaced by `to` (same
    // length).
    std::string withChanges(const std::vector<Change>& changes) const {
        std::string bytes = original;
        for (const Change& c : changes) {
            const std::int64_t item = fixture.layout.item.offset;
            // itemStarts holds offsets within the pack; subtracting the item file's offset turns
            // them into positions in bytes.
            const auto begin = static_cast<std::size_t>(fixture.itemStarts[c.item] - item);
            const std::size_t at = bytes.find(c.from, begin);
            // The match must begin before the next record starts. A failed search returns npos,
            // the largest size_t, and so fails here too.
            EXPECT_LT(at, static_cast<std::size_t>(fixture.itemStarts[c.item + 1] - item));
            // Equal lengths keep the later record starts valid for the next change.
            bytes.replace(at, c.from.size(), c.to);
        }
        return bytes;
    }

    // The item file's bytes as first written: where every mod here writes (no other byte of the
    // pack changes).
    std::string original;
    std::string balance;
    std::string owners;
    std::string rival;
    std::string both;
};

TEST_F(ModsCli, CheckInstallTwoModsRefuseAConflictAndUninstallTheFirst) {
    // Patches are judged in the order given: balance is clean, owners merges with it, and rival
    // conflicts on item 1, which makes the exit code 1.
    const CliRun check = runCli("mods check " + quoted(pack()) + " " + patch("balance") + " " +
                                patch("owners") + " " + patch("rival"));
    EXPECT_EQ(check.exitCode, 1) << check.all();
    const std::string b = dir / "balance.vpatch";
    // Rows are grouped by record, then by patch order. rival has no row for item 2 because it
    // doesn't touch it.
    EXPECT_EQ(checkLines(check.out),
              (std::vector<std::string>{
                  "clean item 1 " + b, "merged item 1 " + (dir / "owners.vpatch").string(),
                  "conflict item 1 " + (dir / "rival.vpatch").string(), "clean item 2 " + b,
                  "merged item 2 " + (dir / "owners.vpatch").string()}));
    // The value reported as held is balance's 999, not the pack's 174, though nothing has been
    // installed yet.
    EXPECT_NE(check.out.find("PRICE 原为“174”，记录中为“999”，模组要改为“555”"), std::string::npos)
        << check.out;
    EXPECT_TRUE(items() == original); // checking writes nothing
    EXPECT_FALSE(fs::exists(dir / "game.pak.velmo-mods"));

    ASSERT_EQ(runCli("mods install " + quoted(pack()) + " " + patch("balance")).exitCode, 0);
    const CliRun second = runCli("mods install " + quoted(pack()) + " " + patch("owners"));
    ASSERT_EQ(second.exitCode, 0) << second.all();
    // Installing owners kept the PRICE values that balance wrote.
    EXPECT_TRUE(items() == both);

    const CliRun refused =
        runCli("mods install " + quoted(pack()) + " " + patch("rival"), {}, "en");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("PRICE was “174”, the record holds “999”, the mod sets “555”"),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.err.find("The mod “rival” was not installed"), std::string::npos)
        << refused.err;
    // A refused install leaves both earlier mods in place.
    EXPECT_TRUE(items() == both);

    const CliRun list = runCli("-H mods list " + quoted(pack()));
    ASSERT_EQ(list.exitCode, 0) << list.all();
    // The header that -H adds, plus one row per installed mod; the refused rival has none.
    EXPECT_EQ(checkLines(list.out).size(), 3u);
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')), "name\trecords\tkeys\tinstalled");
    // The leading newline ties the name to the start of a row, and the match stops before the
    // installed column.
    EXPECT_NE(list.out.find("\nbalance\t2\tPRICE\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\nowners\t2\tOWNER,TYPE\t"), std::string::npos) << list.out;
    const CliRun json = runCli("mods list " + quoted(pack()) + " --json");
    EXPECT_NE(json.out.find("\"name\": \"owners\""), std::string::npos) << json.out;

    const CliRun checkOnly = runCli("mods uninstall " + quoted(pack()) + " balance --check");
    EXPECT_EQ(checkOnly.exitCode, 0) << checkOnly.all();
    EXPECT_TRUE(items() == both);
    const CliRun uninstalled = runCli("mods uninstall " + quoted(pack()) + " balance");
    ASSERT_EQ(uninstalled.exitCode, 0) << uninstalled.all();
    // Removing the mod installed first restores PRICE to 174 and 211 but keeps OWNER=7 and TYPE=5
    // from owners.
    EXPECT_TRUE(items() == owners);
    ASSERT_EQ(runCli("mods uninstall " + quoted(pack()) + " owners").exitCode, 0);
    EXPECT_TRUE(items() == original);
    // Without -H an empty list prints nothing, not even a header.
    EXPECT_EQ(runCli("mods list " + quoted(pack())).out, "");
}

TEST_F(ModsCli, MergeWritesOnePatchOrRefusesAConflict) {
    const fs::path merged = dir / "merged.vpatch";
    const CliRun made =
        runCli("mods merge " + patch("balance") + " " + patch("owners") + " -o " + quoted(merged));
    ASSERT_EQ(made.exitCode, 0) << made.all();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(readWholeFile(merged).rfind("velmo-patch 2\n", 0), 0u);
    // The pack is still unmodified here, so one apply must give the same bytes as both mods
    // together.
    ASSERT_EQ(runCli("apply " + quoted(pack()) + " " + quoted(merged)).exitCode, 0);
    EXPECT_TRUE(items() == both);

    const fs::path conflicted = dir / "conflicted.vpatch";
    const CliRun refused = runCli("mods merge " + patch("balance") + " " + patch("rival") + " -o " +
                                  quoted(conflicted));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("PRICE"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(conflicted));
    // first keeps balance's 999 and last takes rival's 555, following the argument order. The
    // second pass writes over the first pass's output file.
    for (const auto& [prefer, price] : {std::pair{"first", "PRICE=999"}, {"last", "PRICE=555"}}) {
        const CliRun r = runCli("mods merge " + patch("balance") + " " + patch("rival") +
                                " --prefer " + prefer + " -o " + quoted(conflicted));
        ASSERT_EQ(r.exitCode, 0) << r.all();
        // The bar before and the newline after make the match cover the whole value.
        EXPECT_NE(readWholeFile(conflicted).find("| " + std::string(price) + "\n"),
                  std::string::npos);
    }
}

} // namespace

namespace {

// A patch whose new text is 5 bytes longer than its record: install refuses it, and so do check
// (as "refused", exit 1) and merge, with the same reason; nothing is written or registered. (Over
// a record another patch changed, the merged text is fitted on REMARK, by all three alike.)
TEST_F(ModsCli, ATextThatDoesNotFitIsRefusedByCheckInstallAndMerge) {
    const fs::path tooLong = dir / "toolong.vpatch";
    {
        std::string text = readWholeFile(dir / "balance.vpatch");
        const std::size_t at = text.find("| PRICE=999\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 12, "| PRICE=99912345\n");
        std::ofstream(tooLong, std::ios::binary) << text;
    }
    const std::string why = "数据长度不正确";
    const CliRun check = runCli("mods check " + quoted(pack()) + " " + quoted(tooLong));
    EXPECT_EQ(check.exitCode, 1) << check.all();
    EXPECT_EQ(checkLines(check.out),
              (std::vector<std::string>{"refused item 1 " + tooLong.string(),
                                        "clean item 2 " + tooLong.string()}));
    EXPECT_NE(check.out.find(why), std::string::npos) << check.out;

    const CliRun install = runCli("mods install " + quoted(pack()) + " " + quoted(tooLong));
    EXPECT_EQ(install.exitCode, 1) << install.all();
    EXPECT_NE(install.out.find(why), std::string::npos) << install.out;
    const CliRun installCheck =
        runCli("mods install " + quoted(pack()) + " " + quoted(tooLong) + " --check");
    EXPECT_EQ(installCheck.exitCode, 1) << installCheck.all();

    // Merged first, onto the record as the patch saw it, as install meets it on this pack.
    const fs::path merged = dir / "merged.vpatch";
    const CliRun merge =
        runCli("mods merge " + quoted(tooLong) + " " + patch("owners") + " -o " + quoted(merged));
    EXPECT_EQ(merge.exitCode, 1) << merge.all();
    EXPECT_NE(merge.err.find(why), std::string::npos) << merge.err;
    EXPECT_FALSE(fs::exists(merged));
    EXPECT_TRUE(items() == original);
    EXPECT_EQ(runCli("mods list " + quoted(pack())).out, "");
}

} // namespace

namespace {

// The zero bytes of padding all the patches merged together carry are held to the bound of one
// patch (16 MiB): 8 patches of 2,000,000 each merge, a 9th is refused by name before its zeros
// are made, and no merged patch is written.
TEST(ModsMerge, ZeroBytesOfAllThePatchesTogetherAreBounded) {
    const testsupport::TempDir dir;
    const std::string sha(64, 'a');
    std::string names;
    for (int k = 1; k <= 9; ++k) {
        const fs::path path = dir / ("pad" + std::to_string(k) + ".vpatch");
        std::ofstream(path, std::ios::binary)
            << "velmo-patch 1\n\nrecord item " << k << "\nname x\nold-sha256 " << sha
            << "\n| a\n\\ zero bytes 2000000\nend\n";
        names += " " + quoted(path);
        const fs::path merged = dir / "merged.vpatch";
        const CliRun run = runCli("mods merge" + names + " -o " + quoted(merged), {}, "en");
        if (k == 1) {
            continue; // merge takes two patches at least
        }
        SCOPED_TRACE(k);
        if (k <= 8) {
            ASSERT_EQ(run.exitCode, 0) << run.all();
            EXPECT_NE(readWholeFile(merged).find("\\ zero bytes 2000000\n"), std::string::npos);
            fs::remove(merged);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.all();
        EXPECT_NE(run.err.find(path.filename().string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(at most 16777216 zero bytes in all the patches read together)"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(merged));
    }
}

} // namespace

namespace {

// A name that is not UTF-8 is refused with that reason, its stray bytes never printed.
TEST_F(ModsCli, ANameThatIsNotUtf8IsRefused) {
    const CliRun run = runCli("mods install " + quoted(pack()) + " " + patch("balance") +
                              " --name \"$(printf '\\377\\376')\"");
    EXPECT_EQ(run.exitCode, 2) << run.all();
    EXPECT_NE(run.err.find("不是有效的 UTF-8"), std::string::npos) << run.err;
    EXPECT_EQ(run.all().find('\xFF'), std::string::npos) << run.all();
    EXPECT_TRUE(items() == original);
    EXPECT_EQ(runCli("mods list " + quoted(pack())).out, "");
}

// The same patch installed a second time under another name is refused (exit 1) and not
// listed: it would write nothing, as check says.
TEST_F(ModsCli, TheSameModTwiceIsRefusedTheSecondTime) {
    ASSERT_EQ(runCli("mods install " + quoted(pack()) + " " + patch("balance")).exitCode, 0);
    const CliRun again = runCli(
        "mods install " + quoted(pack()) + " " + patch("balance") + " --name again", {}, "en");
    EXPECT_EQ(again.exitCode, 1) << again.all();
    EXPECT_NE(again.err.find("The mod “again” was not installed: every record it changes already "
                             "holds its text"),
              std::string::npos)
        << again.err;
    EXPECT_TRUE(items() == balance);
    // check says what install found: each record holds the patch's text already.
    const CliRun check = runCli("mods check " + quoted(pack()) + " " + patch("balance"));
    EXPECT_EQ(check.exitCode, 0) << check.all();
    const std::string b = dir / "balance.vpatch";
    EXPECT_EQ(checkLines(check.out),
              (std::vector<std::string>{"unchanged item 1 " + b, "unchanged item 2 " + b}));
    const CliRun list = runCli("mods list " + quoted(pack()));
    EXPECT_EQ(checkLines(list.out).size(), 1u) << list.out;
    EXPECT_EQ(list.out.rfind("balance\t2\t", 0), 0u) << list.out;
}

// A patch read from standard input is checked as a file is; a malformed line in a later patch
// is named by that patch's file and line, and nothing is reported for the patches before it.
TEST_F(ModsCli, CheckReadsStandardInputAndNamesAMalformedPatch) {
    const std::string o = dir / "owners.vpatch";
    const CliRun piped =
        runCli("mods check " + quoted(pack()) + " - " + patch("owners") + " < " + patch("balance"));
    EXPECT_EQ(piped.exitCode, 0) << piped.all();
    EXPECT_EQ(checkLines(piped.out),
              (std::vector<std::string>{"clean item 1 -", "merged item 1 " + o, "clean item 2 -",
                                        "merged item 2 " + o}));

    std::string broken = readWholeFile(dir / "rival.vpatch");
    const auto lines = std::count(broken.begin(), broken.end(), '\n');
    broken += "stray\n";
    std::ofstream(dir / "broken.vpatch", std::ios::binary) << broken;
    const CliRun check = runCli(
        "mods check " + quoted(pack()) + " " + patch("balance") + " " + patch("broken"), {}, "en");
    EXPECT_EQ(check.exitCode, 1) << check.all();
    EXPECT_EQ(check.out, "");
    EXPECT_NE(check.err.find("broken.vpatch: Line " + std::to_string(lines + 1) + " of the patch"),
              std::string::npos)
        << check.err;
}

} // namespace
