// Where a save's journal lies and when it is applied: every name of a pack finds it, it is
// applied only to the sectors the save may have written, only from trusted places, and nothing
// blocks on a FIFO. Each case asserts the pack's bytes, what is left in the journal places and
// what the user is told.
#include "Journal.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "RecordEdit.h"
#include "Save.h"
#include "Transaction.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace velmo::pack;
namespace fs = std::filesystem;
using testsupport::inChild;
using testsupport::killed;

// What a folder holds, by name (links and FIFOs too), sorted.

// The pack's folder refuses new files, so a journal has to go to the state folder.
int packFolderUnwritable(const char* call, const char* path, int flags) {
    return std::string(call) == "open" && (flags & O_CREAT) != 0 &&
                   std::string(path).find("/packs/") != std::string::npos
               ? EACCES
               : 0;
}

class JournalCases : public testing::Test {
protected:
    void SetUp() override {
        ::alarm(60); // a case that blocks fails instead of hanging the run
        fs::create_directories(dir / "packs");
        fs::create_directories(state.path() / "velmo");
        fs::permissions(state.path() / "velmo", fs::perms::owner_all);
        options.stateDirectory = state.path() / "velmo";
        edit = testsupport::makePackEdit(packPath(), options, 3);
    }
    void TearDown() override { ::alarm(0); }

    fs::path packPath() const { return dir / "packs" / "game.pak"; }
    fs::path besideJournal() const { return dir / "packs" / "game.pak.velmo-journal"; }
    fs::path stateFolder() const { return options.stateDirectory; }

    // A child saves the edits through `path` and is killed at `at`. With `besideUnwritable`
    // the pack's folder refuses the journal, so it goes to the state folder.
    void saveKilledAt(const fs::path& path, SaveStep at, bool besideUnwritable = false) {
        testsupport::InterceptedCalls calls;
        if (besideUnwritable) {
            calls.intercept = packFolderUnwritable;
        }
        PackOptions with = options;
        with.calls = &calls;
        const int status = testsupport::saveKilledAt(path, with, edit.edits, at);
        ASSERT_TRUE(killed(status)) << status;
    }

    std::vector<Recovery> openBy(const fs::path& path) {
        OpenPack pack = OpenPack::open(path, Access::Read, options);
        return pack.recoveries();
    }

    std::string pack() const { return testsupport::readWholeFile(packPath()); }

    testsupport::TempDir dir;
    testsupport::TempDir state;
    PackOptions options;
    testsupport::PackEdit edit;
};

// A save through one name killed after writing the pack; the pack opened by another name.
struct SpellingCase {
    const char* name;
    std::function<fs::path(const fs::path& dir, const fs::path& pack)> makeName;
    bool journalInStateFolder;
};

// Journals on disk carry CRC-64/XZ checksums: any implementation must give the published values,
// in one piece or continued over parts.
TEST(JournalChecksum, IsCrc64XzInOnePieceOrContinued) {
    EXPECT_EQ(crc64(""), 0u);
    EXPECT_EQ(crc64("123456789"), 0x995DC9BBDF1939FAu); // the standard check value
    EXPECT_EQ(crc64("6789", crc64("12345")), 0x995DC9BBDF1939FAu);
    const std::string sector(512, '\xA5');
    EXPECT_EQ(crc64(sector.substr(100), crc64(sector.substr(0, 100))), crc64(sector));
}

TEST_F(JournalCases, AnyNameOfThePackFindsTheJournalOfAKilledSave) {
    const SpellingCase cases[] = {
        {"symlink",
         [](const fs::path& d, const fs::path& p) {
             fs::create_symlink(p, d / "link.pak");
             return d / "link.pak";
         },
         false},
        {"symlinked folder",
         [](const fs::path& d, const fs::path& p) {
             fs::create_directory_symlink(p.parent_path(), d / "linked");
             return d / "linked" / "game.pak";
         },
         false},
        {"hard link in another folder",
         [](const fs::path& d, const fs::path& p) {
             fs::create_directories(d / "other");
             fs::create_hard_link(p, d / "other" / "copy.pak");
             return d / "other" / "copy.pak";
         },
         true},
        {"relative name",
         [](const fs::path&, const fs::path& p) { return fs::relative(p, fs::current_path()); },
         false},
    };
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(packPath(), std::ios::binary) << edit.original;
        const fs::path other = c.makeName(dir.path(), packPath());
        saveKilledAt(other, SaveStep::PackWritten);
        EXPECT_EQ(pack(), edit.withNewRecords);
        EXPECT_EQ(fs::exists(besideJournal()), !c.journalInStateFolder);
        EXPECT_EQ(testsupport::namesIn(stateFolder()).size(), c.journalInStateFolder ? 1u : 0u);

        // Opened by its own name: the save is rolled back, every journal place is empty.
        const std::vector<Recovery> recoveries = openBy(packPath());
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack);
        EXPECT_NE(velmo::messages::text(recoveries[0].message)
                      .find("偏移 " + std::to_string(edit.edits[0].place.offset)),
                  std::string::npos);
        EXPECT_EQ(pack(), edit.original);
        EXPECT_FALSE(fs::exists(besideJournal()));
        EXPECT_TRUE(testsupport::namesIn(stateFolder()).empty() ||
                    testsupport::namesIn(stateFolder()) == std::vector<std::string>{"journals"});
        // ... and a later open by the other name finds nothing to undo.
        EXPECT_TRUE(openBy(other).empty());
        fs::remove_all(dir / "link.pak");
        fs::remove_all(dir / "linked");
        fs::remove_all(dir / "other");
    }
}

