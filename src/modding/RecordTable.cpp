/*
 * Turns record texts into a table of strings with one column per key, writes and reads that table
 * as CSV, and puts edited cells back into a record's text. Both directions find values with the
 * same key scan, so a column name made on export names the same key line on import. Cells 0 and 1
 * of a row are the number and the name, and key columns start at index 2. Parsed CSV is checked
 * for its header and row widths first, because the later steps index cells by column without
 * testing the row's length.
 */
#include "RecordTable.h"

#include "CodePage.h"
#include "Csv.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "PackRecords.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace velmo::modding {
namespace {

// Where one key's value lies in a record text.
struct KeyedValue {
    std::string column; // UTF-8: "KEY", or "KEY#2" for the second line with that key
    // Half-open range in UTF-16 units of the scanned text, so it holds only until that text
    // changes.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Values come in line order, with repeated keys numbered: lines with the keys A, B, A give the
// columns "A", "B", "A#2".
std::vector<KeyedValue> keyedValues(std::u16string_view text) {
    std::vector<KeyedValue> values;
    std::map<std::u16string, int, std::less<>> seen;
    forEachKeyLine(text, [&](const KeyLine& line) {
        auto at = seen.find(line.key);
        if (at == seen.end()) {
            at = seen.emplace(std::u16string(line.key), 0).first;
        }
        // A new key is stored with 0, so its first line counts as 1 and gets no suffix.
        const int occurrence = ++at->second;
        std::string column = encoding::toUtf8(line.key);
        if (occurrence > 1) {
            column += "#" + std::to_string(occurrence);
        }
        values.push_back({std::move(column), line.begin, line.end});
    });
    return values;
}

} // namespace

// Columns appear in the order in which the records first use them, so the whole width is known
// only after the last record.
RecordTable tableOf(const std::vector<TableRecord>& records) {
    RecordTable table{{std::string(kNumberColumn), std::string(kNameColumn)}, {}};
    std::map<std::string, std::size_t> columnOf;
    for (const TableRecord& record : records) {
        std::vector<std::string> row{std::to_string(record.number), encoding::toUtf8(record.name)};
        for (const KeyedValue& v : keyedValues(record.text)) {
            // The size is read before the push below, so it is the index the new column will take:
            // 2 for the first key.
            auto [at, added] = columnOf.try_emplace(v.column, table.columns.size());
            if (added) {
                table.columns.push_back(v.column);
            }
            // Grows the row but never shrinks it: a key in column 5 makes six cells, and a later
            // key in column 3 leaves them at six.
            row.resize(std::max(row.size(), at->second + 1));
            row[at->second] =
                encoding::toUtf8(std::u16string_view(record.text).substr(v.begin, v.end - v.begin));
        }
        table.rows.push_back(std::move(row));
    }
    // Rows built before a later record added columns are still short; the missing cells become
    // empty.
    for (auto& row : table.rows) {
        row.resize(table.columns.size());
    }
    return table;
}

// The key columns must be given in advance because the header is written here, before any record.
// Key column 0 goes to cell 2, after number and name.
TableCsvWriter::TableCsvWriter(const std::vector<std::string>& keyColumns)
    : row_(keyColumns.size() + 2), csv_("\xEF\xBB\xBF") {
    CsvRow header{std::string(kNumberColumn), std::string(kNameColumn)};
    for (std::size_t c = 0; c < keyColumns.size(); ++c) {
        columnOf_.emplace(keyColumns[c], c + 2);
        header.push_back(keyColumns[c]);
    }
    appendCsvRow(csv_, header);
}

void TableCsvWriter::add(const TableRecord& record) {
    // The row buffer is reused, so without this a key the record lacks would show the previous
    // record's value.
    for (std::string& cell : row_) {
        cell.clear();
    }
    row_[0] = std::to_string(record.number);
    row_[1] = encoding::toUtf8(record.name);
    for (const KeyedValue& v : keyedValues(record.text)) {
        const auto at = columnOf_.find(v.column);
        if (at == columnOf_.end()) {
            // Thrown before the row is appended, so the CSV text still ends with the last complete
            // record.
            throw std::logic_error("velmo-pack table: the key " + v.column + " of record " +
                                   std::to_string(record.number) + " was not found in advance");
        }
        row_[at->second] =
            encoding::toUtf8(std::u16string_view(record.text).substr(v.begin, v.end - v.begin));
    }
    appendCsvRow(csv_, row_);
}

std::vector<std::string> keyColumns(std::u16string_view recordText) {
    std::vector<std::string> columns;
    for (KeyedValue& v : keyedValues(recordText)) {
        columns.push_back(std::move(v.column));
    }
    return columns;
}

std::string tableCsv(const RecordTable& table) {
    std::vector<CsvRow> rows{table.columns};
    rows.insert(rows.end(), table.rows.begin(), table.rows.end());
    return writeCsv(rows);
}

RecordTable tableFromCsv(std::string_view csv) {
    std::vector<CsvRow> rows = readCsv(csv);
    // Spreadsheet programs like to leave empty rows at the end.
    while (!rows.empty() && std::all_of(rows.back().begin(), rows.back().end(),
                                        [](const std::string& c) { return c.empty(); })) {
        // Only rows at the end are dropped; an empty one between filled rows stays and must pass
        // the width check below.
        rows.pop_back();
    }
    if (rows.empty()) {
        throw ModdingError(messages::Phrase(messages::kTableEmpty));
    }
    RecordTable table{std::move(rows.front()), {}};
    // The size is tested first, so that cells 0 and 1 exist when they are compared.
    if (table.columns.size() < 2 || table.columns[0] != kNumberColumn ||
        table.columns[1] != kNameColumn) {
        throw ModdingError(messages::Phrase(messages::kTableFirstColumns));
    }
    // A set, not a search among the columns before: a header of a million columns is checked in
    // linear time.
    std::unordered_set<std::string_view> seen;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].empty()) {
            throw ModdingError(
                messages::Phrase(messages::kTableColumnUnnamed, {std::to_string(c + 1)}));
        }
        if (!seen.insert(table.columns[c]).second) {
            throw ModdingError(messages::Phrase(messages::kTableColumnTwice, {table.columns[c]}));
        }
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // Messages count the header as row 1, so the first data row is reported as row 2.
        if (rows[r].size() != table.columns.size()) {
            throw ModdingError({messages::kTableRowCells,
                                {std::to_string(r + 1), std::to_string(rows[r].size()),
                                 std::to_string(table.columns.size())}});
        }
        table.rows.push_back(std::move(rows[r]));
    }
    return table;
}

