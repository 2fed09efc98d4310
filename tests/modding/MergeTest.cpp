// The key-level three-way merge, case by case: each row a record's base text, its text now, the
// change, and what the merge must give (computed here by hand, line by line).
#include "Merge.h"

#include "CodePage.h"
#include "Fitting.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo;
using modding::FillerFit;
using modding::MergeConflict;
using modding::MergeKind;
using modding::MergePreference;

// CR LF lines, the last one ended too.
std::u16string text(std::initializer_list<std::u16string_view> lines) {
    // Each line costs its own bytes plus two for CR LF, so adding or removing a whole line shifts
    // the length by more than what is visible: OWNER=1 takes 7 + 2 = 9 bytes.
    std::u16string t;
    for (const std::u16string_view line : lines) {
        t += line;
        t += u"\r\n";
    }
    return t;
}

// Rows fill this positionally, so the order of the fields matters and new ones belong at the end
// with a default. A conflict row passes {} for merged to reach conflicts, and a refused fit passes
// {} for both to reach fitRefused.
struct MergeCase {
    const char* name;
    std::u16string base;
    std::u16string current;
    std::u16string changed;
    // A refused fit still expects Merged here: the kind tells how the keys came together, and the
    // fit is judged separately through fitRefused.
    MergeKind kind;
    std::u16string merged = {};                // when merged or clean
    std::vector<MergeConflict> conflicts = {}; // when in conflict
    bool fitRefused = false;
    FillerFit filler = FillerFit::Asked;
    // Set only where fitting was not asked and would have been needed. A fit that fails for lack
    // of filler leaves it empty.
    std::optional<std::u16string> unaskedFit = {}; // the filler line a refusal names
};

