/*
 * Checks how records are read from a pack and how opening one fails. Each test on a pack writes a
 * fixture to a fresh folder, opens it and compares the decoded record or the error's text with
 * what the fixture holds. Refusals come from real conditions, such as a missing file or a second
 * opening, except for the permission error, which is injected through InterceptedCalls.
 */
#include "Record.h"

#include "CodePage.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

using namespace velmo::pack;
using namespace std::string_literals;
using velmo::encoding::toUtf8;

TEST(ShownBytes, LineBreaksBecomeCrLfAndTextEndsAtZero) {
    // The s suffix keeps the bytes after an embedded zero; a plain literal would end there and
    // never test the cut. In "a\n\rb" the two characters are in the wrong order for a pair, so
    // they count as two breaks.
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},
        {"ab\0\r\ncd"s, "ab"},
        {"\0ab"s, ""},
    };
    for (const auto& [in, out] : rows) {
        EXPECT_EQ(shownBytes(in), out) << testing::PrintToString(in);
    }
}

class Load : public testing::Test {
protected:
    void SetUp() override { fixture = velmo::fixture::writeFixturePack(dir / "game.pak"); }

    testsupport::TempDir dir;
    velmo::fixture::FixturePack fixture;
};

TEST_F(Load, ARecordIsItsBytesDecodedFromBig5) {
    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    // Records lie back to back here, so a record's length is the distance to the next start.
    const RecordPlace place{fixture.itemStarts[0], fixture.itemStarts[1] - fixture.itemStarts[0]};
    const LoadedRecord record = loadRecord(pack, place);
    EXPECT_EQ(record.bytes, velmo::fixture::itemRecord(1, u"青龍偃月刀", 0));
    const std::string text = toUtf8(record.text);
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("[ITEM]\r\nSEQUENCE=1\r\nNAME=青龍偃月刀\r\nTYPE=1\r\n", 0), 0u) << text;
}

// Offset 25 is the first byte of the name: 8 for the [ITEM] line, 12 for SEQUENCE=3 and 5 for
// NAME=. Two bytes replace one two-byte character, so the record keeps its length.
TEST_F(Load, Big5CharactersThatGbkLacksSurvive) {
    // 81 40 lies in the platform's user-defined area: U+EEB8, which GBK has no form for.
    testsupport::writeFileBytes(dir / "game.pak", fixture.itemStarts[2] + 25, "\x81\x40");
    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    const LoadedRecord record =
        loadRecord(pack, {fixture.itemStarts[2], fixture.itemStarts[3] - fixture.itemStarts[2]});
    EXPECT_NE(record.text.find(u"NAME=\uEEB8"), std::u16string::npos);
}

TEST_F(Load, APlaceOutsideThePackIsRefused) {
    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    // Starts inside the pack but ends 5 bytes past it.
    EXPECT_THROW((void)loadRecord(pack, {fixture.size - 5, 10}), PackError);
    EXPECT_THROW((void)loadRecord(pack, {-5, 10}), PackError);
}

TEST(OpenPackErrors, AVanishedPackNamesTheFile) {
    testsupport::TempDir dir;
    try {
        (void)OpenPack::open(dir / "gone.pak", Access::Read);
        FAIL();
    } catch (const PackError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find((dir / "gone.pak").string()), std::string::npos) << message;
        EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    }
}

TEST(OpenPackErrors, APackHeldByAnotherEditorIsRefused) {
    testsupport::TempDir dir;
    velmo::fixture::writeFixturePack(dir / "game.pak");
    // Has to stay open during the second attempt, which is refused even though it only wants to
    // read.
    OpenPack first = OpenPack::open(dir / "game.pak", Access::ReadWrite);
    try {
        (void)OpenPack::open(dir / "game.pak", Access::Read);
        FAIL();
    } catch (const PackLockedError& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "game.pak").string()), std::string::npos);
    }
    first.close();
    EXPECT_NO_THROW((void)OpenPack::open(dir / "game.pak", Access::Read));
}

TEST(OpenPackErrors, AReadOnlyPackCannotBeOpenedForSaving) {
    testsupport::TempDir dir;
    velmo::fixture::writeFixturePack(dir / "game.pak");
    // Root ignores file modes, so the refusal the system gives is simulated.
    testsupport::InterceptedCalls calls;
    calls.intercept = [](const char* call, const char* path, int flags) {
        const bool writing = (flags & O_ACCMODE) != O_RDONLY;
        // The name is tested before the path becomes a string, because calls by descriptor pass a
        // null path. Openings for reading and of other files go through.
        return std::string(call) == "open" && writing && std::string(path).ends_with(".pak")
                   ? EACCES
                   : 0;
    };
    PackOptions options;
    options.calls = &calls;
    try {
        (void)OpenPack::open(dir / "game.pak", Access::ReadWrite, options);
        FAIL();
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find((dir / "game.pak").string()), std::string::npos);
    }
}

} // namespace
