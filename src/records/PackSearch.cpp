#include "PackSearch.h"

#include "CodePage.h"
#include "PackMessages.h"
#include "PageTables.h"
#include "Record.h"
#include "RecordMessages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <re2/filtered_re2.h>
#include <re2/re2.h>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>
#include <utility>

// How the search goes (see findInPack):
//
// 1. Each inner file is searched by one worker, which reads it a window of whole records at a
//    time (1 MB) into one buffer, holding the pack's lock for that read alone: a search, however
//    long, lets a save through between two reads.
// 2. The window is searched in its BIG5 bytes. A plain text is looked for as its BIG5 bytes
//    (memchr on its rarest byte, then a compare), and a place is a hit only where the decoder
//    would start a character there: the line is walked from its start as decode() walks it. A
//    regular expression runs in RE2 (linear in the text, whatever the expression) over UTF-8:
//    only over the lines holding a literal that every match must hold (RE2's prefilter atoms),
//    or over every record when it has none. Only lines with hits are decoded to UTF-16.
// 3. The hits reach the caller in pack order: a worker holds at most kAhead hits ahead of the
//    caller, so that memory stays bounded whatever the number of hits.
//
// ICU's regular expressions, which this search used before, backtrack: `^REMARK=(-|--)+x$`
// over a line of dashes ran for ever, and a line of 400,000 characters overflowed its stack.
// As engines they are about as fast: over every line of a 30,000-record pack decoded to UTF-8
// (1.6 M lines, one core), `^NAME=.*孫` took ICU 81 ms and RE2 135 ms a line at a time (91 ms
// over the whole text); RE2 over the lines the prefilter leaves, as here, a few milliseconds.

namespace velmo::records {
namespace {

using encoding::CodePage;
using encoding::detail::sequenceIndex;
using encoding::detail::unitTable;

// RE2's budget for one compiled expression, its DFA caches included. An expression whose
// program does not fit is refused; a DFA that fills it falls back on RE2's NFA, still linear.
constexpr std::int64_t kRegexMemory = 16 << 20;
// Hits a worker may hold ahead of the caller.
constexpr std::size_t kAhead = 4096;
// Bytes at a file's start that choose the rarest byte of a needle, or the rarest literal.
constexpr std::size_t kSample = 64 << 10;

bool isHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool isAsciiLetter(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Where `needle` next occurs in `line` from `from`, ASCII letters of either case alike.
std::size_t findIgnoringAsciiCase(std::u16string_view line, std::u16string_view needle,
                                  std::size_t from) {
    if (needle.size() > line.size()) {
        return std::u16string_view::npos;
    }
    for (std::size_t at = from; at + needle.size() <= line.size(); ++at) {
        std::size_t i = 0;
        // Only the line's side is folded here, so `needle` must already be in lower case; the
        // TextMatcher constructor sees to that.
        while (i < needle.size() && asciiLower(line[at + i]) == needle[i]) {
            ++i;
        }
        if (i == needle.size()) {
            return at;
        }
    }
    return std::u16string_view::npos;
}

// Characters (code points) in `units`: a surrogate pair is one character.
int characters(std::u16string_view units) {
    int count = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        count += i > 0 && isLow(units[i]) && isHigh(units[i - 1]) ? 0 : 1;
    }
    return count;
}

// A line's text with the characters before a unit counted as the unit moves on, so that the
// hits of one long line cost one walk over it.
class LineText {
public:
    LineText(std::u16string text, int number) : text_(std::move(text)), number_(number) {}

    [[nodiscard]] int number() const { return number_; }
    [[nodiscard]] std::u16string_view text() const { return text_; }

    // The hit of `length` units at unit `at` (never before an earlier hit of this line).
    [[nodiscard]] SearchHit hit(const RecordId& id, const std::u16string& name, std::size_t at,
                                std::size_t length) {
        const std::u16string_view line = text_;
        for (; unit_ < at; ++unit_) {
            charactersBefore_ += unit_ > 0 && isLow(line[unit_]) && isHigh(line[unit_ - 1]) ? 0 : 1;
        }
        const int hitCharacters = characters(line.substr(at, length));
        // The excerpt: kExcerptBefore characters back, and forward to kExcerptAfter past the
        // hit's end but no more than kExcerptBefore + kExcerptAfter from its start.
        std::size_t begin = at;
        for (int n = 0; n < kExcerptBefore && begin > 0; ++n) {
            --begin;
            if (begin > 0 && isLow(line[begin]) && isHigh(line[begin - 1])) {
                --begin;
            }
        }
        std::size_t end = at;
        const int forward = std::min(hitCharacters + kExcerptAfter, kExcerptBefore + kExcerptAfter);
        for (int n = 0; n < forward && end < line.size(); ++n) {
            ++end;
            if (end < line.size() && isLow(line[end]) && isHigh(line[end - 1])) {
                ++end;
            }
        }
        std::u16string excerpt;
        if (begin > 0) {
            excerpt += u'…';
        }
        excerpt += line.substr(begin, end - begin);
        if (end < line.size()) {
            excerpt += u'…';
        }
        return {id,
                name,
                number_,
                charactersBefore_ + 1,
                hitCharacters,
                static_cast<int>(at),
                static_cast<int>(length),
                std::move(excerpt)};
    }

private:
    std::u16string text_;
    int number_;
    std::size_t unit_ = 0;
    int charactersBefore_ = 0;
};

// UTF-16 units in UTF-8 `bytes` (valid UTF-8, as RE2 matches and decoding give).
std::size_t unitsIn(std::string_view bytes) {
    std::size_t units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) == 0x80 ? 0 : (b >= 0xF0 ? 2 : 1);
    }
    return units;
}