// The three texts of a row must have the same Big5 length, which ThreeWayCases asserts before it
// merges. A longer value therefore has to be paid for in REMARK by hand: PRICE=1000000 is five
// digits longer than PRICE=10, so its row keeps one dash of the six.
std::vector<MergeCase> cases() {
    // Six dashes of fill are all that a merge on this base can spend. With PRICE=100 on one side
    // and NAME=aaaa on the other, the merged text needs 1 + 2 = 3 bytes, leaving REMARK=---. With
    // PRICE=1000000 instead it needs 5 + 2 = 7, one more than there is, so the fit is refused.
    const std::u16string base = text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"REMARK=------"});
    // A conflict lists the key, then its value in the base, in the record now and in the change,
    // with nullopt where that text lacks the key. A line without a key goes by # and its place
    // among such lines, counted from 1: [ITEM] is #1, so a note after it is #2, and so is a second
    // TAG line, since the first TAG holds the key. There the whole line is the value.
    return {
        {"clean: the record holds the base text", base, base,
         text({u"[ITEM]", u"NAME=aa", u"PRICE=20", u"REMARK=------"}), MergeKind::Clean,
         text({u"[ITEM]", u"NAME=aa", u"PRICE=20", u"REMARK=------"})},
        {"different keys", base, text({u"[ITEM]", u"NAME=bb", u"PRICE=10", u"REMARK=------"}),
         text({u"[ITEM]", u"NAME=aa", u"PRICE=20", u"REMARK=------"}), MergeKind::Merged,
         text({u"[ITEM]", u"NAME=bb", u"PRICE=20", u"REMARK=------"})},
        {"same key, same value", base, text({u"[ITEM]", u"NAME=bb", u"PRICE=20", u"REMARK=------"}),
         text({u"[ITEM]", u"NAME=aa", u"PRICE=20", u"REMARK=------"}), MergeKind::Merged,
         text({u"[ITEM]", u"NAME=bb", u"PRICE=20", u"REMARK=------"})},
        {"same key, different values",
         base,
         text({u"[ITEM]", u"NAME=bb", u"PRICE=30", u"REMARK=------"}),
         text({u"[ITEM]", u"NAME=aa", u"PRICE=20", u"REMARK=------"}),
         MergeKind::Conflict,
         {},
         {{u"PRICE", u"10", u"30", u"20"}}},
        {"an added key goes after the line before it; the fill the change took is fitted",
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"REMARK=------------"}),
         text({u"[ITEM]", u"NAME=bb", u"PRICE=10", u"REMARK=------------"}),
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"OWNER=1", u"REMARK=---"}), MergeKind::Merged,
         text({u"[ITEM]", u"NAME=bb", u"PRICE=10", u"OWNER=1", u"REMARK=---"})},
        {"keys added one after another, at the start too, each after the line before it",
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"REMARK=--------------------------"}),
         text({u"[ITEM]", u"NAME=bb", u"PRICE=10", u"REMARK=--------------------------"}),
         text({u"SEQ=1", u"[ITEM]", u"NAME=aa", u"PRICE=10", u"OWNER=1", u"LEVEL=2", u"REMARK=-"}),
         MergeKind::Merged,
         text({u"SEQ=1", u"[ITEM]", u"NAME=bb", u"PRICE=10", u"OWNER=1", u"LEVEL=2", u"REMARK=-"})},
        {"a key added by both with other values",
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"REMARK=------------"}),
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"OWNER=2", u"REMARK=---"}),
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"OWNER=1", u"REMARK=---"}),
         MergeKind::Conflict,
         {},
         {{u"OWNER", std::nullopt, u"2", u"1"}}},
        {"a removed key", text({u"[ITEM]", u"NAME=aa", u"OWNER=1", u"REMARK=---"}),
         text({u"[ITEM]", u"NAME=bb", u"OWNER=1", u"REMARK=---"}),
         text({u"[ITEM]", u"NAME=aa", u"REMARK=------------"}), MergeKind::Merged,
         text({u"[ITEM]", u"NAME=bb", u"REMARK=------------"})},
        {"a removed key that the record changed",
         text({u"[ITEM]", u"NAME=aa", u"OWNER=1", u"REMARK=---"}),
         text({u"[ITEM]", u"NAME=aa", u"OWNER=7", u"REMARK=---"}),
         text({u"[ITEM]", u"NAME=aa", u"REMARK=------------"}),
         MergeKind::Conflict,
         {},
         {{u"OWNER", u"1", u"7", std::nullopt}}},
        {"a repeated key: its second line counts among the lines without a key",
         text({u"[ITEM]", u"TAG=x", u"TAG=y", u"REMARK=--"}),
         text({u"[ITEM]", u"TAG=w", u"TAG=y", u"REMARK=--"}),
         text({u"[ITEM]", u"TAG=x", u"TAG=z", u"REMARK=--"}), MergeKind::Merged,
         text({u"[ITEM]", u"TAG=w", u"TAG=z", u"REMARK=--"})},
        {"a repeated key's second line changed by both",
         text({u"[ITEM]", u"TAG=x", u"TAG=y", u"REMARK=--"}),
         text({u"[ITEM]", u"TAG=x", u"TAG=q", u"REMARK=--"}),
         text({u"[ITEM]", u"TAG=x", u"TAG=z", u"REMARK=--"}),
         MergeKind::Conflict,
         {},
         {{u"#2", u"TAG=y", u"TAG=q", u"TAG=z"}}},
        {"a line without a key, changed beside a key",
         text({u"[ITEM]", u"; old note", u"NAME=aa", u"REMARK=--"}),
         text({u"[ITEM]", u"; old note", u"NAME=bb", u"REMARK=--"}),
         text({u"[ITEM]", u"; new note", u"NAME=aa", u"REMARK=--"}), MergeKind::Merged,
         text({u"[ITEM]", u"; new note", u"NAME=bb", u"REMARK=--"})},
        {"a line without a key, changed by both",
         text({u"[ITEM]", u"; old note", u"NAME=aa", u"REMARK=--"}),
         text({u"[ITEM]", u"; her note", u"NAME=aa", u"REMARK=--"}),
         text({u"[ITEM]", u"; new note", u"NAME=aa", u"REMARK=--"}),
         MergeKind::Conflict,
         {},
         {{u"#2", u"; old note", u"; her note", u"; new note"}}},
        {"both fitted REMARK: fill is no conflict, the merged text is fitted again", base,
         text({u"[ITEM]", u"NAME=aa", u"PRICE=100", u"REMARK=-----"}),
         text({u"[ITEM]", u"NAME=aaaa", u"PRICE=10", u"REMARK=----"}), MergeKind::Merged,
         text({u"[ITEM]", u"NAME=aaaa", u"PRICE=100", u"REMARK=---"})},
        {"too little filler left to fit",
         base,
         text({u"[ITEM]", u"NAME=aa", u"PRICE=1000000", u"REMARK=-"}),
         text({u"[ITEM]", u"NAME=aaaa", u"PRICE=10", u"REMARK=----"}),
         MergeKind::Merged,
         {},
         {},
         true},
        // The change keeps its length without the filler line; the record took its NAME
        // already and fitted REMARK, so the merged text is a byte too long.
        {"a change that left the filler line alone: its length fitted there", base,
         text({u"[ITEM]", u"NAME=a", u"PRICE=10", u"REMARK=-------"}),
         text({u"[ITEM]", u"NAME=a", u"PRICE=100", u"REMARK=------"}), MergeKind::Merged,
         text({u"[ITEM]", u"NAME=a", u"PRICE=100", u"REMARK=------"})},
        {"fitting not asked: the same merge refused, naming the filler line",
         base,
         text({u"[ITEM]", u"NAME=a", u"PRICE=10", u"REMARK=-------"}),
         text({u"[ITEM]", u"NAME=a", u"PRICE=100", u"REMARK=------"}),
         MergeKind::Merged,
         {},
         {},
         true,
         FillerFit::NotAsked,
         u"REMARK"},
        {"fitting not asked: the change's own fill of the filler line goes with it",
         base,
         text({u"[ITEM]", u"NAME=aa", u"PRICE=100", u"REMARK=-----"}),
         text({u"[ITEM]", u"NAME=aaaa", u"PRICE=10", u"REMARK=----"}),
         MergeKind::Merged,
         text({u"[ITEM]", u"NAME=aaaa", u"PRICE=100", u"REMARK=---"}),
         {},
         false,
         FillerFit::NotAsked},
    };
}

