#pragma once

#include "Catalogue.h"
#include "PackRecords.h"
#include "Storage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::records {

// What to look for in the records' texts as shown. A plain text is found as it stands (with
// `ignoreCase`, ASCII letters match either case); a regular expression follows RE2's syntax
// over Unicode (\d, \w and \s as ICU had them: Unicode digits, letters and spaces), and
// `ignoreCase` makes it case-insensitive. Either is matched within one line at a time, so `^`
// and `$` are a line's start and end. `otherForms` are found alike, taken as `text` is: the
// window's 简繁通查 puts the text's simplified and traditional forms there (OpenCC lives with
// the windows: velmo-pack, which does not load it, has no such option).
struct SearchQuery {
    std::u16string text;
    bool regex = false;
    bool ignoreCase = false;
    std::vector<std::u16string> otherForms = {};
};

// A query that cannot be searched for (empty, a regular expression that does not compile, uses
// what RE2 does not have, or is too large for the search's memory limit); the phrase says why.
class SearchError : public messages::PhraseError {
public:
    using messages::PhraseError::PhraseError;
};

// How much of an occurrence's line a hit carries: from this many characters before the
// occurrence to this many after its end, and at most kExcerptAfter + kExcerptBefore characters
// from its start; "…" stands where the line is cut.
inline constexpr int kExcerptBefore = 80;
inline constexpr int kExcerptAfter = 80;

// One occurrence: the record, the line (from 1) and the column (from 1, in characters) where it
// begins, its length in characters, the same span in UTF-16 units within the line (where the
// editor selects it), and the line's text around it (see kExcerptBefore).
struct SearchHit {
    RecordId id;
    std::u16string name;
    int line = 0;
    int column = 0;
    int length = 0;
    int unitStart = 0;
    int unitLength = 0;
    std::u16string lineText;
};

using HitSink = std::function<void(const SearchHit&)>;

// A compiled query; reusable for any number of texts, from any number of threads.
class TextMatcher {
public:
    // A SearchError for an empty text or a regular expression that cannot be searched for.
    explicit TextMatcher(const SearchQuery& query);
    ~TextMatcher();
    TextMatcher(const TextMatcher&) = delete;
    TextMatcher& operator=(const TextMatcher&) = delete;

    // Every occurrence in `text` (CR LF lines), in order; occurrences do not overlap, and an
    // empty match of a regular expression is no occurrence. `id` and `name` go into the hits.
    void findIn(std::u16string_view text, const RecordId& id, const std::u16string& name,
                const HitSink& onHit) const;

    struct Compiled;
    [[nodiscard]] const Compiled& compiled() const { return *compiled_; }

private:
    std::unique_ptr<const Compiled> compiled_;
};

struct SearchLimits {
    std::size_t mostHits = 0; // 0: every hit
    unsigned threads = 1;     // at most one per inner file
    std::stop_token stop;     // ends the search as soon as the workers see it
};

enum class SearchEnd { Finished, Capped, Stopped };

// Lets `read` read the pack under its shared lock, taken for that call alone; called from
// several threads at once.
using PackReader = std::function<void(const std::function<void(pack::Storage&)>& read)>;

// Every occurrence in the item file and the five period files, in pack order, handed to
// `onHit` on the calling thread. The files are searched by up to `limits.threads` workers at
// once, a few thousand hits held ahead of the caller at most; each reads its inner file a window
// of records at a time, taking the pack's lock through `withPack` for each window, never while
// it searches one (a save between two windows is seen by the later one). Capped when `mostHits`
// hits were handed over, Stopped when `limits.stop` asked for it.
SearchEnd findInPack(const PackReader& withPack, const TextMatcher& matcher, const HitSink& onHit,
                     const SearchLimits& limits = {});
// The same, each hit made into text by `render` on the worker that found it (several at once, so
// that making the output costs no more time than finding), the texts handed to `onText` on the
// calling thread in pack order.
SearchEnd findInPack(const PackReader& withPack, const TextMatcher& matcher,
                     const std::function<std::string(const SearchHit&)>& render,
                     const std::function<void(std::string&&)>& onText,
                     const SearchLimits& limits = {});
// Over a pack the caller holds for as long as the search runs.
SearchEnd findInPack(pack::Storage& pack, const SearchQuery& query, const HitSink& onHit,
                     const SearchLimits& limits = {});

// The processor cores this process may run on.
[[nodiscard]] unsigned availableCores();

} // namespace velmo::records
