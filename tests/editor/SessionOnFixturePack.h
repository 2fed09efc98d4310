#pragma once

#include "EditingSession.h"
#include "FixturePack.h"
#include "OpenPack.h"
#include "PackTestSupport.h"
#include "SystemCalls.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// The fixture pack one.pak in a fresh folder, its bytes as written, and an editing session that
// has opened it (with its state folder in the same folder).
struct SessionOnFixturePack {
    TempDir dir;
    velmo::fixture::FixturePack layout = velmo::fixture::writeFixturePack(dir / "one.pak");
    std::string before = readWholeFile(dir / "one.pak");
    velmo::editor::EditingSession session{
        velmo::pack::PackOptions{&velmo::pack::SystemCalls::real(), dir / "state", {}, {}}};

    SessionOnFixturePack() {
        EXPECT_TRUE(session.openPack(QString::fromStdString((dir / "one.pak").string())));
    }
};

} // namespace testsupport
