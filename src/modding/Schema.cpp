/*
 * Learns what the values of each record key look like and reports the values that do not fit.
 * Learning reads raw BIG5 bytes: a builder per file group splits each record into lines,
 * KeyColumns turns a line's key into a column number, and the statistics at that number take the
 * value in, to be classified once all records are seen. Checking reads decoded text, numbers the
 * columns anew and finds each one's schema by name, so the schema may come from another pack. Both
 * paths share the integer parser, so they agree on what an integer is.
 */
#include "Schema.h"

#include "CodePage.h"
#include "PackRecords.h"
#include "RecordTable.h"

#include <limits>

namespace velmo::modding {
namespace {

// A decoded value's length in BIG5 bytes: one for ASCII, two for any other character BIG5 holds
// (every one of them is in the Basic Multilingual Plane; a pair of surrogates counts two).
// Counted, not encoded: the text was decoded from BIG5, and encoding every value of a pack again
// would cost its check more than decoding the records did.
std::int64_t big5Bytes(std::u16string_view value) {
    std::int64_t bytes = 0;
    for (const char16_t c : value) {
        bytes += c < 0x80 ? 1 : (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 2;
    }
    return bytes;
}

// `value` as an integer: -?[0-9]+ within 64 bits.
template <typename Char> std::optional<std::int64_t> integerOf(std::basic_string_view<Char> value) {
    const bool negative = !value.empty() && value.front() == Char('-');
    const std::basic_string_view<Char> digits = value.substr(negative ? 1 : 0);
    // Empty input and a lone "-" both end here; a "+" is refused below as a non-digit.
    if (digits.empty()) {
        return std::nullopt;
    }
    // Counted towards the negative end, which holds one number more than the positive one.
    std::int64_t n = 0;
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    for (const Char c : digits) {
        if (c < Char('0') || c > Char('9')) {
            return std::nullopt;
        }
        const int digit = static_cast<int>(c - Char('0'));
        // Tests whether n * 10 - digit would fall below kLeast before computing it, as signed
        // overflow is undefined. The division rounds towards zero, which gives the exact limit:
        // with n = -922337203685477580 the digit 8 still fits and gives kLeast, while for 9 the
        // limit is -922337203685477579 and the value is refused.
        if (n < (kLeast + digit) / 10) {
            return std::nullopt;
        }
        n = n * 10 - digit;
    }
    if (!negative) {
        // kLeast has no positive counterpart: "-9223372036854775808" is an integer,
        // "9223372036854775808" is not.
        if (n == kLeast) {
            return std::nullopt;
        }
        n = -n;
    }
    return n;
}

// Transparent, together with std::equal_to<>, so that indexOf is searched with a string_view and a
// std::string is built only for a new value.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace

// The pointer refers into `keys` and holds only while that vector is left unchanged.
const KeySchema* FileSchema::find(std::string_view column) const {
    for (const KeySchema& k : keys) {
        if (k.key == column) {
            return &k;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> integerValue(std::u16string_view value) {
    return integerOf(value);
}

// Every id other than "item" gets the period schema, an unknown one included.
const FileSchema& PackSchema::of(std::string_view fileId) const {
    return fileId == "item" ? item : period;
}

// Two FORCE lines in the first record get columns 0 "FORCE" and 1 "FORCE#2"; a FORCE line in the
// next record gets 0 again, provided startRecord() was called between them.
std::size_t KeyColumns::column(std::u16string_view key) {
    auto at = keys_.find(key);
    if (at == keys_.end()) {
        at = keys_.emplace(std::u16string(key), Seen{}).first;
    }
    Seen& seen = at->second;
    // The count is reset when the key is next met, so starting a record need not walk all keys.
    if (seen.record != record_) {
        seen.record = record_;
        seen.occurrence = 0;
    }
    const std::size_t occurrence = seen.occurrence++;
    // Occurrences rise one at a time, so this one is either known or exactly the next to be added.
    if (occurrence == seen.columns.size()) {
        std::string name = encoding::toUtf8(key);
        if (occurrence > 0) {
            name += "#" + std::to_string(occurrence + 1);
        }
        seen.columns.push_back(names_.size());
        names_.push_back(std::move(name));
    }
    return seen.columns[occurrence];
}

// Running statistics of one column. `min` and `max` start at the opposite ends so that the first
// integer sets both.
struct SchemaBuilder::Values {
    bool integer = true;
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    std::int64_t max = std::numeric_limits<std::int64_t>::min();
    std::size_t length = 0;
    bool sameLength = true;
    bool leadingZero = false;
    bool any = false;
    // The distinct values (BIG5) while there are no more than a choice may have.
    bool fewValues = true;
    std::vector<std::string> distinct;
    std::vector<std::size_t> counts;
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> indexOf;
    std::int64_t bytes = 0;

    void add(std::string_view value) {
        if (!any) {
            length = value.size();
            any = true;
        } else if (value.size() != length) {
            sameLength = false;
        }
        // One value that is no integer settles this for good; `min` and `max` mean nothing from
        // then on.
        if (integer) {
            if (const std::optional<std::int64_t> n = integerOf(value)) {
                min = std::min(min, *n);
                max = std::max(max, *n);
                leadingZero = leadingZero || value.front() == '0';
            } else {
                integer = false;
            }
        }
        bytes = std::max(bytes, static_cast<std::int64_t>(value.size()));
        if (!fewValues) {
            return;
        }
        auto at = indexOf.find(value);
        if (at == indexOf.end()) {
            // A new value beyond kMostChoices rules out a choice, so the lists are dropped to free
            // their memory and later values skip this part.
            if (distinct.size() == kMostChoices) {
                fewValues = false;
                indexOf = {};
                distinct = {};
                counts = {};
                return;
            }
            // The stored index is the value's position in both `distinct` and `counts`, which must
            // grow together.
            at = indexOf.emplace(std::string(value), distinct.size()).first;
            distinct.emplace_back(value);
            counts.push_back(0);
        }
        ++counts[at->second];
    }
};

// These four are defined here because destroying or moving the vector of Values needs the complete
// type, which the header only declares.
SchemaBuilder::SchemaBuilder() = default;
SchemaBuilder::~SchemaBuilder() = default;
SchemaBuilder::SchemaBuilder(SchemaBuilder&&) noexcept = default;
SchemaBuilder& SchemaBuilder::operator=(SchemaBuilder&&) noexcept = default;

void SchemaBuilder::add(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    columns_.startRecord();
    std::size_t begin = 0;
    bool header = true;
    while (begin <= bytes.size()) {
        std::size_t br = begin;
        while (br < bytes.size() && bytes[br] != '\r' && bytes[br] != '\n') {
            ++br;
        }
        const std::string_view line = bytes.substr(begin, br - begin);
        const std::size_t equals = line.find('=');
        if (!header && equals != std::string_view::npos && equals > 0) {
            const std::string_view key = line.substr(0, equals);
            // An ASCII key is widened byte by byte, which spares the decoder for it.
            if (std::all_of(key.begin(), key.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                key_.assign(key.begin(), key.end());
            } else {
                key_ = encoding::decode(encoding::CodePage::Big5, key);
            }
            const std::size_t column = columns_.column(key_);
            // Column numbers are handed out without gaps, so a new one equals the size; this keeps
            // `values_` parallel to the column names.
            if (column == values_.size()) {
                values_.emplace_back();
            }
            // Only the first "=" separates: "A=1=2" gives the value "1=2".
            values_[column].add(line.substr(equals + 1));
        }
        header = false;
        // The last line has no break after it; going on would read past the end.
        if (br == bytes.size()) {
            break;
        }
        begin = br + (bytes[br] == '\r' && br + 1 < bytes.size() && bytes[br + 1] == '\n' ? 2 : 1);
    }
}

// Each column got a value as soon as it was created, so the statistics are never blank here. The
// builder is reset before returning and can start on another group.
FileSchema SchemaBuilder::take() {
    FileSchema schema;
    for (std::size_t c = 0; c < values_.size(); ++c) {
        const Values& v = values_[c];
        KeySchema key;
        key.key = columns_.names()[c];
        if (v.integer) {
            key.type = KeyType::Integer;
            key.min = v.min;
            key.max = v.max;
            // "007" and "012" give width 3; "10" and "25" give none, as nothing shows padding, nor
            // do "0" and "5", being one character long.
            if (v.sameLength && v.length >= 2 && v.leadingZero) {
                key.width = static_cast<int>(v.length);
            }
        } else if (v.fewValues && std::all_of(v.counts.begin(), v.counts.end(),
                                              [](std::size_t n) { return n >= kLeastPerChoice; })) {
            // A single distinct value seen fewer than kLeastPerChoice times makes the whole column
            // text instead.
            key.type = KeyType::Choice;
            for (const std::string& value : v.distinct) {
                key.values.push_back(
                    encoding::toUtf8(encoding::decode(encoding::CodePage::Big5, value)));
            }
        } else {
            key.type = KeyType::Text;
            key.bytes = v.bytes;
        }
        schema.keys.push_back(std::move(key));
    }
    *this = SchemaBuilder();
    return schema;
}

PackSchema inferSchema(pack::Storage& pack) {
    SchemaBuilder item;
    SchemaBuilder periods;
    records::forEachRecord(pack, [&](const records::PackRecord& r) {
        (r.id.file == "item" ? item : periods).add(r.bytes);
    });
    return {item.take(), periods.take()};
}

std::string_view ruleName(Rule rule) {
    switch (rule) {
    case Rule::Integer:
        return "integer";
    case Rule::Range:
        return "range";
    case Rule::Width:
        return "width";
    case Rule::Choice:
        return "choice";
    case Rule::Length:
        return "length";
    }
    return {};
}

// Reports the first broken rule only. With min 1, max 120 and width 3, "abc" breaks Integer, "500"
// Range and "12" Width, while "012" passes. An empty value breaks Integer.
std::optional<Rule> brokenRule(const KeySchema& key, std::u16string_view value) {
    switch (key.type) {
    case KeyType::Integer: {
        const std::optional<std::int64_t> n = integerValue(value);
        if (!n) {
            return Rule::Integer;
        }
        if (*n < key.min || *n > key.max) {
            return Rule::Range;
        }
        if (key.width && value.size() != static_cast<std::size_t>(*key.width)) {
            return Rule::Width;
        }
        return std::nullopt;
    }
    case KeyType::Choice: {
        // The schema keeps choices in UTF-8, and the match is exact, case and spaces included.
        const std::string utf8 = encoding::toUtf8(value);
        if (std::find(key.values.begin(), key.values.end(), utf8) == key.values.end()) {
            return Rule::Choice;
        }
        return std::nullopt;
    }
    case KeyType::Text:
        if (big5Bytes(value) > key.bytes) {
            return Rule::Length;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void checkRecords(pack::Storage& pack, const PackSchema& schema,
                  const std::function<void(const ValueWarning&)>& visit) {
    // Each group's columns as this pack's records name them, matched to the schema's keys once.
    struct Group {
        // Points into the caller's schema, as do the entries of `keyOf`; a null entry marks a
        // column the schema lacks.
        const FileSchema* schema = nullptr;
        KeyColumns columns;
        std::vector<const KeySchema*> keyOf; // by column
    };
    Group item{&schema.item, {}, {}};
    Group periods{&schema.period, {}, {}};
    records::forEachRecord(pack, [&](const records::PackRecord& r) {
        Group& group = r.id.file == "item" ? item : periods;
        // The key and value views below point into this text, so it must outlive the visit of its
        // lines; the warning gets its own copy of the value.
        const std::u16string text = records::shownText(r.bytes);
        group.columns.startRecord();
        forEachKeyLine(text, [&](const KeyLine& line) {
            const std::size_t column = group.columns.column(line.key);
            // The search by name runs once per new column, and its result, null included, serves
            // all later lines.
            if (column == group.keyOf.size()) {
                group.keyOf.push_back(group.schema->find(group.columns.names()[column]));
            }
            const KeySchema* key = group.keyOf[column];
            if (key == nullptr) {
                return;
            }
            const std::u16string_view value =
                std::u16string_view(text).substr(line.begin, line.end - line.begin);
            if (const std::optional<Rule> rule = brokenRule(*key, value)) {
                visit({r.id, r.name, key->key, std::u16string(value), *rule});
            }
        });
    });
}

} // namespace velmo::modding
