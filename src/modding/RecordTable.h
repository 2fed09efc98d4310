#pragma once

#include "Catalogue.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmo::modding {

// The records of one inner file as a table for spreadsheet programs: one row per record, one
// column per key. A record's first line is its "[...]" header and no key; every later line
// "KEY=value" gives the key KEY (a second line with the same key in one record gives "KEY#2", and
// so on); lines without "=" are no keys. Columns: "number" (the record's number from 0), "name"
// (the name in the record list, for people: a changed name cell changes nothing), then the keys in
// order of first appearance. A record without a key has an empty cell there. Cells are UTF-8.
struct RecordTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

inline constexpr std::string_view kNumberColumn = "number";
inline constexpr std::string_view kNameColumn = "name";

// A record going into a table: its number, list name and text (CR LF lines).
struct TableRecord {
    int number = 0;
    std::u16string name;
    std::u16string text;
};

[[nodiscard]] RecordTable tableOf(const std::vector<TableRecord>& records);

// One "KEY=value" line of a record text after its header: its key and where its value lies in
// the text (before the line break).
struct KeyLine {
    std::u16string_view key;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Visits the key lines of a record text (CR LF lines) in order: every line after the first with
// an "=" after at least one character. Every reader of keys (the table, the schema, SQL) takes
// them this one way.
template <typename Visit> void forEachKeyLine(std::u16string_view text, Visit&& visit) {
    std::size_t begin = 0;
    bool header = true;
    while (begin <= text.size()) {
        const std::size_t br = std::min(text.find(u"\r\n", begin), text.size());
        const std::u16string_view line = text.substr(begin, br - begin);
        const std::size_t equals = line.find(u'=');
        if (!header && equals != std::u16string_view::npos && equals > 0) {
            visit(KeyLine{line.substr(0, equals), begin + equals + 1, br});
        }
        header = false;
        begin = br + 2;
    }
}

// The key columns of one record text, in the order of its lines ("KEY", "KEY#2" ...).
[[nodiscard]] std::vector<std::string> keyColumns(std::u16string_view recordText);

// The table of records given one after another, written as CSV at once (what
// tableCsv(tableOf(records)) gives) without holding the records or the rows: `keyColumns` are
// every key column of the records in order of first appearance, known beforehand (a
// SchemaBuilder's keys over the same records' bytes). A std::logic_error for a record with a key
// not among them.
class TableCsvWriter {
public:
    explicit TableCsvWriter(const std::vector<std::string>& keyColumns);
    void add(const TableRecord& record);
    [[nodiscard]] std::string take() { return std::move(csv_); }

private:
    std::unordered_map<std::string, std::size_t> columnOf_;
    std::vector<std::string> row_;
    std::string csv_;
};

// The table as CSV (UTF-8 with a byte order mark, CR LF rows) and back. Reading takes the first
// row as the columns; a ModdingError when the CSV is malformed, the first two columns are not
// "number" and "name", a column is empty or appears twice, or a row has another number of cells.
[[nodiscard]] std::string tableCsv(const RecordTable& table);
[[nodiscard]] RecordTable tableFromCsv(std::string_view csv);

// The record number of row `row`, or nothing when its number cell is not a number.
[[nodiscard]] std::optional<int> rowNumber(const RecordTable& table, std::size_t row);

// The columns after "number" and "name" that hold a value in some row but name no key of any of
// `texts` (the texts of the records the rows name), in column order: the table cannot be meant
// for these records. Linear in the table's cells and the texts' lines.
[[nodiscard]] std::vector<std::string> unknownColumns(const RecordTable& table,
                                                      const std::vector<std::u16string>& texts);

// A row applied to its record's text: the new text, with only the values of changed cells replaced
// on their lines and every other character as it was (`changed` false when no cell differs), or
// the reason the row cannot apply: a column the record has no line for (unless its cell is empty),
// or a cell holding a line break.
struct RowApplication {
    std::u16string text;
    bool changed = false;
    std::optional<messages::Phrase> error;        // none when the row applies
    std::vector<std::string> changedColumns = {}; // in column order
};
// Why a cell's value (UTF-8) cannot be a key's value, if it cannot: a line break or a null
// character in it, or bytes that are not UTF-8. `column` names the cell in the phrase.
[[nodiscard]] std::optional<messages::Phrase> cellRefusal(const std::string& column,
                                                          std::string_view value);

[[nodiscard]] RowApplication applyRow(const RecordTable& table, std::size_t row,
                                      std::u16string_view recordText);

// The first `most` of the column names `columns`, one after another as a fact of a phrase:
// "NAME、PRICE".
[[nodiscard]] messages::PhraseList columnNames(const std::vector<std::string>& columns,
                                               std::size_t most = std::string::npos);

} // namespace velmo::modding
