// The pack's history: every write of every kind enters it, any entry can be taken back from the
// middle, key by key over later changes, and after a kill anywhere the history holds an entry
// exactly when the pack holds its records. What lands on disk is compared with texts made here
// independently (the original record with the expected keys set, fitted on REMARK).
#include "History.h"

#include "CodePage.h"
#include "Files.h"
#include "ModRegistry.h"
#include "ModdingError.h"
#include "Mods.h"
#include "PackWithOriginals.h"
#include "Plans.h"
#include "RecordTable.h"
#include "TakeBack.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <set>

namespace {

using namespace velmo;
using records::History;
using records::HistoryWhat;
using records::RecordId;
using testsupport::withKeys;

std::string big5(std::u16string_view text) {
    return encoding::encode(encoding::CodePage::Big5, text).bytes;
}

using Keys = std::map<std::u16string, std::u16string>;
using Change = std::map<RecordId, Keys>; // per record, the keys a write sets

// The writes of the table: each of another kind, each setting keys no other write sets, on
// records they share.
enum class Write { Import, Apply, ImportTable, Mod };
// Item 1 is shared by Import and Apply, item 2 by Apply and ImportTable, item 3 by ImportTable and
// Mod. Because no key of a record appears in two writes, the expected text is the same in whatever
// order the writes come and go. A key set twice would turn a take-back into a conflict.
const std::map<Write, Change> kChanges{
    {Write::Import, {{{"item", 1}, {{u"PRICE", u"9999"}}}}},
    {Write::Apply, {{{"item", 1}, {{u"NAME", u"Alpha"}}}, {{"item", 2}, {{u"PRICE", u"1"}}}}},
    {Write::ImportTable, {{{"item", 2}, {{u"EFFECT", u"+5"}}}, {{"item", 3}, {{u"TYPE", u"9"}}}}},
    {Write::Mod,
     {{{"item", 3}, {{u"NAME", u"Serpent Spear"}}}, {{"period1", 0}, {{u"CITY", u"Luoyang"}}}}},
};

// Fixture whose helpers write, entries and takeBack each open the pack for themselves and let it
// go on return. No open pack or history is kept between calls, so each step starts from what the
// step before left on disk.
class HistoryTest : public testsupport::PackWithOriginals {
protected:
    using Original = testsupport::OriginalRecord;

    void SetUp() override { reset(); }

    // A fresh pack and no history.
    void reset() {
        // The state folder has to go along with the pack: tests that call reset in a loop would
        // otherwise risk finding the entries of the round before.
        std::filesystem::remove_all(state.path() / "packs");
        writePack();
    }

    // The result of patchText is dereferenced unchecked, so this is only for records whose bytes
    // have a text form.
    std::u16string recordText(const RecordId& id) { return *modding::patchText(recordBytes(id)); }

    // The pack's text of the record with `keys` set on what it holds now.
    std::u16string changedNow(const RecordId& id, const Keys& keys) {
        // The target length is that of the record's place in the pack, not of its current text.
        // The result therefore fits the same slot, and tests can also write it straight into the
        // file.
        return withKeys(recordText(id), keys, originals.at(id).place.length);
    }

    // Every record the table's writes touch holds the original with the keys of `standing` set.
    void expectPackHolds(const std::set<Write>& standing) {
        std::map<RecordId, Keys> keys;
        for (const auto& [write, change] : kChanges) {
            for (const auto& [id, set] : change) {
                // Creates an empty key set even for a write that no longer stands, so that a
                // record whose writes were all taken back is still compared, with its untouched
                // original.
                keys[id];
                if (standing.count(write) > 0) {
                    keys[id].insert(set.begin(), set.end());
                }
            }
        }
        for (const auto& [id, set] : keys) {
            // Comparing inside EXPECT_TRUE makes a failure show the record's id and its text in
            // UTF-8 instead of two raw Big5 strings.
            EXPECT_TRUE(recordBytes(id) == big5(expected(id, set)))
                << records::toString(id) << ": " << encoding::toUtf8(recordText(id));
        }
    }