TEST(Merge, ThreeWayCases) {
    for (const MergeCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Lengths are counted in Big5 bytes, not in UTF-16 units, and the base's length is the one
        // the merged text has to come out at.
        const std::int64_t length = records::big5Length(c.base);
        // A row whose texts differ in length would test the fitting against a wrong target. ASSERT
        // leaves the whole test, so the rows after a bad one do not run.
        ASSERT_EQ(records::big5Length(c.current), length);
        ASSERT_EQ(records::big5Length(c.changed), length);
        // No fit key is named, so the merge has to find the filler line itself, and no preference
        // is given, so a conflict stays a conflict. Only the filler setting varies by row.
        const modding::MergeResult r = modding::mergeChange(c.base, c.current, c.changed, length,
                                                            {}, MergePreference::None, c.filler);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.conflicts, c.conflicts);
        EXPECT_EQ(r.fitRefusal.has_value(), c.fitRefused) << velmo::messages::text(r.fitRefusal);
        EXPECT_EQ(r.unaskedFit, c.unaskedFit);
        // Either cause alone refuses the merge: a conflict, or merged keys whose text cannot be
        // brought to the length.
        EXPECT_EQ(r.refused(), c.kind == MergeKind::Conflict || c.fitRefused);
        if (!r.refused()) {
            EXPECT_TRUE(r.text == c.merged);
            // Checked apart from the text, so that a row whose expected text was counted wrongly
            // by hand shows up as well.
            EXPECT_EQ(records::big5Length(r.text), length);
        } else {
            // A refusal gives back no partial text, so a caller has to look at refused() before
            // using it.
            EXPECT_TRUE(r.text.empty());
        }
    }
}

TEST(Merge, APreferenceSettlesAConflictEitherWay) {
    // There is no filler line here, so values must keep their width: every text uses two digits
    // for PRICE and one for FORCE, and no fitting is needed on either path.
    const std::u16string base = text({u"[ITEM]", u"PRICE=10", u"FORCE=1"});
    const std::u16string current = text({u"[ITEM]", u"PRICE=30", u"FORCE=1"});
    const std::u16string changed = text({u"[ITEM]", u"PRICE=20", u"FORCE=2"});
    const std::int64_t length = records::big5Length(base);
    // PRICE was changed by both sides, 10 to 30 in the record and 10 to 20 in the change, while
    // FORCE was changed by the change alone. Only PRICE needs the preference.
    const auto change =
        modding::mergeChange(base, current, changed, length, {}, MergePreference::Change);
    EXPECT_EQ(change.kind, MergeKind::Merged);
    EXPECT_TRUE(change.text == changed);
    // A settled conflict is still reported, though the kind is Merged, so a non-empty conflict
    // list does not by itself mean a refusal.
    EXPECT_EQ(change.conflicts.size(), 1u);
    const auto kept =
        modding::mergeChange(base, current, changed, length, {}, MergePreference::Current);
    // Preferring the record covers only the key in conflict; FORCE=2 still comes in from the
    // change.
    EXPECT_TRUE(kept.text == text({u"[ITEM]", u"PRICE=30", u"FORCE=2"}));
    // PRICE is left out because the record's value stayed: the list holds what the merge took from
    // the change, not what the change wanted to set.
    EXPECT_EQ(kept.itemsSet, std::vector<std::u16string>{u"FORCE"});
}

