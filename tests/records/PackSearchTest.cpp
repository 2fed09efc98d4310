// Finding text in the records as shown: where each occurrence is (line and column from 1, in
// characters), plain or as a regular expression, over one text and over a whole pack.
#include "PackSearch.h"

#include "CodePage.h"
#include "FixturePack.h"
#include "OpenPack.h"
#include "PackTestSupport.h"
#include "RecordMessages.h"

#include <gtest/gtest.h>
#include <stop_token>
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
        {"\\w is Unicode's, as ICU's was", {u"=\\w+", true}, {{2, 5, 5}, {3, 4, 3}}},
        {"a set with a ']' first", {u"[]-]+$", true}, {{1, 6, 1}, {4, 8, 2}}},
        {"other forms alike", {u"赵", false, false, {u"趙"}}, {{3, 2, 1}, {3, 5, 1}}},
        {"other forms of a regex", {u"^𠀀赵", true, false, {u"^𠀀趙"}}, {{3, 1, 2}}},
        {"a line break in a regex: no", {u"a\\r\\n", true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placesIn(text, c.query), c.places);
    }
    EXPECT_THROW(TextMatcher(SearchQuery{}), SearchError);
    EXPECT_THROW(TextMatcher(SearchQuery{u"(unclosed", true}), SearchError);
}

// What ICU took and RE2 does not, or takes with another meaning, is refused by name; what
// neither takes is wrong where ICU says.
TEST(PackSearch, RefusesWhatItCannotSearchFor) {
    using velmo::messages::Message;
    const struct {
        std::u16string pattern;
        const Message* phrase;
        std::string fact;
    } cases[] = {
        {u"(a)\\1", &velmo::messages::kRegexUnsupported, "\\1"},
        {u"(?=a)", &velmo::messages::kRegexUnsupported, "(?="},
        {u"(?<!a)b", &velmo::messages::kRegexUnsupported, "(?<"},
        {u"a++", &velmo::messages::kRegexUnsupported, "++"},
        {u"(?>a)", &velmo::messages::kRegexUnsupported, "(?>"},
        {u"\\u5B6B", &velmo::messages::kRegexUnsupported, "\\u"},
        {u"\\bHP", &velmo::messages::kRegexUnsupported, "\\b"},
        {u"[a-z[0-9]]", &velmo::messages::kRegexUnsupported, "["},
        {u"[a-z&&b]", &velmo::messages::kRegexUnsupported, "&&"},
        {u"[\\W]", &velmo::messages::kRegexUnsupported, "\\W"},
        {u"a{2000}", &velmo::messages::kRegexUnsupported, "{2000}"},
        {u"\\pL{1000}", &velmo::messages::kRegexTooLarge, "16 MB"},
        {u"(unclosed", &velmo::messages::kBadRegex, "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(velmo::encoding::toUtf8(c.pattern));
        try {
            (void)TextMatcher(SearchQuery{c.pattern, true});
            ADD_FAILURE() << "taken";
        } catch (const SearchError& e) {
            EXPECT_TRUE(e.phrase().is(*c.phrase)) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fact), std::string::npos) << e.what();
        }
    }
    // Within \\Q…\\E nothing is a feature.
    EXPECT_EQ(placesIn(u"a\\bc", SearchQuery{u"\\Q\\b\\E", true}), (std::vector<Place>{{1, 2, 2}}));
}

// A hit carries its line from 80 characters before it to 80 after, at most 160 from its start,
// "…" where the line is cut; the span in UTF-16 units is where the editor selects it.
TEST(PackSearch, CutsALongLineAroundTheHit) {
    const std::u16string before = u"𠀀" + std::u16string(199, u'a');
    const std::u16string line = before + u"孫堅" + std::u16string(300, u'b');
    std::vector<SearchHit> hits;
    TextMatcher(SearchQuery{u"孫堅"})
        .findIn(line, RecordId{"item", 0}, u"", [&](const SearchHit& hit) { hits.push_back(hit); });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].column, 201);
    EXPECT_EQ(hits[0].length, 2);
    EXPECT_EQ(hits[0].unitStart, 201);
    EXPECT_EQ(hits[0].unitLength, 2);
    EXPECT_EQ(hits[0].lineText,
              u"…" + std::u16string(80, u'a') + u"孫堅" + std::u16string(80, u'b') + u"…");
    // A hit longer than 160 characters shows its first 160.
    hits.clear();
    TextMatcher(SearchQuery{u"b+", true})
        .findIn(line, RecordId{"item", 0}, u"", [&](const SearchHit& hit) { hits.push_back(hit); });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].length, 300);
    EXPECT_EQ(hits[0].lineText,
              u"…" + std::u16string(78, u'a') + u"孫堅" + std::u16string(160, u'b') + u"…");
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

