// The editing session, command sequence by command sequence: what the session holds after each
// sequence, and what the pack, the INI file and velmo.ini hold on disk, byte for byte.
#include "EditingSession.h"

#include "EditorFiles.h"
#include "FixturePack.h"
#include "History.h"
#include "LineBreaks.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "ReportText.h"
#include "Settings.h"
#include "TakeBack.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

using velmo::editor::EditingSession;
using velmo::editor::RecordList;
using velmo::editor::SaveOutcome;
using velmo::editor::SavePlan;
namespace fixture = velmo::fixture;
namespace pack = velmo::pack;

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Changes the first occurrence only. A `from` that is not in the text fails the case and is
// printed, so a changed fixture cannot quietly turn an edit into a save of the text as it was
// loaded.
QString replaced(QString text, const QString& from, const QString& to) {
    const auto at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
}

// Two packs with their inner files at different places, an unpacked INI file, velmo.ini, and a
// session that persists the pack it opens into that velmo.ini.
struct World {
    // The order of these members matters. `dir` comes first because settingsFile and session build
    // their paths from it, and because members are destroyed in reverse order: the folder goes
    // last, after everything that refers to files in it.
    testsupport::TempDir dir;
    fixture::FixturePack one;
    fixture::FixturePack two;
    std::string oneBefore;
    std::string twoBefore;
    std::string iniBefore = "[ITEM]\r\nNAME=\xAB\x43\xC0\x73\xA4\x4D\r\nPRICE=1\r\n"; // 青龍刀
    velmo::settings::SettingsFile settingsFile{qpath(dir / "velmo.ini")};
    EditingSession session;

    // The session keeps its state in a folder inside the temporary one. A case that looks at the
    // pack's history has to open the pack with the same folder in its options, or it would not be
    // looking at what this session wrote.
    World() : session(pack::PackOptions{&pack::SystemCalls::real(), dir / "state", {}, {}}) {
        one = fixture::writeFixturePack(dir / "one.pak");
        fixture::FixtureOptions other;
        // The inner files start elsewhere than in one.pak, so an offset or a name kept by mistake
        // after a change of pack gives a wrong record or a wrong list instead of passing by
        // chance.
        other.firstFileOffset = 52'000'000;
        other.itemNames = {u"雌雄雙股劍", u"古錠刀", u"鐵脊蛇矛", u"七星刀", u"的盧馬"};
        two = fixture::writeFixturePack(dir / "two.pak", other);
        // Taken before the session opens either pack. The cases build the bytes they expect from
        // these copies, so a stray write anywhere in a pack shows up, not only one inside the
        // edited record.
        oneBefore = testsupport::readWholeFile(dir / "one.pak");
        twoBefore = testsupport::readWholeFile(dir / "two.pak");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a session can read the file. Binary mode keeps the CR LF pairs exactly as they stand in
        // iniBefore.
        std::ofstream(dir / "a.ini", std::ios::binary) << iniBefore;
        // The callback holds `this`, so a World must stay where it was built and not be copied or
        // moved. settingsFile is declared before session and therefore outlives it.
        session.setPersistPack([this](const QString& path, const pack::PackLayout& layout) {
            settingsFile.writePack(path, layout);
        });
    }

    [[nodiscard]] QString pak(const char* name) const { return qpath(dir / name); }
    // Reads the file anew at each call, so a case can take one copy before a command and another
    // after it and compare the two.
    [[nodiscard]] std::string disk(const char* name) const {
        return testsupport::readWholeFile(dir / name);
    }
    [[nodiscard]] pack::RecordPlace itemPlace(const fixture::FixturePack& p, std::size_t n) const {
        // A record reaches up to the start of the next one, so its length is the distance between
        // two starts. itemStarts therefore needs an entry after n, for the last item too.
        return {p.itemStarts[n], p.itemStarts[n + 1] - p.itemStarts[n]};
    }
    // `before` with item n's record replaced by `record`.
    [[nodiscard]] static std::string withRecord(std::string before, const pack::RecordPlace& place,
                                                const std::string& record) {
        // Only a record of the same length may be put in: a longer or shorter one would move every
        // byte after it, and the comparison with the whole pack would fail far from the cause.
        EXPECT_EQ(static_cast<std::int64_t>(record.size()), place.length);
        before.replace(static_cast<std::size_t>(place.offset), record.size(), record);
        return before;
    }
};

