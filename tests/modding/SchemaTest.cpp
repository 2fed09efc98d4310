// The schema inferred from record texts, on records whose keys are made to fall on each side of
// each rule's boundary, and the rule each value outside it breaks.
#include "Schema.h"

#include "CodePage.h"
#include "RecordTable.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo::modding;

// Checks schema inference end to end on made-up records. columns() holds one value function for
// each key, recordText() joins the values into a record's text, and inferred() encodes the records
// as BIG5 and feeds them to a SchemaBuilder. Two tests read the resulting schema: one compares
// types and limits, the other asks brokenRule about values just inside and outside them. The
// remaining tests cover integerValue alone and compare TableCsvWriter's output with that of
// tableCsv.
std::u16string u16(const std::string& utf8) {
    return velmo::encoding::fromUtf8(utf8);
}

// 132 records (33 × 4). Record r has, where its key's column gives a value:
struct Column {
    std::string key;
    // nullopt leaves the key's line out of record r, which differs from an empty value: that would
    // still write "KEY=".
    std::function<std::optional<std::string>(int r)> value;
};

// Each function gives a value for r = 0, so record 0 holds every key and the order of this list
// becomes the key order the first test expects.
const std::vector<Column>& columns() {
    static const std::vector<Column> all{
        {"INT",
         [](int r) -> std::optional<std::string> {
             if (r > 2)
                 return std::nullopt;
             // The guard above must come first, since r indexes the vector unchecked. The values
             // span -3 to 10.
             return std::vector<std::string>{"5", "-3", "10"}[static_cast<std::size_t>(r)];
         }},
        {"PADDED",
         [](int r) -> std::optional<std::string> {
             if (r > 2)
                 return std::nullopt;
             // All three are 3 wide and two start with 0, so the width 3 is kept beside the range
             // 7 to 123.
             return std::vector<std::string>{"007", "010", "123"}[static_cast<std::size_t>(r)];
         }},
        // The same width, but no value starts with 0: not zero-padded.
        {"SAMEWIDTH",
         [](int r) -> std::optional<std::string> {
             if (r > 2)
                 return std::nullopt;
             return std::vector<std::string>{"107", "110", "123"}[static_cast<std::size_t>(r)];
         }},
        // Width 1 is no padding.
        {"ONEDIGIT",
         [](int r) -> std::optional<std::string> {
             if (r > 2)
                 return std::nullopt;
             return std::vector<std::string>{"0", "5", "7"}[static_cast<std::size_t>(r)];
         }},
        {"MIXEDWIDTH",
         [](int r) -> std::optional<std::string> {
             if (r > 2)
                 return std::nullopt;
             // Leading zeros, but widths 3, 4 and 3: still integers, from 7 to 11, with no common
             // width.
             return std::vector<std::string>{"007", "0010", "011"}[static_cast<std::size_t>(r)];
         }},
        // Beyond 64 bits, or with a plus sign: no integer.
        {"HUGE",
         [](int r) -> std::optional<std::string> {
             if (r > 1)
                 return std::nullopt;
             // Twenty nines exceed the 19-digit 64-bit maximum. One such value makes the whole key
             // text, with 20 bytes as its longest value.
             return r == 0 ? "99999999999999999999" : "1";
         }},
        {"PLUS",
         [](int r) -> std::optional<std::string> {
             if (r > 1)
                 return std::nullopt;
             return r == 0 ? "+5" : "5";
         }},
        // 32 values four times each: a choice. 33: text.
        {"C32",
         [](int r) -> std::optional<std::string> {
             // 32 × 4 = 128, so records 128 to 131 lack the key; with it they would give v0 to v3
             // a fifth time.
             if (r >= 128)
                 return std::nullopt;
             return "v" + std::to_string(r % 32);
         }},
        {"C33",
         [](int r) -> std::optional<std::string> {
             // 33 × 4 = 132 uses every record, so each value still occurs four times and only the
             // number of values differs from C32. The longest, such as "w32", has 3 bytes.
             return "w" + std::to_string(r % 33);
         }},
        // Four records for each value: a choice; three for one of them: text.
        {"FOUR",
         [](int r) -> std::optional<std::string> {
             if (r >= 8)
                 return std::nullopt;
             return r < 4 ? "甲" : "乙";
         }},
        {"THREE",
         [](int r) -> std::optional<std::string> {
             if (r >= 7)
                 return std::nullopt;
             // Records 4 to 6 give the second value, three times in all. Either character takes 2
             // bytes in BIG5, the length expected for this key.
             return r < 4 ? "甲" : "乙";
         }},
        {"TEXT",
         [](int r) -> std::optional<std::string> {
             if (r > 1)
                 return std::nullopt;
             // Two double-byte characters and two letters: 2 + 2 + 1 + 1 = 6 bytes, though only 4
             // characters.
             return r == 0 ? "中文ab" : "x";
         }},
    };
    return all;
}

