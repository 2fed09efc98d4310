#include "Save.h"

#include "OpenPack.h"
#include "PackError.h"
#include "PackFolder.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

using testsupport::saveRecord;
using testsupport::SaveResult;

using namespace velmo::pack;
using velmo::fixture::itemRecord;
using velmo::fixture::periodRecord;

class Save : public testsupport::PackFolderTest {
protected:
    void SetUp() override {
        fixture = velmo::fixture::writeFixturePack(packPath(), {});
        original = testsupport::readWholeFile(packPath());
    }

    RecordPlace item(std::size_t n) const {
        return {fixture.itemStarts[n], fixture.itemStarts[n + 1] - fixture.itemStarts[n]};
    }
    std::u16string loadText(const RecordPlace& place) {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
        return loadRecord(pack, place).text;
    }
    SaveResult save(const RecordPlace& place, const std::u16string& text,
                    const SaveHooks& hooks = {}) {
        OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, options);
        SaveResult result = saveRecord(pack, place, text, hooks);
        pack.close();
        return result;
    }
    // The pack as it must be with `bytes` at `offset` and nothing else changed.
    std::string originalWith(std::int64_t offset, const std::string& bytes) const {
        std::string expected = original;
        expected.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
        return expected;
    }
    bool noJournalLeft() const {
        return !std::filesystem::exists(dir / "game.pak.velmo-journal") &&
               (!std::filesystem::exists(state / "journals") ||
                std::filesystem::is_empty(state / "journals"));
    }

    velmo::fixture::FixturePack fixture;
    std::string original;
};

// Changes the first occurrence. EXPECT_NE does not stop the test, but with `at` at npos the
// replace below throws std::out_of_range.
std::u16string replaced(std::u16string text, std::u16string_view from, std::u16string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::u16string::npos);
    return text.replace(at, from.size(), to);
}

std::string big5(std::u16string_view text) {
    return velmo::encoding::encode(velmo::encoding::CodePage::Big5, text).bytes;
}

// ASSERT_NE returns from this helper alone: after a miss the bytes stay as they were and the
// calling test goes on, already marked as failed.
void replaceBytes(std::string& bytes, const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), to);
}

TEST_F(Save, LoadAndSaveUnchangedLeavesEveryByte) {
    const SaveResult result = save(item(4), loadText(item(4)));
    EXPECT_TRUE(result.saved());
    // saved() is also true when there was nothing to write; `changed` tells the two cases apart.
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
}

TEST_F(Save, AnEqualLengthEditChangesExactlyThatRecord) {
    // 刀 and 劍 take two bytes each in BIG5, so the name stays at ten bytes and the record keeps its
    // length.
    const std::u16string text = replaced(loadText(item(0)), u"青龍偃月刀", u"青龍偃月劍");
    const SaveResult result = save(item(0), text);
    ASSERT_TRUE(result.saved()) << result.message();
    EXPECT_TRUE(result.changed);
    const std::string now = testsupport::readWholeFile(packPath());
    EXPECT_EQ(now, originalWith(item(0).offset, itemRecord(1, u"青龍偃月劍", 0)));
    // The bytes right beside the record, spelled out.
    EXPECT_EQ(now.substr(item(0).offset - 2, 2), "\r\n");
    EXPECT_EQ(now.substr(item(0).offset + item(0).length, 6), "[ITEM]");
    EXPECT_TRUE(noJournalLeft());
}

TEST_F(Save, APeriodRecordWithOneCharacterSwappedForAnother) {
    const RecordPlace place{fixture.periodStarts[1][1],
                            fixture.periodStarts[1][2] - fixture.periodStarts[1][1]};
    // Removing one character and adding one of the same width keeps the length.
    std::u16string text = replaced(loadText(place), u"NAME=呂布", u"NAME=呂");
    // Dropping 布 frees two bytes and 城 uses them again. The bytes between the two lines shift by
    // two, so more than the edited characters is rewritten.
    text = replaced(text, u"CITY=洛陽", u"CITY=洛陽城");
    ASSERT_TRUE(save(place, text).saved());
    // The expected record is edited as BIG5 bytes, apart from the text that was saved, so a wrong
    // encoding in the save would show.
    std::string expected = periodRecord(2, u"呂布", 0);
    replaceBytes(expected, "NAME=" + big5(u"呂布"), "NAME=" + big5(u"呂"));
    replaceBytes(expected, "CITY=" + big5(u"洛陽"), "CITY=" + big5(u"洛陽城"));
    EXPECT_EQ(testsupport::readWholeFile(packPath()), originalWith(place.offset, expected));
}

