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

std::u16string joined(const std::vector<Line>& lines) {
    std::u16string text;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) {
            text += kBreak;
        }
        if (lines[n].keyed) {
            text += lines[n].item + u"=";
        }
        text += lines[n].value;
    }
    return text;
}

std::vector<Line> linesOf(std::u16string_view text) {
    std::vector<Line> lines;
    std::unordered_map<std::u16string_view, bool> keys;
    int others = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t br = text.find(kBreak, begin);
        const std::u16string_view line =
            text.substr(begin, br == std::u16string_view::npos ? text.npos : br - begin);
        const std::size_t equals = line.find(u'=');
        if (equals != std::u16string_view::npos && equals > 0 &&
            keys.emplace(line.substr(0, equals), true).second) {
            lines.push_back({std::u16string(line.substr(0, equals)),
                             std::u16string(line.substr(equals + 1)), true});
        } else {
            const std::string number = "#" + std::to_string(++others);
            lines.push_back(
                {std::u16string(number.begin(), number.end()), std::u16string(line), false});
        }
        if (br == std::u16string_view::npos) {
            return lines;
        }
        begin = br + kBreak.size();
    }
}

// A text's lines, each found by its item in constant time: every step of a merge is linear in
// the texts' lines, however many there are.
class Lines {
public:
    explicit Lines(std::u16string_view text) : lines_(linesOf(text)) {
        at_.reserve(lines_.size());
        for (std::size_t n = 0; n < lines_.size(); ++n) {
            at_.emplace(lines_[n].item, n);
        }
    }
    Lines(const Lines&) = delete; // `at_` views the lines' items
    Lines& operator=(const Lines&) = delete;
    [[nodiscard]] const std::vector<Line>& all() const { return lines_; }
    [[nodiscard]] const Line* find(std::u16string_view item) const {
        const auto at = at_.find(item);
        return at == at_.end() ? nullptr : &lines_[at->second];
    }

private:
    std::vector<Line> lines_;
    std::unordered_map<std::u16string_view, std::size_t> at_; // views into lines_' items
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

// Every item of either text: the changed text's in its order, then those it removed.
std::vector<const std::u16string*> itemsOf(const Lines& base, const Lines& changed) {
    std::vector<const std::u16string*> items;
    items.reserve(changed.all().size());
    for (const Line& l : changed.all()) {
        items.push_back(&l.item);
    }
    for (const Line& l : base.all()) {
        if (!changed.find(l.item)) {
            items.push_back(&l.item);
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

// The merged text being made from the record's text now: each item it holds kept, given a new
// value or removed; an item it lacks added after the line before it in the changed text (the
// nearest one the merged text holds, or at the start).
class MergedText {
public:
    MergedText(const Lines& current, const Lines& changed) : current_(current), changed_(changed) {}

    // Sets `item` to its line in the changed text (none: removed). The items of the changed
    // text come in its order, each told whether it was set (`added` tells where the next one
    // added goes), then the items it removed.
    void set(const std::u16string& item, const Line* wanted) {
        if (current_.find(item)) {
            values_.insert_or_assign(item, valueOf(wanted));
        } else if (wanted) {
            after_[lastHeld_ ? std::u16string_view(*lastHeld_) : std::u16string_view()].push_back(
                wanted);
            added_.emplace(item, true);
        }
    }
    // Called after each item of the changed text: the line an item added next goes after.
    void passed(const std::u16string& item) {
        if (current_.find(item) || added_.contains(item)) {
            lastHeld_ = &item;
        }
    }

    [[nodiscard]] std::u16string text() const {
        std::vector<Line> lines;
        lines.reserve(current_.all().size() + added_.size());
        emitAfter(std::u16string_view(), lines);
        for (const Line& l : current_.all()) {
            const auto set = values_.find(l.item);
            if (set == values_.end()) {
                lines.push_back(l);
            } else if (set->second) {
                lines.push_back({l.item, *set->second, l.keyed});
            } else {
                continue; // removed
            }
            emitAfter(l.item, lines);
        }
        return joined(lines);
    }

private:
    // The lines added after `anchor`, each followed by those added after it.
    void emitAfter(std::u16string_view anchor, std::vector<Line>& lines) const {
        std::vector<const Line*> pending;
        const auto push = [&](std::u16string_view a) {
            if (const auto at = after_.find(a); at != after_.end()) {
                pending.insert(pending.end(), at->second.begin(), at->second.end());
            }
        };
        push(anchor);
        while (!pending.empty()) {
            const Line* l = pending.back();
            pending.pop_back();
            lines.push_back(*l);
            push(l->item);
        }
    }

    const Lines& current_;
    const Lines& changed_;
    std::unordered_map<std::u16string_view, std::optional<std::u16string>> values_;
    std::unordered_map<std::u16string_view, std::vector<const Line*>> after_; // "": at the start
    std::unordered_map<std::u16string_view, bool> added_;
    const std::u16string* lastHeld_ = nullptr;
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
    for (const std::u16string* item : itemsOf(baseLines, changedLines)) {
        if (!same(baseLines.find(*item), changedLines.find(*item))) {
            items.push_back(*item);
        }
    }
    return items;
}

MergeResult mergeChange(std::u16string_view base, std::u16string_view current,
                        std::u16string_view changed, std::int64_t recordLength,
                        const std::optional<records::FitRequest>& fit, MergePreference preference) {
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
    MergedText merged(currentLines, changedLines);

    for (const std::u16string* item : itemsOf(baseLines, changedLines)) {
        const Line* b = baseLines.find(*item);
        const Line* n = changedLines.find(*item);
        const Line* c = currentLines.find(*item);
        const auto set = [&] {
            merged.set(*item, n);
            result.itemsSet.push_back(*item);
        };
        if (same(b, n)) {
            // no change, or only the fill of the filler line
        } else if (same(c, n)) {
            // the record holds the change already
        } else if (same(c, b)) {
            set();
        } else {
            result.conflicts.push_back({*item, valueOf(b), valueOf(c), valueOf(n)});
            if (preference == MergePreference::Change) {
                set();
            }
        }
        if (n) {
            merged.passed(*item);
        }
    }
    if (!result.conflicts.empty() && preference == MergePreference::None) {
        result.kind = MergeKind::Conflict;
        return result;
    }
    result.kind = MergeKind::Merged;
    result.text = merged.text();
    if (records::big5Length(result.text) != recordLength) {
        // The change's own fill is on the filler line, which is where the text is fitted.
        fitToLength(result, recordLength, fit, [&] {
            return same.filler() ? std::optional(same.filler()->key) : std::nullopt;
        });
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
            return fillerKey(text, named);
        });
    }
    return result;
}

} // namespace velmo::modding