std::u16string recordText(int r) {
    std::string text = "[R" + std::to_string(r) + "]";
    for (const Column& c : columns()) {
        if (const auto v = c.value(r)) {
            text += "\r\n" + c.key + "=" + *v;
        }
    }
    // A key twice in one record: the second line is the column KEY#2.
    if (r == 0) {
        // Added after the columns, so these keys come last in the schema. The final line has no
        // "=" and must yield no key.
        text += "\r\nTWICE=1\r\nTWICE=x\r\nno key here";
    }
    return u16(text);
}

// The records' BIG5 bytes, record 1 with LF line breaks and record 2 with a zero byte and a key
// after it (beyond the text the editor shows).
FileSchema inferred() {
    SchemaBuilder builder;
    for (int r = 0; r < 132; ++r) {
        std::string bytes =
            velmo::encoding::encode(velmo::encoding::CodePage::Big5, recordText(r)).bytes;
        if (r == 1) {
            // Erasing one character at the match drops the CR and keeps the LF; the loop ends when
            // no CR LF pair is left.
            for (std::size_t at; (at = bytes.find("\r\n")) != std::string::npos;) {
                bytes.erase(at, 1);
            }
        } else if (r == 2) {
            // The length is given because the literal would otherwise end at its leading zero
            // byte: 1 + 2 + 8 = 11 bytes.
            bytes += std::string("\0\r\nHIDDEN=1", 11);
        }
        builder.add(bytes);
    }
    return builder.take();
}

