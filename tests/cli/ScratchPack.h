#pragma once

#include "CliRun.h"
#include "FixturePack.h"
#include "PackTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace testsupport {

// What velmo-pack's tests run the program on: a fixture pack in a fresh folder, where the
// program's outputs land too.
class ScratchPack : public ::testing::Test {
protected:
    void SetUp() override { fixture = velmo::fixture::writeFixturePack(pack()); }

    [[nodiscard]] std::filesystem::path pack() const { return dir / "game.pak"; }

    // Where record `number` of an inner file lies (offset and length), from the builder's
    // bookkeeping.
    [[nodiscard]] std::pair<std::size_t, std::size_t> placeOf(const std::string& file,
                                                              int number) const {
        const auto& starts =
            file == "item" ? fixture.itemStarts : fixture.periodStarts[file.back() - '1'];
        return {static_cast<std::size_t>(starts[number]),
                static_cast<std::size_t>(starts[number + 1] - starts[number])};
    }
    // The item file's bytes as the pack holds them now.
    [[nodiscard]] std::string items() const {
        return readFileBytes(pack(), fixture.layout.item.offset,
                             static_cast<std::size_t>(fixture.layout.item.size));
    }

    // `velmo-pack diff` from the pack to `modified`, the patch written to `patch`.
    [[nodiscard]] CliRun makePatch(const std::filesystem::path& modified,
                                   const std::filesystem::path& patch) const {
        return runCli("diff " + quoted(pack()) + " " + quoted(modified) + " -o " + quoted(patch));
    }

    TempDir dir;
    velmo::fixture::FixturePack fixture;
};

// Replaces the first `from` in `text` (it must be there).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace testsupport