TEST(Merge, FitOnTheKeyAsked) {
    // Two lines end in a possible filler, DESC in asterisks and REMARK in dashes, so the outcome
    // shows which of them was fitted.
    const std::u16string base = text({u"[ITEM]", u"NAME=aa", u"DESC=x****", u"REMARK=--"});
    const std::u16string current = text({u"[ITEM]", u"NAME=aa", u"DESC=y****", u"REMARK=--"});
    // The change paid for its two extra NAME bytes by emptying REMARK.
    const std::u16string changed = text({u"[ITEM]", u"NAME=aaaa", u"DESC=x****", u"REMARK="});
    const auto r = modding::mergeChange(base, current, changed, records::big5Length(base),
                                        records::FitRequest{u"DESC", '*'});
    // The two bytes come out of DESC, from four asterisks to two, and DESC keeps the record's own
    // y. REMARK keeps the record's two dashes, though the change had emptied it.
    EXPECT_TRUE(r.text == text({u"[ITEM]", u"NAME=aaaa", u"DESC=y**", u"REMARK=--"}));
}

TEST(Merge, FillOnlyDifferences) {
    // Values that are nothing but filler are the same whatever the length of the run.
    EXPECT_TRUE(modding::sameButFill(u"----", u"--", u'-'));
    EXPECT_TRUE(modding::sameButFill(u"abc  ", u"abc", u' '));
    // Only the filler character passed in is disregarded. The asterisks belong to the value, so
    // this pair differs even though both tails look like fill.
    EXPECT_FALSE(modding::sameButFill(u"abc--", u"abc**", u'-'));
    EXPECT_FALSE(modding::sameButFill(u"100", u"10", u'0')); // digits are never filler
    // A letter is not accepted as filler either, even when it is passed as such; otherwise a real
    // last letter could vanish from a comparison.
    EXPECT_FALSE(modding::sameButFill(u"abz", u"ab", u'z'));
    EXPECT_FALSE(modding::sameButFill(u"青釭劍+", u"青釭劍", u'-')); // not the record's filler
}

// A value that ends in ASCII punctuation is a value like any other: only the record's filler
// line (the last key ending in filler, REMARK here) has fill. Each change renames NAME, or
// changes the filler itself, on a record another change has given PRICE=99 and more fill; the
// merged text is built here by hand: the record's text now with NAME set, REMARK fitted.
TEST(Merge, TrailingPunctuationOfAValueIsNoFill) {
    const std::u16string base = text({u"[ITEM]", u"NAME=ab", u"PRICE=10", u"REMARK=------"});
    // PRICE=9 is a byte shorter than in the base, so REMARK holds seven dashes here where the base
    // has six.
    const std::u16string current = text({u"[ITEM]", u"NAME=ab", u"PRICE=9", u"REMARK=-------"});
    const std::int64_t length = records::big5Length(base);
    struct Case {
        std::u16string name;   // NAME as the change sets it
        // Seven dashes less the bytes NAME gains: "ab..." gains three and leaves four, while "a"
        // loses one and leaves eight.
        std::u16string remark; // REMARK in the merged text
    };
    const Case cases[] = {
        {u"ab+", u"------"}, {u"ab!", u"------"}, {u"ab.", u"------"}, {u"ab)", u"------"},
        {u"ab...", u"----"}, {u"ab++", u"-----"}, {u"ab----", u"---"}, {u"abc", u"------"},
        {u"a", u"--------"}, {u"ab  ", u"-----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(velmo::encoding::toUtf8(c.name));
        // Growth over the two bytes of "ab" in the base, so it is -1 for "a".
        const std::int64_t grown = records::big5Length(c.name) - 2;
        // The change is fitted against the base's six dashes. A name may grow by six bytes at
        // most; beyond that the count would turn negative and the cast would make it huge.
        const std::u16string changed =
            text({u"[ITEM]", u"NAME=" + c.name, u"PRICE=10",
                  u"REMARK=" + std::u16string(static_cast<std::size_t>(6 - grown), u'-')});
        ASSERT_EQ(records::big5Length(changed), length);
        const modding::MergeResult r = modding::mergeChange(base, current, changed, length);
        EXPECT_EQ(r.kind, MergeKind::Merged);
        // REMARK differs between base and change too, but only in the length of its fill, so it
        // does not count as set.
        EXPECT_EQ(r.itemsSet, std::vector<std::u16string>{u"NAME"});
        EXPECT_TRUE(r.text ==
                    text({u"[ITEM]", u"NAME=" + c.name, u"PRICE=9", u"REMARK=" + c.remark}))
            << velmo::encoding::toUtf8(r.text);
        // Backwards, as an uninstall takes it: the rename is taken back.
        const modding::MergeResult back = modding::mergeChange(changed, r.text, base, length);
        EXPECT_TRUE(back.text == current) << velmo::encoding::toUtf8(back.text);
        EXPECT_EQ(modding::changedItems(base, changed), std::vector<std::u16string>{u"NAME"});
    }
    // Fill alone: no change; and a change of the filler's character is one.
    EXPECT_TRUE(
        modding::changedItems(base, text({u"[ITEM]", u"NAME=ab", u"PRICE=10", u"REMARK=---"}))
            .empty());
    // The length is the same, yet the asterisks are not the base's filler, so REMARK counts as a
    // changed value.
    EXPECT_EQ(
        modding::changedItems(base, text({u"[ITEM]", u"NAME=ab", u"PRICE=10", u"REMARK=******"})),
        std::vector<std::u16string>{u"REMARK"});
    // A rename to "ab++" that takes the whole fill: REMARK stays the filler line, found in the
    // base, and NAME is a change there and back.
    const std::u16string all = text({u"[ITEM]", u"NAME=ab++----", u"PRICE=10", u"REMARK="});
    EXPECT_EQ(modding::changedItems(base, all), std::vector<std::u16string>{u"NAME"});
    // In this direction the first text has an empty REMARK and a NAME ending in dashes. The dashes
    // of NAME must still count as value, and the ones REMARK gets back as fill.
    EXPECT_EQ(modding::changedItems(all, base), std::vector<std::u16string>{u"NAME"});
}

} // namespace