// Every non-empty match of `regex` in `text`, in order, not overlapping; `emit` answers whether
// to go on. After an empty match the search goes on one character later, as ICU's did: an
// expression that matches nothing at every place, such as (-*x)?, costs a call per character,
// each reading on to where a match could end, so `stopped` is asked before each call.
template <class Emit>
void forEachMatch(const RE2& regex, std::string_view text, const std::function<bool()>& stopped,
                  Emit emit) {
    const re2::StringPiece input(text.data(), text.size());
    re2::StringPiece match;
    std::size_t pos = 0;
    while (pos <= text.size() && !stopped() &&
           regex.Match(input, pos, text.size(), RE2::UNANCHORED, &match, 1)) {
        const auto begin = static_cast<std::size_t>(match.data() - text.data());
        const std::size_t end = begin + match.size();
        if (end > begin) {
            if (!emit(begin, end)) {
                return;
            }
            pos = end;
        } else {
            pos = begin + 1;
            while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
                ++pos;
            }
        }
    }
}

// The hits of `regex` in one UTF-8 line.
template <class Emit>
void regexInLine(const RE2& regex, std::string_view utf8, int number, const RecordId& id,
                 const std::u16string& name, const std::function<bool()>& stopped, Emit emit) {
    std::optional<LineText> line;
    std::size_t unitsBefore = 0;
    std::size_t counted = 0;
    forEachMatch(regex, utf8, stopped, [&](std::size_t begin, std::size_t end) {
        if (!line) {
            line.emplace(encoding::fromUtf8(utf8), number);
        }
        unitsBefore += unitsIn(utf8.substr(counted, begin - counted));
        counted = begin;
        return emit(line->hit(id, name, unitsBefore, unitsIn(utf8.substr(begin, end - begin))));
    });
}

// The hits of a plain text in one line, as the editor shows it.
template <class Emit>
void literalInLine(std::u16string_view text, int number, std::u16string_view needle,
                   bool ignoreCase, const RecordId& id, const std::u16string& name, Emit emit) {
    std::optional<LineText> line;
    std::size_t at = 0;
    for (;;) {
        at = ignoreCase ? findIgnoringAsciiCase(text, needle, at) : text.find(needle, at);
        if (at == std::u16string_view::npos) {
            return;
        }
        if (!line) {
            line.emplace(std::u16string(text), number);
        }
        if (!emit(line->hit(id, name, at, needle.size()))) {
            return;
        }
        at += needle.size();
    }
}

// --- The regular expression as RE2 takes it --------------------------------------------------

[[noreturn]] void refuseFeature(std::string_view fragment) {
    throw SearchError({messages::kRegexUnsupported, {std::string(fragment)}});
}

// ICU's \w, \d and \s are Unicode's, RE2's ASCII's: the expression gets Unicode's classes for
// them, so that \w+ still finds a Chinese name. What RE2 would take with another meaning than
// ICU's is refused: \b and \B (ASCII word boundaries in RE2), a set inside a set and && (set
// operations in ICU, literal characters in RE2), \W and \S inside a set.
std::string re2Pattern(std::string_view pattern) {
    static constexpr std::string_view kWord = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";
    static constexpr std::string_view kSpace = "\\t\\n\\f\\r\\p{Z}";
    std::string out;
    out.reserve(pattern.size() + 16);
    bool inSet = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            const char e = pattern[i + 1];
            if (e == 'Q') { // quoted up to \E, copied as it stands
                const std::size_t end = pattern.find("\\E", i + 2);
                const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
                out += pattern.substr(i, stop - i);
                i = stop;
                continue;
            }
            const std::string_view escape = pattern.substr(i, 2);
            switch (e) {
            case 'w':
                out += inSet ? std::string(kWord) : "[" + std::string(kWord) + "]";
                break;
            case 'W':
                if (inSet) {
                    refuseFeature(escape);
                }
                out += "[^" + std::string(kWord) + "]";
                break;
            case 's':
                out += inSet ? std::string(kSpace) : "[" + std::string(kSpace) + "]";
                break;
            case 'S':
                if (inSet) {
                    refuseFeature(escape);
                }
                out += "[^" + std::string(kSpace) + "]";
                break;
            case 'd':
                out += "\\p{Nd}";
                break;
            case 'D':
                out += "\\P{Nd}";
                break;
            case 'b':
            case 'B':
                refuseFeature(escape);
            default:
                out += escape;
            }
            i += 2;
            continue;
        }
        if (inSet) {
            if (c == '[' && pattern.substr(i, 2) == "[:") { // a POSIX class, [:alpha:]
                const std::size_t end = pattern.find(":]", i + 2);
                const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
                out += pattern.substr(i, stop - i);
                i = stop;
                continue;
            }
            if (c == '[') {
                refuseFeature("[");
            }
            if (pattern.substr(i, 2) == "&&") {
                refuseFeature("&&");
            }
            if (c == ']') {
                inSet = false;
            }
            out += c;
            ++i;
            continue;
        }
        out += c;
        ++i;
        if (c == '[') {
            inSet = true;
            // A ']' first in a set (after '^') is one of its characters.
            if (i < pattern.size() && pattern[i] == '^') {
                out += pattern[i++];
            }
            if (i < pattern.size() && pattern[i] == ']') {
                out += pattern[i++];
            }
        }
    }
    return out;
}