// An edit of item n of `w.one` with its name replaced by `name` (as long in BIG5), planned
// against `bytes` (the record's own when empty).
velmo::records::PlannedEdit renamingEdit(World& w, std::size_t n, const QString& name,
                                         std::string bytes = {}) {
    const pack::RecordPlace place = w.itemPlace(w.one, n);
    // Passing other bytes makes an edit whose idea of the record does not match the pack. As empty
    // stands for the record's own bytes, an edit that expects an empty record cannot be made here.
    if (bytes.empty()) {
        bytes = w.oneBefore.substr(static_cast<std::size_t>(place.offset),
                                   static_cast<std::size_t>(place.length));
    }
    const QString oldName = QString::fromStdU16String(w.one.itemNames[n]);
    // The record is read from the copy of the pack in memory, not from the disk, so building an
    // edit takes no lock. The temporary storage lives to the end of this statement, by which time
    // the text has been copied into a QString.
    const QString text = velmo::editor::editorText(QString::fromStdU16String(
        pack::loadRecord(*std::make_unique<pack::MemoryStorage>(w.oneBefore), place).text));
    // The name is replaced in the editor's form of the text, then the text is turned back into the
    // stored form. newText and newBytes thus describe the same record, one as UTF-16 and the other
    // in BIG5.
    std::u16string newText =
        velmo::editor::storedText(replaced(text, oldName, name)).toStdU16String();
    std::string newBytes = velmo::encoding::encode(velmo::encoding::CodePage::Big5, newText).bytes;
    return {{"item", static_cast<int>(n)},
            w.one.itemNames[n],
            place,
            std::move(newText),
            std::move(bytes),
            std::move(newBytes)};
}

// A plan of these edits and nothing else.
velmo::records::Plan planOf(std::vector<velmo::records::PlannedEdit> edits) {
    velmo::records::Plan plan;
    // Each edit gets its own report, in the same order and marked as planned. This has to come
    // before the edits are moved into the plan, since the loop still reads their ids and names.
    for (const auto& e : edits) {
        plan.reports.push_back({e.id, e.name, velmo::records::Outcome::Planned, {}, std::nullopt});
    }
    plan.edits = std::move(edits);
    return plan;
}

// The text record `place` of one.pak holds on disk now, as the editor shows it.
QString textOnDisk(World& w, const pack::RecordPlace& place) {
    // Works on a copy of the file in memory and so holds nothing open: the session can go on to
    // write the pack straight after this check.
    pack::MemoryStorage disk(w.disk("one.pak"));
    return velmo::editor::editorText(QString::fromStdU16String(pack::loadRecord(disk, place).text));
}

