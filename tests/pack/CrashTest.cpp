// A save of one or several records killed at any point leaves the pack holding every old record
// or every new one once it is opened again.
#include "OpenPack.h"
#include "PackFolder.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "Save.h"

#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace velmo::pack;
using testsupport::inChild;
using testsupport::killed;

// Keeps the order of the edits, because the result is compared as a whole vector with the records
// a recovery reports.
std::vector<RecordPlace> placesOf(const std::vector<RecordEdit>& edits) {
    std::vector<RecordPlace> places;
    for (const RecordEdit& e : edits) {
        places.push_back(e.place);
    }
    return places;
}

// The tests share one cycle: fill `edit`, put its original bytes into the pack, kill a child
// during the save, reopen the pack in the parent and compare its bytes with the two images in
// `edit`.
class Crash : public testsupport::PackFolderTest {
protected:
    std::filesystem::path journalPath() const { return dir / "game.pak.velmo-journal"; }

    // A child saves the edits and is killed at `at`.
    void saveKilledAt(SaveStep at) {
        // The qualified name reaches the shared helper; unqualified, it would find this member. A
        // failed ASSERT returns from this function only, so the calling test goes on.
        const int status = testsupport::saveKilledAt(packPath(), options, edit.edits, at);
        ASSERT_TRUE(killed(status)) << status;
    }

    // Opening is what runs the recovery, even with read access. The list is returned by value, so
    // it outlives the pack closed at the end of this function.
    std::vector<Recovery> reopen(const PackOptions& with) {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, with);
        return pack.recoveries();
    }

    // Must be filled before saveKilledAt, which takes its edits from here.
    testsupport::PackEdit edit;
};

TEST_F(Crash, KilledAtEachStepTheReopenedPackHoldsAllOldOrAllNewRecords) {
    // One record, three far apart, and transactions past 4,096 records.
    for (const int records : {1, 3, 4097, 5000}) {
        // 1 and 3 take the first branch, 4,097 and 5,000 the bulk one; 4,097 is the first count
        // past 4,096.
        edit = records <= 3 ? testsupport::makePackEdit(packPath(), options, records, {})
                            : testsupport::makeBulkPackEdit(packPath(), options, records);
        for (SaveStep at : {SaveStep::JournalWritten, SaveStep::PackPartlyWritten,
                            SaveStep::PackWritten, SaveStep::JournalRemoved, SaveStep::Committed}) {
            SCOPED_TRACE(testing::Message()
                         << records << " records, step " << static_cast<int>(at));
            // Undoes what the step before left in the pack. The stream is a temporary, closed at
            // the end of the statement, so the bytes have reached the file before the child is
            // forked.
            std::ofstream(packPath(), std::ios::binary) << edit.original;
            saveKilledAt(at);
            // Removing the journal is the commit point: the three earlier steps must end with the
            // old records, the last two with the new ones.
            const bool committed = at == SaveStep::JournalRemoved || at == SaveStep::Committed;
            // Checked before reopening, since the recovery takes the journal away.
            EXPECT_EQ(std::filesystem::exists(journalPath()), !committed);
            const std::vector<Recovery> recoveries = reopen(options);
            if (committed) {
                EXPECT_TRUE(recoveries.empty());
                EXPECT_EQ(testsupport::readWholeFile(packPath()), edit.withNewRecords);
            } else {
                // One recovery stands for the whole transaction: with 5,000 records there is still
                // one entry, whose `records` lists 5,000 places and whose `record` is the first of
                // them.
                ASSERT_EQ(recoveries.size(), 1u);
                EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack);
                EXPECT_EQ(recoveries[0].record, edit.edits[0].place);
                EXPECT_EQ(recoveries[0].records, placesOf(edit.edits));
                EXPECT_NE(velmo::messages::text(recoveries[0].message)
                              .find(std::to_string(edit.edits[0].place.offset)),
                          std::string::npos);
                EXPECT_EQ(testsupport::readWholeFile(packPath()), edit.original);
            }
            EXPECT_FALSE(std::filesystem::exists(journalPath()));
        }
    }
}

