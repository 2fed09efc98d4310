// The refusals and notices of the records and modding layers in both languages: kept as phrases
// by real operations on a fixture pack and rendered afterwards, with the same facts in both and
// no Chinese in the English texts but the facts themselves.
#include "Catalogue.h"
#include "EncodingMessages.h"
#include "Files.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "Mods.h"
#include "ModsMessages.h"
#include "OpenPack.h"
#include "PackMessages.h"
#include "PackRecords.h"
#include "PackTestSupport.h"
#include "Patch.h"
#include "PhraseChecks.h"
#include "Plans.h"
#include "RecordMessages.h"
#include "RecordTable.h"
#include "Transaction.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace velmo::modding;
using namespace velmo::records;
using velmo::messages::Language;
using velmo::messages::Message;
using velmo::messages::Phrase;

// The helpers turn two kinds of result, a report inside a plan and a thrown error, into the same
// optional phrase, so one table of rows can check both. An empty optional means the expected
// refusal or notice did not come.
class ModdingPhrases : public testing::Test {
protected:
    void SetUp() override {
        velmo::fixture::writeFixturePack(dir / "game.pak");
        // Tests open the pack with these options, so its state stays in the temporary folder
        // beside it.
        options.stateDirectory = dir.path();
    }

    // The message of the first report of `plan` with `outcome`.
    static std::optional<Phrase> reportOf(const Plan& plan, Outcome outcome) {
        const auto r = std::find_if(plan.reports.begin(), plan.reports.end(),
                                    [&](const RecordReport& p) { return p.outcome == outcome; });
        // Empty both when no report has the outcome and when the first that has it carries no
        // message. The phrase is returned by value because callers pass plans that are
        // temporaries.
        return r == plan.reports.end() ? std::nullopt : r->message;
    }

    // The phrase of the error `operation` throws; its what() is that phrase in the current
    // language.
    static std::optional<Phrase> refusalOf(const std::function<void()>& operation) {
        // Only a PhraseError counts as a refusal; another exception leaves the helper and fails
        // the test.
        try {
            operation();
        } catch (const velmo::messages::PhraseError& e) {
            EXPECT_EQ(e.what(), velmo::messages::text(e.phrase()));
            return e.phrase();
        }
        return std::nullopt;
    }

    testsupport::TempDir dir;
    velmo::pack::PackOptions options;
};

TEST_F(ModdingPhrases, RefusalsAndNoticesOfRealOperationsRenderInBothLanguages) {
    namespace m = velmo::messages;
    // Read access is enough: the rows plan changes but apply none, so every row meets the same
    // unchanged pack.
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(dir / "game.pak", velmo::pack::Access::Read, options);
    const RecordLookup::Entry sword = *RecordLookup(pack).find("item", 0);
    const std::string bytes =
        pack.read(sword.place.offset, static_cast<std::size_t>(sword.place.length));
    const std::u16string text = shownText(bytes);
    // Puts three characters in place of the three after "PRICE=" (6 characters), so a three-digit
    // price keeps the text's length and no row using it is refused for its width. Each call starts
    // from a fresh copy of the original text.
    const auto withPrice = [&](const std::u16string& price) {
        std::u16string changed = text;
        return changed.replace(changed.find(u"PRICE=") + 6, 3, price);
    };
    const std::string name = velmo::encoding::toUtf8(sword.name);
    const std::filesystem::path missing = dir / "不在.txt";

    // The lambdas capture the pack, the texts and the record by reference and are only stored
    // here, so those locals must outlive the loop below.
    const testsupport::PhraseRow rows[] = {
        {"a text of the wrong length", m::kWrongLengthWithNumbers, m::kWrongLength,
         [&] {
             return reportOf(planFromText(pack, {"item", 0}, text + u"X"), Outcome::Refused);
         },
         std::to_string(sword.place.length)},
        {"a character BIG5 lacks", m::kUnheldInBig5, m::kUnheldCharacter,
         [&] {
             // The added character also makes the text too long, so this row expects the character
             // to be reported ahead of the length.
             return reportOf(planFromText(pack, {"item", 0}, text + u"国"), Outcome::Refused);
         },
         "国"},
        {"a record number the file lacks", m::kNoRecordNumber, m::kNoRecordNumber,
         [&] {
             // The text is record 0's own, unchanged, which leaves the number as the reason to
             // refuse.
             return reportOf(planFromText(pack, {"item", 999}, text), Outcome::Refused);
         },
         "999"},
        {"a length that cannot be fitted", m::kFittingRefused, m::kNoKeyLine,
         [&] {
             // The extra X makes the text miss the record's length; without it there would be
             // nothing to fit.
             return reportOf(planFromText(pack, {"item", 0}, text + u"X", FitRequest{u"色彩", {}}),
                             Outcome::Refused);
         },
         "色彩"},
        {"a record a table names twice", m::kNamedMoreThanOnce, m::kNamedMoreThanOnce,
         [&] {
             // Both rows carry the unchanged text, so the refusal comes from the repeated number
             // and not from a differing cell.
             return reportOf(planFromTable(pack, "item",
                                           tableOf({{0, sword.name, text}, {0, sword.name, text}})),
                             Outcome::Refused);
         },
         name},
        {"a table's changed cell", m::kChangedColumns, m::kChangedColumns,
         [&] {
             // A notice and not a refusal: the report is looked up among the planned ones, and the
             // new price must differ from the fixture's.
             return reportOf(
                 planFromTable(pack, "item", tableOf({{0, sword.name, withPrice(u"200")}})),
                 Outcome::Planned);
         },
         "PRICE"},
        {"a mod that conflicts with the record", m::kModConflicts, m::kConflictItem,
         [&] {
             // The block's two texts differ in the price alone, 300 against 200, so PRICE is the
             // key the conflict has to name.
             const PatchRecord block{{"item", 0},
                                     sword.name,
                                     std::string(64, '0'),
                                     withPrice(u"300"),
                                     withPrice(u"200")};
             return reportOf(planMod(pack, {block}, {}).plan, Outcome::Refused);
         },
         "PRICE"},
        {"a patch that is no patch", m::kPatchLine, m::kNotAPatch,
         [&] { return refusalOf([] { (void)parsePatch("velmo-patch 3\n"); }); }, "velmo-patch 2"},
        {"a table column named twice", m::kTableColumnTwice, m::kTableColumnTwice,
         [&] { return refusalOf([] { (void)tableFromCsv("number,name,價格,價格\r\n"); }); },
         "價格"},
        {"a file that is not there", m::kCannotOpen, m::kAFile,
         [&] { return refusalOf([&] { (void)readWholeFile(missing); }); }, missing.string()},
    };
    for (const testsupport::PhraseRow& row : rows) {
        testsupport::expectRendersInBothLanguages(row);
    }
}

} // namespace
