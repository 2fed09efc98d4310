#pragma once

#include "PackRecords.h"

#include <QString>
#include <string>

namespace velmo::dialogs {

// An inner file as the windows show it: "物品", "黄巾之乱" (not "item", "period1").
[[nodiscard]] QString fileLabel(const std::string& file);
// Where a record is, as the windows show it: "物品 7", "黄巾之乱 12" (not "item 7").
[[nodiscard]] QString recordPlace(const records::RecordId& id);
// The place and the record's name: "物品 7 青龍偃月刀".
[[nodiscard]] QString recordLabel(const records::RecordId& id, const std::u16string& name);

} // namespace velmo::dialogs
