#pragma once

#include "Catalogue.h"
#include "PackRecords.h"
#include "Storage.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmo::records {

// What to look for in the records' texts as shown. A plain text is found as it stands (with
// `ignoreCase`, ASCII letters match either case); a regular expression follows ICU's syntax,
// and `ignoreCase` makes it case-insensitive. Either is matched within one line at a time, so
// `^` and `$` are a line's start and end.
struct SearchQuery {
    std::u16string text;
    bool regex = false;
    bool ignoreCase = false;
};

// A query that cannot be searched for (empty, or a regular expression that does not compile);
// the phrase says why.
class SearchError : public messages::PhraseError {
public:
    using messages::PhraseError::PhraseError;
};

// One occurrence: the record, the line (from 1) and the column (from 1, in characters) where it
// begins, its length in characters, and the whole line it lies in.
struct SearchHit {
    RecordId id;
    std::u16string name;
    int line = 0;
    int column = 0;
    int length = 0;
    std::u16string lineText;
};

// A compiled query; reusable for any number of texts.
class TextMatcher {
public:
    // A SearchError for an empty text or a regular expression that does not compile.
    explicit TextMatcher(const SearchQuery& query);
    ~TextMatcher();
    TextMatcher(const TextMatcher&) = delete;
    TextMatcher& operator=(const TextMatcher&) = delete;

    // Every occurrence in `text` (CR LF lines), in order; occurrences do not overlap, and an
    // empty match of a regular expression is no occurrence. `id` and `name` go into the hits.
    void findIn(std::u16string_view text, const RecordId& id, const std::u16string& name,
                const std::function<void(const SearchHit&)>& onHit) const;

private:
    struct Regex;
    SearchQuery query_;
    std::unique_ptr<Regex> regex_;
};

// Every occurrence in the item file and the five period files, in pack order, holding one
// record at a time.
void findInPack(pack::Storage& pack, const SearchQuery& query,
                const std::function<void(const SearchHit&)>& onHit);

} // namespace velmo::records
