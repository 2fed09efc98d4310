// A save killed at any point leaves the pack holding the old record or the new one once it is
// opened again.
#include "OpenPack.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "Save.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace velmo::pack;

// Runs `body` in a child process; the child's wait status.
int inChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool killed(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class Crash : public testing::Test {
protected:
    void SetUp() override {
        options.stateDirectory = state.path();
        fixture = velmo::fixture::writeFixturePack(packPath());
        original = testsupport::readWholeFile(packPath());
        place = {fixture.itemStarts[0], fixture.itemStarts[1] - fixture.itemStarts[0]};
        std::string edited = original;
        const std::string newRecord = velmo::fixture::itemRecord(1, u"青龍偃月劍", 0);
        edited.replace(static_cast<std::size_t>(place.offset), newRecord.size(), newRecord);
        withNewRecord = edited;
    }

    std::filesystem::path packPath() const { return dir / "game.pak"; }
    std::filesystem::path journalPath() const { return dir / "game.pak.velmo-journal"; }

    // A child saves the edited record and is killed at `at`.
    void saveKilledAt(SaveStep at) {
        const int status = inChild([&] {
            OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, options);
            std::u16string text = loadRecord(pack, place).text;
            text.replace(text.find(u"偃月刀"), 3, u"偃月劍");
            SaveHooks hooks;
            hooks.onStep = [at](SaveStep s) {
                if (s == at) {
                    ::raise(SIGKILL);
                }
            };
            (void)saveRecord(pack, place, text, hooks);
        });
        ASSERT_TRUE(killed(status)) << status;
        ASSERT_TRUE(std::filesystem::exists(journalPath()));
    }

    std::vector<Recovery> reopen(const PackOptions& with) {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, with);
        return pack.recoveries();
    }

    testsupport::TempDir dir;
    testsupport::TempDir state;
    PackOptions options;
    velmo::fixture::FixturePack fixture;
    std::string original;
    std::string withNewRecord;
    RecordPlace place;
};

TEST_F(Crash, KilledAtEachStepTheReopenedPackHoldsTheOldRecord) {
    for (SaveStep at :
         {SaveStep::JournalWritten, SaveStep::PackPartlyWritten, SaveStep::PackWritten}) {
        SCOPED_TRACE(static_cast<int>(at));
        saveKilledAt(at);
        const std::vector<Recovery> recoveries = reopen(options);
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack);
        EXPECT_EQ(recoveries[0].record, place);
        EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
        EXPECT_FALSE(std::filesystem::exists(journalPath()));
    }
}

TEST_F(Crash, ACompletedSaveIsNotRolledBack) {
    const int status = inChild([&] {
        OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, options);
        std::u16string text = loadRecord(pack, place).text;
        text.replace(text.find(u"偃月刀"), 3, u"偃月劍");
        if (!saveRecord(pack, place, text).saved()) {
            ::_exit(4);
        }
        ::raise(SIGKILL); // dies before closing the pack
    });
    ASSERT_TRUE(killed(status));
    EXPECT_TRUE(reopen(options).empty());
    EXPECT_EQ(testsupport::readWholeFile(packPath()), withNewRecord);
}

TEST_F(Crash, ACorruptJournalIsDiscardedAndNeverApplied) {
    saveKilledAt(SaveStep::JournalWritten);
    const std::string journal = testsupport::readWholeFile(journalPath());
    std::string flipped = journal;
    flipped[flipped.size() - 100] ^= 0x01;
    const std::string corrupt[] = {
        std::string(journal.size(), '\0'),
        journal.substr(0, journal.size() - 1),
        journal.substr(0, 50),
        flipped,
        "",
    };
    for (const std::string& bytes : corrupt) {
        std::ofstream(journalPath(), std::ios::binary) << bytes;
        const std::vector<Recovery> recoveries = reopen(options);
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].kind, Recovery::Kind::DiscardedCorrupt);
        EXPECT_FALSE(std::filesystem::exists(journalPath()));
        EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
    }
}

TEST_F(Crash, AJournalOfAnotherStateOfThePackIsKeptAsideNotApplied) {
    saveKilledAt(SaveStep::PackWritten);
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
    saveKilledAt(SaveStep::PackPartlyWritten);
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
        ASSERT_TRUE(killed(status));
        ASSERT_TRUE(std::filesystem::exists(journalPath()));
    }
    const std::vector<Recovery> recoveries = reopen(options);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].kind, Recovery::Kind::RolledBack);
    EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
}

} // namespace
