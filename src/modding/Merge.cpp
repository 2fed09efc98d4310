#include "Merge.h"

#include "Fitting.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace velmo::modding {
namespace {

constexpr std::u16string_view kBreak = u"\r\n";

// One line of a record text: a key's line (`value` after the "=") or another line (`value` the
// whole line), and the name the merge knows it by.
struct Line {
    std::u16string item;
    std::u16string value;
    bool keyed = false;
};

// Undoes linesOf: unedited lines give back exactly the text they came from, since breaks go only
// between lines.
std::u16string joined(const std::vector<Line>& lines) {
    std::u16string text;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) {
            text += kBreak;
        }
        // A "#N" name is not part of the text; for such a line the value alone is the whole line.
        if (lines[n].keyed) {
            text += lines[n].item + u"=";
        }
        text += lines[n].value;
    }
    return text;
}

// Where each item's line is: the first line that has it. Its keys view the items of the lines
// (which never move once made) or the text they were read from.
using Places = std::unordered_map<std::u16string_view, std::size_t>;

// The lines of `text`, and in `places` where each item's first line is.
std::vector<Line> linesOf(std::u16string_view text, Places& places) {
    std::vector<Line> lines;
    // Every line made at once: its item's place in `places` views it.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\r')) + 1);
    places.reserve(lines.capacity());
    // A key seen before is no key (its later lines count among the others). "#N" is an item
    // both a key and the N-th other line may have: such keys are kept apart.
    std::unordered_map<std::u16string_view, bool> numberKeys;
    int others = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t br = text.find(kBreak, begin);
        const std::u16string_view line =
            text.substr(begin, br == std::u16string_view::npos ? text.npos : br - begin);
        const std::size_t equals = line.find(u'=');
        bool keyed = false;
        if (equals != std::u16string_view::npos && equals > 0) {
            const std::u16string_view key = line.substr(0, equals);
            const auto [at, fresh] = places.try_emplace(key, lines.size());
            keyed = key.starts_with(u'#') ? numberKeys.emplace(key, true).second
                                          : fresh || !lines[at->second].keyed;
        }
        if (keyed) {
            lines.push_back({std::u16string(line.substr(0, equals)),
                             std::u16string(line.substr(equals + 1)), true});
        } else {
            const std::string number = "#" + std::to_string(++others);
            lines.push_back(
                {std::u16string(number.begin(), number.end()), std::u16string(line), false});
            places.try_emplace(lines.back().item, lines.size() - 1);
        }
        if (br == std::u16string_view::npos) {
            return lines;
        }
        begin = br + kBreak.size();
    }
}

std::vector<Line> linesOf(std::u16string_view text) {
    Places places;
    return linesOf(text, places);
}

// A text's lines, each found by its item in constant time: every step of a merge is linear in
// the texts' lines, however many there are. It views the text it was read from, which outlives
// it.
class Lines {
public:
    explicit Lines(std::u16string_view text) : lines_(linesOf(text, at_)) {}
    Lines(const Lines&) = delete; // `at_` views the lines' items
    Lines& operator=(const Lines&) = delete;
    [[nodiscard]] const std::vector<Line>& all() const { return lines_; }
    [[nodiscard]] const Line* find(std::u16string_view item) const {
        const auto at = at_.find(item);
        return at == at_.end() ? nullptr : &lines_[at->second];
    }

private:
    Places at_; // made first: the lines' items are made after their places
    std::vector<Line> lines_;
};

std::optional<std::u16string> valueOf(const Line* line) {
    return line ? std::optional(line->value) : std::nullopt;
}