    // Makes one write of the table by the route that belongs to its kind. Import, Apply and
    // ImportTable start from what the pack holds now, so they build on earlier writes, whereas Mod
    // starts from the originals, as a mod made for an unchanged pack would.
    records::TransactionReport write(Write w) {
        const Change& change = kChanges.at(w);
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        switch (w) {
        case Write::Import: {
            // Only the first record of the change is written. A second record added to Import in
            // the table would be expected by expectPackHolds but never reach the pack.
            const auto& [id, keys] = *change.begin();
            return records::commit(pack, records::planFromText(pack, id, changedNow(id, keys)),
                                   {HistoryWhat::Import, "import"});
        }
        case Write::Apply: {
            std::vector<modding::PatchRecord> patch;
            for (const auto& [id, keys] : change) {
                const std::string now = recordBytes(id);
                // The hash, the new text and the old text all describe the record as it is at this
                // moment, so the patch matches the pack even after other writes.
                patch.push_back({id, originals.at(id).name, records::sha256Hex(now),
                                 changedNow(id, keys), modding::patchText(now)});
            }
            return records::commit(pack, modding::planFromPatch(pack, patch),
                                   {HistoryWhat::Apply, "apply"});
        }
        case Write::ImportTable: {
            std::vector<modding::TableRecord> rows;
            for (const auto& [id, keys] : change) {
                // Only the number goes into the row, as the table is planned for "item" as a
                // whole. A record of another kind in this change would land on the item with the
                // same number.
                rows.push_back({id.number, originals.at(id).name, changedNow(id, keys)});
            }
            return records::commit(
                pack,
                modding::planFromTable(pack, "item", modding::tableOf(rows),
                                       records::FitRequest{u"REMARK", std::nullopt}),
                {HistoryWhat::ImportTable, "table.csv"});
        }
        case Write::Mod: {
            std::vector<modding::PatchRecord> patch;
            for (const auto& [id, keys] : change) {
                const Original& o = originals.at(id);
                // Hash and old text are those of the original record, not of the pack's present
                // one.
                patch.push_back({id, o.name, records::sha256Hex(o.bytes), expected(id, keys),
                                 modding::patchText(o.bytes)});
            }
            return modding::installMod(pack, "mod", modding::writePatch(patch), patch, {}, false)
                .report;
        }
        }
        // Each case returns, so this is reached only by a value outside the enumeration.
        return {};
    }

    // A pack without a history gives an empty list, so tests may count entries before the first
    // write. The newest entry comes first, which is why front() is used to fetch the id of the
    // write just made.
    std::vector<records::HistoryEntry> entries() {
        pack::OpenPack pack = open(pack::Access::Read);
        const std::optional<History> history = History::open(pack, false);
        return history ? history->list() : std::vector<records::HistoryEntry>{};
    }