// RE2's own quoting of a plain text, ASCII letters as [aA] when case does not count.
std::string quotedLiteral(std::u16string_view text, bool ignoreCase) {
    std::string out;
    for (const char c : encoding::toUtf8(text)) {
        if (ignoreCase && isAsciiLetter(static_cast<unsigned char>(c))) {
            out += '[';
            out += static_cast<char>(c | 0x20);
            out += static_cast<char>(c & ~0x20);
            out += ']';
        } else {
            out += RE2::QuoteMeta(re2::StringPiece(&c, 1));
        }
    }
    return out;
}

RE2::Options re2Options(bool caseSensitive) {
    RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(kRegexMemory);
    options.set_never_nl(true); // a match stays within its line
    options.set_never_capture(true);
    options.set_case_sensitive(caseSensitive);
    return options;
}

// Why ICU took the expression and RE2 did not, or why neither did.
[[noreturn]] void refuseRegex(const RE2& regex, std::u16string_view original) {
    if (regex.error_code() == RE2::ErrorPatternTooLarge) {
        throw SearchError({messages::kRegexTooLarge, {std::to_string(kRegexMemory >> 20)}});
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const icu::UnicodeString pattern(original.data(), static_cast<int32_t>(original.size()));
    const std::unique_ptr<icu::RegexPattern> icu(
        icu::RegexPattern::compile(pattern, 0, where, status));
    if (U_FAILURE(status)) {
        throw SearchError(
            {messages::kBadRegex, {std::to_string(where.offset + 1), u_errorName(status)}});
    }
    refuseFeature(regex.error_arg());
}

// A needle in BIG5 bytes, found by memchr on its rarest byte and a compare; with `fold`, ASCII
// letters standing as characters of their own match either case (never a double-byte
// character's trail byte, which may look like one).
class ByteFinder {
public:
    ByteFinder(std::string needle, bool fold, std::string_view sample)
        : needle_(std::move(needle)), fold_(needle_.size(), false) {
        const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
        for (std::size_t i = 0; i < needle_.size();) {
            const std::size_t length = n[i] < 0x80 ? 1 : 2;
            fold_[i] = fold && length == 1 && isAsciiLetter(n[i]);
            i += length;
        }
        std::array<std::size_t, 256> seen{};
        for (const char c : sample) {
            ++seen[static_cast<unsigned char>(c)];
        }
        std::size_t best = SIZE_MAX;
        for (std::size_t i = 0; i < needle_.size(); ++i) {
            const std::size_t count =
                fold_[i] ? seen[n[i] | 0x20u] + seen[n[i] & ~0x20u] : seen[n[i]];
            if (count < best) {
                best = count;
                anchor_ = i;
            }
        }
    }

    [[nodiscard]] std::size_t size() const { return needle_.size(); }

    // The first place from `from` where the needle's bytes stand.
    [[nodiscard]] std::size_t find(std::string_view hay, std::size_t from) const {
        const std::size_t n = needle_.size();
        if (hay.size() < n) {
            return std::string_view::npos;
        }
        const auto anchorByte = static_cast<unsigned char>(needle_[anchor_]);
        std::size_t at = from + anchor_;
        const std::size_t last = hay.size() - n + anchor_; // the anchor's last place
        while (at <= last) {
            const char* base = hay.data();
            const void* hit = nullptr;
            if (fold_[anchor_]) {
                const void* lower = std::memchr(base + at, anchorByte | 0x20, last + 1 - at);
                const void* upper =
                    std::memchr(base + at, anchorByte & ~0x20,
                                (lower ? static_cast<const char*>(lower) - base : last + 1) - at);
                hit = upper ? upper : lower;
            } else {
                hit = std::memchr(base + at, anchorByte, last + 1 - at);
            }
            if (hit == nullptr) {
                return std::string_view::npos;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            const std::size_t start = at - anchor_;
            if (matchesAt(hay, start)) {
                return start;
            }
            ++at;
        }
        return std::string_view::npos;
    }

private:
    [[nodiscard]] bool matchesAt(std::string_view hay, std::size_t start) const {
        for (std::size_t i = 0; i < needle_.size(); ++i) {
            const char h = hay[start + i];
            if (h != needle_[i] && !(fold_[i] && (h | 0x20) == (needle_[i] | 0x20) &&
                                     isAsciiLetter(static_cast<unsigned char>(h)))) {
                return false;
            }
        }
        return true;
    }

    std::string needle_;
    std::vector<bool> fold_;
    std::size_t anchor_ = 0;
};

// The atoms of RE2's prefilter that the BIG5 bytes can be searched for: each character ASCII or
// without case (the atoms are lowercase, found here ignoring ASCII case only), and held by one
// byte sequence of BIG5 alone.
std::optional<std::string> searchableAtom(const std::string& atom) {
    const std::u16string text = encoding::fromUtf8(atom);
    for (const char16_t u : text) {
        if (u >= 0x80 &&
            (isHigh(u) || isLow(u) || u_hasBinaryProperty(u, UCHAR_CHANGES_WHEN_CASEMAPPED))) {
            return std::nullopt;
        }
    }
    return encoding::soleBytes(CodePage::Big5, text);
}

} // namespace

// --- The compiled query ----------------------------------------------------------------------

struct TextMatcher::Compiled {
    enum class Mode {
        Nothing, // a plain text with a line break: no line holds one
        Literal, // a plain text: searched as its BIG5 bytes, or else in every record decoded
        Regex,   // RE2, over the lines with a literal every match holds, or over every record
    };
    Mode mode = Mode::Nothing;
    std::u16string needle; // the plain text, lowercase ASCII with ignoreCase
    bool ignoreCase = false;
    std::string pattern; // as RE2 takes it
    RE2::Options options;
    std::unique_ptr<RE2> regex;

    // What needs BIG5's tables, made by the first search that needs it (building the tables
    // takes milliseconds, while the other workers read their files).
    void prepare() const;
    mutable std::once_flag prepared;
    // The plain text's BIG5 bytes, when it has one sequence of bytes only.
    mutable std::optional<std::string> needleBytes;
    // The BIG5 bytes of literals every match holds one of (in its line): either one of several
    // that every match holds (`anyOne`: the rarest in each file is searched for), or several
    // that between them stand in every match (all searched for); none: every record searched.
    mutable std::vector<std::string> literals;
    mutable bool anyOne = false;
};

TextMatcher::TextMatcher(const SearchQuery& query) {
    auto c = std::make_unique<Compiled>();
    if (query.text.empty()) {
        throw SearchError(messages::kSearchTextEmpty);
    }
    c->ignoreCase = query.ignoreCase;
    if (!query.regex && query.otherForms.empty()) {
        c->needle = query.text;
        if (query.ignoreCase) {
            std::transform(c->needle.begin(), c->needle.end(), c->needle.begin(), asciiLower);
        }
        c->mode = c->needle.find_first_of(u"\r\n") != std::u16string::npos
                      ? Compiled::Mode::Nothing
                      : Compiled::Mode::Literal;
        compiled_ = std::move(c);
        return;
    }
    std::vector<std::u16string> forms{query.text};
    for (const std::u16string& form : query.otherForms) {
        if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) {
            forms.push_back(form);
        }
    }
    std::string alternatives;
    for (const std::u16string& form : forms) {
        if (!alternatives.empty()) {
            alternatives += '|';
        }
        alternatives += "(?:";
        alternatives += query.regex ? re2Pattern(encoding::toUtf8(form))
                                    : quotedLiteral(form, query.ignoreCase);
        alternatives += ')';
    }
    c->mode = Compiled::Mode::Regex;
    c->pattern = "(?m)" + (forms.size() == 1 ? alternatives.substr(3, alternatives.size() - 4)
                                             : alternatives);
    c->options = re2Options(!(query.regex && query.ignoreCase));
    c->regex = std::make_unique<RE2>(c->pattern, c->options);
    if (!c->regex->ok()) {
        refuseRegex(*c->regex, query.text);
    }

    compiled_ = std::move(c);
}