bool isFillerCharacter(char16_t c) {
    const bool punctuation = c > 0x20 && c < 0x7F && !(c >= u'0' && c <= u'9') &&
                             !(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z');
    return c == u' ' || punctuation;
}

// The line that holds a record's filler in a change from `base` to `changed`, as fitting finds
// it: the last key line of the base whose value ends in filler (records::trailingFiller) in
// either text, the base's filler character first; a base without one, the changed text's. Only
// on this line is a difference in the length of the closing run of filler no change: anywhere
// else a "+", "!", ")" or "..." at the end of a value is part of it.
struct FillerLine {
    std::u16string key;
    char16_t fill = 0;
};

std::optional<FillerLine> fillerLineOf(const Lines& base, const Lines& changed) {
    for (auto l = base.all().rbegin(); l != base.all().rend(); ++l) {
        if (!l->keyed) {
            continue;
        }
        if (const auto fill = records::trailingFiller(l->value)) {
            return FillerLine{l->item, *fill};
        }
        const Line* now = changed.find(l->item);
        if (now && now->keyed) {
            if (const auto fill = records::trailingFiller(now->value)) {
                return FillerLine{l->item, *fill};
            }
        }
    }
    for (auto l = changed.all().rbegin(); l != changed.all().rend(); ++l) {
        if (l->keyed) {
            if (const auto fill = records::trailingFiller(l->value)) {
                return FillerLine{l->item, *fill};
            }
        }
    }
    return std::nullopt;
}

// How the items of one change compare: equal values, or on the filler line equal but for the
// run of filler that ends them.
class Sameness {
public:
    Sameness(const Lines& base, const Lines& changed) : filler_(fillerLineOf(base, changed)) {}

    [[nodiscard]] const std::optional<FillerLine>& filler() const { return filler_; }
    [[nodiscard]] bool operator()(const Line* a, const Line* b) const {
        if (!a || !b) {
            return a == b;
        }
        return a->value == b->value ||
               (filler_ && a->keyed && b->keyed && a->item == filler_->key &&
                sameButFill(a->value, b->value, filler_->fill));
    }

private:
    std::optional<FillerLine> filler_;
};

// Every item of either text with its line in the changed text: the changed text's in its order,
// then those it removed (no line).
std::vector<std::pair<const std::u16string*, const Line*>> itemsOf(const Lines& base,
                                                                   const Lines& changed) {
    std::vector<std::pair<const std::u16string*, const Line*>> items;
    items.reserve(changed.all().size());
    for (const Line& l : changed.all()) {
        items.emplace_back(&l.item, &l);
    }
    for (const Line& l : base.all()) {
        if (!changed.find(l.item)) {
            items.emplace_back(&l.item, nullptr);
        }
    }
    return items;
}

// Fits a merged text of the wrong length on the rule's key, or else on the key `ownKey` names;
// a text that cannot be fitted is dropped and the refusal says why.
void fitToLength(MergeResult& result, std::int64_t recordLength,
                 const std::optional<records::FitRequest>& fit,
                 const std::function<std::optional<std::u16string>()>& ownKey) {
    const std::optional<std::u16string> key = fit ? std::optional(fit->key) : ownKey();
    if (!key) {
        result.fitRefusal =
            records::wrongLengthPhrase(records::big5Length(result.text), recordLength);
    } else {
        records::Fitting fitting = records::fitKey(result.text, *key, recordLength,
                                                   fit ? fit->filler : std::optional<char>{});
        if (fitting.fitted()) {
            result.text = std::move(fitting.text);
        } else {
            result.fitRefusal = std::move(fitting.refusal);
        }
    }
    if (result.fitRefusal) {
        result.text.clear();
    }
}

// The merged text being made from the record's text now: each of its lines kept, given a new
// value or removed; a line it lacks added after the line before it in the changed text (the
// nearest one the merged text holds, or at the start). What becomes of each line is kept by its
// place, so that nothing is looked up again.
class MergedText {
public:
    explicit MergedText(const Lines& current)
        : current_(current), values_(current.all().size()),
          afterCurrent_(current.all().size() + 1) {}

    // One item of the changed text (in its order), then the items it removed: `now` its line in
    // the record's text now, `wanted` in the changed text (none: removed), `set` whether the
    // merge gives it the changed line.
    void take(const Line* now, const Line* wanted, bool set) {
        if (set && now) {
            values_[place(now)] = valueOf(wanted);
        } else if (set && wanted) {
            (anchor_.added ? afterAdded_[anchor_.added] : afterCurrent_[anchor_.after])
                .push_back(wanted);
        }
        // The next line added goes after this one, when the merged text holds it.
        if (wanted && now) {
            anchor_ = {place(now) + 1, nullptr};
        } else if (wanted && set) {
            anchor_ = {0, wanted};
        }
    }

    [[nodiscard]] std::u16string text() const {
        std::vector<Line> lines;
        lines.reserve(current_.all().size() + afterAdded_.size());
        emit(afterCurrent_[0], lines);
        for (std::size_t n = 0; n < current_.all().size(); ++n) {
            const Line& l = current_.all()[n];
            if (!values_[n]) {
                lines.push_back(l);
            } else if (*values_[n]) {
                lines.push_back({l.item, **values_[n], l.keyed});
            } else {
                continue; // removed
            }
            emit(afterCurrent_[n + 1], lines);
        }
        return joined(lines);
    }

private:
    // Where the next added line goes: after a line added before it, or else after the line
    // `after` - 1 of the text now (0: at the start).
    struct Anchor {
        std::size_t after = 0;
        const Line* added = nullptr;
    };

    [[nodiscard]] std::size_t place(const Line* now) const {
        return static_cast<std::size_t>(now - current_.all().data());
    }
    // `added`, each line followed by those added after it.
    void emit(const std::vector<const Line*>& added, std::vector<Line>& lines) const {
        std::vector<const Line*> pending(added.begin(), added.end());
        while (!pending.empty()) {
            const Line* l = pending.back();
            pending.pop_back();
            lines.push_back(*l);
            if (const auto more = afterAdded_.find(l); more != afterAdded_.end()) {
                pending.insert(pending.end(), more->second.begin(), more->second.end());
            }
        }
    }

    const Lines& current_;
    std::vector<std::optional<std::optional<std::u16string>>> values_; // by line: none = kept
    std::vector<std::vector<const Line*>> afterCurrent_; // [0]: at the start, [n + 1]: after n
    std::unordered_map<const Line*, std::vector<const Line*>> afterAdded_;
    Anchor anchor_;
};

} // namespace

