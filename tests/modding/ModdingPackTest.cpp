// The modding workflow on fixture packs: walking the records, export folders, tables and patches
// turned into plans, and the plans written with the pack's own save.
#include "CodePage.h"
#include "ExportFolder.h"
#include "ModdingError.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackRecords.h"
#include "PackTestSupport.h"
#include "Patch.h"
#include "Plans.h"
#include "RecordTable.h"
#include "Save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace velmo::modding;
using namespace velmo::records;
using velmo::encoding::CodePage;
using velmo::pack::Access;
using velmo::pack::OpenPack;

// The packs hold BIG5 text while the literals here are UTF-16, so any length or search made on
// record bytes has to go through this first. A Chinese character of these names takes two bytes in
// it, an ASCII one takes one.
std::string big5(const std::u16string& text) {
    return velmo::encoding::encode(CodePage::Big5, text).bytes;
}
// Export files are UTF-8, so searches in their text use this form; the same characters have other
// bytes, and other lengths, in a record.
std::string utf8(const std::u16string& text) {
    return velmo::encoding::toUtf8(text);
}

// Replaces `from` by `to` (of the same BIG5 length) in a record's bytes.
std::string replaced(std::string bytes, const std::u16string& from, const std::u16string& to) {
    // The first occurrence is the one replaced. The checks are EXPECT because an ASSERT can't be
    // used in a function that returns a value; a `from` that isn't there is reported, and then
    // `replace` at npos throws and ends the test.
    const std::size_t at = bytes.find(big5(from));
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(big5(from).size(), big5(to).size());
    return bytes.replace(at, big5(from).size(), big5(to));
}

class ModdingPack : public testing::Test {
protected:
    void SetUp() override {
        fixture = velmo::fixture::writeFixturePack(packPath());
        std::filesystem::create_directories(dir / "state");
        std::filesystem::permissions(dir / "state", std::filesystem::perms::owner_all);
    }
    std::filesystem::path packPath() const { return dir / "game.pak"; }

    // Every pack a test opens, whichever file it is, shares the state directory made in SetUp,
    // inside the test's own temporary directory. The default access is for reading; the `write`
    // helper asks for more.
    OpenPack open(const std::filesystem::path& path, Access access = Access::Read) const {
        velmo::pack::PackOptions options;
        options.stateDirectory = dir / "state";
        return OpenPack::open(path, access, options);
    }

    // Where record `number` of inner file `file` lies, from the builder's own bookkeeping.
    std::pair<std::int64_t, std::size_t> placeOf(const std::string& file, int number) const {
        const auto& starts =
            file == "item" ? fixture.itemStarts : fixture.periodStarts[file.back() - '1'];
        return {starts[number], static_cast<std::size_t>(starts[number + 1] - starts[number])};
    }
    std::string recordBytes(const std::filesystem::path& path, const std::string& file,
                            int number) const {
        const auto [offset, length] = placeOf(file, number);
        return testsupport::readFileBytes(path, offset, length);
    }
    void putRecord(const std::filesystem::path& path, const std::string& file, int number,
                   const std::string& bytes) const {
        ASSERT_EQ(bytes.size(), placeOf(file, number).second);
        testsupport::writeFileBytes(path, placeOf(file, number).first, bytes);
    }
    // The records a diff of the pack against `modified` lists, each checked against the packs'
    // bytes: its name as the editor's list shows it, the SHA-256 of its old bytes, its new text.
    std::vector<RecordId> diffedRecords(const std::filesystem::path& modified) const {
        std::vector<PatchRecord> diff;
        std::vector<InnerFile> files;
        std::vector<velmo::pack::RecordIndex> indexes;
        std::vector<RecordId> marked; // as the window marks them, from indexes it holds
        {
            OpenPack original = open(packPath());
            OpenPack changed = open(modified);
            diff = diffPacks(original, changed);
            files = velmo::records::innerFiles(original);
            for (const InnerFile& file : files) {
                indexes.push_back(indexOf(original, file));
                for (const std::size_t n :
                     differingRecordsIn(original, changed, file, indexes.back())) {
                    marked.push_back({file.id, static_cast<int>(n)});
                }
            }
        }
        std::vector<RecordId> listed;
        for (const PatchRecord& r : diff) {
            listed.push_back(r.id);
            for (std::size_t f = 0; f < files.size(); ++f) {
                if (files[f].id == r.id.file) {
                    EXPECT_EQ(r.name, indexes[f].names.at(static_cast<std::size_t>(r.id.number)));
                }
            }
            EXPECT_EQ(r.oldSha256, sha256Hex(recordBytes(packPath(), r.id.file, r.id.number)));
            EXPECT_EQ(big5(r.newText), recordBytes(modified, r.id.file, r.id.number));
        }
        EXPECT_EQ(marked, listed);
        return listed;
    }
    // The six inner files' bytes, in order.
    std::string innerFiles(const std::filesystem::path& path) const {
        std::string all =
            testsupport::readFileBytes(path, fixture.layout.item.offset, fixture.layout.item.size);
        for (const auto& range : fixture.layout.periods) {
            all += testsupport::readFileBytes(path, range.offset, range.size);
        }
        return all;
    }
    std::vector<RecordId> addresses() const { return addressesOf(fixture); }
    static std::vector<RecordId> addressesOf(const velmo::fixture::FixturePack& pack) {
        std::vector<RecordId> all;
        for (std::size_t n = 0; n < pack.itemNames.size(); ++n) {
            all.push_back({"item", static_cast<int>(n)});
        }
        for (int k = 0; k < 5; ++k) {
            for (std::size_t n = 0; n < pack.periodNames[k].size(); ++n) {
                all.push_back({"period" + std::to_string(k + 1), static_cast<int>(n)});
            }
        }
        return all;
    }

