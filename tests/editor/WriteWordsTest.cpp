// A refused write is told in the same words by the window and by velmo-pack: the same refusal
// made once in the window's documents (the session, the table) and once by the command, on two
// copies of one pack, in both languages.
#include "CliRun.h"
#include "FixturePack.h"
#include "PackComparison.h"
#include "RecordTableModel.h"
#include "ReportText.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fixture = velmo::fixture;
namespace messages = velmo::messages;
using testsupport::CliRun;
using testsupport::quoted;
using testsupport::runCli;

// Binary mode keeps the pack's bytes from line-end translation. The unnamed stream is closed at
// the end of the statement, so the bytes are out before a session or the command opens the file.
void writeWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Replaces the first match only. A missing `from` fails the test but hands the text back as it
// was, since replacing at npos would throw.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One pack, copied for the window and for velmo-pack.
struct Packs {
    // The order of these members matters: the folder must exist before the pack is written into
    // it, and the pack must be written before its bytes are read back.
    testsupport::TempDir dir;
    fixture::FixturePack layout = fixture::writeFixturePack(dir / "original.pak");
    std::string original = testsupport::readWholeFile(dir / "original.pak");
    std::filesystem::path window = dir / "window.pak";
    std::filesystem::path cli = dir / "cli.pak";
    std::string before; // what both copies held before the write

    // Both copies hold `bytes`.
    void copies(const std::string& bytes) {
        writeWhole(window, bytes);
        writeWhole(cli, bytes);
        before = bytes;
    }
    // The original with item `n` renamed (a name of the same length keeps its length).
    [[nodiscard]] std::string withItem(std::string bytes, std::size_t n,
                                       const std::u16string& name) const {
        // Items count from 0 while itemRecord takes n + 1, so item 2 is written as number 3.
        // Record n ends where itemStarts[n + 1] begins; a name of another length would shift the
        // records after it away from the offsets in `layout`.
        const std::string record = fixture::itemRecord(static_cast<int>(n + 1), name, 0);
        EXPECT_EQ(static_cast<std::int64_t>(record.size()),
                  layout.itemStarts[n + 1] - layout.itemStarts[n]);
        bytes.replace(static_cast<std::size_t>(layout.itemStarts[n]), record.size(), record);
        return bytes;
    }
};

struct Said {
    std::string window; // what the window shows of the write's report
    std::string cli;    // what velmo-pack tells on stderr
};

// `refuse` fills both copies, makes the same write on each and returns the two texts. The language
// it is given goes to the command alone; the window's side follows the language set for the
// process.
struct Case {
    const char* what;
    std::function<Said(Packs&, const std::string& language)> refuse;
};

// Opens the pack as it is on disk now, so call it after copies().
velmo::editor::EditingSession sessionOn(const Packs& p, const std::filesystem::path& pack) {
    velmo::editor::EditingSession session{
        velmo::pack::PackOptions{&velmo::pack::SystemCalls::real(), p.dir / "state", {}, {}}};
    EXPECT_TRUE(session.openPack(QString::fromStdString(pack.string())));
    return session;
}