std::optional<int> rowNumber(const RecordTable& table, std::size_t row) {
    return records::parseRecordNumber(table.rows.at(row).at(0));
}

// A column that matches no key is reported only if some row has text in it; a wholly empty one is
// ignored.
std::vector<std::string> unknownColumns(const RecordTable& table,
                                        const std::vector<std::u16string>& texts) {
    std::unordered_set<std::string> keys;
    for (const std::u16string& text : texts) {
        for (KeyedValue& v : keyedValues(text)) {
            keys.insert(std::move(v.column));
        }
    }
    std::vector<std::string> unknown;
    for (std::size_t c = 2; c < table.columns.size(); ++c) {
        if (keys.contains(table.columns[c])) {
            continue;
        }
        const bool filled =
            std::any_of(table.rows.begin(), table.rows.end(),
                        [&](const std::vector<std::string>& row) { return !row[c].empty(); });
        if (filled) {
            unknown.push_back(table.columns[c]);
        }
    }
    return unknown;
}

std::optional<messages::Phrase> cellRefusal(const std::string& column, std::string_view value) {
    // The explicit length 3 keeps the NUL in the search set; without it the view would end before
    // that character.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return messages::Phrase(messages::kCellLineBreak, {column});
    }
    // Text that does not survive the trip to UTF-16 and back byte for byte is refused, since it
    // would be stored altered.
    if (encoding::toUtf8(encoding::fromUtf8(value)) != value) {
        return messages::Phrase(messages::kCellNotUtf8, {column});
    }
    return std::nullopt;
}

// A refusal returns the text unchanged, even if earlier cells were acceptable. An empty cell is
// skipped where the record lacks the key, but empties the value where it has it.
RowApplication applyRow(const RecordTable& table, std::size_t row, std::u16string_view text) {
    const std::vector<std::string>& cells = table.rows.at(row);
    const std::vector<KeyedValue> values = keyedValues(text);
    // Replacements from the last line up, so that earlier positions stay valid.
    std::vector<std::pair<const KeyedValue*, std::u16string>> replacements;
    std::vector<std::string> changedColumns;
    // Which of the record's keys each column names (the first line of a repeated key): one pass
    // over the keys, not one search of them per column.
    std::unordered_map<std::string_view, const KeyedValue*> keys;
    for (const KeyedValue& v : values) {
        keys.emplace(v.column, &v);
    }
    for (std::size_t c = 2; c < table.columns.size(); ++c) {
        const auto found = keys.find(table.columns[c]);
        const KeyedValue* held = found == keys.end() ? nullptr : found->second;
        if (held == nullptr) {
            if (!cells[c].empty()) {
                return {std::u16string(text), false,
                        messages::Phrase(messages::kNoKeyForCell, {table.columns[c], cells[c]})};
            }
            continue;
        }
        if (std::optional<messages::Phrase> refusal = cellRefusal(table.columns[c], cells[c])) {
            return {std::u16string(text), false, std::move(refusal)};
        }
        std::u16string value = encoding::fromUtf8(cells[c]);
        // Equal values make no replacement, so an unedited row gives back the same text and
        // reports no change.
        if (text.substr(held->begin, held->end - held->begin) != value) {
            replacements.emplace_back(&*held, std::move(value));
            changedColumns.push_back(table.columns[c]);
        }
    }
    // Columns may stand in another order than the lines. With values at 4 and 10, the one at 10 is
    // replaced first; a longer value at 4 would otherwise shift it.
    std::sort(replacements.begin(), replacements.end(),
              [](const auto& a, const auto& b) { return a.first->begin > b.first->begin; });
    std::u16string result(text);
    for (const auto& [where, value] : replacements) {
        result.replace(where->begin, where->end - where->begin, value);
    }
    return {std::move(result), !replacements.empty(), std::nullopt, std::move(changedColumns)};
}

// Names past the limit are left out with no sign in the list.
messages::PhraseList columnNames(const std::vector<std::string>& columns, std::size_t most) {
    messages::PhraseList list{{}, &messages::kColumnSeparator};
    for (std::size_t c = 0; c < std::min(columns.size(), most); ++c) {
        list.items.push_back(messages::Phrase(messages::kAsItStands, {columns[c]}));
    }
    return list;
}

} // namespace velmo::modding