TEST_F(JournalCases, AJournalIsNeverAppliedToBytesTheSaveDidNotWrite) {
    // The pack replaced in place by another version (same inode and size, same first 64 KiB)
    // while a journal was pending: a record's sector holds neither its old nor its new bytes.
    saveKilledAt(packPath(), SaveStep::PackPartlyWritten);
    std::string replaced = edit.original;
    const RecordPlace changed = edit.edits[2].place;
    replaced[static_cast<std::size_t>(changed.offset + 10)] ^= 0x20;
    std::ofstream(packPath(), std::ios::binary) << replaced; // as cp does: truncate, write
    const std::vector<Recovery> recoveries = openBy(packPath());
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, Recovery::Kind::NotApplied);
    EXPECT_EQ(pack(), replaced);
    EXPECT_EQ(testsupport::namesIn(dir / "packs"),
              (std::vector<std::string>{"game.pak", "game.pak.velmo-journal.unapplied"}));
    EXPECT_EQ(recoveries[0].journal, dir / "packs" / "game.pak.velmo-journal.unapplied");
    EXPECT_NE(
        velmo::messages::text(recoveries[0].message).find("偏移 " + std::to_string(changed.offset)),
        std::string::npos);
    EXPECT_NE(velmo::messages::text(recoveries[0].message).find("被别的程序改动过"),
              std::string::npos)
        << velmo::messages::text(recoveries[0].message);
    EXPECT_NE(velmo::messages::text(recoveries[0].message).find("备份"), std::string::npos);
    EXPECT_TRUE(openBy(packPath()).empty()); // kept aside: never tried again
}

TEST_F(JournalCases, AJournalOfTheFirstFormatIsKeptAsideWithItsRecordNamed) {
    // Written by an earlier version: one record, its block's old bytes, no sector hashes.
    const RecordPlace place = edit.edits[0].place;
    const std::int64_t block = place.offset / 4096 * 4096;
    std::string journal(96, '\0');
    const auto put = [&](std::size_t at, std::uint64_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            journal[at + k] = static_cast<char>(v >> (8 * k));
        }
    };
    journal.replace(0, 8, "VELMOJNL");
    put(8, 1, 4);
    put(12, 96, 4);
    put(32, static_cast<std::uint64_t>(edit.fixture.size), 8);
    put(40, 4242, 8); // the inode: the first format held it, and the fingerprint at 48
    put(56, static_cast<std::uint64_t>(place.offset), 8);
    put(64, static_cast<std::uint64_t>(place.length), 8);
    put(72, static_cast<std::uint64_t>(block), 8);
    put(80, 4096, 8);
    const std::string old = edit.original.substr(static_cast<std::size_t>(block), 4096);
    put(88, crc64(old, crc64(std::string_view(journal).substr(0, 88))), 8);
    std::ofstream(besideJournal(), std::ios::binary) << journal + old;
    std::ofstream(packPath(), std::ios::binary) << edit.withNewRecords;

    const std::vector<Recovery> recoveries = openBy(packPath());
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, Recovery::Kind::NotApplied);
    EXPECT_EQ(recoveries[0].record, place);
    EXPECT_NE(velmo::messages::text(recoveries[0].message).find("旧版本"), std::string::npos)
        << velmo::messages::text(recoveries[0].message);
    EXPECT_NE(
        velmo::messages::text(recoveries[0].message).find("偏移 " + std::to_string(place.offset)),
        std::string::npos);
    EXPECT_EQ(pack(), edit.withNewRecords);
    EXPECT_EQ(testsupport::namesIn(dir / "packs"),
              (std::vector<std::string>{"game.pak", "game.pak.velmo-journal.unapplied"}));
}