TEST_F(Crash, KilledAtEverySystemCallOfASave) {
    int points = 0;
    testsupport::Tally tally;
    for (const int records : {1, 3}) {
        edit = testsupport::makePackEdit(packPath(), options, records);
        // Has no upper bound: n grows until a child finishes its save unkilled. If a save made 40
        // calls, n = 41 would be the first to end the loop.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << records << " records, call " << n);
            std::ofstream(packPath(), std::ios::binary) << edit.original;
            const int status = inChild([&] {
                testsupport::InterceptedCalls calls;
                // Lives inside the child, so every child counts its own calls from 0.
                int call = 0;
                calls.intercept = [&](const char*, const char*, int) {
                    // The signal comes before the n-th call is carried out, so n - 1 intercepted
                    // calls have been made. Returning 0 lets a call proceed.
                    if (++call == n) {
                        ::raise(SIGKILL);
                    }
                    return 0;
                };
                PackOptions dying = options;
                dying.calls = &calls;
                // Declared after `calls`, so it is destroyed first and never uses a dead
                // interceptor. Opening and closing are intercepted as well, which makes their
                // calls kill points too.
                OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, dying);
                (void)saveRecords(pack, edit.edits);
                pack.close();
            });
            // Killed before its journal was durable, a save leaves nothing that looks damaged.
            for (const Recovery& r : reopen(options)) {
                // No recovery at all is also accepted, as when the kill came before a journal
                // existed or after it was removed.
                EXPECT_EQ(r.kind, Recovery::Kind::RolledBack) << velmo::messages::text(r.message);
            }
            EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"game.pak"});
            // An unkilled child means n lies past the last call. It must then have exited with 0
            // and written every new record, or a save that failed early would pass for the end of
            // the loop.
            if (!killed(status)) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_EQ(testsupport::readWholeFile(packPath()), edit.withNewRecords);
                break;
            }
            ++points;
            ASSERT_NE(tally.count(edit, packPath()), testsupport::Held::Other);
        }
    }
    std::cout << points << " kill points (every system call of a save of 1 and of 3 records): "
              << tally.summary() << "\n";
    // Guards against an empty run: if no kill ever fired, both tallies would be 0. Kills have to
    // land on both sides of the commit point.
    EXPECT_GT(tally.allOld, 10);
    EXPECT_GT(tally.allNew, 0);
}

TEST_F(Crash, ATransactionOf20000RecordsWithAJournalOver100MBIsRolledBackWhole) {
    edit = testsupport::makeBulkPackEdit(packPath(), options, 20000, 5000);
    // Only the steps before the commit point, where the journal still exists and has to be rolled
    // back.
    for (SaveStep at :
         {SaveStep::JournalWritten, SaveStep::PackPartlyWritten, SaveStep::PackWritten}) {
        SCOPED_TRACE(static_cast<int>(at));
        std::ofstream(packPath(), std::ios::binary) << edit.original;
        saveKilledAt(at);
        EXPECT_GT(std::filesystem::file_size(journalPath()), 100u * 1000 * 1000);
        const std::vector<Recovery> recoveries = reopen(options);
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack)
            << velmo::messages::text(recoveries[0].message);
        EXPECT_EQ(recoveries[0].records.size(), 20000u);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole packs.
        EXPECT_TRUE(testsupport::readWholeFile(packPath()) == edit.original);
        EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"game.pak"});
    }
}