// Defined here because unique_ptr needs the complete Regex to delete it, and the header only
// declares that type.
TextMatcher::~TextMatcher() = default;

void TextMatcher::Compiled::prepare() const {
    std::call_once(prepared, [this] {
        if (mode == Mode::Literal) {
            needleBytes = encoding::soleBytes(CodePage::Big5, needle);
            return;
        }
        if (mode != Mode::Regex) {
            return;
        }
        // The literals to look for first, from RE2's prefilter: a monotone formula of atoms over
        // the text, so that an atom is needed when the formula fails without it.
        re2::FilteredRE2 filter(1);
        int id = 0;
        if (filter.Add(pattern, options, &id) == RE2::NoError) {
            std::vector<std::string> atoms;
            filter.Compile(&atoms);
            std::vector<int> potentials;
            filter.AllPotentials({}, &potentials);
            const bool unfiltered = atoms.empty() || !potentials.empty();
            std::vector<int> all(atoms.size());
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                all[i] = static_cast<int>(i);
            }
            std::vector<std::string> needed;
            std::vector<std::string> every;
            bool everySearchable = true;
            for (std::size_t i = 0; i < atoms.size() && !unfiltered; ++i) {
                const std::optional<std::string> bytes = searchableAtom(atoms[i]);
                everySearchable = everySearchable && bytes.has_value();
                if (!bytes) {
                    continue;
                }
                std::vector<int> others = all;
                others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
                filter.AllPotentials(others, &potentials);
                if (potentials.empty()) {
                    needed.push_back(*bytes);
                }
                every.push_back(*bytes);
            }
            if (!needed.empty()) {
                literals = std::move(needed);
                anyOne = true;
            } else if (!unfiltered && everySearchable) {
                literals = std::move(every);
            }
        }
    });
}

void TextMatcher::findIn(std::u16string_view text, const RecordId& id, const std::u16string& name,
                         const HitSink& onHit) const {
    const Compiled& c = *compiled_;
    const auto emit = [&](const SearchHit& hit) {
        onHit(hit);
        return true;
    };
    int number = 0;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        ++number;
        const std::size_t end = std::min(text.find(u"\r\n", begin), text.size());
        const std::u16string_view line = text.substr(begin, end - begin);
        if (c.mode == Compiled::Mode::Regex) {
            regexInLine(
                *c.regex, encoding::toUtf8(line), number, id, name, [] { return false; }, emit);
        } else if (c.mode != Compiled::Mode::Nothing) {
            literalInLine(line, number, c.needle, c.ignoreCase, id, name, emit);
        }
        if (end == text.size()) {
            break;
        }
        begin = end + 2;
    }
}

// --- One inner file --------------------------------------------------------------------------

namespace {

// An inner file's bytes at their pack offsets, for its index and its records' names.
class BytesView final : public pack::Storage {
public:
    BytesView(std::string_view bytes, std::int64_t base) : bytes_(bytes), base_(base) {}