    // Writes a plan's edits as the import commands do: one transaction, each record only over
    // the bytes it was planned from.
    void write(const std::filesystem::path& path, const Plan& plan) const {
        OpenPack pack = open(path, Access::ReadWrite);
        const TransactionReport report =
            commit(pack, plan, {velmo::records::HistoryWhat::Apply, "test"});
        ASSERT_FALSE(report.anyRefused());
        ASSERT_EQ(report.count(Outcome::Saved), plan.edits.size());
        pack.close();
    }

    static std::vector<RecordId> planned(const Plan& plan) {
        std::vector<RecordId> edits;
        for (const PlannedEdit& e : plan.edits) {
            edits.push_back({e.id.file, e.id.number});
        }
        return edits;
    }
    static std::size_t count(const Plan& plan, Outcome outcome) {
        return static_cast<std::size_t>(
            std::count_if(plan.reports.begin(), plan.reports.end(),
                          [&](const RecordReport& r) { return r.outcome == outcome; }));
    }

    // Declared before `fixture`, and so destroyed after it; the packs and exports of a test live
    // below this directory.
    testsupport::TempDir dir;
    velmo::fixture::FixturePack fixture;
};

TEST_F(ModdingPack, WalkVisitsEveryRecordOnceInPackOrder) {
    OpenPack pack = open(packPath());
    std::vector<RecordId> seen;
    forEachRecord(pack, [&](const PackRecord& r) {
        seen.push_back(r.id);
        const auto [offset, length] = placeOf(r.id.file, r.id.number);
        EXPECT_EQ(r.place.offset, offset);
        EXPECT_EQ(r.bytes, testsupport::readFileBytes(packPath(), offset, length));
        EXPECT_EQ(r.name, r.id.file == "item"
                              ? fixture.itemNames[r.id.number]
                              : fixture.periodNames[r.id.file.back() - '1'][r.id.number]);
    });
    EXPECT_EQ(seen, addresses());
}

TEST_F(ModdingPack, ExportWritesEveryRecordAndImportingItUnchangedPlansNothing) {
    const std::filesystem::path out = dir / "export";
    {
        OpenPack pack = open(packPath());
        EXPECT_EQ(exportAll(pack, out).records, addresses().size());
    }
    // The name of an export file is the record's number in three digits, a space and the record's
    // name. The content must equal the record decoded from BIG5 and written as UTF-8, with its
    // line breaks kept.
    const std::string first = testsupport::readWholeFile(out / "item" / "000 青龍偃月刀.txt");
    EXPECT_EQ(first, utf8(velmo::encoding::decode(
                         CodePage::Big5, velmo::fixture::itemRecord(1, u"青龍偃月刀", 0))));
    EXPECT_TRUE(std::filesystem::exists(out / "period3" / "005 公孫瓚.txt"));
    const auto manifest = readManifest(testsupport::readWholeFile(out / "manifest.txt"));
    ASSERT_EQ(manifest.size(), addresses().size());
    // The manifest's hash is of the record's bytes in the pack, not of the UTF-8 file. That makes
    // it possible to tell at import whether the pack's record is still the one that was exported.
    EXPECT_EQ(manifest[0].sha256, sha256Hex(recordBytes(packPath(), "item", 0)));

    OpenPack pack = open(packPath());
    const Plan plan = planFromExport(pack, out);
    EXPECT_TRUE(plan.edits.empty());
    // Unchanged records are still reported, one by one, so an import that overlooked some files
    // would fail here even though it planned no edit.
    EXPECT_EQ(count(plan, Outcome::Unchanged), addresses().size());
}