TEST_F(Crash, KilledAtRandomMomentsOfRepeatedSaves) {
    // A child saves the three records back and forth without end; it is killed after a random
    // delay. Every record is old or every record is new, whichever save was last committed.
    edit = testsupport::makePackEdit(packPath(), options, 3);
    std::vector<RecordEdit> back;
    {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
        for (const RecordEdit& e : edit.edits) {
            // Read while the pack still holds the original records, so saving `back` undoes
            // `forth`. Without expected bytes the save does not check what it replaces.
            back.push_back({e.place, loadRecord(pack, e.place).bytes, std::nullopt});
        }
    }
    std::vector<RecordEdit> forth = edit.edits;
    for (RecordEdit& e : forth) {
        // A round may start with old or new records in the pack. With the old bytes still
        // expected, saving over the new ones would be refused as changed since loading.
        e.expectedBytes.reset();
    }
    // The fixed seed repeats the same delays, but where in a save each kill lands still depends on
    // scheduling.
    std::mt19937 rng(11);
    int kills = 0;
    testsupport::Tally tally;
    // The pack is not reset between rounds; each starts from what the last recovery left.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Even n saves `forth`, odd n `back`, starting from 0 in each child. If the pack
            // already holds the new records, the first save changes nothing. The loop has no exit,
            // so the child never returns into the test.
            for (int n = 0;; ++n) {
                OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, options);
                (void)saveRecords(pack, n % 2 == 0 ? forth : back);
                pack.close();
            }
        }
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 20000)(rng)));
        ::kill(pid, SIGKILL);
        // The child has to be reaped before the pack is reopened, so that it is gone and its lock
        // with it.
        int status = 0;
        ::waitpid(pid, &status, 0);
        kills += killed(status) ? 1 : 0;
        (void)reopen(options);
        ASSERT_NE(tally.count(edit, packPath()), testsupport::Held::Other);
        EXPECT_FALSE(std::filesystem::exists(journalPath()));
    }
    std::cout << kills << " random kills of repeated 3-record saves: " << tally.summary() << "\n";
    // The child's loop never ends by itself, so a lower count means some child stopped for another
    // reason than the kill.
    EXPECT_EQ(kills, 200);
}

TEST_F(Crash, ADamagedJournalIsKeptAsideAndSaysWhetherTheRecordIsTorn) {
    edit = testsupport::makePackEdit(packPath(), options, 1);
    const RecordPlace place = edit.edits[0].place;
    struct Row {
        const char* what;
        SaveStep killedAt;
        std::function<std::string(const std::string&)> damage;
        const char* says;
        // Rows that leave this out expect Damaged; the first two rows name RolledBack instead.
        Recovery::Kind kind = Recovery::Kind::Damaged;
    };
    const auto flipLastByte = [](const std::string& j) {
        std::string d = j;
        // Flips the lowest bit of the byte 100 from the end, not of the very last one: in a
        // journal of 5,000 bytes that is index 4,900. The length stays the same, and the journal
        // must have at least 100 bytes.
        d[d.size() - 100] ^= 0x01;
        return d;
    };
    const Row rows[] = {
        // The pack provably holds the old records: the journal goes, without alarm.
        {"a body byte, pack untouched", SaveStep::JournalWritten, flipLastByte, "数据包没有改变",
         Recovery::Kind::RolledBack},
        {"cut short by one byte", SaveStep::JournalWritten,
         [](const std::string& j) { return j.substr(0, j.size() - 1); }, "数据包没有改变",
         Recovery::Kind::RolledBack},
        {"a body byte, record torn", SaveStep::PackPartlyWritten, flipLastByte,
         "可能只写入了一部分"},
        {"zeros", SaveStep::JournalWritten,
         [](const std::string& j) { return std::string(j.size(), '\0'); }, "读不出"},
        {"the first 50 bytes", SaveStep::JournalWritten,
         [](const std::string& j) { return j.substr(0, 50); }, "读不出"},
        {"empty", SaveStep::JournalWritten, [](const std::string&) { return std::string(); },
         "读不出"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::ofstream(packPath(), std::ios::binary) << edit.original;
        saveKilledAt(row.killedAt);
        const std::string journal = testsupport::readWholeFile(journalPath());
        // Opening the stream truncates the file, so a shorter result leaves no old tail and the
        // empty one leaves a journal of zero bytes.
        std::ofstream(journalPath(), std::ios::binary) << row.damage(journal);
        // Taken after the kill, so in the torn row it holds the partly written record. Recovery
        // must leave even that as it is.
        const std::string before = testsupport::readWholeFile(packPath());
        const std::vector<Recovery> recoveries = reopen(options);
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].kind, row.kind);
        if (row.kind == Recovery::Kind::Damaged) {
            EXPECT_EQ(recoveries[0].journal, dir / "game.pak.velmo-journal.damaged");
            EXPECT_EQ(testsupport::readWholeFile(recoveries[0].journal), row.damage(journal));
        } else {
            EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"game.pak"});
        }
        EXPECT_NE(velmo::messages::text(recoveries[0].message).find(row.says), std::string::npos)
            << velmo::messages::text(recoveries[0].message);
        // A journal that cannot be read does not tell which record it belonged to, so only the
        // other messages must give the offset.
        if (std::string(row.says) != "读不出") {
            EXPECT_NE(velmo::messages::text(recoveries[0].message)
                          .find("偏移 " + std::to_string(place.offset)),
                      std::string::npos);
        }
        EXPECT_FALSE(std::filesystem::exists(journalPath()));
        EXPECT_EQ(testsupport::readWholeFile(packPath()), before); // never written
        // Clears the way for the next row, whose folder listing may allow the pack alone. Where no
        // such file exists, remove just returns false.
        std::filesystem::remove(dir / "game.pak.velmo-journal.damaged");
    }
}