    // The history is dereferenced unchecked, so at least one write must have been made before.
    // With the default options a conflicting key is refused rather than settled.
    records::TransactionReport takeBack(std::int64_t id, modding::TakeBackOptions o = {}) {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        std::optional<History> history = History::open(pack, false);
        return modding::takeBackEntry(pack, *history, id, o, false);
    }
};

TEST_F(HistoryTest, EveryWriteEntersTheHistoryAndTakesBackFromTheMiddleInEveryOrder) {
    // next_permutation returns false once it wraps round to the sorted order, so starting from the
    // enumeration's own order is what makes the loop visit all 4! = 24 orders.
    std::vector<Write> order{Write::Import, Write::Apply, Write::ImportTable, Write::Mod};
    int orders = 0;
    do {
        SCOPED_TRACE(testing::Message() << "order " << orders);
        reset();
        std::map<Write, std::int64_t> entryOf;
        // Mod comes before ImportTable because both touch item 3 and the mod's patch carries the
        // original's hash: at this point item 3 and period1 0 are still as they were.
        for (const Write w : {Write::Import, Write::Apply, Write::Mod, Write::ImportTable}) {
            ASSERT_TRUE(write(w).written);
            entryOf[w] = entries().front().id;
        }
        const std::vector<records::HistoryEntry> listed = entries();
        ASSERT_EQ(listed.size(), 4u);
        // The list runs opposite to the order of writing, so the last write, ImportTable, is at
        // index 0 and the mod at index 1.
        EXPECT_EQ(listed[0].what, HistoryWhat::ImportTable);
        EXPECT_EQ(listed[1].what, HistoryWhat::ModsInstall);
        EXPECT_TRUE(listed[1].installedMod);
        EXPECT_EQ(listed[2].what, HistoryWhat::Apply);
        EXPECT_EQ(listed[2].records, (std::vector<RecordId>{{"item", 1}, {"item", 2}}));
        EXPECT_EQ(listed[3].what, HistoryWhat::Import);

        std::set<Write> standing{Write::Import, Write::Apply, Write::ImportTable, Write::Mod};
        expectPackHolds(standing);
        std::int64_t lastRevert = 0;
        Write lastReverted = Write::Import;
        for (const Write w : order) {
            const records::TransactionReport report = takeBack(entryOf.at(w));
            ASSERT_TRUE(report.written);
            EXPECT_FALSE(report.anyRefused());
            standing.erase(w);
            // Checked after every single take-back: with Apply gone while Import stands, item 1
            // must have its old NAME and still PRICE=9999.
            expectPackHolds(standing);
            const records::HistoryEntry newest = entries().front();
            // The mod's entry is taken back by uninstalling it.
            EXPECT_EQ(newest.what,
                      w == Write::Mod ? HistoryWhat::ModsUninstall : HistoryWhat::Revert);
            // The uninstall entry is left out because it cannot itself be taken back. When Mod
            // comes last in the order, the revert remembered is the one just before it.
            if (w != Write::Mod) {
                lastRevert = newest.id;
                lastReverted = w;
            }
        }
        // Taking back the last take-back redoes the write it took back.
        ASSERT_TRUE(takeBack(lastRevert).written);
        // Everything had been taken back by now, so the pack must hold this one write and nothing
        // else.
        standing.insert(lastReverted);
        expectPackHolds(standing);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

// PRICE goes from 174 to 9999 by the entry and then to 5 by a later write. Taking the entry back
// would overwrite the 5, so it is refused unless the caller says which value wins.
TEST_F(HistoryTest, AKeyChangedSinceIsAConflictRefusedByNameUnlessPreferred) {
    const RecordId item1{"item", 1};
    ASSERT_TRUE(write(Write::Import).written); // PRICE=9999
    const std::int64_t id = entries().front().id;
    {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        ASSERT_TRUE(records::commit(
                        pack,
                        records::planFromText(pack, item1, changedNow(item1, {{u"PRICE", u"5"}})),
                        {HistoryWhat::Import, "later"})
                        .written);
    }
    // Taken after the later write, so that a refusal can be shown to leave both the pack's bytes
    // and the number of entries alone.
    const std::string before = testsupport::readWholeFile(packPath());
    const std::size_t count = entries().size();
    const records::TransactionReport refused = takeBack(id);
    EXPECT_FALSE(refused.written);
    ASSERT_EQ(refused.records.size(), 1u);
    EXPECT_EQ(refused.records[0].outcome, records::Outcome::Refused);
    const std::string why = messages::text(refused.records[0].message);
    EXPECT_NE(why.find("PRICE"), std::string::npos) << why;
    EXPECT_NE(why.find("9999"), std::string::npos) << why;
    EXPECT_TRUE(testsupport::readWholeFile(packPath()) == before);
    EXPECT_EQ(entries().size(), count);

    // The pack's value kept: nothing to write. The entry's value taken back: the original's.
    EXPECT_FALSE(takeBack(id, {modding::MergePreference::Current, false}).written);
    // Preferring the change restores PRICE=174, and with it the whole original record, filler line
    // included.
    ASSERT_TRUE(takeBack(id, {modding::MergePreference::Change, false}).written);
    EXPECT_TRUE(recordBytes(item1) == originals.at(item1).bytes);
}

// A take-back that keeps the pack's value of one key and takes another back changes the
// record's length: fitted on its filler line with --fit, refused otherwise.
TEST_F(HistoryTest, ALengthThatNoLongerFitsIsFittedOnlyWhenAsked) {
    const RecordId item1{"item", 1};
    const std::u16string desc = u"此物為上古名匠所鑄，鋒利無比，持之者武力大增";
    const auto commitText = [&](const std::u16string& text) {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        return records::commit(pack, records::planFromText(pack, item1, text),
                               {HistoryWhat::Import, "import"});
    };
    // Two bytes more in PRICE, two fewer in DESC: the same length, no filler changed.
    std::u16string text = recordText(item1);
    // "PRICE=174" is 9 characters long and grows by two bytes, while the full stop removed from
    // DESC takes two bytes in Big5, so the lengths cancel out.
    text.replace(text.find(u"PRICE=174"), 9, u"PRICE=17400");
    text.replace(text.find(desc + u"。"), desc.size() + 1, desc);
    ASSERT_TRUE(commitText(text).written);
    const std::int64_t id = entries().front().id;
    // Two ASCII letters replace one double-byte character: the UTF-16 text grows by one unit, but
    // the record's length in bytes stays the same.
    const std::u16string later = u"XX" + desc.substr(1);
    text.replace(text.find(desc), desc.size(), later);
    ASSERT_TRUE(commitText(text).written);

    const std::string before = testsupport::readWholeFile(packPath());
    // DESC was changed since and keeps the pack's value, while PRICE goes back to 174. That leaves
    // the record two bytes short, and with the second option off nothing may fill the gap.
    const records::TransactionReport refused =
        takeBack(id, {modding::MergePreference::Current, false});
    EXPECT_FALSE(refused.written);
    ASSERT_EQ(refused.records.size(), 1u);
    EXPECT_EQ(refused.records[0].outcome, records::Outcome::Refused);
    EXPECT_NE(messages::text(refused.records[0].message).find("补齐"), std::string::npos)
        << messages::text(refused.records[0].message);
    EXPECT_TRUE(testsupport::readWholeFile(packPath()) == before);
    ASSERT_TRUE(takeBack(id, {modding::MergePreference::Current, true}).written);
    // The original DESC ended in a full stop that the later one lacks, so the expected record has
    // those two bytes made up on REMARK.
    EXPECT_TRUE(recordBytes(item1) == big5(expected(item1, {{u"DESC", later}})));
}

TEST_F(HistoryTest, AnInstalledModsEntryIsTakenBackByUninstallingIt) {
    ASSERT_TRUE(write(Write::Import).written);
    ASSERT_TRUE(write(Write::Mod).written);
    const std::int64_t id = entries().front().id;
    ASSERT_TRUE(takeBack(id).written);
    {
        pack::OpenPack pack = open(pack::Access::Read);
        EXPECT_TRUE(modding::ModRegistry::open(pack, pack::Access::Read).mods().empty());
    }
    std::vector<records::HistoryEntry> listed = entries();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].what, HistoryWhat::ModsUninstall);
    // Uninstalling adds an entry and leaves the installing one in the list, but that one no longer
    // counts as an installed mod.
    EXPECT_FALSE(listed[1].installedMod);
    expectPackHolds({Write::Import});
    // Its entries are not taken back otherwise: the mods list would no longer be true.
    const std::string before = testsupport::readWholeFile(packPath());
    // Neither the uninstall entry nor the entry of the mod now gone can be taken back, and the
    // attempt must change neither pack nor history.
    for (const std::int64_t modEntry : {listed[0].id, listed[1].id}) {
        EXPECT_THROW((void)takeBack(modEntry), modding::ModdingError);
    }
    EXPECT_TRUE(testsupport::readWholeFile(packPath()) == before);
    EXPECT_EQ(entries().size(), 3u);
}

TEST_F(HistoryTest, GoingBackToAMarkTakesBackEveryLaterWriteAsOneOrNone) {
    ASSERT_TRUE(write(Write::Import).written);
    {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        // The mark is entered between Import and the two later writes, so Import is the one write
        // that going back must leave standing.
        EXPECT_GT(History::open(pack, true)->addMark("before the rest"), 0);
    }
    ASSERT_TRUE(write(Write::Apply).written);
    ASSERT_TRUE(write(Write::ImportTable).written);
    const auto back = [&](bool checkOnly) {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        std::optional<History> history = History::open(pack, false);
        return modding::goBackTo(pack, *history, "before the rest", {}, checkOnly);
    };
    // Another program changes a key an entry after the mark set: refused whole.
    const RecordId item2{"item", 2};
    // Kept so that the foreign change can be undone byte for byte further down.
    const std::string item2Now = recordBytes(item2);
    // Written straight into the file at the record's offset, so no entry is made. The text is
    // fitted to the record's length and therefore spills into no neighbour. EFFECT was set to +5
    // by ImportTable, so the +7 conflicts with taking that write back.
    testsupport::writeFileBytes(packPath(), originals.at(item2).place.offset,
                                big5(changedNow(item2, {{u"EFFECT", u"+7"}})));
    const std::string changed = testsupport::readWholeFile(packPath());
    const records::TransactionReport refused = back(false);
    EXPECT_FALSE(refused.written);
    EXPECT_TRUE(refused.anyRefused());
    // Apply by itself could have been taken back, but one conflict must hold back the whole step.
    EXPECT_TRUE(testsupport::readWholeFile(packPath()) == changed);
    testsupport::writeFileBytes(packPath(), originals.at(item2).place.offset, item2Now);

    // A mere check reports nothing written even though the same call without it succeeds next.
    EXPECT_FALSE(back(true).written);
    const records::TransactionReport done = back(false);
    ASSERT_TRUE(done.written) << messages::text(done.records[0].message);
    expectPackHolds({Write::Import});
    const std::vector<records::HistoryEntry> listed = entries();
    EXPECT_EQ(listed.front().what, HistoryWhat::Back);
    EXPECT_EQ(listed.front().label, "before the rest");
    // Going back removes no entries but adds a single one: Back, ImportTable, Apply, Mark and
    // Import, from newest to oldest.
    EXPECT_EQ(listed[3].what, HistoryWhat::Mark);
    EXPECT_TRUE(listed[3].records.empty());
}

TEST_F(HistoryTest, TheBoundPrunesTheOldestButNeverAnInstalledModsEntry) {
    ASSERT_TRUE(write(Write::Mod).written);
    {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        // Only the limit of three entries comes into play here; the other is set far above what
        // these few small writes need.
        History::open(pack, false)->setLimits({3, std::int64_t{1} << 30});
    }
    const RecordId item1{"item", 1};
    for (const char16_t* price : {u"1", u"2", u"3", u"4", u"5"}) {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        ASSERT_TRUE(records::commit(
                        pack,
                        records::planFromText(pack, item1, changedNow(item1, {{u"PRICE", price}})),
                        {HistoryWhat::Import, encoding::toUtf8(price)})
                        .written);
    }
    std::vector<std::string> labels;
    for (const records::HistoryEntry& e : entries()) {
        labels.push_back(e.label);
    }
    // Six entries were made. The mod's is the oldest but is kept, so of the five imports only the
    // two newest have room.
    EXPECT_EQ(labels, (std::vector<std::string>{"5", "4", "mod"}));
    {
        pack::OpenPack pack = open(pack::Access::ReadWrite);
        ASSERT_TRUE(modding::uninstallMod(pack, "mod", {}, false).registered);
    }
    labels.clear();
    for (const records::HistoryEntry& e : entries()) {
        labels.push_back(e.label);
    }
    // The "mod" in front is now the uninstall entry. The installing entry has lost its protection
    // and, as the oldest of four, is the one pruned.
    EXPECT_EQ(labels, (std::vector<std::string>{"mod", "5", "4"}));
}

TEST_F(HistoryTest, APackChangedByAnotherProgramIsToldAndItsEntriesStayReadable) {
    ASSERT_TRUE(write(Write::Apply).written);
    {
        pack::OpenPack pack = open(pack::Access::Read);
        // The program's own write must not count as a change from elsewhere.
        EXPECT_FALSE(History::open(pack, false)->changedElsewhere());
    }
    const RecordId item2{"item", 2};
    // The record keeps its length, so the change cannot be noticed by the file's size.
    testsupport::writeFileBytes(packPath(), originals.at(item2).place.offset,
                                big5(changedNow(item2, {{u"PRICE", u"7"}})));
    pack::OpenPack pack = open(pack::Access::Read);
    const std::optional<History> history = History::open(pack, false);
    EXPECT_TRUE(history->changedElsewhere());
    const std::vector<records::HistoryEntry> listed = history->list();
    ASSERT_EQ(listed.size(), 1u);
    const std::vector<records::HistoryRecord> rs = history->records(listed[0].id);
    ASSERT_EQ(rs.size(), 2u);
    // The earlier bytes come from the history, not from the pack: item 2 is given as the original
    // although the file now holds PRICE=7.
    EXPECT_TRUE(rs[0].before == originals.at({"item", 1}).bytes);
    EXPECT_TRUE(rs[1].before == originals.at(item2).bytes);
}

// A later file given the same device and inode (the pack removed, another made) does not take
// over the earlier file's history and mods: they are set aside, still readable.
TEST_F(HistoryTest, ALaterFileWithTheSameInodeStartsItsOwnHistory) {
    ASSERT_TRUE(write(Write::Mod).written);
    ASSERT_TRUE(write(Write::Import).written);
    std::filesystem::path folder;
    {
        pack::OpenPack pack = open(pack::Access::Read);
        // Fetched while the pack is open; the block then closes it before the identity file is
        // overwritten.
        folder = records::packStateFolderPath(pack);
    }
    // As the identity of a file born at another moment reads.
    std::ofstream(folder / "identity", std::ios::binary | std::ios::trunc) << "born 1.2\n";
    // Opening the pack, even just for reading, is enough for the old entries to stop being listed.
    EXPECT_TRUE(entries().empty());
    {
        pack::OpenPack pack = open(pack::Access::Read);
        EXPECT_TRUE(modding::ModRegistry::open(pack, pack::Access::Read).mods().empty());
    }
    // Only the earlier file's folder, set aside whole.
    const std::string aside = folder.filename().string() + ".earlier-";
    // Each name must carry the suffix, which also shows that reading alone has made no new folder
    // under the plain name.
    for (const std::string& name : testsupport::namesIn(folder.parent_path())) {
        EXPECT_TRUE(name.starts_with(aside)) << name;
    }
    const std::vector<std::string> names = testsupport::namesIn(folder.parent_path());
    ASSERT_FALSE(names.empty());
    // A name may be a path reaching below the set-aside folder, so its first component is taken as
    // the folder itself.
    const std::filesystem::path earlier =
        folder.parent_path() / std::filesystem::path(names.front()).begin()->string();
    EXPECT_TRUE(std::filesystem::exists(earlier / "history.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(earlier / "mods" / "mods"));
    ASSERT_TRUE(write(Write::Apply).written);
    EXPECT_EQ(entries().size(), 1u);
}

// Killed at every system call of a write, and of a take-back: once the pack is opened again the
// history holds the entry exactly when the pack holds its records.
TEST_F(HistoryTest, KilledAtEverySystemCallTheHistoryAndThePackAgree) {
    for (const bool takingBack : {false, true}) {
        int sawOld = 0;
        int sawNew = 0;
        // Has no upper bound: n grows by one until the child gets through with fewer than n calls,
        // so the number of kill points need not be known beforehand.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message()
                         << (takingBack ? "take-back" : "write") << ", call " << n);
            reset();
            std::int64_t entry = 0;
            if (takingBack) {
                ASSERT_TRUE(write(Write::Apply).written);
                entry = entries().front().id;
            }
            const std::size_t entriesBefore = entries().size();
            // The bytes of both records the write touches are joined, so one comparison tells
            // whether either has changed.
            const std::string packBefore = recordBytes({"item", 1}) + recordBytes({"item", 2});
            const int status = testsupport::inChild([&] {
                testsupport::InterceptedCalls calls;
                std::atomic<int> call = 0; // the history is entered on a thread of its own
                calls.intercept = [&](const char*, const char*, int) {
                    if (++call == n) {
                        ::raise(SIGKILL);
                    }
                    return 0;
                };
                // The counting calls go into a copy of the options, used for this one pack in the
                // child. The parent's later opening runs uninstrumented.
                pack::PackOptions dying = options;
                dying.calls = &calls;
                pack::OpenPack pack =
                    pack::OpenPack::open(packPath(), pack::Access::ReadWrite, dying);
                if (takingBack) {
                    std::optional<History> history = History::open(pack, false);
                    (void)modding::takeBackEntry(pack, *history, entry, {}, false);
                } else {
                    // The patch is rebuilt here because write() opens the pack by itself and its
                    // calls would not be counted. Using the originals is right, as the pack has
                    // just been reset.
                    std::vector<modding::PatchRecord> patch;
                    for (const auto& [id, keys] : kChanges.at(Write::Apply)) {
                        const Original& o = originals.at(id);
                        patch.push_back({id, o.name, records::sha256Hex(o.bytes),
                                         expected(id, keys), modding::patchText(o.bytes)});
                    }
                    (void)records::commit(pack, modding::planFromPatch(pack, patch),
                                          {HistoryWhat::Apply, "apply"});
                }
                // Closing explicitly makes the calls done on closing part of the run that is
                // killed step by step.
                pack.close();
            });
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            // A child that ended in some other way, such as by an error of its own, must not pass
            // for a kill.
            ASSERT_TRUE(finished || testsupport::killed(status)) << status;
            const std::vector<records::HistoryEntry> after = entries(); // recovers, settles
            const std::string packAfter = recordBytes({"item", 1}) + recordBytes({"item", 2});
            // If either record differs from before, the branch below demands both in their new
            // state, so a pack with one old and one new record fails.
            const bool old = packAfter == packBefore;
            if (old) {
                EXPECT_EQ(after.size(), entriesBefore);
                ++sawOld;
            } else {
                expectPackHolds(takingBack ? std::set<Write>{} : std::set<Write>{Write::Apply});
                ASSERT_EQ(after.size(), entriesBefore + 1);
                EXPECT_EQ(after.front().what,
                          takingBack ? HistoryWhat::Revert : HistoryWhat::Apply);
                ++sawNew;
            }
            if (finished) {
                // A child that was not killed must have completed its write.
                EXPECT_FALSE(old);
                break;
            }
        }
        std::cout << (takingBack ? "take-back" : "write") << ": " << sawOld + sawNew
                  << " kill points, " << sawOld << " all old, " << sawNew << " all new\n";
        // Shows that kills fell on both sides of the commit point. If the calls were never
        // intercepted, the first child would finish at once and sawOld would stay 0.
        EXPECT_GT(sawOld, 3);
        EXPECT_GT(sawNew, 0);
    }
}

// Killed at random moments of repeated writes, inside SQLite's own work too: every write the pack
// holds is one entry, and no other. Each write toggles item 1's PRICE, so the pack holds the
// changed price exactly when the history has an odd number of entries.
TEST_F(HistoryTest, KilledAtRandomMomentsEveryWriteThePackHoldsIsOneEntry) {
    const RecordId item1{"item", 1};
    const std::string changed = big5(expected(item1, {{u"PRICE", u"9999"}}));
    std::mt19937 rng(7);
    std::size_t last = 0;
    // At least 60 kills and 60 writes: on a loaded machine a round may end before its child's
    // first write does, so the rounds go on (up to 600) until the writes are made.
    int round = 0;
    // The pack is not reset between rounds, so entries add up and last is the count after the
    // latest kill. The loop ends once 60 rounds are done and more than 60 entries exist, or after
    // 600 rounds.
    for (; round < 600 && (round < 60 || last <= 60); ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Never returns, so the child cannot run on into the rest of the test; only the
            // parent's SIGKILL ends it.
            for (;;) {
                pack::OpenPack pack = open(pack::Access::ReadWrite);
                // The next price is chosen from what the pack holds, not from a counter, so a new
                // child goes on with the right half of the toggle after a kill.
                const bool isChanged = recordBytes(item1) == changed;
                (void)records::commit(
                    pack,
                    records::planFromText(pack, item1,
                                          isChanged ? *modding::patchText(originals.at(item1).bytes)
                                                    : changedNow(item1, {{u"PRICE", u"9999"}})),
                    {HistoryWhat::Import, "toggle"});
                pack.close();
            }
        }
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 30000)(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::vector<records::HistoryEntry> listed = entries(); // recovers, settles
        const bool holdsChanged = recordBytes(item1) == changed;
        // A record that is neither the original nor the changed one would be a half-written save.
        ASSERT_TRUE(holdsChanged || recordBytes(item1) == originals.at(item1).bytes);
        // No entries means the original price, one the changed price, two the original again. A
        // write without its entry, or an entry without its write, puts the two out of step.
        ASSERT_EQ(listed.size() % 2 == 1, holdsChanged) << listed.size() << " entries";
        // An entry seen after one kill must still be there after the next.
        EXPECT_GE(listed.size(), last);
        last = listed.size();
    }
    std::cout << last << " writes in " << round << " random kills\n";
    EXPECT_GT(last, 60u);
}

} // namespace