// Links planted in the export folder, before the export or while it runs, never lead it out:
// a subfolder's link stops it, a manifest's link is replaced by the manifest.
TEST_F(ModdingPack, ExportWritesNothingThroughLinksPlantedInItsFolder) {
    const std::filesystem::path elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "keep.txt") << "mine";
    {
        const std::filesystem::path out = dir / "planted-folder";
        std::filesystem::create_directories(out);
        // A record folder that is really a link to `elsewhere`: following it would put the files
        // of period3 there. The export has to throw, and its message must hold the path of the
        // link.
        std::filesystem::create_directory_symlink(elsewhere, out / "period3");
        OpenPack pack = open(packPath());
        try {
            (void)exportAll(pack, out);
            ADD_FAILURE() << "exported through a link";
        } catch (const ModdingError& e) {
            EXPECT_NE(std::string(e.what()).find((out / "period3").string()), std::string::npos)
                << e.what();
        }
        // The export stopped partway, so it must leave no manifest that would make the folder look
        // complete.
        EXPECT_FALSE(std::filesystem::exists(out / "manifest.txt"));
    }
    {
        // The link appears once the record files are written, as the manifest is begun.
        const std::filesystem::path out = dir / "planted-manifest";
        // The hook is told the name and path of calls the export makes, which lets the test act at
        // one exact moment between two of them. A call may come without a path, hence the null
        // check.
        testsupport::InterceptedCalls calls;
        calls.intercept = [&](const char* call, const char* path, int) {
            // The manifest is first written as manifest.txt.new, and its opening is the moment to
            // plant the link under the final name. Putting the finished file in place must then
            // replace the link itself; writing through it would overwrite keep.txt.
            if (std::string(call) == "open" && path != nullptr &&
                std::string(path) == "manifest.txt.new") {
                std::filesystem::create_symlink(elsewhere / "keep.txt", out / "manifest.txt");
            }
            return 0;
        };
        OpenPack pack = open(packPath());
        EXPECT_EQ(exportAll(pack, out, calls).records, addresses().size());
        EXPECT_FALSE(std::filesystem::is_symlink(out / "manifest.txt"));
        EXPECT_EQ(readManifest(testsupport::readWholeFile(out / "manifest.txt")).size(),
                  addresses().size());
    }
    // Both halves of the test had links into this directory, so one look at the end serves for
    // both: no file was added, and keep.txt holds what it held.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(testsupport::readWholeFile(elsewhere / "keep.txt"), "mine");
}

TEST_F(ModdingPack, EditedExportFilesBecomeExactlyThoseEdits) {
    const std::filesystem::path out = dir / "export";
    {
        OpenPack pack = open(packPath());
        (void)exportAll(pack, out);
    }
    const auto edit = [&](const std::string& name, const std::u16string& from,
                          const std::u16string& to, bool lfWithBom) {
        std::string text = testsupport::readWholeFile(out / name);
        text.replace(text.find(utf8(from)), utf8(from).size(), utf8(to));
        if (lfWithBom) {
            std::string lf = "\xEF\xBB\xBF";
            for (char c : text) {
                if (c != '\r') {
                    lf += c;
                }
            }
            text = lf;
        }
        std::ofstream(out / name, std::ios::binary | std::ios::trunc) << text;
    };
    edit("item/003 倚天劍.txt", u"OWNER=0", u"OWNER=5", true);
    edit("period2/001 呂布.txt", u"LOYALTY=100", u"LOYALTY=099", false);
    edit("period5/006 羊祜.txt", u"CITY=洛陽", u"CITY=洛陽城", false); // two bytes longer

    OpenPack pack = open(packPath());
    const Plan strict = planFromExport(pack, out);
    EXPECT_EQ(planned(strict), (std::vector<RecordId>{{"item", 3}, {"period2", 1}}));
    ASSERT_TRUE(strict.anyRefused());
    const auto refused = std::find_if(strict.reports.begin(), strict.reports.end(),
                                      [](const auto& r) { return r.outcome == Outcome::Refused; });
    EXPECT_EQ(refused->id.file, "period5");
    const std::size_t length = placeOf("period5", 6).second;
    EXPECT_EQ(velmo::messages::text(refused->message),
              "数据长度不正确：记录 " + std::to_string(length) + " 字节，文本 " +
                  std::to_string(length + 2) + " 字节（多 2 字节）");

    const Plan fitted = planFromExport(pack, out, FitRequest{u"REMARK", std::nullopt});
    EXPECT_FALSE(fitted.anyRefused());
    ASSERT_EQ(planned(fitted),
              (std::vector<RecordId>{{"item", 3}, {"period2", 1}, {"period5", 6}}));
    EXPECT_EQ(count(fitted, Outcome::Unchanged), addresses().size() - 3);
    pack.close();

    std::vector<std::string> before;
    for (const RecordId& a : addresses()) {
        before.push_back(recordBytes(packPath(), a.file, a.number));
    }
    write(packPath(), fitted);

    const std::vector<RecordId> all = addresses();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const RecordId& a = all[i];
        std::string expected = before[i];
        if (a == RecordId{"item", 3}) {
            expected = replaced(expected, u"OWNER=0", u"OWNER=5");
        } else if (a == RecordId{"period2", 1}) {
            expected = replaced(expected, u"LOYALTY=100", u"LOYALTY=099");
        } else if (a == RecordId{"period5", 6}) {
            // The longer city is paid for with two dashes at the end of the REMARK line.
            const std::string city = big5(u"CITY=洛陽");
            expected.insert(expected.find(city) + city.size(), big5(u"城"));
            ASSERT_TRUE(expected.ends_with("----\r\n"));
            expected.erase(expected.size() - 4, 2);
        }
        EXPECT_EQ(recordBytes(packPath(), a.file, a.number), expected) << a.file << a.number;
    }
}

