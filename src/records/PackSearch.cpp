#include "PackSearch.h"

#include "RecordMessages.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace velmo::records {
namespace {

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Where `needle` next occurs in `line` from `from`, ASCII letters of either case alike.
std::size_t findIgnoringAsciiCase(std::u16string_view line, std::u16string_view needle,
                                  std::size_t from) {
    if (needle.size() > line.size()) {
        return std::u16string_view::npos;
    }
    for (std::size_t at = from; at + needle.size() <= line.size(); ++at) {
        std::size_t i = 0;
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
        const bool trailing = units[i] >= 0xDC00 && units[i] <= 0xDFFF && i > 0 &&
                              units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF;
        count += trailing ? 0 : 1;
    }
    return count;
}

} // namespace

struct TextMatcher::Regex {
    std::unique_ptr<icu::RegexPattern> pattern;
};

TextMatcher::TextMatcher(const SearchQuery& query) : query_(query) {
    if (query_.text.empty()) {
        throw SearchError(messages::kSearchTextEmpty);
    }
    if (query_.regex) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        const icu::UnicodeString pattern(query_.text.data(),
                                         static_cast<int32_t>(query_.text.size()));
        regex_ = std::make_unique<Regex>();
        regex_->pattern.reset(icu::RegexPattern::compile(
            pattern, query_.ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, where, status));
        if (U_FAILURE(status)) {
            throw SearchError(
                {messages::kBadRegex, {std::to_string(where.offset + 1), u_errorName(status)}});
        }
    } else if (query_.ignoreCase) {
        for (char16_t& c : query_.text) {
            c = asciiLower(c);
        }
    }
}

TextMatcher::~TextMatcher() = default;

void TextMatcher::findIn(std::u16string_view text, const RecordId& id, const std::u16string& name,
                         const std::function<void(const SearchHit&)>& onHit) const {
    std::unique_ptr<icu::RegexMatcher> matcher;
    if (regex_) {
        UErrorCode status = U_ZERO_ERROR;
        matcher.reset(regex_->pattern->matcher(status));
        if (U_FAILURE(status)) {
            throw SearchError({messages::kBadRegex, {"1", u_errorName(status)}});
        }
    }
    int lineNumber = 0;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        ++lineNumber;
        const std::size_t end = std::min(text.find(u"\r\n", begin), text.size());
        const std::u16string_view line = text.substr(begin, end - begin);
        const auto hit = [&](std::size_t at, std::size_t length) {
            onHit({id, name, lineNumber, characters(line.substr(0, at)) + 1,
                   characters(line.substr(at, length)), std::u16string(line)});
        };
        if (matcher) {
            const icu::UnicodeString unicodeLine(false, line.data(),
                                                 static_cast<int32_t>(line.size()));
            matcher->reset(unicodeLine);
            UErrorCode status = U_ZERO_ERROR;
            while (matcher->find(status) && U_SUCCESS(status)) {
                const int32_t start = matcher->start(status);
                const int32_t stop = matcher->end(status);
                if (stop > start) {
                    hit(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
                }
            }
        } else {
            std::size_t at = 0;
            for (;;) {
                at = query_.ignoreCase ? findIgnoringAsciiCase(line, query_.text, at)
                                       : line.find(query_.text, at);
                if (at == std::u16string_view::npos) {
                    break;
                }
                hit(at, query_.text.size());
                at += query_.text.size();
            }
        }
        if (end == text.size()) {
            break;
        }
        begin = end + 2;
    }
}

void findInPack(pack::Storage& pack, const SearchQuery& query,
                const std::function<void(const SearchHit&)>& onHit) {
    const TextMatcher matcher(query);
    forEachRecord(pack, [&](const PackRecord& record) {
        matcher.findIn(shownText(record.bytes), RecordId{record.file, record.number}, record.name,
                       onHit);
    });
}

} // namespace velmo::records