TEST_F(JournalCases, NothingBlocksOnAFifo) {
    // The pack itself.
    ASSERT_EQ(::mkfifo((dir / "fifo.pak").c_str(), 0600), 0);
    for (const Access access : {Access::Read, Access::ReadWrite}) {
        try {
            (void)OpenPack::open(dir / "fifo.pak", access, options);
            ADD_FAILURE() << "a FIFO opened as a pack";
        } catch (const PackError& e) {
            EXPECT_NE(std::string(e.what()).find("不是普通文件（是一个管道）"), std::string::npos)
                << e.what();
        }
    }
    // A FIFO where the journal goes: not read, not removed, and a save says what is in the way.
    ASSERT_EQ(::mkfifo(besideJournal().c_str(), 0600), 0);
    OpenPack opened = OpenPack::open(packPath(), Access::ReadWrite, options);
    ASSERT_EQ(opened.recoveries().size(), 1u);
    EXPECT_EQ(opened.recoveries()[0].kind, Recovery::Kind::NotApplied);
    EXPECT_NE(velmo::messages::text(opened.recoveries()[0].message).find("不是普通文件"),
              std::string::npos);
    try {
        (void)saveRecords(opened, edit.edits);
        ADD_FAILURE() << "saved past a FIFO";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("已被另一个文件占用"), std::string::npos) << e.what();
    }
    opened.close();
    EXPECT_EQ(pack(), edit.original);
    EXPECT_TRUE(fs::is_fifo(besideJournal()));
    // A symlink there is not followed.
    fs::remove(besideJournal());
    fs::create_symlink(dir / "elsewhere", besideJournal());
    const std::vector<Recovery> recoveries = openBy(packPath());
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_NE(velmo::messages::text(recoveries[0].message).find("符号链接"), std::string::npos);
    EXPECT_EQ(pack(), edit.original);
}

// A state folder that is not the user's own: what is found there is not applied, nothing is
// written there.
struct PlantedCase {
    const char* name;
    std::function<void(const fs::path& state)> spoil;
    const char* says;
};

TEST_F(JournalCases, AJournalInAStateFolderThatIsNotOursIsNeverApplied) {
    std::vector<PlantedCase> cases = {
        {"open to others", [](const fs::path& s) { fs::permissions(s, fs::perms(0755)); }, "0755"},
        {"a link",
         [](const fs::path& s) {
             fs::rename(s, s.string() + "-real");
             fs::create_directory_symlink(s.string() + "-real", s);
         },
         "符号链接"},
    };
    if (::geteuid() == 0) {
        cases.push_back({"another user's",
                         [](const fs::path& s) { ASSERT_EQ(::chown(s.c_str(), 65534, 65534), 0); },
                         "另一个用户"});
    }
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stateFolder());
        fs::remove_all(stateFolder().string() + "-real");
        fs::create_directory(stateFolder());
        fs::permissions(stateFolder(), fs::perms::owner_all);
        std::ofstream(packPath(), std::ios::binary) << edit.original;
        saveKilledAt(packPath(), SaveStep::PackPartlyWritten, true);
        const std::string torn = pack();
        ASSERT_NE(torn, edit.original);
        const std::vector<std::string> planted = testsupport::namesIn(stateFolder());
        ASSERT_EQ(planted.size(), 1u);
        c.spoil(stateFolder());

        const std::vector<Recovery> recoveries = openBy(packPath());
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].kind, Recovery::Kind::NotApplied);
        EXPECT_NE(velmo::messages::text(recoveries[0].message).find(c.says), std::string::npos)
            << velmo::messages::text(recoveries[0].message);
        EXPECT_EQ(pack(), torn);
        EXPECT_EQ(testsupport::namesIn(stateFolder()), planted); // left where it is

        // A folder closed to this user (as another user's 0700 folder is) keeps nothing open.
        {
            testsupport::InterceptedCalls closed;
            closed.intercept = [](const char* call, const char* p, int) {
                return std::string(call) == "lstat" &&
                               std::string(p).find("/journals/") != std::string::npos
                           ? EACCES
                           : 0;
            };
            PackOptions with = options;
            with.calls = &closed;
            OpenPack opened = OpenPack::open(packPath(), Access::Read, with);
            ASSERT_EQ(opened.recoveries().size(), 1u);
            EXPECT_EQ(opened.recoveries()[0].kind, Recovery::Kind::NotApplied);
            EXPECT_NE(velmo::messages::text(opened.recoveries()[0].message).find("无法查看"),
                      std::string::npos);
        }
        EXPECT_EQ(pack(), torn);

        // A save that would need the state folder is refused and writes nothing.
        testsupport::InterceptedCalls calls;
        calls.intercept = packFolderUnwritable;
        PackOptions with = options;
        with.calls = &calls;
        std::ofstream(packPath(), std::ios::binary) << edit.original;
        OpenPack writable = OpenPack::open(packPath(), Access::ReadWrite, with);
        try {
            (void)saveRecords(writable, edit.edits);
            ADD_FAILURE() << "saved into a state folder that is not ours";
        } catch (const PackError& e) {
            EXPECT_NE(std::string(e.what()).find("不可信"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("数据包没有改动"), std::string::npos);
        }
        EXPECT_EQ(pack(), edit.original);
        EXPECT_EQ(testsupport::namesIn(stateFolder()), planted);
        EXPECT_FALSE(fs::exists(besideJournal()));
        EXPECT_EQ(::chown(stateFolder().c_str(), ::geteuid(), ::getegid()), 0);
        fs::permissions(stateFolder(), fs::perms::owner_all);
    }
}

