#pragma once

#include "PackRecords.h"
#include "Storage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmo::modding {

// What the values of each key look like, inferred from the records themselves: for the item
// file, and for the five period files taken together. A key is a column of the record table
// ("KEY", "KEY#2" for a record's second line with that key, see RecordTable.h), taken over every
// record that has it:
// - integer: every value is -?[0-9]+ (and fits 64 bits); `width` W when every value has the same
//   length W >= 2 and at least one starts with "0" (zero-padded);
// - choice: not integer, at most kMostChoices distinct values and at least kLeastPerChoice
//   records for each: the values in order of first appearance;
// - text: anything else; `bytes` is its longest value in BIG5 bytes.

inline constexpr std::size_t kMostChoices = 32;
inline constexpr std::size_t kLeastPerChoice = 4;

enum class KeyType { Integer, Choice, Text };

struct KeySchema {
    std::string key; // the table's column: "FORCE", "NAME#2"
    KeyType type = KeyType::Text;
    std::int64_t min = 0; // integer
    std::int64_t max = 0;
    std::optional<int> width;        // integer: zero-padded to this many characters
    std::vector<std::string> values; // choice, UTF-8, in order of first appearance
    std::int64_t bytes = 0;          // text: its longest value in BIG5 bytes
};

// The keys of one file group in order of first appearance.
struct FileSchema {
    std::vector<KeySchema> keys;
    // The key named `column`; nothing when no record of the group has it.
    [[nodiscard]] const KeySchema* find(std::string_view column) const;
};

struct PackSchema {
    FileSchema item;
    FileSchema period; // the five period files together
    [[nodiscard]] const FileSchema& of(std::string_view fileId) const;
};

// The columns of record texts as records come one after another: the line of a key in a record
// gets the column "KEY", its second line in the same record "KEY#2" (as RecordTable names them),
// each column numbered in order of first appearance. A key is looked up once per line, without
// building its column's name.
class KeyColumns {
public:
    // Starts the next record: the keys' occurrences count from one again.
    void startRecord() { ++record_; }
    // The column of the next line with `key` in the current record.
    [[nodiscard]] std::size_t column(std::u16string_view key);
    // The columns' names (UTF-8), in order of first appearance.
    [[nodiscard]] const std::vector<std::string>& names() const { return names_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const {
            return std::hash<std::u16string_view>{}(s);
        }
    };
    struct Seen {
        std::size_t record = 0;           // the record it was last seen in
        std::size_t occurrence = 0;       // its lines in that record so far
        std::vector<std::size_t> columns; // by occurrence
    };
    std::unordered_map<std::u16string, Seen, Hash, std::equal_to<>> keys_;
    std::vector<std::string> names_;
    std::size_t record_ = 0;
};

// Infers one group's schema from records given one after another, as their BIG5 bytes: the
// record's text as the editor shows it (up to the first zero byte, each CR LF, CR or LF a line
// break), read without decoding it. A line's "=", its line breaks and the ASCII digits of an
// integer are the same bytes in BIG5 as in the decoded text (no second byte of a BIG5 character
// is one of them), a value's length is its BIG5 bytes, and two values are the same text when
// they are the same bytes; only keys that are not ASCII and the values of choices are decoded.
class SchemaBuilder {
public:
    SchemaBuilder();
    ~SchemaBuilder();
    SchemaBuilder(SchemaBuilder&&) noexcept;
    SchemaBuilder& operator=(SchemaBuilder&&) noexcept;

    void add(std::string_view recordBytes);
    [[nodiscard]] FileSchema take();

private:
    struct Values;
    KeyColumns columns_;
    std::u16string key_;         // the key at hand, for columns_
    std::vector<Values> values_; // by column
};

// The schema of a pack's records, read record by record (only the record at hand and what the
// schema keeps of each key are held).
[[nodiscard]] PackSchema inferSchema(pack::Storage& pack);

// The rule a value breaks, as `check --json` names it.
enum class Rule { Integer, Range, Width, Choice, Length };
[[nodiscard]] std::string_view ruleName(Rule rule);

// The rule `value` breaks of its key's schema; nothing when it keeps to it.
[[nodiscard]] std::optional<Rule> brokenRule(const KeySchema& key, std::u16string_view value);

// A value outside its key's schema: a warning, never a refusal.
struct ValueWarning {
    records::RecordId id;
    std::u16string name;
    std::string key;
    std::u16string value;
    Rule rule = Rule::Integer;
};

// Visits every value of the pack's records that breaks its key's rule in `schema`, in pack order
// and line order. Keys the schema does not have break nothing.
void checkRecords(pack::Storage& pack, const PackSchema& schema,
                  const std::function<void(const ValueWarning&)>& visit);

// Whether `value` is -?[0-9]+ within 64 bits, and which number it is.
[[nodiscard]] std::optional<std::int64_t> integerValue(std::u16string_view value);

} // namespace velmo::modding