struct Case {
    const char* name;
    // Runs the commands and checks them in between, on a World of its own. An ASSERT that fails
    // leaves only this function, which still ends the case because the test body does nothing
    // after the call.
    std::function<void(World&)> commandsAndChecks;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of Case. Without it a
// failing parameter would be printed as raw bytes rather than by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SessionCase : public ::testing::TestWithParam<Case> {};

TEST_P(SessionCase, HoldsAndWritesWhatItShould) {
    // A new World for each case: new packs, a new velmo.ini and a new session. The cases write to
    // their files, so sharing one would make the results depend on their order.
    World w;
    GetParam().commandsAndChecks(w);
}

const Case kCases[] = {
    {"FailedIniOpenKeepsTheFileAndItsText", // case 1
     [](World& w) {
         w.session.openIniFile(w.pak("a.ini"));
         const QString loaded = w.session.textAsLoaded();
         // The open fails after a.ini was already loaded. The path and the text have to stay
         // together: a new path with the old text, or the old path with no text, would make the
         // next save destroy a file.
         EXPECT_THROW(w.session.openIniFile(w.pak("missing.ini")), velmo::editor::FileError);
         ASSERT_NE(w.session.iniFile(), nullptr);
         EXPECT_EQ(w.session.iniFile()->path, w.pak("a.ini"));
         EXPECT_EQ(w.session.textAsLoaded(), loaded);
         EXPECT_FALSE(w.session.packRecordMode());
         // The save still goes to a.ini, with the text shown, never an empty file.
         const QString edited =
             replaced(loaded, QStringLiteral("PRICE=1"), QStringLiteral("PRICE=2"));
         EXPECT_EQ(w.session.planSave(edited).kind, SavePlan::Kind::WriteIniFile);
         EXPECT_EQ(w.session.planSave(edited).iniPath, w.pak("a.ini"));
         EXPECT_TRUE(w.session.save(edited).saved());
         EXPECT_EQ(w.disk("a.ini"), "[ITEM]\r\nNAME=\xAB\x43\xC0\x73\xA4\x4D\r\nPRICE=2\r\n");
         // The text just saved is now the one that edits are measured against, so the same string
         // that was a change before the save is none after it.
         EXPECT_FALSE(w.session.isModified(edited));
     }},
    {"AnotherPackLeavesNothingOfTheFormerOne", // case 2
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         // Gives the session a period, its index and a loaded record of one.pak, so that the
         // checks after the second open have something that could have been left behind.
         w.session.choosePeriod(3);
         w.session.loadPeriodRecord(1);
         ASSERT_TRUE(w.session.openPack(w.pak("two.pak")));
         EXPECT_EQ(w.session.packPath(), w.pak("two.pak"));
         EXPECT_EQ(w.session.layout(), w.two.layout);
         // Periods are numbered from 1, and 0 means that none is chosen. The item index, by
         // contrast, is filled by opening the pack, without a further command.
         EXPECT_EQ(w.session.period(), 0);
         EXPECT_EQ(w.session.periodIndex().count(), 0u);
         EXPECT_EQ(w.session.record(), nullptr);
         EXPECT_EQ(w.session.textAsLoaded(), QString());
         EXPECT_EQ(w.session.planSave(QString()).kind, SavePlan::Kind::Nothing);
         EXPECT_EQ(w.session.itemIndex().names, w.two.itemNames);
         // A record now comes from two.pak at two.pak's places, and is saved there.
         w.session.loadItem(2);
         ASSERT_NE(w.session.record(), nullptr);
         EXPECT_EQ(w.session.record()->place, w.itemPlace(w.two, 2));
         const QString edited = replaced(w.session.textAsLoaded(), QStringLiteral("鐵脊蛇矛"),
                                         QStringLiteral("鐵脊蛇鉾"));
         const SavePlan plan = w.session.planSave(edited);
         EXPECT_EQ(plan.kind, SavePlan::Kind::WriteRecord);
         EXPECT_EQ(plan.packPath, w.pak("two.pak"));
         EXPECT_EQ(plan.record, velmo::records::itemRecord(2));
         EXPECT_EQ(plan.place, w.itemPlace(w.two, 2));
         EXPECT_TRUE(w.session.save(edited).saved());
         // The fixture numbers its records from 1 and the session from 0, so item 2 is built as
         // record 3. The whole pack is compared, which also shows that nothing outside the record
         // was touched.
         EXPECT_TRUE(w.disk("two.pak") ==
                     World::withRecord(w.twoBefore, w.itemPlace(w.two, 2),
                                       fixture::itemRecord(3, u"鐵脊蛇鉾", 0)));
         EXPECT_TRUE(w.disk("one.pak") == w.oneBefore);
     }},
    {"APackWithoutDirectoryChangesNothing", // case 2, the other way out
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.choosePeriod(2);
         w.session.loadItem(0);
         const std::string settingsBefore = w.disk("velmo.ini");
         fixture::FixtureOptions none;
         none.withDirectory = false;
         fixture::writeFixturePack(w.dir / "none.pak", none);
         // A pack without a directory is answered with false, not with an exception, and before
         // anything is replaced or persisted: the former pack, its period, its record and
         // velmo.ini all stay.
         EXPECT_FALSE(w.session.openPack(w.pak("none.pak")));
         EXPECT_EQ(w.session.packPath(), w.pak("one.pak"));
         EXPECT_EQ(w.session.period(), 2);
         // The chosen period counts from 1 and the fixture's lists from 0, so period 2 is
         // periodNames[1].
         EXPECT_EQ(w.session.periodIndex().names, w.one.periodNames[1]);
         ASSERT_NE(w.session.record(), nullptr);
         EXPECT_EQ(w.session.record()->place, w.itemPlace(w.one, 0));
         EXPECT_EQ(w.disk("velmo.ini"), settingsBefore);
     }},
    {"AFailedLoadKeepsTheRecordItsNameAndItsEntry", // case 4
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(1);
         // A copy, not the pointer: the session's own record may be replaced by the next load, and
         // a comparison through the pointer would then compare the record with itself.
         const velmo::editor::HeldRecord before = *w.session.record();
         {
             // An open for writing keeps the session out until the end of this block. The block
             // has to close before the save further down, which needs the pack for itself.
             pack::OpenPack other =
                 pack::OpenPack::open(w.dir / "one.pak", pack::Access::ReadWrite);
             EXPECT_THROW(w.session.loadItem(4), pack::PackLockedError);
         }
         ASSERT_NE(w.session.record(), nullptr);
         // The entry must still be 1, not the 4 that was asked for. The save below renames the
         // list entry of the held record, so a wrong number here would put the new name on item 4.
         EXPECT_EQ(w.session.record()->entry, 1u);
         EXPECT_EQ(w.session.record()->place, before.place);
         EXPECT_EQ(w.session.record()->nameLine, before.nameLine);
         EXPECT_EQ(w.session.chosenItem(), 1u);
         const QString edited = replaced(w.session.textAsLoaded(), QStringLiteral("方天畫戟"),
                                         QStringLiteral("方天寶戟"));
         const SaveOutcome saved = w.session.save(edited);
         EXPECT_TRUE(saved.saved());
         EXPECT_TRUE(saved.renamedEntry);
         EXPECT_EQ(w.session.itemIndex().names[1], u"方天寶戟");
         EXPECT_EQ(w.session.itemIndex().names[4], w.one.itemNames[4]);
         EXPECT_TRUE(w.disk("one.pak") ==
                     World::withRecord(w.oneBefore, w.itemPlace(w.one, 1),
                                       fixture::itemRecord(2, u"方天寶戟", 0)));
     }},
    {"ARecordChangedSinceLoadingIsNotOverwritten", // case 6
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(2);
         const auto place = w.itemPlace(w.one, 2);
         const std::string theirs = fixture::itemRecord(3, u"丈八點鋼矛", 0);
         testsupport::writeFileBytes(w.dir / "one.pak", place.offset, theirs);
         const std::string changed = w.disk("one.pak");
         const QString mine = replaced(w.session.textAsLoaded(), QStringLiteral("丈八蛇矛"),
                                       QStringLiteral("丈八蛇鉾"));
         const SaveOutcome refused = w.session.save(mine);
         EXPECT_TRUE(refused.refusedFor(pack::SaveRefusal::Reason::ChangedSinceLoaded));
         EXPECT_TRUE(velmo::editor::reportText(refused.report)
                         .refused.join(u'\n')
                         .contains(w.pak("one.pak")));
         EXPECT_TRUE(w.disk("one.pak") == changed);
         // The refused text still counts as modified, so the user's edit is not taken for saved.
         // The way on is to reload, which makes the bytes now on disk the ones that the next save
         // is checked against.
         EXPECT_TRUE(w.session.isModified(mine));
         // Reloading shows their record; a save then writes over it.
         w.session.reload();
         EXPECT_TRUE(w.session.textAsLoaded().contains(QStringLiteral("丈八點鋼矛")));
         EXPECT_EQ(w.session.record()->entry, 2u);
         const QString again = replaced(w.session.textAsLoaded(), QStringLiteral("丈八點鋼矛"),
                                        QStringLiteral("丈八點鐵矛"));
         EXPECT_TRUE(w.session.save(again).saved());
         EXPECT_TRUE(
             w.disk("one.pak") ==
             World::withRecord(w.oneBefore, place, fixture::itemRecord(3, u"丈八點鐵矛", 0)));
     }},
    {"AnUnchangedTextOverARecordChangedSinceLoadingIsNoSave", // case 6, nothing edited
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(2);
         const std::string theirs = fixture::itemRecord(3, u"丈八點鋼矛", 0);
         testsupport::writeFileBytes(w.dir / "one.pak", w.itemPlace(w.one, 2).offset, theirs);
         const std::string changed = w.disk("one.pak");
         // The text the editor loaded is not the record's any more: saving it is refused too, not
         // taken for a save that had nothing to write.
         const SaveOutcome refused = w.session.save(w.session.textAsLoaded());
         EXPECT_TRUE(refused.refusedFor(pack::SaveRefusal::Reason::ChangedSinceLoaded));
         EXPECT_TRUE(w.disk("one.pak") == changed);
     }},
    {"ARecordNumberedOtherwiseSinceLoadingIsNotOverwritten", // case 6, the same bytes
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(2);
         // Another program breaks the opening line of item 0 in place: the records after it are
         // numbered one less, and the bytes the editor loaded as item 2 are item 1's now.
         testsupport::writeFileBytes(w.dir / "one.pak", w.one.itemStarts[0], "[ITEX]");
         // [ITEX] is as long as [ITEM], so no byte of item 2 has moved or changed. A check of its
         // place and bytes alone would let the save through; what no longer holds is the record's
         // number.
         const std::string changed = w.disk("one.pak");
         const QString mine = replaced(w.session.textAsLoaded(), QStringLiteral("丈八蛇矛"),
                                       QStringLiteral("丈八蛇鉾"));
         const SaveOutcome refused = w.session.save(mine);
         EXPECT_TRUE(refused.refusedFor(pack::SaveRefusal::Reason::ChangedSinceLoaded));
         EXPECT_TRUE(w.disk("one.pak") == changed);
         // Nor is a write of item 2 entered in the history.
         const pack::PackOptions options{&pack::SystemCalls::real(), w.dir / "state", {}, {}};
         pack::OpenPack pack =
             pack::OpenPack::open(w.dir / "one.pak", pack::Access::ReadWrite, options);
         const std::optional<velmo::records::History> history =
             velmo::records::History::open(pack, false);
         // Both outcomes show that no write was entered: the pack has no history at all, or it has
         // one without entries.
         EXPECT_TRUE(!history || history->list().empty());
     }},
    {"AnIniFileChangedSinceOpeningIsNotOverwritten", // case 6, INI files
     [](World& w) {
         w.session.openIniFile(w.pak("a.ini"));
         const std::string theirs = "[ITEM]\r\nPRICE=9\r\n";
         std::ofstream(w.dir / "a.ini", std::ios::binary) << theirs;
         const QString mine = w.session.textAsLoaded() + QStringLiteral("X=1\n");
         // The refusal has to come before the file is opened for writing, since opening it would
         // already empty the other program's version.
         EXPECT_TRUE(
             w.session.save(mine).refusedFor(pack::SaveRefusal::Reason::ChangedSinceLoaded));
         EXPECT_EQ(w.disk("a.ini"), theirs);
         // A file that has been deleted counts as changed too. Saving must not bring it back, so
         // the check afterwards is that it does not exist, not only that the save was refused.
         std::filesystem::remove(w.dir / "a.ini");
         EXPECT_TRUE(
             w.session.save(mine).refusedFor(pack::SaveRefusal::Reason::ChangedSinceLoaded));
         EXPECT_FALSE(std::filesystem::exists(w.dir / "a.ini"));
     }},
    {"TheSamePeriodAndTheSameRecordAreReadAgain", // case 7
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.choosePeriod(3);
         EXPECT_EQ(w.session.periodIndex().names, w.one.periodNames[2]);
         // Another program renames 關羽; choosing the period again shows it.
         const std::int64_t at = w.one.periodStarts[2][1];
         // Period 3 is list 2 and its second record is entry 1, while the fixture calls that
         // record number 2. 關公 is as long as 關羽 in BIG5, so the records behind it stay where they
         // are.
         testsupport::writeFileBytes(w.dir / "one.pak", at, fixture::periodRecord(2, u"關公", 0));
         w.session.choosePeriod(3);
         EXPECT_EQ(w.session.periodIndex().names[1], u"關公");
         w.session.loadPeriodRecord(1);
         EXPECT_EQ(w.session.chosenPeriodRecord(), 1u);
         testsupport::writeFileBytes(w.dir / "one.pak", at, fixture::periodRecord(2, u"雲長", 0));
         // The same entry is already loaded, yet it has to be read from the pack again: a shortcut
         // for an unchanged choice would go on showing 關公.
         w.session.loadPeriodRecord(1);
         EXPECT_TRUE(w.session.textAsLoaded().contains(QStringLiteral("雲長")));
         // Another period: the record stays in the editor, its entry is no longer listed.
         w.session.choosePeriod(1);
         ASSERT_NE(w.session.record(), nullptr);
         // Entry 1 belonged to the list of period 3. Kept after the change, it would point at the
         // second record of period 1, which is not the one in the editor.
         EXPECT_EQ(w.session.chosenPeriodRecord(), std::nullopt);
     }},
    {"PathAndOffsetsReachVelmoIniInOneWrite", // case 8
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         const auto& l = w.one.layout;
         std::string expected = "[path]\r\npath=" + (w.dir / "one.pak").string() +
                                "\r\n\r\n[wuping]\r\ndwaddr=" + std::to_string(l.item.offset) +
                                "\r\ndwsize=" + std::to_string(l.item.size) +
                                "\r\n\r\n[address]\r\n";
         // The keys count from 1 and the layout from 0: k = 0 gives d1 and k = 4 gives d5. All
         // offsets come first and all sizes after them, in a section of their own, hence the
         // second loop.
         for (int k = 0; k < 5; ++k) {
             expected +=
                 "d" + std::to_string(k + 1) + "=" + std::to_string(l.periods[k].offset) + "\r\n";
         }
         expected += "\r\n[size]\r\n";
         for (int k = 0; k < 5; ++k) {
             expected +=
                 "s" + std::to_string(k + 1) + "=" + std::to_string(l.periods[k].size) + "\r\n";
         }
         // The file is compared as a whole, so the order of the sections, the blank lines and the
         // CR LF ends are fixed along with the values.
         EXPECT_EQ(w.disk("velmo.ini"), expected);
     }},
    {"AFailedPersistLeavesTheFormerPack", // case 8, the write fails
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(0);
         const std::string settingsBefore = w.disk("velmo.ini");
         // Replaces the callback only after one.pak was opened and persisted. It writes to a
         // folder that does not exist, so the error comes out of openPack while the real velmo.ini
         // is not touched.
         w.session.setPersistPack([](const QString&, const pack::PackLayout&) {
             velmo::settings::SettingsFile("/nonexistent-folder/velmo.ini")
                 .writePack(QStringLiteral("x"), {});
         });
         // The second pack is a good one and only the persisting fails. The session must still not
         // end up between the two: path, index, record and velmo.ini all have to be those of
         // one.pak.
         EXPECT_THROW((void)w.session.openPack(w.pak("two.pak")), velmo::settings::SettingsError);
         EXPECT_EQ(w.session.packPath(), w.pak("one.pak"));
         EXPECT_EQ(w.session.itemIndex().names, w.one.itemNames);
         ASSERT_NE(w.session.record(), nullptr);
         EXPECT_EQ(w.session.record()->place, w.itemPlace(w.one, 0));
         EXPECT_EQ(w.disk("velmo.ini"), settingsBefore);
     }},
    {"RefusedSavesWriteNothing",
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(3);
         // One ASCII character is one byte in BIG5, so the text is exactly one byte too long. The
         // message checked below gives the same numbers: the record's length, the length plus one,
         // and the difference of 1.
         const QString longer = w.session.textAsLoaded() + QStringLiteral("x");
         EXPECT_EQ(w.session.planSave(longer).kind, SavePlan::Kind::Refuse);
         const SaveOutcome refused = w.session.save(longer);
         EXPECT_FALSE(refused.saved());
         EXPECT_TRUE(refused.refusedFor(pack::SaveRefusal::Reason::WrongLength));
         const auto length = w.itemPlace(w.one, 3).length;
         ASSERT_EQ(refused.report.records.size(), 1u);
         EXPECT_EQ(QString::fromStdString(velmo::messages::text(refused.report.records[0].message)),
                   QStringLiteral("数据长度不正确：记录 %1 字节，文本 %2 字节（多 1 字节）")
                       .arg(length)
                       .arg(length + 1));
         EXPECT_TRUE(w.disk("one.pak") == w.oneBefore);
         // A session that never opened anything has nowhere to save to. The answer is an outcome
         // with no document, not an exception.
         EditingSession empty;
         EXPECT_EQ(empty.save(QStringLiteral("text")).document, SaveOutcome::Document::None);
     }},
    {"AFailedIndexBuildKeepsTheFormerIndex",
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.choosePeriod(2);
         {
             // A save elsewhere holds the pack (readers would share it).
             pack::OpenPack other =
                 pack::OpenPack::open(w.dir / "one.pak", pack::Access::ReadWrite);
             EXPECT_THROW(w.session.choosePeriod(4), pack::PackLockedError);
         }
         EXPECT_EQ(w.session.period(), 2);
         EXPECT_EQ(w.session.periodIndex().names, w.one.periodNames[1]);
         // At start, a pack that cannot be opened leaves the session without one.
         EditingSession fresh;
         // Restoring fails with an exception here and leaves the session without a pack. The same
         // session can then restore another one, which shows that the failure left nothing in the
         // way.
         EXPECT_THROW(fresh.restorePack(w.pak("gone.pak"), w.one.layout), pack::PackError);
         EXPECT_FALSE(fresh.hasPack());
         fresh.restorePack(w.pak("one.pak"), w.one.layout);
         EXPECT_EQ(fresh.itemIndex().names, w.one.itemNames);
     }},
    {"APatchWritesAllItsRecordsAndReloadsTheHeldOne",
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(3);
         const QString held = w.session.textAsLoaded();
         const velmo::records::Plan writes = planOf({renamingEdit(w, 1, QStringLiteral("甲乙丙丁")),
                                                     renamingEdit(w, 3, QStringLiteral("丙丁戊"))});
         // The new names have four and three characters, like these. Two bytes each in BIG5 then
         // keep both records at their length; a changed fixture name stops the case here instead
         // of as a refused write.
         ASSERT_EQ(w.one.itemNames[1].size(), 4u);
         ASSERT_EQ(w.one.itemNames[3].size(), 3u);
         // Item 3 is both in the editor and in the plan, and that is why the session has to load
         // it again after the write. Item 1 is only in the plan.
         EXPECT_TRUE(w.session.holdsAnyOf(writes));
         const auto outcome =
             w.session.applyPlan(writes, {velmo::records::HistoryWhat::Apply, "test"});
         ASSERT_TRUE(outcome.report.written)
             << velmo::editor::reportText(outcome.report).refusal().toStdString();
         EXPECT_EQ(outcome.report.count(velmo::records::Outcome::Saved), 2u);
         EXPECT_TRUE(outcome.reloadedHeld);
         // Both records hold the new names; every byte outside them is as it was.
         const auto p1 = w.itemPlace(w.one, 1);
         const auto p3 = w.itemPlace(w.one, 3);
         EXPECT_TRUE(textOnDisk(w, p1).contains(QStringLiteral("甲乙丙丁")));
         EXPECT_TRUE(textOnDisk(w, p3).contains(QStringLiteral("丙丁戊")));
         std::string after = w.disk("one.pak");
         std::string before = w.oneBefore;
         // Cutting both records out of both copies leaves just the bytes around them to compare.
         // With p1 cut first, the offset of p3 would be too large by p1's length.
         for (const auto& p : {p3, p1}) { // the later record first: offsets stay right
             after.replace(static_cast<std::size_t>(p.offset), static_cast<std::size_t>(p.length),
                           "");
             before.replace(static_cast<std::size_t>(p.offset), static_cast<std::size_t>(p.length),
                            "");
         }
         EXPECT_TRUE(after == before);
         // The editor's record is loaded again: its text, its bytes and the list's names are new.
         ASSERT_NE(w.session.record(), nullptr);
         EXPECT_EQ(w.session.textAsLoaded(),
                   replaced(held, QString::fromStdU16String(w.one.itemNames[3]),
                            QStringLiteral("丙丁戊")));
         const std::string disk = w.disk("one.pak");
         // The held bytes have to be the new ones as well as the text: a save is checked against
         // them, so old bytes would make the next save look like a change by another program.
         EXPECT_TRUE(w.session.record()->bytes == disk.substr(static_cast<std::size_t>(p3.offset),
                                                              static_cast<std::size_t>(p3.length)));
         EXPECT_EQ(w.session.itemIndex().names[1], u"甲乙丙丁");
         EXPECT_EQ(w.session.itemIndex().names[3], u"丙丁戊");
         // The reloaded record saves over the new bytes.
         EXPECT_TRUE(w.session.save(w.session.textAsLoaded()).saved());
     }},
    {"APatchWithOneMismatchedRecordWritesNothing",
     [](World& w) {
         ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
         w.session.loadItem(1);
         const QString held = w.session.textAsLoaded();
         // As long as the real record but with other content, so it is the comparison of the bytes
         // that stops the plan and not the check of the length.
         const std::string otherBytes(static_cast<std::size_t>(w.itemPlace(w.one, 2).length), '0');
         const auto outcome = w.session.applyPlan(
             planOf({renamingEdit(w, 1, QStringLiteral("甲乙丙丁")),
                     renamingEdit(w, 2, QStringLiteral("戊己庚辛"), otherBytes)}),
             {velmo::records::HistoryWhat::Apply, "test"});
         EXPECT_FALSE(outcome.report.written);
         const QString told = velmo::editor::reportText(outcome.report).refusal();
         EXPECT_TRUE(told.contains(QStringLiteral("物品 2 ") +
                                   QString::fromStdU16String(w.one.itemNames[2])))
             << told.toStdString();
         EXPECT_TRUE(told.contains(QStringLiteral("没有写入任何记录")));
         EXPECT_TRUE(w.disk("one.pak") == w.oneBefore);
         // The edit of item 1, the held record, was a good one. It still must not reach the editor
         // or the list, because the plan is written as a whole or not at all.
         EXPECT_EQ(w.session.textAsLoaded(), held);
         EXPECT_EQ(w.session.itemIndex().names, w.one.itemNames);
         // A text of the wrong length is refused by the transaction, also writing nothing.
         auto longer = renamingEdit(w, 1, QStringLiteral("甲乙丙丁"));
         // Text and bytes grow together and so still agree with each other; the only thing wrong
         // is that the record no longer fits its place. The good edit stands first in the plan and
         // must not be written either.
         longer.newText += u"x";
         longer.newBytes += "x";
         const auto refused =
             w.session.applyPlan(planOf({renamingEdit(w, 2, QStringLiteral("戊己庚辛")), longer}),
                                 {velmo::records::HistoryWhat::Apply, "test"});
         EXPECT_FALSE(refused.report.written);
         EXPECT_TRUE(velmo::editor::reportText(refused.report)
                         .refusal()
                         .contains(QStringLiteral("数据长度不正确")));
         EXPECT_TRUE(w.disk("one.pak") == w.oneBefore);
         // A pack another program holds is not written either, and the session is unchanged.
         {
             // An open for reading is enough to keep a write out, whereas loads and index builds
             // fail only while another holder has the pack open for writing. This arrives as an
             // exception, not as a refusal in the report.
             pack::OpenPack other = pack::OpenPack::open(w.dir / "one.pak", pack::Access::Read);
             EXPECT_THROW(
                 (void)w.session.applyPlan(planOf({renamingEdit(w, 2, QStringLiteral("戊己庚辛"))}),
                                           {velmo::records::HistoryWhat::Apply, "test"}),
                 pack::PackLockedError);
         }
         EXPECT_TRUE(w.disk("one.pak") == w.oneBefore);
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, SessionCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest makes this a part of the test's name, so each Case::name
                             // has to be unique and made of letters, digits and underscores only.
                             return std::string(info.param.name);
                         });