const Case kCases[] = {
    {"a patch over a record another program changed since the patch was made",
     [](Packs& p, const std::string& language) {
         const std::filesystem::path modified = p.dir / "modified.pak";
         // The patch changes items 2 and 5. Both copies then hold a third name for item 5, neither
         // the patch's old one nor its new one, while item 2 is still as the patch expects. So one
         // record alone is in the way, and still nothing may be written.
         writeWhole(modified, p.withItem(p.withItem(p.original, 2, u"丈八蛇鉾"), 5, u"七星寶劍"));
         EXPECT_EQ(runCli("diff " + quoted(p.dir / "original.pak") + " " + quoted(modified) +
                          " -o " + quoted(p.dir / "mod.vpatch"))
                       .exitCode,
                   0);
         p.copies(p.withItem(p.original, 5, u"七星銀刀"));
         velmo::editor::EditingSession session = sessionOn(p, p.window);
         const velmo::records::Plan plan = velmo::editor::planPatchFile(
             session, QString::fromStdString((p.dir / "mod.vpatch").string()));
         const velmo::editor::WritesOutcome outcome =
             session.applyPlan(plan, {velmo::records::HistoryWhat::Apply, "mod.vpatch"});
         const CliRun cli =
             runCli("apply " + quoted(p.cli) + " " + quoted(p.dir / "mod.vpatch"), {}, language);
         EXPECT_EQ(cli.exitCode, 1);
         return Said{velmo::editor::reportText(outcome.report).refusal().toStdString(), cli.err};
     }},
    {"a table whose row no longer fits its record",
     [](Packs& p, const std::string& language) {
         p.copies(p.original);
         velmo::editor::EditingSession session = sessionOn(p, p.window);
         velmo::editor::RecordTableModel model;
         model.load(session, "item");
         // The comparison minds case: "name" is the read-only column 1, "NAME" the key's column 3.
         const auto column = [&model](const char* name) {
             for (int c = 0; c < model.columnCount(); ++c) {
                 if (model
                         .headerData(c, Qt::Horizontal,
                                     velmo::editor::RecordTableModel::kColumnNameRole)
                         .toString() == QLatin1String(name)) {
                     return c;
                 }
             }
             return -1;
         };
         // Row 2 swaps four characters for four and still fits. Row 5 gets a fifth character, two
         // bytes too many in Big5, and that one row must hold back the whole save.
         EXPECT_TRUE(model.setData(model.index(2, column("NAME")), QStringLiteral("丈八蛇鉾"),
                                   Qt::EditRole));
         EXPECT_TRUE(model.setData(model.index(5, column("NAME")), QStringLiteral("七星寶刀刀"),
                                   Qt::EditRole));
         const velmo::editor::WritesOutcome outcome = model.save(session);
         // The same two cells changed in the table velmo-pack writes.
         const CliRun table = runCli("table " + quoted(p.cli) + " item");
         // (number, name, SEQUENCE, NAME …: the name column as it was, the key NAME changed.)
         std::string csv =
             replaced(table.out, "\n2,丈八蛇矛,3,丈八蛇矛,", "\n2,丈八蛇矛,3,丈八蛇鉾,");
         // The leading line break ties the match to the start of a row, so that "5," cannot match
         // inside 15, and the closing comma makes it cover the whole cell.
         csv = replaced(csv, "\n5,七星寶刀,6,七星寶刀,", "\n5,七星寶刀,6,七星寶刀刀,");
         writeWhole(p.dir / "table.csv", csv);
         const CliRun cli =
             runCli("import-table " + quoted(p.cli) + " item " + quoted(p.dir / "table.csv"), {},
                    language);
         EXPECT_EQ(cli.exitCode, 1);
         return Said{velmo::editor::reportText(outcome.report).refusal().toStdString(), cli.err};
     }},
};

TEST(WriteWords, TheWindowAndVelmoPackSayTheSameOfARefusedWrite) {
    for (const Case& c : kCases) {
        for (const auto& [language, cliLanguage] :
             {std::pair{messages::Language::Chinese, std::string()},
              std::pair{messages::Language::English, std::string("en")}}) {
            SCOPED_TRACE(std::string(c.what) + (cliLanguage.empty() ? "" : ", in English"));
            messages::setLanguage(language);
            // Fresh packs for each turn, so no patch, table or session state is left from the one
            // before.
            Packs packs;
            const Said said = c.refuse(packs, cliLanguage);
            // Nothing was written by either.
            EXPECT_TRUE(testsupport::readWholeFile(packs.window) == packs.before);
            // Compared as a bool, so a mismatch does not print whole packs.
            EXPECT_TRUE(testsupport::readWholeFile(packs.cli) == packs.before);
            // Without this, two empty refusals would pass the comparison below.
            EXPECT_NE(said.window.find('\n'), std::string::npos) << said.window;
            // The command's name stands once before the whole text, not before each of its lines.
            EXPECT_EQ("velmo-pack: " + said.window + "\n", said.cli);
        }
    }
    // The loop ends in English, and the setting outlasts the test.
    messages::setLanguage(messages::Language::Chinese);
}

} // namespace