// The pack's bytes searched as they stand give what the records' texts as the editor shows them
// give, line by line: where a needle's bytes lie across two characters (許 ends in "\\", 乙 in
// "A"), after bytes BIG5 does not hold, after a lone CR or LF, and not after a record's first zero
// byte.
TEST(PackSearch, FindsInThePackWhatTheShownTextsHold) {
    testsupport::TempDir dir;
    const velmo::fixture::FixturePack fixture = velmo::fixture::writeFixturePack(dir / "game.pak");
    std::string bytes = testsupport::readWholeFile(dir / "game.pak");
    const std::string marked = "REMARK=";
    const auto record = static_cast<std::size_t>(fixture.itemStarts[1]);
    const std::size_t remark = bytes.find(marked, record) + marked.size();
    // 許\ 乙a 兀 (A461) and U+FA0C (C94A), a lone CR, a lone LF, a byte BIG5 lacks, a zero.
    const std::string crafted = std::string("\xB3\x5C\\\xA4\x41"
                                            "a\xA4\x61\xC9\x4A\rx\nx\x80\\x") +
                                '\0' + "\xB3\x5C\\";
    bytes.replace(remark, crafted.size(), crafted);
    testsupport::writeFileBytes(dir / "game.pak", 0, bytes);

    using Found = std::tuple<std::string, int, int, int, int, int, int, std::u16string>;
    const auto fromHit = [](const SearchHit& h) {
        return Found{h.id.file, h.id.number, h.line,       h.column,
                     h.length,  h.unitStart, h.unitLength, h.lineText};
    };
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(dir / "game.pak", velmo::pack::Access::Read);
    const std::vector<SearchQuery> queries{
        {u"\\"},
        {u"a"},
        {u"a", false, true},
        {u"A", false, true},
        {u"乙"},
        {u"兀"},
        {u"x"},
        {u"-"},
        {u"REMARK=-"},
        {u"孫"},
        {u"x$", true},
        {u"^x", true},
        {u"\\\\", true},
        {u"[乙兀]+", true},
        {u"孙", false, false, {u"孫"}},
        {u"^NAME=.*孫", true},
        {u"(?i)remark", true},
        {u"=\\d+$", true},
        {u"𠀀"},
    };
    for (const SearchQuery& query : queries) {
        SCOPED_TRACE(velmo::encoding::toUtf8(query.text));
        const TextMatcher matcher(query);
        std::vector<Found> expected;
        velmo::records::forEachRecord(pack, [&](const PackRecord& r) {
            matcher.findIn(shownText(r.bytes), r.id, r.name,
                           [&](const SearchHit& hit) { expected.push_back(fromHit(hit)); });
        });
        for (const unsigned threads : {1u, 6u}) {
            std::vector<Found> found;
            EXPECT_EQ(findInPack(
                          pack, query, [&](const SearchHit& hit) { found.push_back(fromHit(hit)); },
                          SearchLimits{0, threads, {}}),
                      SearchEnd::Finished);
            EXPECT_EQ(found, expected) << threads << " threads";
        }
    }
    // Where it matters, independently, on the crafted line: REMARK=許\\乙a兀兀.
    const auto columnsOnTheLine = [&](const SearchQuery& query) {
        std::vector<int> columns;
        (void)findInPack(pack, query, [&](const SearchHit& hit) {
            if (hit.id == RecordId{"item", 1} && hit.lineText.starts_with(u"REMARK=")) {
                columns.push_back(hit.column);
            }
        });
        return columns;
    };
    EXPECT_EQ(columnsOnTheLine({u"\\"}), std::vector<int>{9}); // not 許's trail byte
    EXPECT_EQ(columnsOnTheLine({u"a", false, true}), (std::vector<int>{4, 11})); // not 乙's
    EXPECT_EQ(columnsOnTheLine({u"乙a"}), std::vector<int>{10});
}

// Expressions that made ICU backtrack for ever, or overflow its stack on a line of 400,000
// characters, are searched in time linear in the text.
TEST(PackSearch, SearchesLongLinesWithAnyExpression) {
    testsupport::TempDir dir;
    velmo::fixture::FixtureOptions options;
    options.recordPadding = 400'000;
    options.itemNames.resize(2);
    for (auto& names : options.periodNames) {
        names.resize(1);
    }
    (void)velmo::fixture::writeFixturePack(dir / "game.pak", options);
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(dir / "game.pak", velmo::pack::Access::Read);
    const auto count = [&](const std::u16string& pattern) {
        std::vector<SearchHit> hits;
        (void)findInPack(pack, SearchQuery{pattern, true},
                         [&](const SearchHit& hit) { hits.push_back(hit); });
        return hits;
    };
    EXPECT_TRUE(count(u"^REMARK=(-|--)+x$").empty());
    EXPECT_TRUE(count(u"^(.*)*x$").empty());
    EXPECT_TRUE(count(u"(-+)+=").empty());
    const std::vector<SearchHit> whole = count(u"^REMARK=(.)*$");
    ASSERT_EQ(whole.size(), 7u); // every record's last line
    for (const SearchHit& hit : whole) {
        EXPECT_EQ(hit.column, 1);
        EXPECT_GT(hit.length, 400'000);
        EXPECT_EQ(hit.lineText, u"REMARK=" + std::u16string(153, u'-') + u"…");
    }
}

// At most `mostHits` hits, the first ones in pack order; a stop asked for ends the search.
TEST(PackSearch, StopsAtTheCapOrWhenAsked) {
    testsupport::TempDir dir;
    (void)velmo::fixture::writeFixturePack(dir / "game.pak");
    velmo::pack::OpenPack pack =
        velmo::pack::OpenPack::open(dir / "game.pak", velmo::pack::Access::Read);
    std::vector<RecordId> all;
    ASSERT_EQ(findInPack(pack, {u"-"}, [&](const SearchHit& hit) { all.push_back(hit.id); }),
              SearchEnd::Finished);
    ASSERT_GT(all.size(), 5000u);
    for (const unsigned threads : {1u, 6u}) {
        std::vector<RecordId> first;
        EXPECT_EQ(findInPack(
                      pack, {u"-"}, [&](const SearchHit& hit) { first.push_back(hit.id); },
                      SearchLimits{5000, threads, {}}),
                  SearchEnd::Capped);
        EXPECT_EQ(first, std::vector<RecordId>(all.begin(), all.begin() + 5000));
        std::stop_source stop;
        stop.request_stop();
        std::size_t after = 0;
        EXPECT_EQ(findInPack(
                      pack, {u"-"}, [&](const SearchHit&) { ++after; },
                      SearchLimits{0, threads, stop.get_token()}),
                  SearchEnd::Stopped);
        EXPECT_EQ(after, 0u);
    }
}

} // namespace