TEST_F(ModdingPack, ExportFilesOverRecordsChangedSinceAreRefused) {
    const std::filesystem::path out = dir / "export";
    {
        OpenPack pack = open(packPath());
        (void)exportAll(pack, out);
    }
    // Someone else changes two records after the export; the user edits one of their files.
    putRecord(packPath(), "item", 1,
              replaced(recordBytes(packPath(), "item", 1), u"OWNER=0", u"OWNER=7"));
    putRecord(packPath(), "item", 2,
              replaced(recordBytes(packPath(), "item", 2), u"OWNER=0", u"OWNER=7"));
    std::string text = testsupport::readWholeFile(out / "item/001 方天畫戟.txt");
    text.replace(text.find("OWNER=0"), 7, "OWNER=9");
    std::ofstream(out / "item/001 方天畫戟.txt", std::ios::binary | std::ios::trunc) << text;
    std::ofstream(out / "item/004 青釭劍.txt", std::ios::binary | std::ios::trunc) << "A\xFF";

    OpenPack pack = open(packPath());
    const Plan plan = planFromExport(pack, out);
    EXPECT_TRUE(plan.edits.empty());
    std::vector<std::pair<int, Outcome>> outcomes;
    for (const RecordReport& r : plan.reports) {
        if (r.id.file == "item" && r.id.number >= 1 && r.id.number <= 4) {
            outcomes.emplace_back(r.id.number, r.outcome);
        }
    }
    EXPECT_EQ(outcomes, (std::vector<std::pair<int, Outcome>>{{1, Outcome::Refused},
                                                              {2, Outcome::Unchanged},
                                                              {3, Outcome::Unchanged},
                                                              {4, Outcome::Refused}}));
    EXPECT_NE(velmo::messages::text(plan.reports[1].message).find("方天畫戟"), std::string::npos);
    EXPECT_NE(velmo::messages::text(plan.reports[4].message).find("item/004 青釭劍.txt"),
              std::string::npos);
}

TEST_F(ModdingPack, ExportFilesAreFoundByTheirNumber) {
    const std::filesystem::path out = dir / "export";
    {
        OpenPack pack = open(packPath());
        (void)exportAll(pack, out);
    }
    std::string text = testsupport::readWholeFile(out / "item/000 青龍偃月刀.txt");
    text.replace(text.find("OWNER=0"), 7, "OWNER=3");
    std::filesystem::remove(out / "item/000 青龍偃月刀.txt");
    std::ofstream(out / "item/000 my sword.txt", std::ios::binary) << text;
    std::filesystem::copy_file(out / "item/001 方天畫戟.txt", out / "item/001 copy.txt");
    std::filesystem::remove(out / "item/002 丈八蛇矛.txt");

    OpenPack pack = open(packPath());
    const Plan plan = planFromExport(pack, out);
    EXPECT_EQ(planned(plan), (std::vector<RecordId>{{"item", 0}}));
    EXPECT_EQ(plan.reports[1].outcome, Outcome::Refused);
    EXPECT_NE(velmo::messages::text(plan.reports[1].message).find("item/001 copy.txt"),
              std::string::npos);
    EXPECT_EQ(plan.reports[2].outcome, Outcome::Unchanged);
}