    [[nodiscard]] std::int64_t size() const override {
        return base_ + static_cast<std::int64_t>(bytes_.size());
    }
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer) override {
        if (offset < base_ || offset >= size()) {
            return 0;
        }
        const std::string_view held = bytes_.substr(static_cast<std::size_t>(offset - base_));
        const std::size_t count = std::min(held.size(), buffer.size());
        std::memcpy(buffer.data(), held.data(), count);
        return count;
    }
    void write(std::int64_t, std::span<const char>) override {
        throw std::logic_error("a search writes nothing");
    }
    void flush() override {}
    [[nodiscard]] std::optional<std::string_view> bytesInMemory(std::int64_t offset,
                                                                std::size_t count) override {
        if (offset < base_ || offset + static_cast<std::int64_t>(count) > size()) {
            return std::nullopt;
        }
        return bytes_.substr(static_cast<std::size_t>(offset - base_), count);
    }
    [[nodiscard]] messages::Phrase name() const override { return messages::kTheMemory; }

private:
    std::string_view bytes_;
    std::int64_t base_;
};

// Where hits go from a file's worker; false when the search is to end.
class HitOut {
public:
    virtual ~HitOut() = default;
    [[nodiscard]] virtual bool take(SearchHit&& hit) = 0;
    [[nodiscard]] virtual bool stopped() const = 0;
};

bool isBreak(char c) {
    return c == '\r' || c == '\n';
}

class FileSearch {
public:
    // Over an inner file of a pack, read a window of records at a time.
    FileSearch(const PackReader& withPack, const InnerFile& file,
               const TextMatcher::Compiled& query, HitOut& out)
        : file_(file), query_(query), out_(out), withPack_(&withPack) {
        withPack(
            [&](pack::Storage& pack) { index_ = indexOf(pack, file, pack::RecordNames::Skipped); });
    }

    void run() {
        if (index_.count() == 0 || query_.mode == TextMatcher::Compiled::Mode::Nothing) {
            return;
        }
        query_.prepare();
        if (query_.mode == TextMatcher::Compiled::Mode::Regex) {
            regex_ = std::make_unique<RE2>(query_.pattern, query_.options); // one per worker
        }
        // Reading through one small buffer costs a third of what reading the file into memory
        // of its own does (measured: 75 MB on one core, 9.7 ms against 33 ms, whose pages the
        // system makes one by one).
        std::size_t first = 0;
        while (first < index_.count() && !out_.stopped()) {
            std::size_t end = first + 1;
            while (end < index_.count() && index_.starts[end + 1] - index_.starts[first] <=
                                               static_cast<std::int64_t>(kWindow)) {
                ++end;
            }
            const auto size = static_cast<std::size_t>(index_.starts[end] - index_.starts[first]);
            if (bufferSize_ < size) {
                buffer_ = std::make_unique_for_overwrite<char[]>(size); // every byte is read
                bufferSize_ = size;
            }
            (*withPack_)([&](pack::Storage& pack) {
                pack.readExactly(index_.starts[first], std::span<char>(buffer_.get(), size));
            });
            setWindow(std::string_view(buffer_.get(), size), index_.starts[first], first, end);
            searchWindow();
            first = end;
        }
    }

private:
    // Bytes read at a time from the pack, whole records.
    static constexpr std::size_t kWindow = 1u << 20;

    void setWindow(std::string_view bytes, std::int64_t base, std::size_t first, std::size_t end) {
        bytes_ = bytes;
        base_ = base;
        storage_.emplace(bytes, base);
        first_ = first;
        end_ = end;
        record_ = first;
        textEnd_.reset();
        name_.reset();
        if (sample_.empty()) {
            sample_ = std::string(
                view(recordBegin(first), std::min(bytes_.size(), recordBegin(first) + kSample)));
        }
    }

    void searchWindow() {
        switch (query_.mode) {
        case TextMatcher::Compiled::Mode::Nothing:
            return;
        case TextMatcher::Compiled::Mode::Literal:
            return query_.needleBytes ? searchBytes() : searchDecoded();
        case TextMatcher::Compiled::Mode::Regex:
            return query_.literals.empty() ? searchRecords() : searchLines();
        }
    }

    [[nodiscard]] std::size_t recordBegin(std::size_t n) const {
        return static_cast<std::size_t>(index_.starts[n] - base_);
    }