// The first length is counted in BIG5 bytes: 6 for [ITEM], 2 for its line break, 5 for NAME=, 2
// for 中 and 2 for the last break make 17.
TEST(SessionText, LengthsAndNamesAsARecordHoldsThem) {
    // Every line break is CR LF in a record: one byte more than the editor's "\n".
    EXPECT_EQ(velmo::editor::recordLength(QStringLiteral("[ITEM]\nNAME=中\n")).bytes, 17);
    // 剑 is a simplified character that BIG5 does not have. Its position counts the editor's
    // characters, with a line break as one: A, break, B and break are 0 to 3, so it is 4.
    const auto unheld = velmo::editor::recordLength(QStringLiteral("A\nB\n剑")).unheld;
    ASSERT_EQ(unheld.size(), 1u);
    EXPECT_EQ(unheld[0].position, 4u);
    EXPECT_EQ(velmo::editor::entryNameOf(QStringLiteral("NAME=青龍刀")), QStringLiteral("青龍刀"));
    // The name begins after the length of NAME=, counted in bytes. 名字 takes four and the fifth
    // falls inside 青, which is dropped whole, leaving 龍刀. Counted in characters, nothing would be
    // left.
    EXPECT_EQ(velmo::editor::entryNameOf(QStringLiteral("名字青龍刀")), QStringLiteral("龍刀"));
    EXPECT_EQ(velmo::editor::periodName(1), QStringLiteral("黄巾之乱"));
    EXPECT_EQ(velmo::editor::periodName(5), QStringLiteral("三国归魏"));
    // The names are the catalogue's, so an English window names the periods in English.
    velmo::messages::setLanguage(velmo::messages::Language::English);
    EXPECT_EQ(velmo::editor::periodName(4), QStringLiteral("Battle of Red Cliffs"));
    // The language holds for the whole program, and other cases here compare messages in Chinese.
    // The check above is an EXPECT, so this line is reached even when it fails.
    velmo::messages::setLanguage(velmo::messages::Language::Chinese);
}