// Values given by hand: set, removed, added after the last key; the text fitted again on the
// last filler key the values do not name, or refused when there is none.
TEST(Merge, ValuesSetByHand) {
    using V = modding::ItemValue;
    // Twelve dashes leave room for a whole added line: OWNER=1 with its CR LF takes nine and
    // leaves three.
    const std::u16string t = text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"REMARK=------------"});
    struct Case {
        const char* name;
        std::vector<V> values;
        // A refused row can be told by an empty text because a refusal returns none, so the two
        // checks in the loop need no separate flag.
        std::u16string wanted; // empty: refused for its length
    };
    // An item with nullopt removes its line, CR LF included: NAME=aa frees 7 + 2 = 9 bytes and
    // REMARK grows from 12 dashes to 21. In the last row REMARK itself is given, ten bytes
    // shorter, and no other key ends in filler to take them up.
    const Case cases[] = {
        {"a value as long as before",
         {{u"PRICE", u"20"}},
         text({u"[ITEM]", u"NAME=aa", u"PRICE=20", u"REMARK=------------"})},
        {"a longer value takes filler from REMARK",
         {{u"PRICE", u"1234"}},
         text({u"[ITEM]", u"NAME=aa", u"PRICE=1234", u"REMARK=----------"})},
        {"a removed line gives its bytes to REMARK",
         {{u"NAME", std::nullopt}},
         text({u"[ITEM]", u"PRICE=10", u"REMARK=---------------------"})},
        {"an added key goes after the last key",
         {{u"OWNER", u"1"}},
         text({u"[ITEM]", u"NAME=aa", u"PRICE=10", u"REMARK=---", u"OWNER=1"})},
        {"REMARK given by hand is not fitted", {{u"REMARK", u"--"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is the length of the text before the values are set, so the result has to fit
        // where the old text was.
        const modding::MergeResult r = modding::setItems(t, c.values, records::big5Length(t));
        EXPECT_EQ(r.refused(), c.wanted.empty()) << velmo::messages::text(r.fitRefusal);
        EXPECT_EQ(r.text, c.wanted);
    }
    EXPECT_EQ(modding::itemValue(t, u"PRICE"), std::optional<std::u16string>(u"10"));
    // Lines without a key are reached by the same # names that the conflicts use.
    EXPECT_EQ(modding::itemValue(t, u"#1"), std::optional<std::u16string>(u"[ITEM]"));
    // A missing key gives nullopt, which keeps it apart from a key whose value is empty.
    EXPECT_EQ(modding::itemValue(t, u"OWNER"), std::nullopt);
}