    // Makes `record_` the record holding byte `p` (never before the current one), its text's
    // end known; false past the last record.
    bool moveTo(std::size_t p) {
        while (record_ < end_ && recordBegin(record_ + 1) <= p) {
            ++record_;
            textEnd_.reset();
        }
        if (record_ >= end_) {
            return false;
        }
        if (!textEnd_) {
            const std::size_t begin = recordBegin(record_);
            const std::size_t end = recordBegin(record_ + 1);
            const void* zero = std::memchr(bytes_.data() + begin, '\0', end - begin);
            textEnd_ =
                zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes_.data())
                     : end;
            lineFrom_ = begin;
            lineNumber_ = 1;
            name_.reset();
        }
        return true;
    }

    [[nodiscard]] RecordId recordId() const { return {file_.id, static_cast<int>(record_)}; }

    const std::u16string& recordName() {
        if (!name_) {
            name_ = recordNameAt(*storage_, file_, index_.starts[record_]);
        }
        return *name_;
    }

    // The line of the current record holding byte `p` (within its text): its start, end and
    // number, counted on from the last line asked for.
    std::pair<std::size_t, std::size_t> lineAround(std::size_t p) {
        const std::size_t begin = recordBegin(record_);
        std::size_t start = p;
        while (start > begin && !isBreak(bytes_[start - 1])) {
            --start;
        }
        for (std::size_t i = lineFrom_; i < start; ++i) {
            if (bytes_[i] == '\n' ||
                (bytes_[i] == '\r' && (i + 1 >= *textEnd_ || bytes_[i + 1] != '\n'))) {
                ++lineNumber_;
            }
        }
        lineFrom_ = std::max(lineFrom_, start);
        std::size_t end = p;
        while (end < *textEnd_ && !isBreak(bytes_[end])) {
            ++end;
        }
        return {start, end};
    }

    [[nodiscard]] std::string_view view(std::size_t begin, std::size_t end) const {
        return std::string_view(bytes_).substr(begin, end - begin);
    }

    // A plain text as its BIG5 bytes.
    void searchBytes() {
        if (finders_.empty()) {
            finders_.emplace_back(*query_.needleBytes, query_.ignoreCase, sample_);
        }
        const ByteFinder& finder = finders_.front();
        const auto& unitOf = unitTable(CodePage::Big5);
        const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
        const std::size_t needleCharacters = query_.needle.size();
        std::size_t pos = recordBegin(first_);
        // The walk over the current line: the byte it reached and the characters before it.
        std::size_t lineStart = SIZE_MAX;
        std::size_t walked = 0;
        std::size_t charactersBefore = 0;
        std::optional<LineText> line;
        while (!out_.stopped()) {
            const std::size_t p = finder.find(bytes_, pos);
            if (p == std::string_view::npos || !moveTo(p)) {
                return;
            }
            if (p < recordBegin(record_)) { // before the first record
                pos = recordBegin(record_);
                continue;
            }
            if (p + finder.size() > *textEnd_) {
                pos = p >= *textEnd_ ? recordBegin(record_ + 1) : p + 1;
                continue;
            }
            const auto [start, end] = lineAround(p);
            if (start != lineStart) {
                lineStart = start;
                walked = start;
                charactersBefore = 0;
                line.reset();
            }
            // Walks on as decode() does up to the hit: it is one only where a character starts.
            bool unclear = false;
            while (walked < p) {
                if (b[walked] < 0x80 && unitOf[b[walked]] != 0) {
                    walked += 1;
                } else if (walked + 1 < end &&
                           unitOf[sequenceIndex(b[walked], b[walked + 1])] != 0) {
                    walked += 2;
                } else {
                    unclear = true; // bytes ICU decodes on its own: the line is decoded whole
                    break;
                }
                ++charactersBefore;
            }
            if (unclear) {
                // The walked part decodes as walked: the hits there were handed over already.
                const std::u16string text = encoding::decode(CodePage::Big5, view(start, end));
                bool more = true;
                literalInLine(text, lineNumber_, query_.needle, query_.ignoreCase, recordId(),
                              recordName(), [&](SearchHit&& hit) {
                                  return static_cast<std::size_t>(hit.unitStart) <
                                             charactersBefore ||
                                         (more = out_.take(std::move(hit)));
                              });
                if (!more) {
                    return;
                }
                pos = end;
                lineStart = SIZE_MAX;
                continue;
            }
            if (walked != p) { // inside a double-byte character
                pos = p + 1;
                continue;
            }
            if (!line) {
                line.emplace(encoding::decode(CodePage::Big5, view(start, end)), lineNumber_);
            }
            if (!out_.take(
                    line->hit(recordId(), recordName(), charactersBefore, needleCharacters))) {
                return;
            }
            walked = p + finder.size();
            charactersBefore += needleCharacters;
            pos = walked;
        }
    }

    // A plain text BIG5 has no one byte sequence for: every record decoded, as the editor shows it.
    void searchDecoded() {
        for (record_ = first_; record_ < end_ && !out_.stopped(); ++record_) {
            name_.reset();
            const std::u16string text =
                shownText(view(recordBegin(record_), recordBegin(record_ + 1)));
            bool more = true;
            int number = 0;
            std::size_t begin = 0;
            while (more && begin <= text.size()) {
                ++number;
                const std::size_t end = std::min(text.find(u"\r\n", begin), text.size());
                literalInLine(std::u16string_view(text).substr(begin, end - begin), number,
                              query_.needle, query_.ignoreCase, recordId(), recordName(),
                              [&](SearchHit&& hit) { return more = out_.take(std::move(hit)); });
                if (end == text.size()) {
                    break;
                }
                begin = end + 2;
            }
        }
    }

    // A regular expression over the lines holding one of the literals.
    void searchLines() {
        if (finders_.empty()) {
            for (const std::string& literal : query_.literals) {
                finders_.emplace_back(literal, true, sample_);
            }
            if (query_.anyOne && finders_.size() > 1) {
                // Any one will do: the one seen least often at the file's start.
                std::size_t best = 0;
                std::size_t fewest = SIZE_MAX;
                for (std::size_t i = 0; i < finders_.size(); ++i) {
                    std::size_t seen = 0;
                    for (std::size_t at = finders_[i].find(sample_, 0);
                         at != std::string_view::npos; at = finders_[i].find(sample_, at + 1)) {
                        ++seen;
                    }
                    if (seen < fewest) {
                        fewest = seen;
                        best = i;
                    }
                }
                finders_ = {finders_[best]};
            }
        }
        const std::vector<ByteFinder>& finders = finders_;
        std::vector<std::size_t> next(finders.size(), 0);
        std::vector<bool> known(finders.size(), false);
        std::string utf8;
        std::size_t pos = recordBegin(first_);
        while (!out_.stopped()) {
            std::size_t p = std::string_view::npos;
            for (std::size_t i = 0; i < finders.size(); ++i) {
                if (!known[i] || next[i] < pos) {
                    next[i] = finders[i].find(bytes_, pos);
                    known[i] = true;
                }
                p = std::min(p, next[i]);
            }
            if (p == std::string_view::npos || !moveTo(p)) {
                return;
            }
            if (p < recordBegin(record_)) {
                pos = recordBegin(record_);
                continue;
            }
            if (p >= *textEnd_) {
                pos = recordBegin(record_ + 1);
                continue;
            }
            const auto [start, end] = lineAround(p);
            utf8.clear();
            encoding::appendDecodedUtf8(CodePage::Big5, view(start, end), utf8);
            bool more = true;
            regexInLine(*regex_, utf8, lineNumber_, recordId(), recordName(), stopped_,
                        [&](SearchHit&& hit) { return more = out_.take(std::move(hit)); });
            if (!more) {
                return;
            }
            pos = end + 1;
        }
    }

    // A regular expression over every record's text, its lines ended by "\n".
    void searchRecords() {
        std::string utf8;
        for (record_ = first_; record_ < end_ && !out_.stopped(); ++record_) {
            textEnd_.reset();
            moveTo(recordBegin(record_));
            utf8.clear();
            // Line starts in `utf8`, with their numbers: one line per break in the text.
            std::size_t i = recordBegin(record_);
            while (true) {
                std::size_t e = i;
                while (e < *textEnd_ && !isBreak(bytes_[e])) {
                    ++e;
                }
                encoding::appendDecodedUtf8(CodePage::Big5, view(i, e), utf8);
                if (e >= *textEnd_) {
                    break;
                }
                utf8 += '\n';
                i = e + (bytes_[e] == '\r' && e + 1 < *textEnd_ && bytes_[e + 1] == '\n' ? 2 : 1);
            }
            const std::string_view text = utf8;
            std::size_t lineStart = 0;
            int number = 1;
            std::optional<LineText> line;
            std::size_t unitsBefore = 0;
            std::size_t counted = 0;
            bool more = true;
            forEachMatch(*regex_, text, stopped_, [&](std::size_t begin, std::size_t end) {
                const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
                if (begin > lineEnd) { // on to the match's line
                    for (std::size_t k = lineStart; k < begin; ++k) {
                        if (text[k] == '\n') {
                            ++number;
                            lineStart = k + 1;
                        }
                    }
                    line.reset();
                }
                if (!line) {
                    const std::size_t stop = std::min(text.find('\n', lineStart), text.size());
                    line.emplace(encoding::fromUtf8(text.substr(lineStart, stop - lineStart)),
                                 number);
                    unitsBefore = 0;
                    counted = lineStart;
                }
                unitsBefore += unitsIn(text.substr(counted, begin - counted));
                counted = begin;
                return more = out_.take(line->hit(recordId(), recordName(), unitsBefore,
                                                  unitsIn(text.substr(begin, end - begin))));
            });
            if (!more) {
                return;
            }
        }
    }

    InnerFile file_;
    const TextMatcher::Compiled& query_;
    HitOut& out_;
    const PackReader* withPack_;
    std::unique_ptr<char[]> buffer_; // what a window is read into
    std::size_t bufferSize_ = 0;
    pack::RecordIndex index_;
    std::unique_ptr<RE2> regex_;
    std::vector<ByteFinder> finders_; // made for the first window, from its start
    std::string sample_;
    std::function<bool()> stopped_ = [this] {
        return out_.stopped();
    };
    // The window: its bytes, their pack offset, the records in it.
    std::string_view bytes_;
    std::int64_t base_ = 0;
    std::optional<BytesView> storage_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
    std::size_t record_ = 0;
    std::optional<std::size_t> textEnd_;
    std::optional<std::u16string> name_;
    std::size_t lineFrom_ = 0; // lines before this byte of the record are counted
    int lineNumber_ = 1;
};

