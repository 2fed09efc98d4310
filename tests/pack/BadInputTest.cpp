// Bad input from outside: each gives a clear error and writes nothing.
#include "Layout.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackFolder.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "RecordIndex.h"
#include "Save.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::saveRecord;
using testsupport::SaveResult;

using namespace velmo::pack;

// Damages, locks, removes or crowds out a freshly written fixture pack, then checks the error's
// text and, where a save was tried, that the pack's bytes are unchanged. The fixture records where
// each inner file and record was written, item() turns that into a RecordPlace, and messageOf()
// turns a PackError into text to search. The last test stands apart and tries random ranges on a
// pack of its own.
class BadInput : public testsupport::PackFolderTest {
protected:
    void SetUp() override { fixture = velmo::fixture::writeFixturePack(packPath()); }
    RecordPlace item(std::size_t n) const {
        // A record ends where the next one starts, so n + 1 must also be a valid index of
        // itemStarts.
        return {fixture.itemStarts[n], fixture.itemStarts[n + 1] - fixture.itemStarts[n]};
    }
    std::u16string textOf(const RecordPlace& place) {
        // The pack is local to this call, so it is gone before a test opens the file again for
        // writing.
        OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
        return loadRecord(pack, place).text;
    }
    // Only PackError is caught; another exception leaves the test body and fails the test.
    std::string messageOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const PackError& e) {
            return e.what();
        }
        // No error gives an empty message, in which no expected text is found, so a missing error
        // fails the test too.
        return {};
    }

    // Offsets as first written; they don't follow what a test later does to the file.
    velmo::fixture::FixturePack fixture;
};

TEST_F(BadInput, ATruncatedPackIsAClearErrorNotAShortRead) {
    // Cuts the file 100 bytes into the item file. Opening must still succeed, as it happens
    // outside messageOf; the error has to come from building the index.
    std::filesystem::resize_file(packPath(), fixture.layout.item.offset + 100);
    OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
    const std::string message = messageOf([&] { (void)buildItemIndex(pack, fixture.layout.item); });
    EXPECT_NE(message.find("超出了数据包的末尾"), std::string::npos) << message;
}

TEST_F(BadInput, ARecordWithInvalidBig5BytesIsNotSaved) {
    // A4 30: a lead byte before a byte that cannot follow it.
    testsupport::writeFileBytes(packPath(), item(1).offset + 25, "\xA4\x30");
    // Read after the damage, so the comparison at the end shows only what the save did.
    const std::string before = testsupport::readWholeFile(packPath());
    // Handed back unedited: the refusal must come from the bytes already in the record, not from a
    // change to the text.
    const std::u16string text = textOf(item(1));
    OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, options);
    const SaveResult result = saveRecord(pack, item(1), text);
    pack.close();
    // Ends the test if the save went through, since refusal is dereferenced next.
    ASSERT_FALSE(result.saved());
    EXPECT_EQ(result.refusal->reason, SaveRefusal::Reason::UnstableBytes);
    EXPECT_NE(result.message().find("不是有效BIG5"), std::string::npos);
    EXPECT_EQ(testsupport::readWholeFile(packPath()), before);
}

TEST_F(BadInput, APackLockedByAnotherProcessIsNamedAndNotRead) {
    const testsupport::LockHolder holder(packPath(), testsupport::LockHolder::Kind::Flock);
    testsupport::InterceptedCalls calls;
    int reads = 0;
    calls.intercept = [&](const char* call, const char*, int) {
        // Counts the pread calls made while opening, to show that the lock is tested before any of
        // the pack is read that way.
        reads += std::string(call) == "pread" ? 1 : 0;
        return 0;
    };
    PackOptions counting = options;
    counting.calls = &calls;
    try {
        (void)OpenPack::open(packPath(), Access::Read, counting);
        ADD_FAILURE() << "opened a locked pack";
    } catch (const PackLockedError& e) {
        EXPECT_NE(std::string(e.what()).find(packPath().string()), std::string::npos);
    }
    EXPECT_EQ(reads, 0);
}

TEST_F(BadInput, APackThatVanishesBetweenListingAndLoading) {
    // Declared outside the block so that the index outlives the pack it was built from.
    RecordIndex index;
    {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
        index = buildItemIndex(pack, fixture.layout.item);
    }
    std::filesystem::remove(packPath());
    // The open already fails, so the old index is never used; the message must name the path and
    // the system's reason.
    const std::string message = messageOf([&] {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
        (void)loadRecord(pack, index.place(0));
    });
    EXPECT_NE(message.find(packPath().string()), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
}

TEST_F(BadInput, APackOnAFullFileSystem) {
    const std::filesystem::path small = dir / "small";
    std::filesystem::create_directories(small);
    // Mounting needs privileges that many test environments lack, hence a skip and not a failure.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    struct Unmount {
        std::filesystem::path at;
        // Runs on every way out of the test. Locals are destroyed in reverse order, so the pack
        // declared further down is gone first; a file still open there would keep the file system
        // busy.
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{small};
    velmo::fixture::FixtureOptions tiny;
    tiny.withDirectory = false;
    tiny.firstFileOffset = 4096;
    // 300 KiB of the 1 MiB, which leaves room for the filler to take up.
    tiny.packSizeWithoutDirectory = 300 * 1024;
    // This pack has its own layout, so the record's place below comes from packed, not from the
    // fixture.
    const auto packed = velmo::fixture::writeFixturePack(small / "game.pak", tiny);
    // Fill the rest: every block of the pack is written, so only the journal needs room.
    testsupport::writeFileBytes(small / "game.pak", 0,
                                testsupport::readWholeFile(small / "game.pak"));
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The stream turns false at the first write that fails. 1 MiB holds at most 256 blocks of
        // 4096 bytes, so the loop ends.
        while (filler.write(block.data(), block.size())) {
        }
    }
    const std::string before = testsupport::readWholeFile(small / "game.pak");
    const RecordPlace place{packed.itemStarts[0], packed.itemStarts[1] - packed.itemStarts[0]};
    OpenPack pack = OpenPack::open(small / "game.pak", Access::ReadWrite, options);
    std::u16string text = loadRecord(pack, place).text;
    // Three characters for three, 6 bytes in BIG5 both times: the length stays the same, so the
    // save isn't refused for that and gets as far as needing room.
    text.replace(text.find(u"偃月刀"), 3, u"偃月劍");
    const std::string message = messageOf([&] { (void)saveRecord(pack, place, text); });
    pack.close();
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    EXPECT_EQ(testsupport::readWholeFile(small / "game.pak"), before);
    // The failed save must not leave its journal behind either.
    EXPECT_FALSE(std::filesystem::exists(small / "game.pak.velmo-journal"));
}

TEST(BadSettings, BinaryGarbageReadsAsTheDefaultsOrAsWhatItSays) {
    // The settings reader lives with the shell; here only the pack side of bad offsets: every
    // range a garbage settings file could hold is refused or read inside the pack.
    std::mt19937 rng(3);
    testsupport::TempDir dir;
    const auto fixture = velmo::fixture::writeFixturePack(dir / "game.pak");
    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    for (int k = 0; k < 200; ++k) {
        // The casts turn about half of the 32-bit numbers negative, so negative offsets and sizes
        // are tried as well.
        const FileRange range{static_cast<std::int32_t>(rng()), static_cast<std::int32_t>(rng())};
        try {
            (void)buildItemIndex(pack, range);
            // Reached only if the index was built without an error; then the range must lie inside
            // the pack.
            EXPECT_LE(range.end(), fixture.size);
            EXPECT_GE(range.offset, 0);
        } catch (const PackError&) {
        }
    }
}

} // namespace
