#pragma once

#include "Transaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::modding {

// The key-level three-way merge every mods command uses: a change from `base` to `changed` made on
// a record that now holds `current`. Texts are record texts as the pack layer gives them (UTF-16,
// CR LF line breaks, perhaps zero padding at the end).
//
// A text is its lines (split at CR LF). A line "KEY=value" (KEY not empty) is known by KEY, the
// first line of a key that repeats; every other line, the record's header and a repeated key's
// later lines among them, by its position among those other lines. The change sets each item
// whose value differs between `base` and `changed`:
// - an item `current` holds as `base` had it takes the changed value (or is added or removed);
// - an item `current` already holds as `changed` has it stays;
// - any other is a conflict, told with the three values.
// A key the base lacked is added after the line that comes before it in `changed`.
//
// Fill: a record keeps its filler on one line, found as length fitting finds it: the last key
// line of `base` whose value ends in filler (records::trailingFiller: spaces, or a run of two or
// more of one ASCII punctuation character) in `base` or in `changed`. On that line only, two
// values that differ only in the length of the run of that character that ends them
// ("REMARK=----" and "REMARK=--") are the same value; on every other line a "+", "!", ")" or
// "..." at the end of a value is part of the value. A change of fill alone is no change; the
// merged text is then fitted to the record's length again, on the key `fit` names, or else on
// the filler line when fitting there is asked (FillerFit).

// One item on which the change and the record disagree. A missing value: the text lacks it.
struct MergeConflict {
    std::u16string item; // the key, or "#N" for the N-th (from 1) line that holds no key
    std::optional<std::u16string> base;
    std::optional<std::u16string> current;
    std::optional<std::u16string> changed;
    friend bool operator==(const MergeConflict&, const MergeConflict&) = default;
};

// Who wins a conflict: nobody (the merge is refused), the change, or the record as it is.
enum class MergePreference { None, Change, Current };

// Whether a merged text whose length is no longer the record's is fitted on the filler line when
// `fit` names no key: fit the merged text on the filler line only when asked.
enum class FillerFit {
    Asked,    // it is (every mods command)
    NotAsked, // only when the change itself changed the filler line (its fill goes with it);
              // otherwise the merge is refused, `unaskedFit` naming the filler line
};

enum class MergeKind {
    Clean,    // the record held the base text (or already the changed text): no merging needed
    Merged,   // the change was set on a record that had other changes
    Conflict, // refused: see `conflicts`
};

struct MergeResult {
    MergeKind kind = MergeKind::Clean;
    std::u16string text;                  // the merged text, fitted (empty when refused)
    std::vector<MergeConflict> conflicts; // the conflicts, also those a preference settled
    std::vector<std::u16string> itemsSet; // the items whose value the change set, in text order
    // The merged text could not be fitted (then refused too).
    std::optional<messages::Phrase> fitRefusal;
    // FillerFit::NotAsked: the filler line the text would have been fitted on (then refused too,
    // `fitRefusal` saying its length is wrong).
    std::optional<std::u16string> unaskedFit;
    [[nodiscard]] bool refused() const {
        return kind == MergeKind::Conflict || fitRefusal.has_value();
    }
};

// Merges the change into `current`; `recordLength` is the record's length in BIG5 bytes.
[[nodiscard]] MergeResult mergeChange(std::u16string_view base, std::u16string_view current,
                                      std::u16string_view changed, std::int64_t recordLength,
                                      const std::optional<records::FitRequest>& fit = {},
                                      MergePreference preference = MergePreference::None,
                                      FillerFit filler = FillerFit::Asked);

// Whether the two values are the same but for the length of the run of `fill` (a space or an
// ASCII punctuation character) that ends them.
[[nodiscard]] bool sameButFill(std::u16string_view a, std::u16string_view b, char16_t fill);

// The items whose value a change from `base` to `changed` sets (the fill of the filler line not
// counting), as mergeChange tells them, in the order of `changed` and then those it removes.
[[nodiscard]] std::vector<std::u16string> changedItems(std::u16string_view base,
                                                       std::u16string_view changed);

// The value of `item` (a key, or "#N" as in MergeConflict) in `text`; none when the text lacks it.
[[nodiscard]] std::optional<std::u16string> itemValue(std::u16string_view text,
                                                      std::u16string_view item);

// The last key of `text` whose value ends in filler (records::trailingFiller), `except` left out:
// where a text is fitted when nothing else says where.
[[nodiscard]] std::optional<std::u16string>
fillerKey(std::u16string_view text, const std::vector<std::u16string>& except = {});

// An item and the value it is given by hand (none: its line is removed).
struct ItemValue {
    std::u16string item;
    std::optional<std::u16string> value;
    friend bool operator==(const ItemValue&, const ItemValue&) = default;
};

// `text` with each of `values` set: the item's value changed, its line removed, or (an item the
// text lacks) added after the text's last key. Then fitted to `recordLength` on `fit`'s key, or
// else on the last key whose value ends in filler (records::trailingFiller) and that `values`
// does not name (a value
// given by hand is kept as given). Kind Merged; `itemsSet` the items whose value changed.
[[nodiscard]] MergeResult setItems(std::u16string_view text, const std::vector<ItemValue>& values,
                                   std::int64_t recordLength,
                                   const std::optional<records::FitRequest>& fit = {});

} // namespace velmo::modding