// The editor's save enters the pack's history as an entry of the record it wrote, and taking that
// entry back puts the bytes the editor loaded back.
TEST(SessionHistory, ASaveEntersTheHistoryAndTakingItBackRestoresTheLoadedBytes) {
    World w;
    ASSERT_TRUE(w.session.openPack(w.pak("one.pak")));
    w.session.loadItem(1);
    const QString edited =
        replaced(w.session.textAsLoaded(), QStringLiteral("方天畫戟"), QStringLiteral("方天寶戟"));
    ASSERT_TRUE(w.session.save(edited).saved());
    const pack::PackOptions options{&pack::SystemCalls::real(), w.dir / "state", {}, {}};
    // This can succeed only if the session does not hold the pack between its commands. The
    // options name the session's own state folder, where the entry of the save is looked for.
    pack::OpenPack pack = pack::OpenPack::open(w.dir / "one.pak", pack::Access::ReadWrite, options);
    std::optional<velmo::records::History> history = velmo::records::History::open(pack, false);
    ASSERT_TRUE(history.has_value());
    const std::vector<velmo::records::HistoryEntry> entries = history->list();
    // One save makes one entry; opening the pack and loading the record add none.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].what, velmo::records::HistoryWhat::Editor);
    EXPECT_EQ(entries[0].label, "item 1 方天畫戟"); // the record as it was chosen
    EXPECT_EQ(entries[0].records, (std::vector<velmo::records::RecordId>{{"item", 1}}));
    ASSERT_TRUE(velmo::modding::takeBackEntry(pack, *history, entries[0].id, {}, false).written);
    // Compared with the whole pack from before the session, so taking the entry back has to
    // restore the record exactly and leave no other trace in the pack.
    EXPECT_TRUE(w.disk("one.pak") == w.oneBefore);
}

} // namespace
