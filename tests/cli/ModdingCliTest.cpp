// velmo-pack's modding commands as a modder runs them: export folders, tables and patches through
// the built program, checked against the pack's bytes on disk and the builder's own records.
#include "CliRun.h"
#include "CodePage.h"
#include "PackTestSupport.h"
#include "ScratchPack.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::CliRun;
using testsupport::readWholeFile;
using testsupport::replaced;
using testsupport::runCli;

using testsupport::quoted;
// The stream is a temporary, so it is flushed and closed at the end of this statement and the next
// runCli reads the complete file. An existing file is cut to nothing first, and binary mode leaves
// CR LF, LF and byte order marks as the test wrote them.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The report lines of a modding command whose outcome (first field) is `outcome`.
std::vector<std::string> linesWith(const std::string& report, const std::string& outcome) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. The tab belongs to the prefix: for "saved", the line "saved\titem\t0"
        // counts, while "not-saved\titem\t2" does not.
        if (line.rfind(outcome + "\t", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// True when `text` (UTF-8) holds a Chinese character or full-width punctuation.
bool holdsChinese(const std::string& text) {
    // The loop steps one byte at a time. Continuation bytes lie below 0xE0 and are skipped, so
    // decoding starts only at the lead byte of a three-byte character. Writing the bound as i + 2
    // < size keeps both following bytes inside the string and cannot wrap round for a text shorter
    // than three bytes.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0xE0 || lead >= 0xF0) {
            continue;
        }
        // Four bits come from the lead byte and six from each of the two that follow; the masks
        // also discard the sign extension of a signed char. For 劉, the bytes E5 8A 89 give 5 << 12
        // | 0x0A << 6 | 0x09 = 0x5289.
        const char32_t c = static_cast<char32_t>((lead & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 |
                                                 (text[i + 2] & 0x3F));
        // The first range runs from ideographic punctuation through the common ideographs, the
        // second covers full-width forms such as the colon U+FF1A. Curly quotes (U+201C and
        // U+201D) lie below both, so an English message that quotes a command with them still
        // passes.
        if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// `output` without the record names of its report lines (the fourth field), wherever any line
// holds them (a refused record is named on stderr too): they are data, in no language of the
// program's.
std::string withoutNames(const std::string& output) {
    // Works in two passes: the names are gathered from the whole output first and then erased from
    // a copy of it, so a name also vanishes from lines that have no tabs. With the row
    // "refused\tperiod3\t0\t劉璋\t...", the message "Record period3 0 (劉璋) differs" is left as
    // "Record period3 0 () differs".
    std::vector<std::string> names;
    std::istringstream rows(output);
    for (std::string line; std::getline(rows, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string field; std::getline(cells, field, '\t');) {
            fields.push_back(field);
        }
        // An empty name must not be collected: find would report a match of length zero each time,
        // erase would remove nothing, and the loop below would never end.
        if (fields.size() > 3 && !fields[3].empty()) {
            names.push_back(fields[3]);
        }
    }
    std::string kept = output;
    for (const std::string& name : names) {
        // The position is not moved on after an erase, because the text behind the name has slid
        // into its place and the search has to go on from there. Each round shortens the string,
        // so the loop ends.
        for (std::size_t at = 0; (at = kept.find(name)) != std::string::npos;) {
            kept.erase(at, name.size());
        }
    }
    return kept;
}

// What a script reads of a report: every report line without its last field (the reason), and
// the summary line.
std::vector<std::string> forScripts(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        if (line.find('\t') != std::string::npos) {
            // Cutting at the last tab drops the reason, the one field that changes with the
            // language. "not-saved\titem\t2\t丈八蛇矛\tAnother record was refused..." becomes
            // "not-saved\titem\t2\t丈八蛇矛". Lines without a tab that do not begin with "total " are
            // left out, so a help text or a usage error yields an empty list.
            lines.push_back(line.substr(0, line.rfind('\t')));
        } else if (line.rfind("total ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Gives each test a scratch pack and the bytes it started with. Tests build the pack they expect
// by putting records from the fixture builder into those bytes and then compare whole files, so a
// stray write anywhere in the pack fails the test, not just a wrong record.
class ModdingCli : public testsupport::ScratchPack {
protected:
    // The base class has to set up first, since the pack is read straight afterwards. Reading it
    // here, before the test runs a command, is what makes `original` fit for the "nothing was
    // written" checks.
    void SetUp() override {
        ScratchPack::SetUp();
        original = readWholeFile(pack());
    }

    // `packBytes` with record `number` of `file` replaced by `record`.
    std::string withRecord(std::string packBytes, const std::string& file, int number,
                           const std::string& record) const {
        // The new record must fill the old one's place exactly, as a different length would shift
        // the bytes behind it and spoil the whole comparison; the check below reports that.
        // `packBytes` is a copy, so the caller's string stays as it was, and calls can be chained
        // on the result to change several records.
        const auto [offset, length] = placeOf(file, number);
        EXPECT_EQ(record.size(), length);
        return packBytes.replace(offset, length, record);
    }
    // Cuts out the raw bytes of one record, in the pack's own encoding and not in the text form
    // export prints. The place is looked up by file and number, not searched for in `packBytes`,
    // so pass only bytes laid out like the fixture's pack.
    std::string recordOf(const std::string& packBytes, const std::string& file, int number) const {
        const auto [offset, length] = placeOf(file, number);
        return packBytes.substr(offset, length);
    }

    std::string original;
};

// Exporting and importing without an edit has to be a no-op for the pack. The expected count comes
// from the builder's name lists, so a record that the export leaves out would show even if the
// import agreed with the export.
TEST_F(ModdingCli, ExportAllThenImportAllUnchangedWritesNothing) {
    const CliRun exported = runCli("export-all " + quoted(pack()) + " " + quoted(dir / "mod"));
    ASSERT_EQ(exported.exitCode, 0) << exported.all();
    // The total is the number of items plus the names of each period. It is used for the export's
    // summary, for the number of "unchanged" lines and for the import's total line, which ties the
    // three together.
    std::size_t records = fixture.itemNames.size();
    for (const auto& names : fixture.periodNames) {
        records += names.size();
    }
    EXPECT_EQ(exported.out.rfind("exported " + std::to_string(records) + " records", 0), 0u)
        << exported.out;
    EXPECT_TRUE(fs::exists(dir / "mod" / "item" / "002 丈八蛇矛.txt"));

    // Both forms must give the same report. The dry run goes first, so the real import meets a
    // pack that nothing has written to since the export.
    for (const char* dryRun : {" --dry-run", ""}) {
        SCOPED_TRACE(dryRun);
        const CliRun imported =
            runCli("import-all " + quoted(pack()) + " " + quoted(dir / "mod") + dryRun);
        EXPECT_EQ(imported.exitCode, 0) << imported.all();
        EXPECT_EQ(linesWith(imported.out, "unchanged").size(), records);
        EXPECT_NE(imported.out.find("total " + std::to_string(records) + ": unchanged " +
                                    std::to_string(records) + "\n"),
                  std::string::npos)
            << imported.out;
        EXPECT_EQ(readWholeFile(pack()), original);
    }

    // Exporting again into the same folder would mix two exports: refused.
    const CliRun again = runCli("export-all " + quoted(pack()) + " " + quoted(dir / "mod"));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("不是空的"), std::string::npos) << again.err;
}

TEST_F(ModdingCli, ImportAllSavesExactlyTheEditedFiles) {
    ASSERT_EQ(runCli("export-all " + quoted(pack()) + " " + quoted(dir / "mod")).exitCode, 0);
    const fs::path mod = dir / "mod";
    // Three files as text editors leave them: one as exported (CR LF), one with LF line ends,
    // one with LF and a byte order mark; the third also longer, fitted through --fit REMARK.
    const fs::path item2 = mod / "item" / "002 丈八蛇矛.txt";
    // The new character takes as many bytes as the old one, so this edit needs no fitting. The
    // file keeps its old name in the folder although the record's name changes inside it.
    writeFile(item2, replaced(readWholeFile(item2), "蛇矛", "蛇鉾"));
    const fs::path period3 = mod / "period3" / "000 劉備.txt";
    std::string lf = replaced(readWholeFile(period3), "劉備", "劉邦");
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    writeFile(period3, lf);
    const fs::path item0 = mod / "item" / "000 青龍偃月刀.txt";
    std::string bom = "\xEF\xBB\xBF" + replaced(readWholeFile(item0), "青龍偃月刀", "青龍冷豔鋸刀");
    bom.erase(std::remove(bom.begin(), bom.end(), '\r'), bom.end());
    writeFile(item0, bom);

    // The expected pack comes from the builder and not from the program under test. The builder's
    // first argument is one more than the record number: item 2 is itemRecord(3, ...), and record
    // 0 of period3 is periodRecord(1, ...). withRecord's length check also confirms that the
    // record with the longer name still fills its old place.
    std::string expected =
        withRecord(original, "item", 2, velmo::fixture::itemRecord(3, u"丈八蛇鉾", 0));
    expected = withRecord(expected, "period3", 0, velmo::fixture::periodRecord(1, u"劉邦", 0));
    expected = withRecord(expected, "item", 0, velmo::fixture::itemRecord(1, u"青龍冷豔鋸刀", 0));

    // Without fitting, the longer record is refused and nothing is written.
    const CliRun unfitted = runCli("import-all " + quoted(pack()) + " " + quoted(mod));
    EXPECT_EQ(unfitted.exitCode, 1);
    // One batch is one transaction. Of the three edited files only the longer one is refused, but
    // the other two are then reported as "not-saved" and not as "saved", and the pack keeps its
    // bytes.
    ASSERT_EQ(linesWith(unfitted.out, "refused").size(), 1u) << unfitted.out;
    EXPECT_NE(linesWith(unfitted.out, "refused")[0].find("数据长度不正确"), std::string::npos);
    EXPECT_EQ(linesWith(unfitted.out, "not-saved").size(), 2u) << unfitted.out;
    EXPECT_EQ(readWholeFile(pack()), original);

    const CliRun dryRun =
        runCli("import-all " + quoted(pack()) + " " + quoted(mod) + " --fit REMARK --dry-run");
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.all();
    EXPECT_EQ(linesWith(dryRun.out, "would-save").size(), 3u) << dryRun.out;
    EXPECT_EQ(readWholeFile(pack()), original);

    const CliRun saved =
        runCli("-H import-all " + quoted(pack()) + " " + quoted(mod) + " --fit REMARK");
    EXPECT_EQ(saved.exitCode, 0) << saved.all();
    EXPECT_EQ(saved.out.rfind("outcome\tfile\tnumber\tname\tmessage\n", 0), 0u) << saved.out;
    // The report puts item 0 first although its file was edited last. The name shown is the one
    // the record had before the save (青龍偃月刀), not the new one from the file.
    const auto savedLines = linesWith(saved.out, "saved");
    ASSERT_EQ(savedLines.size(), 3u) << saved.out;
    EXPECT_EQ(savedLines[0].rfind("saved\titem\t0\t青龍偃月刀", 0), 0u) << savedLines[0];
    // Comparing to a bool keeps a failure message short: gtest prints false and true instead of
    // two whole packs of binary data. The price is that the message does not tell where they
    // differ.
    EXPECT_EQ(readWholeFile(pack()) == expected, true);

    // The same folder again (a retry after an uncertain end): the pack holds other bytes than
    // the manifest says, but already the files' texts, so every record is unchanged.
    const CliRun again =
        runCli("import-all " + quoted(pack()) + " " + quoted(mod) + " --fit REMARK");
    EXPECT_EQ(again.exitCode, 0) << again.all();
    const auto unchanged = linesWith(again.out, "unchanged");
    // Untouched records are "unchanged" too, so the outcome alone would not pick out the three
    // edited ones. They are counted by their reason: the pack's record already equals the file,
    // although it no longer equals the export.
    EXPECT_EQ(std::count_if(unchanged.begin(), unchanged.end(),
                            [](const std::string& line) {
                                return line.find("记录已经是这个文件的内容") != std::string::npos;
                            }),
              3)
        << again.out;
    EXPECT_EQ(readWholeFile(pack()) == expected, true);

    // Edited again after a record changed since the export: that record is refused.
    writeFile(item2, replaced(readWholeFile(item2), "蛇鉾", "蛇槍"));
    const CliRun stale =
        runCli("import-all " + quoted(pack()) + " " + quoted(mod) + " --fit REMARK");
    EXPECT_EQ(stale.exitCode, 1);
    // Item 2 now has three different texts: 蛇矛 at the export, 蛇鉾 in the pack and 蛇槍 in the file.
    // The file is neither already applied nor based on what the pack holds, hence the refusal. The
    // other two edited files still match the pack, so just one line is refused.
    ASSERT_EQ(linesWith(stale.out, "refused").size(), 1u) << stale.out;
    EXPECT_NE(linesWith(stale.out, "refused")[0].find("在导出之后已经改变"), std::string::npos);
    EXPECT_EQ(readWholeFile(pack()) == expected, true);
}

TEST_F(ModdingCli, TableRoundTripWithQuotesCommasAndLineBreaks) {
    // A value holding a comma and quotes, put there through import (same length: --fit).
    const std::string text = runCli("export " + quoted(pack()) + " item 5").out;
    // In BIG5 the old value takes 18 bytes (nine full-width characters) and the new one 16, so
    // --fit REMARK has to make up two bytes for the record to keep its length.
    writeFile(dir / "item5.txt",
              replaced(text, "EFFECT=武力加五，統率加三", "EFFECT=武力+5, \"統率\"+3"));
    const CliRun prepared = runCli("import " + quoted(pack()) + " item 5 " +
                                   quoted(dir / "item5.txt") + " --fit REMARK");
    ASSERT_EQ(prepared.exitCode, 0) << prepared.all();
    // Taken after the preparing import, so this and not `original` is the starting point for the
    // cases below.
    const std::string before = readWholeFile(pack());

    const CliRun table =
        runCli("table " + quoted(pack()) + " item -o " + quoted(dir / "items.csv"));
    ASSERT_EQ(table.exitCode, 0) << table.all();
    const std::string csv = readWholeFile(dir / "items.csv");
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFnumber,name,SEQUENCE,NAME,", 0), 0u);
    EXPECT_EQ(runCli("table " + quoted(pack()) + " item").out, csv); // stdout by default
    // The cell as CSV writes it: a value with a comma or quotes is enclosed in quotes, and each
    // quote inside it is doubled. The value 武力+5, "統率"+3 therefore shows as "武力+5, ""統率""+3". The
    // cases edit this exact text, so the test stops if the table does not hold it.
    const std::string cell = "\"武力+5, \"\"統率\"\"+3\"";
    ASSERT_NE(csv.find(cell), std::string::npos) << csv;

    // `csv` is the table handed to the program and `pack` the bytes expected after the real
    // import. `exitCode` holds for the check and for the real import alike, so a check that passes
    // a table the import refuses would fail here.
    struct Case {
        const char* what;
        std::string csv;
        int exitCode;
        std::string pack;
    };
    // The expected records are made by editing raw bytes. That works because the part being
    // replaced, "+5, ", is plain ASCII and reads the same in the pack's encoding as in this
    // source.
    const std::string item5 = recordOf(before, "item", 5);
    // In the line break case, CR LF takes the place of one space and the final 3 is dropped, so
    // the value is exactly as long as before. A refusal there is due to the line break and cannot
    // be put down to a wrong length.
    const Case cases[] = {
        {"unchanged", csv, 0, before},
        {"a changed cell with a comma and quotes",
         replaced(csv, cell, "\"武力+6, \"\"統率\"\"+3\""), 0,
         withRecord(before, "item", 5, replaced(item5, "+5, ", "+6, "))},
        {"a line break in a cell", replaced(csv, cell, "\"武力+5,\r\n\"\"統率\"\"+\""), 1, before},
        {"LF rows, as some spreadsheets save",
         [&] {
             // The cell itself holds no CR, so removing them changes just the row ends. The digit
             // becomes 7 and not 6, so the bytes expected here differ from those of the earlier
             // case.
             std::string lf = replaced(csv, cell, "\"武力+7, \"\"統率\"\"+3\"");
             lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
             return lf;
         }(),
         0, withRecord(before, "item", 5, replaced(item5, "+5, ", "+7, "))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same pack, because the one before may have saved its change.
        // The table is first run with -n, which must leave these bytes alone, and then for real.
        writeFile(pack(), before);
        writeFile(dir / "edited.csv", c.csv);
        const CliRun checked = runCli("import-table " + quoted(pack()) + " item " +
                                      quoted(dir / "edited.csv") + " -n");
        EXPECT_EQ(checked.exitCode, c.exitCode) << checked.all();
        EXPECT_EQ(readWholeFile(pack()) == before, true);
        // From stdin.
        const CliRun imported =
            runCli("import-table " + quoted(pack()) + " item - < " + quoted(dir / "edited.csv"));
        EXPECT_EQ(imported.exitCode, c.exitCode) << imported.all();
        EXPECT_EQ(readWholeFile(pack()) == c.pack, true);
    }
}

// changed: the records whose bytes differ, with the keys whose values do; a byte of the zero
// padding after an inner file's last record counts, with no key.
TEST_F(ModdingCli, ChangedListsTheRecordsThatDifferAndTheirKeys) {
    const fs::path modified = dir / "modified.pak";
    fs::copy_file(pack(), modified);
    const std::string text = runCli("export " + quoted(modified) + " period 3 0").out;
    // Both replacements keep the record's length, so no --fit is needed. Two keys of one record
    // change, which lets the test see that they come out on one line, joined by a comma.
    writeFile(dir / "edit.txt", replaced(replaced(text, "FORCE=5", "FORCE=9"), "洛陽", "許昌"));
    ASSERT_EQ(
        runCli("import " + quoted(modified) + " period 3 0 " + quoted(dir / "edit.txt")).exitCode,
        0);
    const velmo::pack::FileRange item = fixture.layout.item;
    // Writes over the last byte of the item file's range, which lies behind its last record. The
    // change is expected under that last record with an empty key field: the line ends in a tab
    // with nothing after it.
    testsupport::writeFileBytes(modified, item.offset + item.size - 1, "x");
    const CliRun changed = runCli("changed " + quoted(pack()) + " " + quoted(modified));
    EXPECT_EQ(changed.exitCode, 0) << changed.all();
    const std::size_t last = fixture.itemNames.size() - 1;
    EXPECT_EQ(changed.out, "item\t" + std::to_string(last) + "\t" +
                               velmo::encoding::toUtf8(fixture.itemNames[last]) +
                               "\t\nperiod3\t0\t劉備\tFORCE,CITY\n");
    EXPECT_NE(changed.err.find("2"), std::string::npos) << changed.err;
    const CliRun json = runCli("changed --json " + quoted(pack()) + " " + quoted(modified));
    // JSON gives the keys as an array where the text output joins them with a comma. The search
    // text includes the line breaks and indentation, so a change of the JSON layout fails here as
    // well.
    EXPECT_NE(json.out.find("\"keys\": [\n            \"FORCE\",\n            \"CITY\""),
              std::string::npos)
        << json.out;
    // Finding no difference is also exit 0, so a script has to look at the output, not the exit
    // code, to learn whether two packs differ.
    const CliRun same = runCli("changed " + quoted(pack()) + " " + quoted(pack()));
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.out, "");
}

TEST_F(ModdingCli, DiffThenApplyReproducesTheModifiedPack) {
    const fs::path modified = dir / "modified.pak";
    fs::copy_file(pack(), modified);
    // Changes in three inner files; the last one longer, fitted.
    const struct {
        // `record` goes onto the command line as it stands, without quoting, so that "period 3 0"
        // is split into its separate arguments. `from` and `to` are replaced in the exported text.
        const char* record;
        const char* from;
        const char* to;
    } edits[] = {{"item 2", "蛇矛", "蛇鉾"},
                 {"period 3 0", "劉備", "劉邦"},
                 {"period 5 6", "FORCE=", "FORCE=9"}};
    for (const auto& e : edits) {
        // Each round exports from and imports into the modified copy, so the three changes add up
        // there while pack() stays as it was and can serve as the base of the diff.
        const std::string text = runCli("export " + quoted(modified) + " " + e.record).out;
        writeFile(dir / "edit.txt", replaced(text, e.from, e.to));
        const CliRun r = runCli("import " + quoted(modified) + " " + e.record + " " +
                                quoted(dir / "edit.txt") + " --fit REMARK");
        ASSERT_EQ(r.exitCode, 0) << e.record << r.all();
    }
    const std::string modifiedBytes = readWholeFile(modified);

    const CliRun diff = runCli("diff " + quoted(pack()) + " " + quoted(modified));
    ASSERT_EQ(diff.exitCode, 0) << diff.all();
    EXPECT_EQ(diff.out.rfind("velmo-patch 2\n", 0), 0u);
    // The patch names a record as the unmodified pack does: 劉備, though the modified pack calls it
    // 劉邦.
    EXPECT_NE(diff.out.find("record period3 0\nname 劉備\n"), std::string::npos) << diff.out;
    ASSERT_EQ(makePatch(modified, dir / "mod.vpatch").exitCode, 0);
    // makePatch has to write the same bytes that diff prints to stdout, so the rest of the test
    // may use the file in place of that output.
    EXPECT_EQ(readWholeFile(dir / "mod.vpatch"), diff.out);

    // --check on a fresh copy writes nothing.
    const fs::path fresh = dir / "fresh.pak";
    fs::copy_file(pack(), fresh);
    const CliRun checked =
        runCli("apply " + quoted(fresh) + " " + quoted(dir / "mod.vpatch") + " --check");
    EXPECT_EQ(checked.exitCode, 0) << checked.all();
    EXPECT_EQ(linesWith(checked.out, "would-save").size(), 3u) << checked.out;
    EXPECT_EQ(readWholeFile(fresh), original);

    // Applied (from stdin) it gives the modified pack byte for byte; applied again, nothing.
    const CliRun applied = runCli("apply " + quoted(fresh) + " - < " + quoted(dir / "mod.vpatch"));
    EXPECT_EQ(applied.exitCode, 0) << applied.all();
    EXPECT_EQ(linesWith(applied.out, "saved").size(), 3u) << applied.out;
    EXPECT_EQ(readWholeFile(fresh) == modifiedBytes, true);
    const CliRun again = runCli("apply " + quoted(fresh) + " " + quoted(dir / "mod.vpatch"));
    EXPECT_EQ(again.exitCode, 0) << again.all();
    // On the second run the records already hold the patch's new texts. They no longer match the
    // texts the patch was made against, yet this counts as done and not as a refusal, so a patch
    // may be applied twice.
    EXPECT_EQ(linesWith(again.out, "unchanged").size(), 3u) << again.out;
    EXPECT_EQ(readWholeFile(fresh) == modifiedBytes, true);
}

TEST_F(ModdingCli, APatchOverADifferentRecordWritesNothingUnlessSkipped) {
    const fs::path modified = dir / "modified.pak";
    fs::copy_file(pack(), modified);
    // Three records with new names of the same length.
    std::string modifiedBytes =
        withRecord(original, "item", 2, velmo::fixture::itemRecord(3, u"丈八蛇鉾", 0));
    // The records are put in place directly instead of through import, so the modified pack does
    // not depend on the command line program. Each call builds on the result of the one before.
    modifiedBytes =
        withRecord(modifiedBytes, "period3", 0, velmo::fixture::periodRecord(1, u"劉邦", 0));
    modifiedBytes =
        withRecord(modifiedBytes, "period1", 4, velmo::fixture::periodRecord(5, u"皇甫堅", 0));
    writeFile(modified, modifiedBytes);
    ASSERT_EQ(makePatch(modified, dir / "mod.vpatch").exitCode, 0);

    // The target pack's period3 record 0 was changed by someone else.
    const std::string otherRecord = velmo::fixture::periodRecord(1, u"劉璋", 0);
    // Record 0 of period3 now exists in three versions: 劉備 in the pack the patch was made from, 劉邦
    // in the patch and 劉璋 in the target. The target matches neither side of the patch, which is
    // what makes it a mismatch.
    const std::string target = withRecord(original, "period3", 0, otherRecord);
    const fs::path copy = dir / "copy.pak";
    writeFile(copy, target);

    const CliRun refused = runCli("apply " + quoted(copy) + " " + quoted(dir / "mod.vpatch"));
    EXPECT_EQ(refused.exitCode, 1);
    const auto refusedLines = linesWith(refused.out, "refused");
    ASSERT_EQ(refusedLines.size(), 1u) << refused.out;
    // The refused line shows the name found in the target, so users can recognise the record in
    // their own pack.
    EXPECT_NE(refusedLines[0].find("劉璋"), std::string::npos) << refusedLines[0];
    EXPECT_EQ(linesWith(refused.out, "not-saved").size(), 2u) << refused.out;
    EXPECT_EQ(readWholeFile(copy) == target, true);

    // Checked first: the same records as the write below, and nothing written.
    const CliRun checked = runCli("apply " + quoted(copy) + " " + quoted(dir / "mod.vpatch") +
                                  " --check --skip-mismatched");
    // Skipping lets the remaining records through, but the exit code stays 1, in the check as in
    // the real run below. A script can thus tell a partly applied patch from a complete one.
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_EQ(linesWith(checked.out, "skipped").size(), 1u) << checked.out;
    EXPECT_EQ(linesWith(checked.out, "would-save").size(), 2u) << checked.out;
    EXPECT_NE(checked.err.find("可以写入 2 条记录（这次没有写入），跳过了 1 条被拒绝的记录"),
              std::string::npos)
        << checked.err;
    EXPECT_EQ(readWholeFile(copy) == target, true);

    const CliRun skipped =
        runCli("apply " + quoted(copy) + " " + quoted(dir / "mod.vpatch") + " --skip-mismatched");
    EXPECT_EQ(skipped.exitCode, 1);
    EXPECT_EQ(linesWith(skipped.out, "skipped").size(), 1u) << skipped.out;
    EXPECT_EQ(linesWith(skipped.out, "saved").size(), 2u) << skipped.out;
    // The result is the modified pack with the target's own period3 record put back: two records
    // from the patch, one left as the other change made it.
    EXPECT_EQ(readWholeFile(copy) == withRecord(modifiedBytes, "period3", 0, otherRecord), true);
}

TEST_F(ModdingCli, NamesJsonStdinAndHelp) {
    // Records by name; an unknown or ambiguous name is refused with the candidates.
    const CliRun byName = runCli("export " + quoted(pack()) + " period 3 劉備");
    EXPECT_EQ(byName.exitCode, 0);
    // "period 3" with a name and "period3" with a number are two spellings for the same record and
    // must print the same text. The hash goes to stderr, which keeps stdout to the record alone.
    EXPECT_EQ(byName.out, runCli("export " + quoted(pack()) + " period3 0").out);
    EXPECT_EQ(byName.err.rfind("sha256 ", 0), 0u) << byName.err;

    velmo::fixture::FixtureOptions twins;
    // Numbers 0 and 2 share one name, so even a name typed in full does not settle on a record. In
    // the ordinary pack, 青 alone fits both 青龍偃月刀 and 青釭劍. Either way the message lists each
    // candidate with its number, and that number can be used instead.
    twins.itemNames = {u"青龍偃月刀", u"方天畫戟", u"青龍偃月刀"};
    (void)velmo::fixture::writeFixturePack(dir / "twins.pak", twins);
    struct Refusal {
        std::string arguments;
        std::string says;
    };
    const Refusal refusals[] = {
        {"export " + quoted(dir / "twins.pak") + " item 青龍偃月刀", "0 青龍偃月刀、2 青龍偃月刀"},
        {"export " + quoted(pack()) + " item 青", "0 青龍偃月刀、4 青釭劍"},
        {"export " + quoted(pack()) + " item 倚天劍2", "velmo-pack list"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.arguments);
        const CliRun run = runCli(r.arguments);
        EXPECT_EQ(run.exitCode, 1);
        // A refusal leaves stdout empty, so redirecting the command to a file does not store an
        // error message as if it were a record.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }

    // JSON and the header line.
    const CliRun json = runCli("list " + quoted(pack()) + " period 3 --json");
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_NE(json.out.find("\"name\": \"劉備\""), std::string::npos) << json.out;
    // Periods count from 1 on the command line and from 0 in the fixture, so period 3 is
    // periodStarts[2].
    EXPECT_NE(json.out.find("\"offset\": " + std::to_string(fixture.periodStarts[2][0])),
              std::string::npos);
    const CliRun locate = runCli("locate --json " + quoted(pack()));
    EXPECT_NE(locate.out.find("\"file\": \"period5\""), std::string::npos) << locate.out;
    EXPECT_EQ(runCli("-H list " + quoted(pack()) + " item")
                  .out.rfind("number\toffset\tlength\tname\n0\t", 0),
              0u);

    // A record through stdin and stdout, with --expect the SHA-256 export printed.
    const CliRun exported = runCli("export " + quoted(pack()) + " item 丈八蛇矛 -o -");
    // "sha256 " is seven characters long and a SHA-256 in hex has 64, so this takes the hash and
    // nothing after it. If stderr were shorter than seven characters, substr would throw and the
    // test would fail here.
    const std::string sha = exported.err.substr(7, 64);
    writeFile(dir / "edit.txt", replaced(exported.out, "蛇矛", "蛇鉾"));
    // This has the full length of a SHA-256, so it is accepted as an argument and the import fails
    // with exit 1 when comparing it to the record. The short value "12" further down is a usage
    // error instead, exit 2.
    const std::string wrongSha(64, '0');
    const CliRun stale = runCli("import " + quoted(pack()) + " item 2 - --expect " + wrongSha +
                                " < " + quoted(dir / "edit.txt"));
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_NE(stale.err.find(wrongSha), std::string::npos) << stale.err;
    EXPECT_EQ(readWholeFile(pack()), original);
    const CliRun fresh = runCli("import " + quoted(pack()) + " item 2 - --expect " + sha + " < " +
                                quoted(dir / "edit.txt"));
    EXPECT_EQ(fresh.exitCode, 0) << fresh.all();
    EXPECT_EQ(readWholeFile(pack()) ==
                  withRecord(original, "item", 2, velmo::fixture::itemRecord(3, u"丈八蛇鉾", 0)),
              true);

    // Help and version on stdout, exit 0; wrong arguments exit 2.
    for (const char* arguments : {"--help", "apply --help", "import -h", "--version"}) {
        SCOPED_TRACE(arguments);
        const CliRun r = runCli(arguments);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(r.out.empty());
    }
    EXPECT_NE(runCli("--help", {}, "en").out.find("Exit codes"), std::string::npos);
    EXPECT_NE(runCli("--version").out.find(VELMO_VERSION), std::string::npos);
    // These fail on their arguments alone: no command, missing arguments, a --fit without a key, a
    // hash of the wrong length and a negative wait. Exit 2 and not 1 sets them apart from a
    // command that ran and was refused.
    for (const char* arguments : {"", "apply", "import x item 2 f --fit =",
                                  "import x item 2 f --expect 12", "--wait -1 locate x"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(runCli(arguments).exitCode, 2);
    }
}

TEST_F(ModdingCli, SpeaksChineseByDefaultAndEnglishWhenAsked) {
    // A patch of two records, applied to a copy in which one of them was changed meanwhile.
    const fs::path modified = dir / "modified.pak";
    std::string modifiedBytes =
        withRecord(original, "item", 2, velmo::fixture::itemRecord(3, u"丈八蛇鉾", 0));
    modifiedBytes =
        withRecord(modifiedBytes, "period3", 0, velmo::fixture::periodRecord(1, u"劉邦", 0));
    writeFile(modified, modifiedBytes);
    ASSERT_EQ(makePatch(modified, dir / "mod.vpatch").exitCode, 0);
    const fs::path copy = dir / "copy.pak";
    const std::string target =
        withRecord(original, "period3", 0, velmo::fixture::periodRecord(1, u"劉璋", 0));
    writeFile(copy, target);

    // Each case runs once per language. `chinese` and `english` hold pieces of the output that
    // must appear in their own language's run and must be absent from the other's. `forScripts` is
    // a single list because both runs have to give scripts the same lines.
    struct Case {
        const char* what;
        std::string arguments;
        int exitCode;
        std::vector<std::string> chinese; // what the user reads by default
        std::vector<std::string> english; // what the user reads under LANGUAGE=en
        // Empty by default, which suits the help and usage error cases: their stdout has no report
        // lines. Only the case that prints a report fills it in.
        std::vector<std::string> forScripts = {};
    };
    const Case cases[] = {
        {"the commands",
         "--help",
         0,
         {"velmo-pack：就地读取和修改 Qelvar2 数据包中的记录\n用法: velmo-pack [选项] 命令\n",
          "  apply                       在一个事务中应用补丁（- 为标准输入）",
          "\n退出码：\n  0  完成（", "  2  参数错误\n"},
         {"velmo-pack: reads and changes the records of a Qelvar2 data pack in place\n"
          "Usage: velmo-pack [OPTIONS] SUBCOMMAND\n",
          "  apply                       Apply a patch (- stdin) in one transaction",
          "\nExit codes:\n  0  done (", "  2  wrong arguments\n"}},
        {"a command's options",
         "apply --help",
         0,
         {"用法: velmo-pack apply [选项] PACK PATCH\n", "  PATCH 文本 必需             补丁\n",
          "  --check                     只报告会发生什么，什么也不写入\n"},
         {"Usage: velmo-pack apply [OPTIONS] PACK PATCH\n",
          "  PATCH TEXT REQUIRED         the patch\n",
          "  --check                     report what would happen; write nothing\n"}},
        {"a usage error",
         "list " + quoted(pack()) + " period 6",
         2,
         {"velmo-pack: period：K 应为 1 至 5 的数字，而不是 6\n"
          "运行 velmo-pack --help 查看所有命令。\n"},
         {"velmo-pack: period: K must be a number from 1 to 5, not 6\n"
          "Run velmo-pack --help for the commands.\n"}},
        // CLI11's own refusals, in the user's language too.
        {"a mistyped command",
         "--wait 3 expot " + quoted(pack()),
         2,
         {"velmo-pack: 没有“expot”这个命令\n"},
         {"velmo-pack: There is no command “expot”\n"}},
        {"an unknown option",
         "locate -Z " + quoted(pack()),
         2,
         {"velmo-pack: 没有 -Z 这个选项\n"},
         {"velmo-pack: There is no option -Z\n"}},
        {"a command after a command",
         "locate " + quoted(pack()) + " list",
         2,
         {"velmo-pack: 多余的参数：list\n"},
         {"velmo-pack: Not expected: list\n"}},
        {"a missing argument",
         "export " + quoted(pack()),
         2,
         {"velmo-pack: 缺少 RECORD\n"},
         {"velmo-pack: RECORD is required\n"}},
        {"a missing value",
         "locate " + quoted(pack()) + " --wait",
         2,
         {"velmo-pack: --wait 后面缺少值\n"},
         {"velmo-pack: --wait needs a value\n"}},
        {"a value out of range",
         "--wait 99999 locate " + quoted(pack()),
         2,
         {"velmo-pack: --wait 应为 0 至 86400 的数字，而不是 99999\n"},
         {"velmo-pack: --wait must be a number from 0 to 86400, not 99999\n"}},
        {"a value not offered",
         "mods install " + quoted(pack()) + " a.vpatch --prefer both",
         2,
         {"velmo-pack: --prefer 应为 mod,pack 之一，而不是 both\n"},
         {"velmo-pack: --prefer must be one of mod,pack, not both\n"}},
        {"too few patches",
         "mods merge a.vpatch -o m.vpatch",
         2,
         {"velmo-pack: PATCH 至少需要 2 个，只给了 1 个\n"},
         {"velmo-pack: PATCH needs at least 2 values, not 1\n"}},
        {"a refused patch",
         "apply " + quoted(copy) + " " + quoted(dir / "mod.vpatch"),
         1,
         {"\t有记录被拒绝，整批没有写入\n",
          "\t记录 period3 0（劉璋）的内容与补丁所依据的原内容不同\n"},
         {"\tAnother record was refused, so none was written\n",
          "\tRecord period3 0 (劉璋) differs from the text the patch was made against\n"},
         {"not-saved\titem\t2\t丈八蛇矛", "refused\tperiod3\t0\t劉璋",
          "total 2: refused 1 not-saved 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun chinese = runCli(c.arguments);
        const CliRun english = runCli(c.arguments, {}, "en");
        // Pointers are used so that the body can tell by address which run it has. All cases leave
        // the packs alone, the refused patch included, so the second run of a command starts from
        // the same state as the first.
        for (const CliRun* run : {&chinese, &english}) {
            const bool inEnglish = run == &english;
            SCOPED_TRACE(inEnglish ? "English" : "Chinese");
            EXPECT_EQ(run->exitCode, c.exitCode);
            for (const std::string& says : inEnglish ? c.english : c.chinese) {
                EXPECT_NE(run->all().find(says), std::string::npos) << says << "\n" << run->all();
            }
            for (const std::string& other : inEnglish ? c.chinese : c.english) {
                EXPECT_EQ(run->all().find(other), std::string::npos) << other;
            }
            EXPECT_EQ(forScripts(run->out), c.forScripts) << run->out;
        }
        // Record names are taken out first, because 丈八蛇矛 and 劉璋 stay Chinese in an English report.
        // What is left must hold no Chinese at all, which also catches an untranslated message
        // that no case lists.
        EXPECT_FALSE(holdsChinese(withoutNames(english.all()))) << english.all();
        EXPECT_EQ(readWholeFile(copy) == target, true);
    }
}

} // namespace

namespace {

// Inputs a bulk command must not wait on: refused at once (exit 1, a reason naming the input),
// the pack unchanged. (They are read before the pack is locked for writing, too.)
TEST_F(ModdingCli, BulkInputsThatAreNoRegularFilesAreRefusedAtOnce) {
    // Nobody writes to this FIFO, so a plain open for reading would block and the test would hang.
    // /dev/zero is the opposite case: it opens at once but never reaches an end.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const struct {
        std::string command;
        const char* input;
    } rows[] = {
        {"apply " + quoted(pack()) + " " + quoted(dir / "fifo"), "fifo"},
        {"apply " + quoted(pack()) + " /dev/zero", "/dev/zero"},
        {"apply " + quoted(pack()) + " " + quoted(dir / "folder"), "folder"},
        {"import-table " + quoted(pack()) + " item " + quoted(dir / "fifo"), "fifo"},
        {"import-table " + quoted(pack()) + " period 2 /dev/zero", "/dev/zero"},
        {"import " + quoted(pack()) + " item 2 " + quoted(dir / "fifo"), "fifo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // --wait 0 rules out waiting for the pack's lock, so a delay could come only from the
        // input itself. The message must hold the common reason and the name of the input at
        // fault.
        const CliRun r = runCli("--wait 0 " + row.command);
        EXPECT_EQ(r.exitCode, 1) << r.all();
        EXPECT_NE(r.err.find("不是一个普通文件"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(row.input), std::string::npos) << r.err;
        EXPECT_EQ(readWholeFile(pack()), original);
    }
}

// Nothing in an export folder is passed over in silence, and nothing outside it is read: each
// case refuses (exit 1) and writes nothing, even though another record's file is edited.
TEST_F(ModdingCli, ImportAllSkipsNothingAndReadsOnlyInsideTheFolder) {
    ASSERT_EQ(runCli("export-all " + quoted(pack()) + " " + quoted(dir / "clean")).exitCode, 0);
    // "secret" is a marker: if a command followed a link to this file and quoted its text in an
    // error, the word would turn up in the output, which is checked for each case.
    writeFile(dir / "outside.txt", "ITEM=secret\r\n");
    const struct {
        const char* name;
        // `spoil` damages a fresh copy of the export in one way. The cases that need the scratch
        // folder capture `this`, as they move or link things outside the copy.
        std::function<void(const fs::path& mod)> spoil;
        const char* says; // in the report or on stderr
    } cases[] = {
        {"a record file the manifest does not name",
         [](const fs::path& mod) {
             const fs::path manifest = mod / "manifest.txt";
             std::string text = readWholeFile(manifest);
             const std::size_t line = text.find("period3\t0\t");
             // Removes the whole manifest line with its line feed: if it starts at 100 and the
             // line feed is at 140, 41 characters go. Were the entry not there, erase would get a
             // position past the end and throw, so the case cannot pass on an intact manifest.
             text.erase(line, text.find('\n', line) + 1 - line);
             writeFile(manifest, text);
             // The file without an entry is also edited. Ignoring it would therefore lose a change
             // the user made, and that is why it has to be refused and not just passed over.
             writeFile(mod / "period3" / "000 劉備.txt",
                       replaced(readWholeFile(mod / "period3" / "000 劉備.txt"), "劉備", "劉邦"));
         },
         "不在清单中"},
        {"a record file that is a link out of the folder",
         [this](const fs::path& mod) {
             // The real file must go before the link can take its name. The manifest still lists
             // that name, so the refusal has to come from what the file is.
             fs::remove(mod / "item" / "005 七星寶刀.txt");
             fs::create_symlink(dir / "outside.txt", mod / "item" / "005 七星寶刀.txt");
         },
         "是一个链接"},
        {"a subfolder that is a link",
         [this](const fs::path& mod) {
             // The folder is moved away whole and linked back, so its files can still be reached
             // with their right contents. Nothing but the link itself can be the reason to refuse.
             fs::rename(mod / "period2", dir / "period2-elsewhere");
             fs::create_directory_symlink(dir / "period2-elsewhere", mod / "period2");
         },
         "period2"},
        {"a subfolder that is no folder",
         [](const fs::path& mod) {
             fs::remove_all(mod / "period4");
             writeFile(mod / "period4", "");
         },
         "period4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path mod = dir / "mod";
        fs::remove_all(mod);
        // One case moves a folder to this place, outside the copy, and a leftover there would make
        // a later rename fail. remove_all does not follow links, so clearing `mod` deletes a link
        // but not what it points to.
        fs::remove_all(dir / "period2-elsewhere");
        fs::copy(dir / "clean", mod, fs::copy_options::recursive);
        const fs::path item2 = mod / "item" / "002 丈八蛇矛.txt";
        // A valid edit is present in each case. If the spoiled entry were merely skipped, this
        // record would be saved and the checks for "saved" lines and for the pack's bytes would
        // fail.
        writeFile(item2, replaced(readWholeFile(item2), "蛇矛", "蛇鉾"));
        c.spoil(mod);
        const CliRun r = runCli("import-all " + quoted(pack()) + " " + quoted(mod));
        EXPECT_EQ(r.exitCode, 1) << r.all();
        EXPECT_NE(r.all().find(c.says), std::string::npos) << r.all();
        EXPECT_EQ(r.all().find("secret"), std::string::npos) << r.all();
        EXPECT_EQ(linesWith(r.out, "saved").size(), 0u) << r.out;
        EXPECT_EQ(readWholeFile(pack()), original);
    }
}

// Control characters in names and reasons never reach the terminal raw, and never add a field.
TEST_F(ModdingCli, ControlCharactersAreShownEscaped) {
    // Item 2's name, as long in BIG5 as before: an escape sequence, a tab and a bell.
    const std::string text = runCli("export " + quoted(pack()) + " item 2").out;
    // The new name has eight bytes (ESC, "[2J", tab, bell, "AB"), as many as the four BIG5
    // characters it replaces, so the import needs no fitting. The literal is split before "AB"
    // because A and B are hex digits and would otherwise be read as part of the \x07 escape.
    writeFile(dir / "named.txt", replaced(text, "丈八蛇矛",
                                          "\x1b[2J\t\x07"
                                          "AB"));
    const CliRun named =
        runCli("import " + quoted(pack()) + " item 2 " + quoted(dir / "named.txt"));
    ASSERT_EQ(named.exitCode, 0) << named.all();
    const CliRun list = runCli("list " + quoted(pack()) + " item");
    ASSERT_EQ(list.exitCode, 0) << list.all();
    EXPECT_NE(list.out.find("\t\\x1b[2J\\t\\x07AB\n"), std::string::npos) << list.out;
    // Checks both ways a control character can reach the terminal: stdout with a name stored in
    // the pack, and stderr with a name the user typed, which the refusal repeats.
    for (const std::string& run :
         {list.out, runCli("export " + quoted(pack()) + " item '\x1b'").err}) {
        EXPECT_EQ(run.find('\x1b'), std::string::npos) << run;
        EXPECT_EQ(run.find('\x07'), std::string::npos) << run;
    }
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // A row has four fields (number, offset, length, name) and so three tabs. A raw tab from
        // item 2's name would make it four and shift the columns for a script.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
    }
}

// A report that cannot be written after the records were committed is a warning (exit 0: the
// records are saved); a report lost before anything was written is a failure.
TEST_F(ModdingCli, ALostReportIsToldAndSavedRecordsStaySaved) {
    ASSERT_EQ(runCli("export-all " + quoted(pack()) + " " + quoted(dir / "mod")).exitCode, 0);
    const fs::path item2 = dir / "mod" / "item" / "002 丈八蛇矛.txt";
    writeFile(item2, replaced(readWholeFile(item2), "蛇矛", "蛇鉾"));
    // Writes to /dev/full fail as on a full disk. The report is lost after the records were
    // committed, so exit 0 with a warning keeps a script from taking the saved import for a failed
    // one.
    const CliRun full =
        runCli("import-all " + quoted(pack()) + " " + quoted(dir / "mod") + " >/dev/full");
    EXPECT_EQ(full.exitCode, 0) << full.all();
    EXPECT_NE(full.err.find("记录已经保存，但是报告无法写到标准输出"), std::string::npos)
        << full.err;
    const std::string saved = readWholeFile(pack());
    EXPECT_TRUE(saved != original);

    // A reader that goes away at once: no death by SIGPIPE, the same warning.
    ASSERT_EQ(runCli("export-all " + quoted(pack()) + " " + quoted(dir / "mod2")).exitCode, 0);
    // A second export is needed because item 2 has changed since the first. The file name carries
    // the record's new name, 丈八蛇鉾.
    const fs::path again = dir / "mod2" / "item" / "002 丈八蛇鉾.txt";
    writeFile(again, replaced(readWholeFile(again), "蛇鉾", "蛇槍"));
    const std::string status = (dir / "status").string();
    // `true` exits without reading, so the report goes to a pipe whose reader is leaving. The
    // pipeline's own status would be that of `true`, so the subshell writes the import's status to
    // a file; a death by SIGPIPE would be recorded there as 141 instead of 0.
    const std::string command = "(" + std::string(VELMO_PACK_CLI) + " import-all " +
                                quoted(pack()) + " " + quoted(dir / "mod2") + " 2>" +
                                quoted(dir / "err") + "; echo $? >" + status + ") | true";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readWholeFile(status), "0\n") << readWholeFile(dir / "err");
    EXPECT_TRUE(readWholeFile(pack()) != saved);

    // Nothing committed: the lost output is the command's failure.
    const CliRun list = runCli("list " + quoted(pack()) + " item >/dev/full");
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.err.find("无法写入标准输出"), std::string::npos) << list.err;
}

// A pack compared with itself, under any name, differs in nothing (and does not wait for its own
// lock).
TEST_F(ModdingCli, DiffOfAPackWithItselfIsEmpty) {
    fs::create_symlink(pack(), dir / "link.pak");
    for (const fs::path& other : {pack(), dir / "link.pak"}) {
        SCOPED_TRACE(other.string());
        // With --wait 0, a second attempt to lock the same pack would fail at once instead of
        // hanging. The link shows that the two names are recognised as one file even when the
        // paths differ. The output is still a patch, with its header line and no records.
        const CliRun r = runCli("--wait 0 diff " + quoted(pack()) + " " + quoted(other));
        EXPECT_EQ(r.exitCode, 0) << r.all();
        EXPECT_EQ(r.out, "velmo-patch 2\n");
        EXPECT_NE(r.err.find("同一个文件"), std::string::npos) << r.err;
    }
}

// find: one line per occurrence with the six fields; exit 1 when nothing is found, 2 for a
// query that cannot be searched for (before the pack is opened).
TEST_F(ModdingCli, FindPrintsEveryOccurrenceAndSaysWhenThereIsNone) {
    const CliRun found = runCli("find " + quoted(pack()) + " 劉");
    EXPECT_EQ(found.exitCode, 0) << found.all();
    // The column counts characters from 1: "NAME=" takes five, so 劉 is at 6. The anchored search
    // below matches the key as well and so reports column 1.
    EXPECT_EQ(found.out, "period3\t0\t劉備\t3\t6\tNAME=劉備\n");
    const CliRun anchored = runCli("find -E -i " + quoted(pack()) + " '^name=劉' --json");
    EXPECT_EQ(anchored.exitCode, 0) << anchored.all();
    EXPECT_NE(anchored.out.find("\"column\": 1,"), std::string::npos) << anchored.out;
    EXPECT_NE(anchored.out.find("\"file\": \"period3\""), std::string::npos) << anchored.out;
    const CliRun none = runCli("find " + quoted(pack()) + " 不在其中");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    // The pack named here does not exist, so exit 2 with a message about the expression shows that
    // the query is judged first. The pattern is one character long and the error is placed at
    // character 2, just past its end, where the closing bracket is missing.
    const CliRun bad = runCli("find -E " + quoted(dir / "missing.pak") + " '('");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("正则表达式在第 2 个字符处有误"), std::string::npos) << bad.err;
}

// Checking what a bulk command would do only reads: it works on a pack the user may only read
// (a read-only mount for root, whom file modes do not stop).
TEST_F(ModdingCli, DryRunsWorkOnAPackThatMayOnlyBeRead) {
    const fs::path folder = dir / "readonly";
    fs::create_directory(folder);
    fs::copy_file(pack(), folder / "game.pak");
    ASSERT_EQ(runCli("export-all " + quoted(pack()) + " " + quoted(dir / "mod")).exitCode, 0);
    ASSERT_EQ(runCli("table " + quoted(pack()) + " item -o " + quoted(dir / "item.csv")).exitCode,
              0);
    // A patch with a header and no records is enough here, as the commands have to open and read
    // the pack whatever the patch holds.
    writeFile(dir / "empty.vpatch", "velmo-patch 1\n");
    struct ReadOnly {
        fs::path folder;
        bool mounted = false;
        // Runs however the test ends, including the early returns of ASSERT and GTEST_SKIP. The
        // unmount has to come first: permissions cannot be changed while the folder is mounted
        // read-only, and the scratch folder could not be cleared with a mount still in it.
        ~ReadOnly() {
            if (mounted) {
                ::umount(folder.c_str());
            }
            fs::permissions(folder / "game.pak", fs::perms::owner_read | fs::perms::owner_write);
        }
    } readOnly{folder};
    fs::permissions(folder / "game.pak", fs::perms::owner_read);
    // Root may write to a file whatever its mode, so the chmod above is not enough. The folder is
    // bound onto itself and that mount is then made read-only, which leaves the rest of the file
    // system writable. Where mounting is not permitted the test is skipped.
    if (::geteuid() == 0) {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
        }
        // Set as soon as the bind mount stands and before the remount, so that the mount is also
        // undone if the remount fails.
        readOnly.mounted = true;
        ASSERT_EQ(
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }
    const std::string packPath = quoted(folder / "game.pak");
    // The pack cannot be written: a real import is refused.
    EXPECT_EQ(runCli("import-all " + packPath + " " + quoted(dir / "mod")).exitCode, 1);
    // The dry runs use files that were just exported and not edited. The real import of the same
    // folder is refused above, so their exit 0 shows that checking does not ask for write access
    // to the pack.
    for (const std::string& command :
         {"import-all " + packPath + " " + quoted(dir / "mod") + " --dry-run",
          "import-table " + packPath + " item " + quoted(dir / "item.csv") + " --dry-run",
          "apply " + packPath + " " + quoted(dir / "empty.vpatch") + " --check",
          "locate " + packPath, "list " + packPath + " item", "export " + packPath + " item 2",
          "table " + packPath + " item -o -", "diff " + quoted(pack()) + " " + packPath,
          "mods list " + packPath, "mods check " + packPath + " " + quoted(dir / "empty.vpatch")}) {
        SCOPED_TRACE(command);
        const CliRun r = runCli(command);
        EXPECT_EQ(r.exitCode, 0) << r.all();
    }
    EXPECT_EQ(readWholeFile(folder / "game.pak"), original);
}

} // namespace