// What the caller is handed: each hit as `Item`, made by `make` where the hit was found.
template <class Item> using MakeItem = std::function<Item(SearchHit&&)>;

// Straight to the caller, on the caller's thread.
template <class Item> class DirectOut final : public HitOut {
public:
    DirectOut(const MakeItem<Item>& make, const std::function<void(Item&&)>& hand, std::size_t most,
              std::stop_token stop)
        : make_(make), hand_(hand), most_(most), stop_(std::move(stop)) {}
    bool take(SearchHit&& hit) override {
        if (stopped()) {
            return false;
        }
        hand_(make_(std::move(hit)));
        capped_ = most_ != 0 && ++count_ >= most_;
        return !capped_;
    }
    [[nodiscard]] bool stopped() const override { return capped_ || stop_.stop_requested(); }
    [[nodiscard]] bool capped() const { return capped_; }

private:
    const MakeItem<Item>& make_;
    const std::function<void(Item&&)>& hand_;
    std::size_t most_;
    std::stop_token stop_;
    std::size_t count_ = 0;
    bool capped_ = false;
};

// One file's hits on their way from its worker to the caller. Each side wakes the other only
// when that one waits: the caller when the first item comes, the worker when room is made.
template <class Item> class Channel final : public HitOut {
public:
    Channel(const MakeItem<Item>& make, std::stop_token stop)
        : make_(make), stop_(std::move(stop)), wake_(stop_, [this] {
              const std::lock_guard lock(mutex_);
              changed_.notify_all();
          }) {}

    bool take(SearchHit&& hit) override {
        Item item = make_(std::move(hit)); // on the worker, before the lock
        std::unique_lock lock(mutex_);
        if (items_.size() >= kAhead) {
            workerWaits_ = true;
            changed_.wait(lock, [&] { return items_.size() < kAhead || stop_.stop_requested(); });
            workerWaits_ = false;
        }
        if (stop_.stop_requested()) {
            return false;
        }
        items_.push_back(std::move(item));
        if (callerWaits_) {
            changed_.notify_all();
        }
        return true;
    }
    [[nodiscard]] bool stopped() const override { return stop_.stop_requested(); }

    void finish(std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        done_ = true;
        error_ = std::move(error);
        changed_.notify_all();
    }

    // The items so far into `batch`; false once the file is done and every item taken (or when
    // the search is stopped). Rethrows what stopped the worker.
    bool next(std::deque<Item>& batch) {
        std::unique_lock lock(mutex_);
        callerWaits_ = true;
        changed_.wait(lock, [&] { return !items_.empty() || done_ || stop_.stop_requested(); });
        callerWaits_ = false;
        if (stop_.stop_requested()) {
            return false;
        }
        if (items_.empty()) {
            if (error_) {
                std::rethrow_exception(error_);
            }
            return false;
        }
        batch.swap(items_);
        if (workerWaits_) {
            changed_.notify_all();
        }
        return true;
    }

private:
    const MakeItem<Item>& make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool done_ = false;
    bool callerWaits_ = false;
    bool workerWaits_ = false;
    std::exception_ptr error_;
    std::stop_token stop_;
    std::stop_callback<std::function<void()>> wake_; // last: it uses the others
};

} // namespace

