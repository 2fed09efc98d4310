#pragma once

#include "Catalogue.h"
#include "PackRecords.h"
#include "Transaction.h"

#include <string>
#include <vector>

// What a write's report says to the user, made once for every place that shows it: the window's
// dialogs and messages lay these phrases out as they need, velmo-pack tells them as lines.
namespace velmo::records {

struct ReportPhrases {
    // What the write did as a whole: "写入了 3 条记录", "1 条记录被拒绝，没有写入任何记录" …
    messages::Phrase summary;
    // Each record refused or left out, named, with why ("物品 5 七星寶刀：…"), in report order.
    std::vector<messages::Phrase> refused;
    // Written, but a step after the commit point failed.
    std::vector<messages::Phrase> warnings;
};

// The phrases of a transaction's report (or of a plan's reports, put in a report unwritten).
[[nodiscard]] ReportPhrases describe(const TransactionReport& report);

// A record as the user reads it: its inner file's name, its number and its name ("物品 7
// 青龍偃月刀", "黄巾之乱 12 張角"); without a name, the first two.
[[nodiscard]] messages::Phrase recordPhrase(const RecordId& id, const std::u16string& name = {});
// The name the user reads for an inner file ("item", "period1" …): 物品, or the period's name.
[[nodiscard]] messages::Phrase innerFilePhrase(std::string_view fileId);

} // namespace velmo::records