bool sameButFill(std::u16string_view a, std::u16string_view b, char16_t fill) {
    if (a == b) {
        return true;
    }
    if (!isFillerCharacter(fill)) {
        return false;
    }
    while (!a.empty() && a.back() == fill) {
        a.remove_suffix(1);
    }
    while (!b.empty() && b.back() == fill) {
        b.remove_suffix(1);
    }
    return a == b;
}

std::vector<std::u16string> changedItems(std::u16string_view base, std::u16string_view changed) {
    const Lines baseLines(base);
    const Lines changedLines(changed);
    const Sameness same(baseLines, changedLines);
    std::vector<std::u16string> items;
    for (const auto& [item, n] : itemsOf(baseLines, changedLines)) {
        if (!same(baseLines.find(*item), n)) {
            items.push_back(*item);
        }
    }
    return items;
}

MergeResult mergeChange(std::u16string_view base, std::u16string_view current,
                        std::u16string_view changed, std::int64_t recordLength,
                        const std::optional<records::FitRequest>& fit, MergePreference preference,
                        FillerFit filler) {
    MergeResult result;
    if (current == base || current == changed) {
        // Nothing to merge: the record takes the changed text whole, or holds it already.
        result.text = std::u16string(changed);
        if (current == base) {
            result.itemsSet = changedItems(base, changed);
        }
        return result;
    }
    const Lines baseLines(base);
    const Lines changedLines(changed);
    const Lines currentLines(current);
    const Sameness same(baseLines, changedLines);
    MergedText merged(currentLines);

    for (const auto& [item, n] : itemsOf(baseLines, changedLines)) {
        const Line* b = baseLines.find(*item);
        const Line* c = currentLines.find(*item);
        bool set = false;
        if (same(b, n)) {
            // no change, or only the fill of the filler line
        } else if (same(c, n)) {
            // the record holds the change already
        } else if (same(c, b)) {
            set = true;
        } else {
            result.conflicts.push_back({*item, valueOf(b), valueOf(c), valueOf(n)});
            set = preference == MergePreference::Change;
        }
        if (set) {
            result.itemsSet.push_back(*item);
        }
        merged.take(c, n, set);
    }
    if (!result.conflicts.empty() && preference == MergePreference::None) {
        result.kind = MergeKind::Conflict;
        return result;
    }
    result.kind = MergeKind::Merged;
    result.text = merged.text();
    if (records::big5Length(result.text) != recordLength) {
        // The change's own fill is on the filler line, which is where the text is fitted. Unasked,
        // only a filler line the change itself changed is.
        const std::optional<FillerLine>& line = same.filler();
        if (fit || filler == FillerFit::Asked || !line ||
            valueOf(baseLines.find(line->key)) != valueOf(changedLines.find(line->key))) {
            fitToLength(result, recordLength, fit,
                        [&] { return line ? std::optional(line->key) : std::nullopt; });
        } else {
            result.fitRefusal =
                records::wrongLengthPhrase(records::big5Length(result.text), recordLength);
            result.unaskedFit = line->key;
            result.text.clear();
        }
    }
    return result;
}

std::optional<std::u16string> itemValue(std::u16string_view text, std::u16string_view item) {
    return valueOf(Lines(text).find(item));
}

std::optional<std::u16string> fillerKey(std::u16string_view text,
                                        const std::vector<std::u16string>& except) {
    const std::vector<Line> lines = linesOf(text);
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        if (l->keyed && records::trailingFiller(l->value) &&
            std::find(except.begin(), except.end(), l->item) == except.end()) {
            return l->item;
        }
    }
    return std::nullopt;
}

MergeResult setItems(std::u16string_view text, const std::vector<ItemValue>& values,
                     std::int64_t recordLength, const std::optional<records::FitRequest>& fit) {
    MergeResult result;
    result.kind = MergeKind::Merged;
    std::vector<Line> lines = linesOf(text);
    for (const ItemValue& v : values) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const Line& l) { return l.item == v.item; });
        const bool held = at != lines.end();
        // Exact comparison, unlike a merge: a value that differs only in fill is set.
        if (held && v.value && at->value == *v.value) {
            continue;
        }
        if (!held && !v.value) {
            continue;
        }
        result.itemsSet.push_back(v.item);
        if (!v.value) {
            lines.erase(at);
        } else if (held) {
            at->value = *v.value;
        } else {
            const bool keyed = !v.item.starts_with(u'#');
            const auto lastKey =
                std::find_if(lines.rbegin(), lines.rend(), [](const Line& l) { return l.keyed; });
            // base() of the reverse iterator is the place just after the last key, or the front
            // when there is none. A new key then becomes the last, so several added keys keep the
            // order of `values`.
            lines.insert(lastKey.base(), {v.item, *v.value, keyed});
        }
    }
    result.text = joined(lines);
    if (records::big5Length(result.text) != recordLength) {
        fitToLength(result, recordLength, fit, [&] {
            std::vector<std::u16string> named;
            for (const ItemValue& v : values) {
                named.push_back(v.item);
            }
            // Searching the original `text` is enough: a key that `values` does not name still
            // stands unaltered in the result.
            return fillerKey(text, named);
        });
    }
    return result;
}

} // namespace velmo::modding