TEST_F(Save, RefusalsWriteNothing) {
    struct Row {
        const char* name;
        std::u16string from, to;
        SaveRefusal::Reason reason;
        std::string inMessage;
    };
    // The first row is one byte too long and the second two bytes too short. In the third, 剑 is
    // the eighth character of its own line, so position 28 counts through the whole record text.
    const Row rows[] = {
        {"OneCharacterMore", u"NAME=倚天劍", u"NAME=倚天劍A", SaveRefusal::Reason::WrongLength,
         "数据长度不正确"},
        {"OneCharacterLess", u"NAME=倚天劍", u"NAME=倚天", SaveRefusal::Reason::WrongLength,
         "数据长度不正确"},
        // A simplified character BIG5 lacks, even at the same length.
        {"SimplifiedCharacter", u"NAME=倚天劍", u"NAME=倚天剑",
         SaveRefusal::Reason::UnheldCharacters, "“剑”（第 28 个字符）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SaveResult result = save(item(3), replaced(loadText(item(3)), row.from, row.to));
        // The refusal is read next, so the test must stop here if the save went through.
        ASSERT_FALSE(result.saved());
        EXPECT_EQ(result.refusal->reason, row.reason);
        EXPECT_NE(result.message().find(row.inMessage), std::string::npos) << result.message();
        EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
    }
    EXPECT_TRUE(noJournalLeft());
}

TEST_F(Save, ARecordWithBytesThatWouldChangeIsNotSaved) {
    // A2 CC decodes to the same character as A4 51, which is what encoding it gives back.
    testsupport::writeFileBytes(packPath(), item(5).offset + 25, "\xA2\xCC");
    // SetUp's copy predates the two patched bytes and would no longer match. They sit at offset 25
    // counted from 0, which the message reports as byte 26.
    original = testsupport::readWholeFile(packPath());
    const SaveResult result = save(item(5), loadText(item(5)));
    ASSERT_FALSE(result.saved());
    EXPECT_EQ(result.refusal->reason, SaveRefusal::Reason::UnstableBytes);
    EXPECT_NE(result.message().find("第 26 个字节"), std::string::npos) << result.message();
    EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
}

TEST_F(Save, APlaceReachingPastThePackIsRefused) {
    // The place starts two bytes before the end and claims four, so it reaches two bytes too far.
    // The text is four bytes long as well, which rules out a refusal for wrong length.
    const SaveResult result = save({fixture.size - 2, 4}, u"abcd");
    ASSERT_FALSE(result.saved());
    EXPECT_EQ(result.refusal->reason, SaveRefusal::Reason::OutsidePack);
    EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
}

TEST_F(Save, TheJournalGoesToTheStateFolderWhenThePacksFolderIsNotWritable) {
    testsupport::InterceptedCalls calls;
    calls.intercept = [](const char* call, const char* path, int flags) {
        // Calls that take no path pass null, which std::string must not be built from.
        const std::string p = path ? path : "";
        // Just the creation of the journal beside the pack fails; opening the pack itself goes
        // through.
        const bool creating = (flags & O_CREAT) != 0;
        return std::string(call) == "open" && creating &&
                       p.find("game.pak.velmo-journal") != std::string::npos
                   ? EACCES
                   : 0;
    };
    options.calls = &calls;
    bool journalInState = false;
    SaveHooks hooks;
    // The journal is gone once the save has finished, so its place can only be observed from
    // inside the save, at the step that follows its writing.
    hooks.onStep = [&](SaveStep s) {
        if (s == SaveStep::JournalWritten) {
            journalInState = !std::filesystem::is_empty(state / "journals");
        }
    };
    const std::u16string text = replaced(loadText(item(0)), u"青龍偃月刀", u"青龍偃月劍");
    ASSERT_TRUE(save(item(0), text, hooks).saved());
    EXPECT_TRUE(journalInState);
    EXPECT_TRUE(noJournalLeft());
    EXPECT_EQ(testsupport::readWholeFile(packPath()),
              originalWith(item(0).offset, itemRecord(1, u"青龍偃月劍", 0)));
}

TEST_F(Save, AFailedPackWriteIsReportedAndTheOldRecordKept) {
    testsupport::InterceptedCalls calls;
    int pwrites = 0;
    // The counter rises on pwrite calls alone, because && stops at other names. Later pwrites
    // succeed again, so the old bytes can be put back. The count starts before loadText runs, and
    // so relies on loading a record without a pwrite.
    calls.intercept = [&](const char* call, const char*, int) {
        // The first pwrite is the journal's, the second the pack's first half.
        return std::string(call) == "pwrite" && ++pwrites == 2 ? EIO : 0;
    };
    options.calls = &calls;
    const std::u16string text = replaced(loadText(item(0)), u"青龍偃月刀", u"青龍偃月劍");
    try {
        (void)save(item(0), text);
        FAIL() << "no error";
    } catch (const PackError& e) {
        // This is the system's text for EIO, so the cause must reach the message along with the
        // statement that the pack is unchanged.
        EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("数据包没有改动"), std::string::npos) << e.what();
    }
    EXPECT_EQ(testsupport::readWholeFile(packPath()), original);
    EXPECT_TRUE(noJournalLeft());
}

} // namespace