namespace {

// Searches `count` files, `searchOne(k, out)` searching file k into `out` (see findInFiles).
template <class Item, class SearchOne>
SearchEnd searchFiles(std::size_t count, SearchOne searchOne, const MakeItem<Item>& make,
                      const std::function<void(Item&&)>& hand, const SearchLimits& limits) {
    const unsigned workers =
        std::min<unsigned>(std::max(limits.threads, 1u), static_cast<unsigned>(count));
    if (workers <= 1) {
        DirectOut<Item> out(make, hand, limits.mostHits, limits.stop);
        for (std::size_t k = 0; k < count && !out.stopped(); ++k) {
            searchOne(k, out);
        }
        return out.capped()                   ? SearchEnd::Capped
               : limits.stop.stop_requested() ? SearchEnd::Stopped
                                              : SearchEnd::Finished;
    }
    std::stop_source stopAll;
    const std::stop_callback linked(limits.stop, [&] { stopAll.request_stop(); });
    std::deque<Channel<Item>> channels;
    for (std::size_t k = 0; k < count; ++k) {
        channels.emplace_back(make, stopAll.get_token());
    }
    std::atomic<std::size_t> nextFile{0};
    SearchEnd end = SearchEnd::Finished;
    {
        // Files are taken in pack order, so that the first one not yet handed over always has a
        // worker that is not waiting for the caller.
        std::vector<std::jthread> pool;
        const auto work = [&] {
            for (std::size_t k = nextFile++; k < count; k = nextFile++) {
                std::exception_ptr error;
                try {
                    searchOne(k, channels[k]);
                } catch (...) {
                    error = std::current_exception();
                }
                channels[k].finish(error);
            }
        };
        for (unsigned w = 0; w < workers; ++w) {
            pool.emplace_back(work);
        }
        try {
            std::size_t handed = 0;
            std::deque<Item> batch;
            for (std::size_t k = 0; k < count && end == SearchEnd::Finished; ++k) {
                while (channels[k].next(batch)) {
                    for (Item& item : batch) {
                        hand(std::move(item));
                        if (limits.mostHits != 0 && ++handed >= limits.mostHits) {
                            end = SearchEnd::Capped;
                            break;
                        }
                    }
                    batch.clear();
                    if (end != SearchEnd::Finished) {
                        break;
                    }
                }
                if (end == SearchEnd::Finished && stopAll.stop_requested()) {
                    end = SearchEnd::Stopped;
                }
            }
        } catch (...) {
            stopAll.request_stop();
            throw;
        }
        stopAll.request_stop(); // the workers end with the caller
    }
    return end;
}

} // namespace

namespace {

const MakeItem<SearchHit> kHitAsItIs = [](SearchHit&& hit) {
    return std::move(hit);
};

} // namespace

namespace {

template <class Item>
SearchEnd searchPack(const PackReader& withPack, const TextMatcher& matcher,
                     const MakeItem<Item>& make, const std::function<void(Item&&)>& hand,
                     const SearchLimits& limits) {
    std::vector<InnerFile> files;
    withPack([&](pack::Storage& pack) { files = innerFiles(pack); });
    return searchFiles<Item>(
        files.size(),
        [&](std::size_t k, HitOut& out) {
            FileSearch(withPack, files[k], matcher.compiled(), out).run();
        },
        make, hand, limits);
}

} // namespace

SearchEnd findInPack(const PackReader& withPack, const TextMatcher& matcher, const HitSink& onHit,
                     const SearchLimits& limits) {
    const std::function<void(SearchHit &&)> hand = [&](SearchHit&& hit) {
        onHit(hit);
    };
    return searchPack<SearchHit>(withPack, matcher, kHitAsItIs, hand, limits);
}

SearchEnd findInPack(const PackReader& withPack, const TextMatcher& matcher,
                     const std::function<std::string(const SearchHit&)>& render,
                     const std::function<void(std::string&&)>& onText, const SearchLimits& limits) {
    const MakeItem<std::string> make = [&](SearchHit&& hit) {
        return render(hit);
    };
    return searchPack<std::string>(withPack, matcher, make, onText, limits);
}

SearchEnd findInPack(pack::Storage& pack, const SearchQuery& query, const HitSink& onHit,
                     const SearchLimits& limits) {
    const TextMatcher matcher(query);
    const PackReader held = [&](const std::function<void(pack::Storage&)>& read) {
        read(pack);
    };
    return findInPack(held, matcher, onHit, limits);
}

unsigned availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace velmo::records
