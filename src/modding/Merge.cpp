#include "Merge.h"

#include "Fitting.h"

#include <algorithm>
#include <functional>
#include <map>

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
    std::map<std::u16string, bool, std::less<>> keys;
    int others = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t br = text.find(kBreak, begin);
        const std::u16string_view line =
            text.substr(begin, br == std::u16string_view::npos ? text.npos : br - begin);
        const std::size_t equals = line.find(u'=');
        if (equals != std::u16string_view::npos && equals > 0 &&
            keys.emplace(std::u16string(line.substr(0, equals)), true).second) {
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

const Line* find(const std::vector<Line>& lines, std::u16string_view item) {
    const auto at =
        std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.item == item; });
    return at == lines.end() ? nullptr : &*at;
}

std::optional<std::u16string> valueOf(const Line* line) {
    return line ? std::optional(line->value) : std::nullopt;
}

// The same value: equal, or for a key's value equal but for the fill.
bool same(const Line* a, const Line* b) {
    if (!a || !b) {
        return a == b;
    }
    return a->value == b->value || (a->keyed && b->keyed && sameButFill(a->value, b->value));
}

bool isFiller(char16_t c) {
    const bool punctuation = c > 0x20 && c < 0x7F && !(c >= u'0' && c <= u'9') &&
                             !(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z');
    return c == u' ' || punctuation;
}

// The value without its closing filler run, and the run's character (0: none).
std::pair<std::u16string_view, char16_t> stemOf(std::u16string_view value) {
    if (value.empty() || !isFiller(value.back())) {
        return {value, 0};
    }
    const char16_t fill = value.back();
    while (!value.empty() && value.back() == fill) {
        value.remove_suffix(1);
    }
    return {value, fill};
}

// Sets `item` in `result` to its line in `changed`: changes its value, removes it, or adds it
// after the line before it in `changed` (the nearest one `result` still holds).
void setItem(std::vector<Line>& result, const std::vector<Line>& changed, const Line* wanted,
             std::u16string_view item) {
    const auto at =
        std::find_if(result.begin(), result.end(), [&](const Line& l) { return l.item == item; });
    if (!wanted) {
        if (at != result.end()) {
            result.erase(at);
        }
        return;
    }
    if (at != result.end()) {
        at->value = wanted->value;
        return;
    }
    auto place = result.begin();
    for (auto before = std::find_if(changed.rbegin(), changed.rend(),
                                    [&](const Line& l) { return l.item == item; });
         before != changed.rend(); ++before) {
        const auto held = std::find_if(result.begin(), result.end(),
                                       [&](const Line& l) { return l.item == before->item; });
        if (before->item != item && held != result.end()) {
            place = std::next(held);
            break;
        }
    }
    result.insert(place, *wanted);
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

} // namespace

bool sameButFill(std::u16string_view a, std::u16string_view b) {
    if (a == b) {
        return true;
    }
    const auto [stemA, fillA] = stemOf(a);
    const auto [stemB, fillB] = stemOf(b);
    return stemA == stemB && (fillA == fillB || fillA == 0 || fillB == 0);
}

MergeResult mergeChange(std::u16string_view base, std::u16string_view current,
                        std::u16string_view changed, std::int64_t recordLength,
                        const std::optional<records::FitRequest>& fit, MergePreference preference) {
    MergeResult result;
    const std::vector<Line> baseLines = linesOf(base);
    const std::vector<Line> changedLines = linesOf(changed);
    // Every item of either text: the changed text's in its order, then those it removed.
    std::vector<std::u16string> items;
    for (const Line& l : changedLines) {
        items.push_back(l.item);
    }
    for (const Line& l : baseLines) {
        if (!find(changedLines, l.item)) {
            items.push_back(l.item);
        }
    }
    if (current == base || current == changed) {
        // Nothing to merge: the record takes the changed text whole, or holds it already.
        result.text = std::u16string(changed);
        if (current == base) {
            for (const std::u16string& item : items) {
                if (!same(find(baseLines, item), find(changedLines, item))) {
                    result.itemsSet.push_back(item);
                }
            }
        }
        return result;
    }
    std::vector<Line> merged = linesOf(current);
    const std::vector<Line> currentLines = merged;

    std::optional<std::u16string> refilled;
    for (const std::u16string& item : items) {
        const Line* b = find(baseLines, item);
        const Line* n = find(changedLines, item);
        const Line* c = find(currentLines, item);
        if (same(b, n)) {
            if (b && n && b->value != n->value && !refilled) {
                refilled = item; // the change fitted this key
            }
            continue;
        }
        if (same(c, n)) {
            continue;
        }
        if (same(c, b)) {
            setItem(merged, changedLines, n, item);
            result.itemsSet.push_back(item);
            continue;
        }
        result.conflicts.push_back({item, valueOf(b), valueOf(c), valueOf(n)});
        if (preference == MergePreference::Change) {
            setItem(merged, changedLines, n, item);
            result.itemsSet.push_back(item);
        }
    }
    if (!result.conflicts.empty() && preference == MergePreference::None) {
        result.kind = MergeKind::Conflict;
        return result;
    }
    result.kind = MergeKind::Merged;
    result.text = joined(merged);
    if (records::big5Length(result.text) != recordLength) {
        fitToLength(result, recordLength, fit, [&] { return refilled; });
    }
    return result;
}

std::optional<std::u16string> itemValue(std::u16string_view text, std::u16string_view item) {
    return valueOf(find(linesOf(text), item));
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
