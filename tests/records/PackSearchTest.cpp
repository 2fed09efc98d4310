// Finding text in the records as shown: where each occurrence is (line and column from 1, in
// characters), plain or as a regular expression, over one text and over a whole pack.
#include "PackSearch.h"

#include "FixturePack.h"
#include "OpenPack.h"
#include "PackTestSupport.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

using namespace velmo::records;

using Place = std::tuple<int, int, int>; // line, column, length

std::vector<Place> placesIn(std::u16string_view text, const SearchQuery& query) {
    std::vector<Place> places;
    TextMatcher(query).findIn(text, RecordId{"item", 0}, u"", [&](const SearchHit& hit) {
        places.emplace_back(hit.line, hit.column, hit.length);
    });
    return places;
}

TEST(PackSearch, FindsEveryOccurrenceWhereItIs) {
    // 𠀀 (U+20000) is one character in two UTF-16 units.
    const std::u16string text = u"[ITEM]\r\nNAME=aAaa\r\n𠀀趙雲=趙雲\r\nREMARK=--\r\n";
    const struct {
        const char* what;
        SearchQuery query;
        std::vector<Place> places;
    } cases[] = {
        {"adjacent, not overlapping", {u"aa"}, {{2, 8, 2}}},
        {"ASCII case ignored", {u"aa", false, true}, {{2, 6, 2}, {2, 8, 2}}},
        {"after a character beyond the BMP", {u"趙雲"}, {{3, 2, 2}, {3, 5, 2}}},
        {"at a line's end", {u"--"}, {{4, 8, 2}}},
        {"across a line break: no", {u"aa\r\n"}, {}},
        {"the last, empty line", {u"]"}, {{1, 6, 1}}},
        {"regex anchors are a line's", {u"^[A-Z]+=", true}, {{2, 1, 5}, {4, 1, 7}}},
        {"regex at the end", {u"-+$", true}, {{4, 8, 2}}},
        {"regex ignoring case", {u"name=a+", true, true}, {{2, 1, 9}}},
        {"an empty match is none", {u"x*", true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placesIn(text, c.query), c.places);
    }
    EXPECT_THROW(TextMatcher(SearchQuery{}), SearchError);
    EXPECT_THROW(TextMatcher(SearchQuery{u"(unclosed", true}), SearchError);
}

// Over a pack: every record of the six inner files, the last of each included, names found
// where the fixture put them (the third line, after "NAME=").
TEST(PackSearch, FindsANameInEveryRecordThatHoldsIt) {
    testsupport::TempDir dir;
    const velmo::fixture::FixturePack fixture = velmo::fixture::writeFixturePack(dir / "game.pak");
    std::vector<std::tuple<std::string, int, int, int>> expected;
    const auto expect = [&](const std::string& file, const std::vector<std::u16string>& names,
                            const std::u16string& needle) {
        for (std::size_t n = 0; n < names.size(); ++n) {
            for (std::size_t at = names[n].find(needle); at != std::u16string::npos;
                 at = names[n].find(needle, at + needle.size())) {
                expected.emplace_back(file, static_cast<int>(n), 3, static_cast<int>(6 + at));
            }
        }
    };
    for (const std::u16string needle : {u"孫", u"爪黃飛電", u"羊祜"}) {
        expected.clear();
        expect("item", fixture.itemNames, needle);
        for (int p = 0; p < 5; ++p) {
            expect("period" + std::to_string(p + 1), fixture.periodNames[p], needle);
        }
        ASSERT_FALSE(expected.empty());
        std::vector<std::tuple<std::string, int, int, int>> found;
        velmo::pack::OpenPack pack =
            velmo::pack::OpenPack::open(dir / "game.pak", velmo::pack::Access::Read);
        findInPack(pack, SearchQuery{needle}, [&](const SearchHit& hit) {
            found.emplace_back(hit.id.file, hit.id.number, hit.line, hit.column);
            EXPECT_EQ(hit.lineText.substr(0, 5), u"NAME=");
        });
        EXPECT_EQ(found, expected);
    }
}

} // namespace
