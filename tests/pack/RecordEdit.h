#pragma once

#include "OpenPack.h"
#include "PackTestSupport.h"
#include "Record.h"

#include <string>

namespace testsupport {

// A small pack (no directory: a save needs none) with item 3's name to be changed from
// 丈八蛇矛 to 丈八蛇鉾: the pack's bytes before and after, and the text that makes the change.
struct RecordEdit {
    velmo::fixture::FixturePack fixture;
    std::string original;
    std::string withNewRecord;
    velmo::pack::RecordPlace place;
    std::u16string newText;
};

inline RecordEdit makeRecordEdit(const std::filesystem::path& packPath,
                                 const velmo::pack::PackOptions& options) {
    RecordEdit edit;
    velmo::fixture::FixtureOptions small;
    small.withDirectory = false;
    small.firstFileOffset = 8192;
    small.packSizeWithoutDirectory = 400 * 1024;
    edit.fixture = velmo::fixture::writeFixturePack(packPath, small);
    edit.original = readWholeFile(packPath);
    const auto& starts = edit.fixture.itemStarts;
    edit.place = {starts[2], starts[3] - starts[2]};
    const std::string newRecord = velmo::fixture::itemRecord(3, u"丈八蛇鉾", 0);
    edit.withNewRecord = edit.original;
    edit.withNewRecord.replace(static_cast<std::size_t>(edit.place.offset), newRecord.size(),
                               newRecord);
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(packPath, velmo::pack::Access::Read, options);
    edit.newText = velmo::pack::loadRecord(pack, edit.place).text;
    edit.newText.replace(edit.newText.find(u"蛇矛"), 2, u"蛇鉾");
    return edit;
}

} // namespace testsupport
