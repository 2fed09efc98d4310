// A write's report in words: the summary for each way a write can end, the refused records named
// with why, in both languages.
#include "ReportPhrases.h"

#include "RecordMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo::records;
namespace messages = velmo::messages;

// Builds the report of one item record. `why` carries the reason for a record that was not written
// and stays empty for one that was saved, would be saved or is unchanged; the last field is left
// unset.
RecordReport item(int number, const std::u16string& name, Outcome outcome,
                  std::optional<messages::Phrase> why = {}) {
    return {itemRecord(number), name, outcome, std::move(why), std::nullopt};
}

// Wraps a literal as a phrase that reads the same in both languages. That is why the English
// expectations below still hold Chinese reasons, as in "Items 5 七星寶刀: 太长".
messages::Phrase said(const char* words) {
    return {messages::kAsItStands, {words}};
}

// What a report says in one language, rendered to plain strings so that a case can write its
// expectation as literals.
struct Words {
    std::string summary;
    std::vector<std::string> refused;
};

// Describes the report first and picks the language only when each phrase is turned into text, so
// both languages come from the same kind of phrases.
Words wordsOf(const TransactionReport& report, messages::Language language) {
    const ReportPhrases phrases = describe(report);
    Words words{messages::text(phrases.summary, language), {}};
    for (const messages::Phrase& p : phrases.refused) {
        words.refused.push_back(messages::text(p, language));
    }
    return words;
}

TEST(ReportPhrases, TellHowTheWriteEndedAndWhichRecordsWereRefused) {
    struct Case {
        const char* what;
        TransactionReport report;
        Words chinese;
        Words english;
    };
    // Each report lists its records, then whether the pack was written, then the warnings. A
    // record held back only because another was refused (NotSaved) is not listed among the
    // refused: in the second case item 1 goes unmentioned and the count is 1. Record number -1
    // stands for a line that named no record, so its reason appears alone, with no file or name
    // before it.
    const Case cases[] = {
        {"written",
         {{item(1, u"方天畫戟", Outcome::Saved), item(2, u"丈八蛇矛", Outcome::Saved),
           item(3, u"倚天劍", Outcome::Unchanged)},
          true,
          {}},
         {"写入了 2 条记录", {}},
         {"2 records written", {}}},
        {"one refused, so nothing written",
         {{item(1, u"方天畫戟", Outcome::NotSaved, messages::Phrase(messages::kBatchNotWritten)),
           item(5, u"七星寶刀", Outcome::Refused, said("太长"))},
          false,
          {}},
         {"1 条记录被拒绝，没有写入任何记录", {"物品 5 七星寶刀：太长"}},
         {"1 record was refused; nothing was written", {"Items 5 七星寶刀: 太长"}}},
        {"refused ones left out, the rest written",
         {{item(1, u"方天畫戟", Outcome::Saved),
           {periodRecord(3, 0), u"劉璋", Outcome::Skipped, said("不同"), std::nullopt},
           item(6, u"孫子兵法", Outcome::Skipped, said("不同"))},
          true,
          {}},
         {"写入了 1 条记录，跳过了 2 条被拒绝的记录",
          {"群雄割据 0 劉璋：不同", "物品 6 孫子兵法：不同"}},
         {"1 record written, 2 refused records left out",
          {"Rise of the Warlords 0 劉璋: 不同", "Items 6 孫子兵法: 不同"}}},
        {"a check that would write",
         {{item(1, u"方天畫戟", Outcome::WouldSave)}, false, {}},
         {"可以写入 1 条记录（这次没有写入）", {}},
         {"1 record can be written (nothing was written)", {}}},
        {"a check that leaves refused ones out",
         {{item(1, u"方天畫戟", Outcome::WouldSave),
           item(6, u"孫子兵法", Outcome::Skipped, said("不同"))},
          false,
          {}},
         {"可以写入 1 条记录（这次没有写入），跳过了 1 条被拒绝的记录", {"物品 6 孫子兵法：不同"}},
         {"1 record can be written (nothing was written), 1 refused record left out",
          {"Items 6 孫子兵法: 不同"}}},
        {"nothing to write",
         {{item(1, u"方天畫戟", Outcome::Unchanged)}, false, {}},
         {"没有需要写入的记录，数据包未改变", {}},
         {"no record needed writing; the pack is unchanged", {}}},
        {"a line that named no record",
         {{{{"item", -1}, u"", Outcome::Refused, said("第 3 行没有编号"), std::nullopt}},
          false,
          {}},
         {"1 条记录被拒绝，没有写入任何记录", {"第 3 行没有编号"}},
         {"1 record was refused; nothing was written", {"第 3 行没有编号"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both languages are checked for each case, which also covers the English plural: "1
        // record" against "2 records".
        for (const auto& [language, expected] :
             {std::pair{messages::Language::Chinese, c.chinese},
              std::pair{messages::Language::English, c.english}}) {
            const Words words = wordsOf(c.report, language);
            EXPECT_EQ(words.summary, expected.summary);
            EXPECT_EQ(words.refused, expected.refused);
        }
    }
}

TEST(ReportPhrases, KeepTheWarnings) {
    // The warning sits beside a successful write, so it must come through even though no record
    // was refused.
    TransactionReport report{{item(1, u"方天畫戟", Outcome::Saved)}, true, {said("日志没有删除")}};
    const ReportPhrases phrases = describe(report);
    ASSERT_EQ(phrases.warnings.size(), 1u);
    // No language is passed here; the phrase reads the same in either, so the default does not
    // matter.
    EXPECT_EQ(messages::text(phrases.warnings[0]), "日志没有删除");
}

} // namespace