TEST_F(JournalCases, TheCommitPointIsTheJournalsRemoval) {
    struct Row {
        const char* what;
        const char* failingCall; // the call that fails once the pack is written
        bool saved;
        const char* says;
    };
    const Row rows[] = {
        // Before the commit point: put back at once, so nothing was written.
        {"the journal cannot be removed", "unlink", false, "数据包没有改动"},
        // After it: saved, with a warning.
        {"the folder cannot be flushed after the removal", "fsync", true, "无法确认"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::ofstream(packPath(), std::ios::binary) << edit.original;
        testsupport::InterceptedCalls calls;
        bool packWritten = false;
        calls.intercept = [&](const char* call, const char* p, int) {
            const bool folderSync = std::string(call) == "fsync"; // only folders after the pack
            return packWritten && std::string(call) == row.failingCall &&
                           (folderSync || std::string(p ? p : "").ends_with(".velmo-journal"))
                       ? EIO
                       : 0;
        };
        PackOptions with = options;
        with.calls = &calls;
        OpenPack opened = OpenPack::open(packPath(), Access::ReadWrite, with);
        SaveHooks hooks;
        hooks.onStep = [&](SaveStep s) {
            packWritten = packWritten || s == SaveStep::PackWritten;
        };
        std::string message;
        TransactionResult result;
        try {
            result = saveRecords(opened, edit.edits, hooks);
            ASSERT_EQ(result.warnings.size(), 1u);
            message = velmo::messages::text(result.warnings[0]);
        } catch (const PackError& e) {
            message = e.what();
        }
        packWritten = false;
        opened.close();
        EXPECT_EQ(result.written, row.saved);
        EXPECT_NE(message.find(row.says), std::string::npos) << message;
        EXPECT_EQ(pack(), row.saved ? edit.withNewRecords : edit.original); // right away
        EXPECT_TRUE(openBy(packPath()).empty() || !row.saved);
        EXPECT_EQ(pack(), row.saved ? edit.withNewRecords : edit.original); // and for good
    }
}

TEST_F(JournalCases, ATransactionIsRefusedAsAWholeAndWritesNothing) {
    const std::vector<RecordEdit> good = edit.edits;
    struct Row {
        const char* what;
        std::function<void(std::vector<RecordEdit>&)> spoil;
        std::size_t refusedEdit;
        SaveRefusal::Reason reason;
        const char* says;
    };
    const Row rows[] = {
        {"changed since it was read", [](auto& e) { e[2].expectedBytes->at(5) ^= 1; }, 2,
         SaveRefusal::Reason::ChangedSinceLoaded, "在读取之后已被改动"},
        {"U+0000", [](auto& e) { e[1].bytes[3] = '\0'; }, 1, SaveRefusal::Reason::NulCharacter,
         "U+0000"},
        {"overlapping",
         [](auto& e) {
             e[1].place = {e[0].place.offset + 4, e[0].place.length};
             e[1].expectedBytes.reset();
         },
         1, SaveRefusal::Reason::Overlapping, "重叠"},
        {"too long", [](auto& e) { e[0].bytes += "x"; }, 0, SaveRefusal::Reason::WrongLength,
         "数据长度不正确"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<RecordEdit> edits = good;
        row.spoil(edits);
        OpenPack opened = OpenPack::open(packPath(), Access::ReadWrite, options);
        const std::vector<EditOutcome> checked = checkRecords(opened, edits);
        const TransactionResult result = saveRecords(opened, edits);
        opened.close();
        EXPECT_FALSE(result.saved());
        EXPECT_FALSE(result.written);
        ASSERT_EQ(result.records.size(), edits.size());
        ASSERT_TRUE(result.records[row.refusedEdit].refusal);
        EXPECT_EQ(result.records[row.refusedEdit].refusal->reason, row.reason);
        EXPECT_NE(velmo::messages::text(
                      velmo::records::refusalPhrase(*result.records[row.refusedEdit].refusal))
                      .find(row.says),
                  std::string::npos);
        ASSERT_EQ(checked.size(), edits.size());
        for (std::size_t n = 0; n < edits.size(); ++n) {
            EXPECT_EQ(checked[n].refusal.has_value(), result.records[n].refusal.has_value());
        }
        EXPECT_EQ(pack(), edit.original);
        EXPECT_EQ(testsupport::namesIn(dir / "packs"), std::vector<std::string>{"game.pak"});
    }
    // The good edits: all written, and saving them again changes nothing.
    for (const bool changes : {true, false}) {
        OpenPack opened = OpenPack::open(packPath(), Access::ReadWrite, options);
        std::vector<RecordEdit> again = good;
        for (RecordEdit& e : again) {
            e.expectedBytes.reset();
        }
        const TransactionResult result = saveRecords(opened, again);
        opened.close();
        EXPECT_TRUE(result.saved());
        EXPECT_EQ(result.written, changes);
        EXPECT_EQ(result.records[0].changed, changes);
        EXPECT_EQ(pack(), edit.withNewRecords);
    }
}

TEST_F(JournalCases, ALockHeldByAnotherProgramIsSeenAndWaitedFor) {
    for (const auto kind :
         {testsupport::LockHolder::Kind::Flock, testsupport::LockHolder::Kind::Posix}) {
        SCOPED_TRACE(kind == testsupport::LockHolder::Kind::Flock ? "flock" : "POSIX lock");
        testsupport::LockHolder holder(packPath(), kind);
        try {
            (void)OpenPack::open(packPath(), Access::ReadWrite, options);
            ADD_FAILURE() << "opened a locked pack";
        } catch (const PackLockedError& e) {
            EXPECT_NE(std::string(e.what()).find(packPath().string()), std::string::npos);
            if (kind == testsupport::LockHolder::Kind::Posix) {
                EXPECT_NE(std::string(e.what()).find("进程 " + std::to_string(holder.pid())),
                          std::string::npos)
                    << e.what();
            }
        }
        // Waiting: told once what for, and the pack is opened once the holder lets go.
        std::vector<std::string> told;
        PackOptions waiting = options;
        waiting.lockWait = std::chrono::seconds(20);
        waiting.onWaiting = [&](const velmo::messages::Phrase& what) {
            told.push_back(velmo::messages::text(what));
            holder.release();
        };
        OpenPack opened = OpenPack::open(packPath(), Access::ReadWrite, waiting);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("等待"), std::string::npos);
        EXPECT_NE(told[0].find(packPath().string()), std::string::npos);
    }
}

// Readers share the pack: two read at once, a writer waits for them. A reader that finds a
// journal rolls back only when no other reader is there.
TEST_F(JournalCases, ReadersShareThePackAndRollBackAlone) {
    const std::string before = pack();
    {
        OpenPack first = OpenPack::open(packPath(), Access::Read, options);
        OpenPack second = OpenPack::open(packPath(), Access::Read, options);
        EXPECT_THROW((void)OpenPack::open(packPath(), Access::ReadWrite, options), PackLockedError);
    }
    saveKilledAt(packPath(), SaveStep::PackPartlyWritten);
    ASSERT_TRUE(fs::exists(besideJournal()));
    ASSERT_NE(pack(), before);
    // Another reader would see the pack halfway restored; the rollback waits for it.
    {
        const testsupport::LockHolder reader(packPath(),
                                             testsupport::LockHolder::Kind::SharedFlock);
        EXPECT_THROW((void)openBy(packPath()), PackLockedError);
    }
    EXPECT_TRUE(fs::exists(besideJournal()));
    const std::vector<Recovery> recoveries = openBy(packPath());
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack);
    EXPECT_EQ(pack(), before);
    EXPECT_FALSE(fs::exists(besideJournal()));
}

} // namespace
