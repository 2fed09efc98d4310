#pragma once

#include "OpenPack.h"
#include "PackTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace testsupport {

// What the pack tests start from: a fresh folder for the pack at packPath() (each test writes its
// own) and a fresh state folder, which the options name.
class PackFolderTest : public ::testing::Test {
protected:
    PackFolderTest() { options.stateDirectory = state.path(); }

    [[nodiscard]] std::filesystem::path packPath() const { return dir / "game.pak"; }

    TempDir dir;
    TempDir state;
    velmo::pack::PackOptions options;
};

} // namespace testsupport