TEST(Schema, EachRuleOnBothSidesOfItsBoundary) {
    const FileSchema schema = inferred();
    std::vector<std::string> keys;
    for (const KeySchema& k : schema.keys) {
        keys.push_back(k.key);
    }
    // The comparison is exact, so it also proves that HIDDEN, after the zero byte, and the line
    // without "=" made no key.
    EXPECT_EQ(keys, (std::vector<std::string>{"INT", "PADDED", "SAMEWIDTH", "ONEDIGIT",
                                              "MIXEDWIDTH", "HUGE", "PLUS", "C32", "C33", "FOUR",
                                              "THREE", "TEXT", "TWICE", "TWICE#2"}));
    // Only the fields that belong to the type are compared below: min, max and width for integers,
    // bytes for text. The zeros elsewhere are fillers.
    struct Expected {
        std::string key;
        KeyType type;
        std::int64_t min = 0, max = 0;
        std::optional<int> width;
        std::int64_t bytes = 0;
    };
    const std::vector<Expected> expected{
        {"INT", KeyType::Integer, -3, 10, std::nullopt, 0},
        {"PADDED", KeyType::Integer, 7, 123, 3, 0},
        {"SAMEWIDTH", KeyType::Integer, 107, 123, std::nullopt, 0},
        {"ONEDIGIT", KeyType::Integer, 0, 7, std::nullopt, 0},
        {"MIXEDWIDTH", KeyType::Integer, 7, 11, std::nullopt, 0},
        {"HUGE", KeyType::Text, 0, 0, std::nullopt, 20},
        {"PLUS", KeyType::Text, 0, 0, std::nullopt, 2},
        {"C32", KeyType::Choice, 0, 0, std::nullopt, 0},
        {"C33", KeyType::Text, 0, 0, std::nullopt, 3},
        {"FOUR", KeyType::Choice, 0, 0, std::nullopt, 0},
        {"THREE", KeyType::Text, 0, 0, std::nullopt, 2},
        {"TEXT", KeyType::Text, 0, 0, std::nullopt, 6},
        {"TWICE", KeyType::Integer, 1, 1, std::nullopt, 0},
        {"TWICE#2", KeyType::Text, 0, 0, std::nullopt, 1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        const KeySchema* k = schema.find(e.key);
        // An assertion that ends the test, because the lines after it dereference k.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->type, e.type);
        if (e.type == KeyType::Integer) {
            EXPECT_EQ(k->min, e.min);
            EXPECT_EQ(k->max, e.max);
            EXPECT_EQ(k->width, e.width);
        }
        if (e.type == KeyType::Text) {
            EXPECT_EQ(k->bytes, e.bytes);
        }
    }
    std::vector<std::string> c32;
    for (int v = 0; v < 32; ++v) {
        // v0 to v31 in the order the records first give them; sorted as text, v10 would come
        // before v2.
        c32.push_back("v" + std::to_string(v));
    }
    EXPECT_EQ(schema.find("C32")->values, c32);
    EXPECT_EQ(schema.find("FOUR")->values, (std::vector<std::string>{"甲", "乙"}));
}

TEST(Schema, TheRuleEachValueBreaks) {
    const FileSchema schema = inferred();
    struct Case {
        std::string key;
        std::string value;
        // The rule the value breaks, or nullopt when it fits the schema.
        std::optional<Rule> broken;
    };
    // Values need not have occurred in the records, only fit: 099 passes as 3 digits within 7 to
    // 123. 99 is in range but 2 wide, while 200 has the width but is too large. Length counts BIG5
    // bytes: 中文中a is 2 + 2 + 2 + 1 = 7, over the limit of 6, though it has as many characters as
    // 中文ab.
    const std::vector<Case> cases{
        {"INT", "10", std::nullopt},      {"INT", "-3", std::nullopt},
        {"INT", "11", Rule::Range},       {"INT", "-4", Rule::Range},
        {"INT", "1a", Rule::Integer},     {"INT", "", Rule::Integer},
        {"PADDED", "099", std::nullopt},  {"PADDED", "99", Rule::Width},
        {"PADDED", "0099", Rule::Width},  {"PADDED", "200", Rule::Range},
        {"C32", "v31", std::nullopt},     {"C32", "v32", Rule::Choice},
        {"FOUR", "乙", std::nullopt},     {"FOUR", "丙", Rule::Choice},
        {"TEXT", "中文ab", std::nullopt}, {"TEXT", "中文中a", Rule::Length},
        {"TEXT", "abcdef", std::nullopt}, {"TEXT", "abcdefg", Rule::Length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        // find's result is dereferenced unchecked, so a key added to the cases must be one that
        // inferred() yields.
        EXPECT_EQ(brokenRule(*schema.find(c.key), u16(c.value)), c.broken);
    }
}

TEST(Schema, IntegersWithinSixtyFourBits) {
    EXPECT_EQ(integerValue(u"9223372036854775807"), INT64_MAX);
    // The minimum's magnitude is one more than the maximum, so reading the digits as a positive
    // number and then negating would overflow.
    EXPECT_EQ(integerValue(u"-9223372036854775808"), INT64_MIN);
    // One past the maximum gives no value instead of wrapping round.
    EXPECT_EQ(integerValue(u"9223372036854775808"), std::nullopt);
    EXPECT_EQ(integerValue(u"-"), std::nullopt);
    EXPECT_EQ(integerValue(u"007"), 7);
}

// The table written row by row, its columns from a SchemaBuilder over the records' bytes, is the
// table tableOf makes: keys repeated in a record, keys some records lack, cells to quote.
TEST(TableCsvWriter, WritesWhatTheWholeTableGives) {
    // The second record lacks NOTE and brings PRICE ahead of NAME; the third has an empty NAME and
    // a third NOTE, so no single record shows all the columns.
    const std::vector<TableRecord> records{
        {0, u"甲", u"[A]\r\nNAME=甲\r\nNOTE=a, \"b\"\r\nNOTE=second\r\nno key"},
        {1, u"乙", u"[A]\r\nPRICE=5\r\nNAME=乙 "},
        {2, u"", u"[A]\r\nNAME=\r\nNOTE=x\r\nNOTE=y\r\nNOTE=z"},
    };
    // The writer needs its columns before the first row, so the records are gone through twice:
    // here for the keys, below for the rows.
    SchemaBuilder keys;
    for (const TableRecord& r : records) {
        keys.add(velmo::encoding::encode(velmo::encoding::CodePage::Big5, r.text).bytes);
    }
    std::vector<std::string> columns;
    for (const KeySchema& k : keys.take().keys) {
        columns.push_back(k.key);
    }
    TableCsvWriter writer(columns);
    for (const TableRecord& r : records) {
        writer.add(r);
    }
    EXPECT_EQ(writer.take(), tableCsv(tableOf(records)));

    TableCsvWriter missing({"NAME"});
    // The second record has a PRICE but the writer has no such column: it must throw, not drop the
    // cell.
    EXPECT_THROW(missing.add(records[1]), std::logic_error);
}

} // namespace