// A record file that cannot be made stops the export there: the first failure in record order is
// named with the system's reason, every record before it is written, none after it, and there is
// no manifest (the one of an earlier export is gone too), so the folder is never taken for an
// export. Nothing is written through a link left under a record's name, and a pipe under one is
// refused at once.
TEST_F(ModdingPack, ExportStopsAtTheFirstRecordFileItCannotWrite) {
    namespace fs = std::filesystem;
    // 90 records in each inner file: a failure far from the first or the last file too.
    velmo::fixture::FixtureOptions options;
    velmo::fixture::repeatDefaultNames(options, 90);
    const fs::path bigPack = dir / "big.pak";
    const velmo::fixture::FixturePack big = velmo::fixture::writeFixturePack(bigPack, options);
    const std::vector<RecordId> all = addressesOf(big);
    const fs::path out = dir / "export";
    const fs::path outside = dir / "outside.txt";
    const auto fileOf = [&](const RecordId& a) {
        return exportFileName(a, a.file == "item" ? big.itemNames[a.number]
                                                  : big.periodNames[a.file.back() - '1'][a.number]);
    };
    enum class Kind { Folder, Link, Pipe, File };
    struct Obstacle {
        Kind kind;
        RecordId at; // a record's file, or with the number -1 its inner file's folder
    };
    struct Case {
        std::vector<Obstacle> obstacles;
        RecordId firstUnwritten; // the first obstacle's: what the error names
        int error;
    };
    const std::vector<Case> cases{
        {{{Kind::Folder, {"period3", 60}}}, {"period3", 60}, EISDIR},
        {{{Kind::Link, {"item", 3}}}, {"item", 3}, ELOOP},
        {{{Kind::Pipe, {"period5", 0}}}, {"period5", 0}, ENXIO},
        {{{Kind::Folder, {"item", 2}}, {Kind::Folder, {"period2", 1}}}, {"item", 2}, EISDIR},
        {{{Kind::File, {"period2", -1}}}, {"period2", 0}, ENOTDIR},
        // The later folder fails while the earlier file may still wait to be written.
        {{{Kind::Folder, {"item", 80}}, {Kind::File, {"period1", -1}}}, {"item", 80}, EISDIR},
    };
    for (const Case& c : cases) {
        const RecordId& first = c.obstacles.front().at;
        const fs::path named = out / (first.number < 0 ? first.file : fileOf(first));
        SCOPED_TRACE(named.string());
        fs::remove_all(out);
        fs::remove(outside);
        fs::create_directories(out);
        std::ofstream(out / "manifest.txt", std::ios::binary) << "velmo-export-manifest 1\n";
        for (const auto& [kind, at] : c.obstacles) {
            const fs::path path = out / (at.number < 0 ? at.file : fileOf(at));
            fs::create_directories(path.parent_path());
            switch (kind) {
            case Kind::Folder:
                fs::create_directory(path);
                break;
            case Kind::Link:
                fs::create_symlink(outside, path);
                break;
            case Kind::Pipe:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
            case Kind::File:
                std::ofstream(path, std::ios::binary) << "x";
                break;
            }
        }

        std::string message;
        try {
            OpenPack pack = open(bigPack);
            (void)exportAll(pack, out);
        } catch (const ModdingError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(velmo::pack::displayPath(named)), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(out / "manifest.txt"));
        EXPECT_FALSE(fs::exists(outside));
        const auto unwritten = std::find(all.begin(), all.end(), c.firstUnwritten);
        ASSERT_NE(unwritten, all.end());
        for (auto a = all.begin(); a != all.end(); ++a) {
            EXPECT_EQ(fs::is_regular_file(out / fileOf(*a)), a < unwritten) << fileOf(*a);
        }
    }
}

