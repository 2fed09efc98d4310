/*
 * Writes packs into temporary directories, opens them for reading and compares what
 * locateDirectory returns with the layout reported by the fixture writer. The parameterised cases
 * move the directory name about or leave it out, while separate tests cover a second name, invalid
 * pairs and a directory that runs past the end. The last test needs no pack file: it runs Scanner
 * over bytes in memory and takes std::string_view::find as the reference.
 */
#include "Layout.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "Scanner.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

using namespace velmo::pack;
using velmo::fixture::FixtureOptions;
using velmo::fixture::writeFixturePack;

// Positions in the cases are offsets from here, so they only hit the intended chunk boundaries
// while the scan starts at this same position.
constexpr std::int64_t kStart = 116393713;

struct DirectoryCase {
    const char* name;
    std::int64_t directoryAt; // 0: no directory
    std::int64_t packSize;    // without a directory
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DirectoryCase& c, std::ostream* os) {
    *os << c.name;
}

class Locate : public testing::TestWithParam<DirectoryCase> {
protected:
    testsupport::TempDir dir;
};

TEST_P(Locate, FindsTheDirectoryWhereverItLies) {
    const DirectoryCase& c = GetParam();
    FixtureOptions options;
    options.withDirectory = c.directoryAt != 0;
    options.directoryNameOffset = c.directoryAt;
    options.packSizeWithoutDirectory = c.packSize;
    const auto fixture = writeFixturePack(dir / "game.pak", options);

    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    const std::optional<PackLayout> layout = locateDirectory(pack);
    if (c.directoryAt == 0) {
        EXPECT_FALSE(layout.has_value());
    } else {
        // Must stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(*layout, fixture.layout);
    }
}

// At kStart + 995 the nine-byte name covers offsets 995 to 1003, five bytes in the first chunk and
// four in the second. Without a directory, kStart - 10 ends before the scan begins, 3000 ends
// exactly on a chunk boundary and 3500 leaves a tail of 500 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Locate,
    testing::Values(DirectoryCase{"InFirstChunk", kStart + 3, 0},
                    DirectoryCase{"AtScanStart", kStart, 0},
                    DirectoryCase{"Late", kStart + 5'000'000, 0},
                    // "Velmo.ini" over the boundary of the first 1000-byte chunk.
                    DirectoryCase{"StraddlingChunks", kStart + 995, 0},
                    DirectoryCase{"InShortLastChunk", kStart + 2500, 0},
                    DirectoryCase{"MissingShortPack", 0, kStart - 10},
                    DirectoryCase{"MissingWholeChunks", 0, kStart + 3000},
                    DirectoryCase{"MissingPartialTail", 0, kStart + 3500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocateDetails, TheFirstOfTwoNamesCounts) {
    testsupport::TempDir dir;
    const auto fixture = writeFixturePack(dir / "game.pak");
    // A second directory name later, with pairs that would point elsewhere.
    testsupport::writeFileBytes(dir / "game.pak", fixture.size - 1000, "Velmo.ini");
    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    // An empty optional compares unequal to a layout, so finding nothing fails here too.
    EXPECT_EQ(locateDirectory(pack), fixture.layout);
}

TEST(LocateDetails, BadPairsAreAClearErrorNotARead) {
    struct Row {
        const char* name;
        std::int64_t pairAt; // (size, offset), from the directory name
        std::int32_t size;
        std::int32_t offset;
    };
    // In the last row the sum is 4,000,000,000, above the 32-bit signed maximum of 2,147,483,647.
    // Wrapped to 32 bits it would be negative and seem to lie before the end of the pack.
    const Row rows[] = {
        {"NegativeOffset", -24, 100, -5},
        {"NegativeSize", -24, -1, 4000},
        {"PastTheEnd", 104, 10, 2'000'000'000},
        {"SumOverflows", 360, 2'000'000'000, 2'000'000'000},
    };
    // Each row gets a fresh pack, so the bad pair of one row cannot cause the error expected from
    // the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempDir dir;
        FixtureOptions options;
        const auto fixture = writeFixturePack(dir / "game.pak", options);
        // Four bytes, lowest first: -5 becomes FB FF FF FF. The cast to unsigned keeps the shift
        // well defined for negative values.
        auto le = [](std::int32_t v) {
            std::string b(4, '\0');
            for (int k = 0; k < 4; ++k) {
                b[k] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
            }
            return b;
        };
        const std::int64_t at = options.directoryNameOffset + row.pairAt;
        testsupport::writeFileBytes(dir / "game.pak", at, le(row.size) + le(row.offset));
        OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
        EXPECT_THROW((void)locateDirectory(pack), PackError);
    }
}

TEST(LocateDetails, DirectoryCutShortByTheEndOfThePack) {
    testsupport::TempDir dir;
    FixtureOptions options;
    options.withDirectory = false;
    // The name goes to offset 400 and the pack ends at 600, so a pair 360 bytes after the name, as
    // used in the test above, would lie at 760.
    options.packSizeWithoutDirectory = kStart + 600;
    writeFixturePack(dir / "game.pak", options);
    testsupport::writeFileBytes(dir / "game.pak", kStart + 400, "Velmo.ini");
    OpenPack pack = OpenPack::open(dir / "game.pak", Access::Read);
    try {
        (void)locateDirectory(pack);
        FAIL() << "no error";
    } catch (const PackError& e) {
        // The text is matched in Chinese, so Chinese must be the current language when this runs.
        EXPECT_NE(std::string(e.what()).find("目录不完整"), std::string::npos) << e.what();
    }
}

// The scanner must find exactly what a plain search of the whole range finds, wherever the
// markers fall across its reads.
TEST(Scanner, AgreesWithAPlainSearchAcrossWindowBoundaries) {
    // The fixed seed gives the same bytes and steps on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (std::size_t window : {7u, 8u, 9u, 16u, 100u}) {
        std::string bytes(300, '.');
        for (int k = 0; k < 12; ++k) {
            // The start is at most 289, so the six bytes end by 295 and the length stays 300. A
            // later marker may overwrite part of an earlier one, which leaves broken markers that
            // must not match.
            bytes.replace(rng() % 290, 6, "[ITEM]");
        }
        MemoryStorage storage(bytes);
        // Ends below 300 check that a marker crossing the limit is not reported, although its
        // bytes are in the storage.
        for (std::int64_t end : {300, 299, 250}) {
            Scanner scanner(storage, end, window);
            const std::string_view limited = std::string_view(bytes).substr(0, end);
            for (std::int64_t from = 0; from < end;
                 from += 1 + static_cast<std::int64_t>(rng() % 5)) {
                const std::size_t expected = limited.find("[ITEM]", from);
                const auto found = scanner.find("[ITEM]", from);
                if (expected == std::string_view::npos) {
                    EXPECT_FALSE(found.has_value()) << window << ' ' << end << ' ' << from;
                } else {
                    EXPECT_EQ(found, static_cast<std::int64_t>(expected))
                        << window << ' ' << end << ' ' << from;
                }
            }
        }
    }
}

} // namespace
