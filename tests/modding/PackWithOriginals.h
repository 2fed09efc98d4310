#pragma once

#include "FixturePack.h"
#include "OpenPack.h"
#include "OriginalRecords.h"
#include "PackFolder.h"
#include "PackTestSupport.h"
#include "Patch.h"
#include "RecordKeys.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace testsupport {

// What the mods and history tests start from: a fixture pack in a fresh folder (its history and
// mods in a fresh state folder) and the records they change as first written.
class PackWithOriginals : public PackFolderTest {
protected:
    // Writes the fixture pack (again) and reads its originals.
    void writePack() {
        fixture = velmo::fixture::writeFixturePack(packPath());
        velmo::pack::OpenPack pack = open(velmo::pack::Access::Read);
        originals = readOriginals(pack);
    }

    velmo::pack::OpenPack open(velmo::pack::Access access) {
        return velmo::pack::OpenPack::open(packPath(), access, options);
    }

    // What the pack holds now where the record was.
    std::string recordBytes(const velmo::records::RecordId& id) {
        return bytesNow(packPath(), originals.at(id));
    }
    // The record's text in the original pack with `keys` set.
    std::u16string expected(const velmo::records::RecordId& id,
                            const std::map<std::u16string, std::u16string>& keys) {
        const OriginalRecord& o = originals.at(id);
        return withKeys(*velmo::modding::patchText(o.bytes), keys, o.place.length);
    }

    velmo::fixture::FixturePack fixture;
    OriginalRecords originals;
};

} // namespace testsupport