TEST_F(ModdingPack, TableOfAnInnerFileAndBack) {
    OpenPack pack = open(packPath());
    std::vector<TableRecord> records;
    forEachRecord(pack, [&](const PackRecord& r) {
        if (r.id.file == "period1") {
            records.push_back({r.id.number, r.name, shownText(r.bytes)});
        }
    });
    const std::string csv = tableCsv(tableOf(records));
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFnumber,name,SEQUENCE,NAME,FORCE,WISDOM,CITY,BIO,"
                                "LOYALTY,REMARK\r\n0,張角,000001,張角,"));
    EXPECT_TRUE(planFromTable(pack, "period1", tableFromCsv(csv)).edits.empty());

    RecordTable table = tableFromCsv(csv);
    table.rows[2][8] = "099";    // LOYALTY of 張梁
    table.rows[4][2] = "0000X5"; // SEQUENCE of 皇甫嵩
    table.rows[5][6] = "長安城"; // CITY of 朱雋: two bytes too long, nothing to trim but REMARK
    const Plan plan = planFromTable(pack, "period1", table, FitRequest{u"REMARK", '-'});
    ASSERT_FALSE(plan.anyRefused());
    ASSERT_EQ(planned(plan),
              (std::vector<RecordId>{{"period1", 2}, {"period1", 4}, {"period1", 5}}));
    const std::u16string old = shownText(recordBytes(packPath(), "period1", 2));
    std::u16string expected = old;
    expected.replace(expected.find(u"LOYALTY=100"), 11, u"LOYALTY=099");
    EXPECT_EQ(plan.edits[0].newText, expected);
    EXPECT_EQ(plan.edits[0].oldBytes, recordBytes(packPath(), "period1", 2));
    EXPECT_EQ(velmo::messages::text(plan.reports[2].message), "改动：LOYALTY");
    EXPECT_EQ(velmo::messages::text(plan.reports[5].message), "改动：CITY");

    // A record in two rows: neither row is taken.
    RecordTable twice = table;
    twice.rows.push_back(twice.rows[2]);
    const Plan doubled = planFromTable(pack, "period1", twice, FitRequest{u"REMARK", '-'});
    EXPECT_EQ(planned(doubled), (std::vector<RecordId>{{"period1", 4}, {"period1", 5}}));
    EXPECT_EQ(count(doubled, Outcome::Refused), 2U);

    table.rows[3][1] = "not a number";
    table.rows[3][0] = "x";
    table.rows[6][0] = "99";
    const Plan bad = planFromTable(pack, "period1", table);
    EXPECT_EQ(count(bad, Outcome::Refused), 3U); // row 3, row 6, and 朱雋 without fitting
    // Columns no record of these rows has as a key, with values in them: the table is not for
    // these records, and nothing of it is planned. Empty ones (a key of rows taken out) are fine.
    for (const std::string column : {"HORSE", "FORCE#2"}) {
        SCOPED_TRACE(column);
        RecordTable foreign = tableFromCsv(csv);
        foreign.columns.push_back(column);
        for (auto& row : foreign.rows) {
            row.emplace_back();
        }
        EXPECT_TRUE(planFromTable(pack, "period1", foreign).edits.empty());
        foreign.rows[3].back() = "1";
        try {
            (void)planFromTable(pack, "period1", foreign);
            ADD_FAILURE() << "planned a table with a column of no key";
        } catch (const ModdingError& e) {
            EXPECT_NE(std::string(e.what()).find("表格的列 " + column + " 不是 period1"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(ModdingPack, DiffThenApplyReproducesTheModifiedPack) {
    const std::filesystem::path modified = dir / "mod.pak";
    const std::filesystem::path copy = dir / "copy.pak";
    (void)velmo::fixture::writeFixturePack(modified);
    (void)velmo::fixture::writeFixturePack(copy);
    putRecord(modified, "item", 0,
              replaced(recordBytes(modified, "item", 0), u"NAME=青龍偃月刀", u"NAME=青龍寶月刀"));
    putRecord(modified, "period3", 2,
              replaced(recordBytes(modified, "period3", 2), u"CITY=洛陽", u"CITY=成都"));
    // The last record of the last period file loses its final line break.
    std::string last = recordBytes(modified, "period5", 6);
    last.replace(last.size() - 2, 2, "--");
    putRecord(modified, "period5", 6, last);

    std::vector<PatchRecord> diff;
    {
        OpenPack original = open(packPath());
        OpenPack changed = open(modified);
        diff = diffPacks(original, changed);
    }
    ASSERT_EQ(diff.size(), 3U);
    EXPECT_EQ((std::vector<RecordId>{diff[0].id, diff[1].id, diff[2].id}),
              (std::vector<RecordId>{{"item", 0}, {"period3", 2}, {"period5", 6}}));
    EXPECT_EQ(diff[0].name, u"青龍偃月刀");
    EXPECT_EQ(diff[0].oldSha256, sha256Hex(recordBytes(packPath(), "item", 0)));
    EXPECT_EQ(big5(diff[2].newText), last);

    const std::string patchText = writePatch(diff);
    EXPECT_NE(patchText.find("| NAME=青龍寶月刀\n"), std::string::npos);
    EXPECT_NE(patchText.find("--\n\\ no line break\nend\n"), std::string::npos);
    const std::vector<PatchRecord> patch = parsePatch(patchText);
    {
        OpenPack target = open(copy);
        const Plan plan = planFromPatch(target, patch);
        ASSERT_FALSE(plan.anyRefused());
        EXPECT_EQ(plan.edits.size(), 3U);
        target.close();
        write(copy, plan);
    }
    EXPECT_EQ(innerFiles(copy), innerFiles(modified));
    // Applied once more, the patch finds every record already changed.
    OpenPack again = open(copy);
    const Plan twice = planFromPatch(again, patch);
    EXPECT_TRUE(twice.edits.empty());
    EXPECT_EQ(count(twice, Outcome::Unchanged), 3U);
}

TEST_F(ModdingPack, DiffListsExactlyTheChangedRecordsOfTheInnerFilesThatDiffer) {
    // Inner files of several 64 KiB chunks, so that a change can sit past the first one.
    velmo::fixture::FixtureOptions padded;
    padded.recordPadding = 30000;
    fixture = velmo::fixture::writeFixturePack(packPath(), padded);
    ASSERT_GT(fixture.layout.periods[1].size, 3 * 65536);
    const int lastOfPeriod2 = static_cast<int>(fixture.periodNames[1].size()) - 1;
    struct Case {
        const char* what;
        std::vector<RecordId> changed; // one byte of each record's padding changed
        bool headerByte;               // a byte of period4 before its first record changed
    };
    const std::vector<Case> cases{
        {"nothing changed", {}, false},
        {"one inner file, far into it", {{"period2", 1}, {"period2", lastOfPeriod2}}, false},
        {"only bytes outside any record", {}, true},
        {"two inner files and a header", {{"item", 0}, {"period5", 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path modified = dir / "mod.pak";
        (void)velmo::fixture::writeFixturePack(modified, padded);
        for (const RecordId& address : c.changed) {
            std::string bytes = recordBytes(modified, address.file, address.number);
            const std::size_t at = bytes.size() - 1000; // in the padding, far from the name
            bytes[at] = bytes[at] == 'x' ? 'y' : 'x';
            putRecord(modified, address.file, address.number, bytes);
        }
        if (c.headerByte) {
            testsupport::writeFileBytes(modified, fixture.layout.periods[3].offset + 100, "#");
        }
        EXPECT_EQ(diffedRecords(modified), c.changed);
    }
}

TEST_F(ModdingPack, DiffFindsEveryChangedByteWhereverItFallsAmongRecordsAndReads) {
    // Period files of 2,000 records (about 1.4 MB), read in many windows: changes at the very
    // first and last bytes of records, in neighbouring records, and at the end of an inner file.
    velmo::fixture::FixtureOptions many;
    velmo::fixture::repeatDefaultNames(many, 2000);
    fixture = velmo::fixture::writeFixturePack(packPath(), many);
    const int lastItem = static_cast<int>(fixture.itemNames.size()) - 1;
    struct Change {
        RecordId record;
        bool lastByte; // the record's last byte, else its first byte after the opening line's mark
    };
    std::vector<Change> spread;
    for (int n = 0; n < 2000; n += 37) {
        spread.push_back({{"period4", n}, n % 2 == 0});
    }
    struct Case {
        const char* what;
        std::vector<Change> changes;
    };
    const std::vector<Case> cases{
        {"last byte of one record, first of the next",
         {{{"period1", 10}, true}, {{"period1", 11}, false}}},
        {"first and last records of an inner file",
         {{{"period2", 0}, false}, {{"period2", 1999}, true}}},
        {"the last item's last byte", {{{"item", lastItem}, true}}},
        {"every 37th record of one inner file", spread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path modified = dir / "mod.pak";
        std::filesystem::copy_file(packPath(), modified,
                                   std::filesystem::copy_options::overwrite_existing);
        std::vector<RecordId> expected;
        for (const Change& change : c.changes) {
            std::string bytes = recordBytes(modified, change.record.file, change.record.number);
            // The last byte is the record's line break; the second is inside its opening line.
            char& b = change.lastByte ? bytes.back() : bytes[1];
            b = change.lastByte ? (b == '\n' ? ' ' : '\n') : (b == 'A' ? 'B' : 'A');
            if (change.lastByte) {
                bytes[bytes.size() - 2] = ' '; // the CR before it, so that no lone CR remains
            }
            putRecord(modified, change.record.file, change.record.number, bytes);
            expected.push_back(change.record);
        }
        EXPECT_EQ(diffedRecords(modified), expected);
    }
}

TEST_F(ModdingPack, DiffCarriesTheZeroPaddingOfTheLastItem) {
    velmo::fixture::FixtureOptions padded;
    // The item file then ends in 40 zero bytes, which count as part of the last item's record.
    padded.itemFileTrailingZeros = 40;
    fixture = velmo::fixture::writeFixturePack(packPath(), padded);
    const std::filesystem::path modified = dir / "mod.pak";
    const std::filesystem::path copy = dir / "copy.pak";
    (void)velmo::fixture::writeFixturePack(modified, padded);
    (void)velmo::fixture::writeFixturePack(copy, padded);
    const int last = static_cast<int>(fixture.itemNames.size()) - 1;
    std::string bytes = recordBytes(modified, "item", last);
    ASSERT_TRUE(bytes.ends_with(std::string(40, '\0')));
    bytes = replaced(bytes, u"OWNER=0", u"OWNER=8");
    // Counted from the end there are 40 zeros and before them CR LF, so the break begins at size -
    // 42. Putting dashes there gives the patch both special endings at once.
    bytes.replace(bytes.size() - 42, 2, "--"); // no line break before the padding now
    putRecord(modified, "item", last, bytes);

    std::vector<PatchRecord> diff;
    {
        OpenPack original = open(packPath());
        OpenPack changed = open(modified);
        diff = diffPacks(original, changed);
    }
    ASSERT_EQ(diff.size(), 1U);
    const std::string patch = writePatch(diff);
    // Both endings are noted after the text, the missing break first and then the number of zeros,
    // so the padding is carried as a count and not as bytes.
    EXPECT_NE(patch.find("\\ no line break\n\\ zero bytes 40\nend\n"), std::string::npos);
    {
        OpenPack target = open(copy);
        const Plan plan = planFromPatch(target, parsePatch(patch));
        ASSERT_EQ(plan.edits.size(), 1U);
        target.close();
        write(copy, plan);
    }
    // The parsed patch must restore the text without its break and all 40 zeros, or the record
    // would come out at another length.
    EXPECT_EQ(recordBytes(copy, "item", last), bytes);
    EXPECT_EQ(innerFiles(copy), innerFiles(modified));

    // Zero bytes inside the text cannot travel in a patch.
    bytes[10] = '\0';
    putRecord(modified, "item", last, bytes);
    OpenPack original = open(packPath());
    OpenPack changed = open(modified);
    EXPECT_THROW((void)diffPacks(original, changed), ModdingError);
}

TEST_F(ModdingPack, PatchOverADifferentRecordIsRefusedByName) {
    const std::filesystem::path modified = dir / "mod.pak";
    (void)velmo::fixture::writeFixturePack(modified);
    putRecord(modified, "item", 5,
              replaced(recordBytes(modified, "item", 5), u"OWNER=0", u"OWNER=1"));
    putRecord(modified, "period1", 1,
              replaced(recordBytes(modified, "period1", 1), u"CITY=洛陽", u"CITY=成都"));
    std::vector<PatchRecord> patch;
    {
        OpenPack original = open(packPath());
        OpenPack changed = open(modified);
        patch = diffPacks(original, changed);
    }
    // The user's pack already differs in one of the two records.
    putRecord(packPath(), "period1", 1,
              replaced(recordBytes(packPath(), "period1", 1), u"LOYALTY=100", u"LOYALTY=050"));
    OpenPack target = open(packPath());
    const Plan plan = planFromPatch(target, parsePatch(writePatch(patch)));
    EXPECT_TRUE(plan.anyRefused());
    ASSERT_EQ(plan.reports.size(), 2U);
    EXPECT_EQ(plan.reports[0].outcome, Outcome::Planned);
    EXPECT_EQ(plan.reports[1].outcome, Outcome::Refused);
    EXPECT_NE(velmo::messages::text(plan.reports[1].message).find("張寶"), std::string::npos)
        << velmo::messages::text(plan.reports[1].message);
}

} // namespace

namespace {

// 恢复原版 writes the original's bytes as they were read for the comparison, and only over the
// bytes this pack's record held when it was read: a record changed since is refused by its name
// and nothing at all is written.
// The bytes a plan carries are the fitted text's, and exactly what the commit writes: the record
// as expected from its old bytes, one digit longer and one filler byte shorter.
TEST_F(ModdingPack, AFittedEditsBytesAreWhatLandsOnDisk) {
    const std::string old = recordBytes(packPath(), "period1", 5);
    std::string expected = old;
    expected.replace(expected.find("LOYALTY=100\r\n"), 13, "LOYALTY=1000\r\n");
    expected.erase(expected.rfind("-\r\n"), 1);
    ASSERT_EQ(expected.size(), old.size());
    std::u16string text = shownText(old);
    text.replace(text.find(u"LOYALTY=100"), 11, u"LOYALTY=1000");
    const std::string before = testsupport::readWholeFile(packPath());
    OpenPack pack = open(packPath(), Access::ReadWrite);
    const Plan plan = planFromText(pack, {"period1", 5}, text, FitRequest{u"REMARK", '-'});
    ASSERT_EQ(plan.edits.size(), 1U);
    EXPECT_EQ(plan.edits[0].newBytes, expected);
    EXPECT_EQ(plan.edits[0].oldBytes, old);
    EXPECT_EQ(check(pack, plan).count(Outcome::WouldSave), 1U);
    const TransactionReport report =
        commit(pack, plan, {velmo::records::HistoryWhat::Import, "test"});
    pack.close();
    EXPECT_EQ(report.count(Outcome::Saved), 1U);
    std::string after = before;
    after.replace(static_cast<std::size_t>(placeOf("period1", 5).first), expected.size(), expected);
    EXPECT_EQ(testsupport::readWholeFile(packPath()), after);
}

TEST_F(ModdingPack, RestoreWritesTheOriginalOnlyOverTheBytesThatWereRead) {
    const std::string read = recordBytes(packPath(), "item", 5);
    const std::string originalBytes = replaced(read, u"OWNER=0", u"OWNER=1");
    const std::string otherProgram = replaced(read, u"OWNER=0", u"OWNER=7");
    std::string lone = originalBytes;
    lone[lone.find('\n')] = 'x'; // a lone CR: no text a record can be written as
    struct Case {
        const char* what;
        std::string packHolds; // record item 5 when the restore is planned
        std::string original;  // the original's bytes as they were compared
        Outcome outcome;
        const char* named; // the refusal's words, with the record's name
    };
    const Case cases[] = {
        {"as read", read, originalBytes, Outcome::Planned, nullptr},
        {"changed since it was read", otherProgram, originalBytes, Outcome::Refused, "已被改动"},
        {"already the original", read, read, Outcome::Unchanged, nullptr},
        {"original is no text", read, lone, Outcome::Refused, "不是可以写回的文本"},
        {"original of another length", read, originalBytes + " ", Outcome::Refused,
         "不是可以写回的文本"},
    };
    const std::string before = testsupport::readWholeFile(packPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putRecord(packPath(), "item", 5, c.packHolds);
        const std::string held = testsupport::readWholeFile(packPath());
        OpenPack pack = open(packPath(), Access::ReadWrite);
        const auto [offset, length] = placeOf("item", 5);
        const Plan plan = planRestore(
            pack, {{{{"item", 5}, u"七星寶刀", {offset, static_cast<std::int64_t>(length)}, read},
                    c.original}});
        ASSERT_EQ(plan.reports.size(), 1U);
        EXPECT_EQ(plan.reports[0].outcome, c.outcome);
        if (c.named != nullptr) {
            const std::string message = velmo::messages::text(plan.reports[0].message);
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_NE(message.find("七星寶刀"), std::string::npos) << message;
        }
        const TransactionReport report =
            commit(pack, plan, {velmo::records::HistoryWhat::Restore, "test"});
        pack.close();
        if (c.outcome == Outcome::Planned) {
            EXPECT_EQ(report.count(Outcome::Saved), 1U);
            std::string expected = held;
            expected.replace(static_cast<std::size_t>(offset), length, c.original);
            EXPECT_EQ(testsupport::readWholeFile(packPath()), expected);
        } else {
            EXPECT_EQ(testsupport::readWholeFile(packPath()), held);
        }
        putRecord(packPath(), "item", 5, read);
        ASSERT_EQ(testsupport::readWholeFile(packPath()), before);
    }
}

} // namespace