TEST_F(Crash, AJournalOfAnotherStateOfThePackIsKeptAsideNotApplied) {
    edit = testsupport::makePackEdit(packPath(), options, 1);
    saveKilledAt(SaveStep::PackWritten);
    // One byte more at the end is enough: the new records are still in place, but the journal was
    // made for a pack of another size.
    std::ofstream(packPath(), std::ios::binary | std::ios::app) << 'x'; // the pack changed size
    const std::string changed = testsupport::readWholeFile(packPath());
    const std::vector<Recovery> recoveries = reopen(options);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, Recovery::Kind::NotApplied);
    EXPECT_EQ(recoveries[0].journal, dir / "game.pak.velmo-journal.unapplied");
    EXPECT_TRUE(std::filesystem::exists(recoveries[0].journal));
    EXPECT_FALSE(std::filesystem::exists(journalPath()));
    EXPECT_EQ(testsupport::readWholeFile(packPath()), changed);
}

TEST_F(Crash, ACrashDuringRecoveryIsRecoveredNextTime) {
    edit = testsupport::makePackEdit(packPath(), options, 3);
    saveKilledAt(SaveStep::PackPartlyWritten);
    // The pack and journal are not reset between these kills, so each recovery starts from what
    // the one before left half done. Rolling back therefore has to be repeatable from the same
    // journal.
    for (const char* killAt : {"pwrite", "fsync", "unlink"}) {
        SCOPED_TRACE(killAt);
        const int status = inChild([&] {
            testsupport::InterceptedCalls calls;
            calls.intercept = [killAt](const char* call, const char*, int) {
                if (std::string(call) == killAt) {
                    ::raise(SIGKILL);
                }
                return 0;
            };
            PackOptions dying = options;
            dying.calls = &calls;
            (void)reopen(dying);
        });
        // Also proves that recovery makes each of these calls; if it did not, the child would
        // finish unkilled.
        ASSERT_TRUE(killed(status));
        // The journal has to survive until the old records are back, and the kill at "unlink"
        // comes before the removal takes effect.
        ASSERT_TRUE(std::filesystem::exists(journalPath()));
    }
    const std::vector<Recovery> recoveries = reopen(options);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack);
    EXPECT_EQ(testsupport::readWholeFile(packPath()), edit.original);
}

} // namespace
