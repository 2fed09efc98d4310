/*
 * Turns rows of cells into CSV bytes and back. The reader moves one index through the input,
 * gathering a cell, then a row, then the table, and throws at the first malformed cell, so a
 * caller never gets half a table. A blank line reads as a row with one empty cell, so a row
 * without cells comes back with one.
 */
#include "Csv.h"

#include "ModdingError.h"
#include "ModdingMessages.h"

namespace velmo::modding {

std::string writeCsv(const std::vector<CsvRow>& rows) {
    std::string out = "\xEF\xBB\xBF";
    for (const CsvRow& row : rows) {
        appendCsvRow(out, row);
    }
    return out;
}

void appendCsvRow(std::string& out, const CsvRow& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string& cell = row[c];
        if (c > 0) {
            out += ',';
        }
        // The test for an empty cell must come first, because front() and back() are undefined on
        // an empty string.
        const bool quoted = cell.find_first_of(",\"\r\n") != std::string::npos ||
                            (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
        if (!quoted) {
            out += cell;
            continue;
        }
        out += '"';
        for (char ch : cell) {
            // Doubling the quote keeps it from ending the cell: a"b is written as "a""b".
            out += ch;
            if (ch == '"') {
                out += '"';
            }
        }
        out += '"';
    }
    out += "\r\n";
}

std::vector<CsvRow> readCsv(std::string_view in) {
    if (in.starts_with("\xEF\xBB\xBF")) {
        in.remove_prefix(3);
    }
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    std::size_t line = 1;
    std::size_t i = 0;
    // Captures `line` by reference, so the error names the line as it stands when fail is called.
    const auto fail = [&](const messages::Message& what) {
        return ModdingError({messages::kTableLine, {std::to_string(line), what}});
    };
    while (i < in.size()) {
        // One cell, starting at i.
        if (in[i] == '"') {
            const std::size_t openedOn = line;
            ++i;
            for (;;) {
                if (i >= in.size()) {
                    // Goes back to the opening quote; the count has by now run on to the end of
                    // the input.
                    line = openedOn;
                    throw fail(messages::kCsvUnclosedQuote);
                }
                const char ch = in[i++];
                if (ch == '"') {
                    // Two quotes in a row stand for one in the cell; a single one closes it.
                    if (i < in.size() && in[i] == '"') {
                        cell += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                // Counting only LF makes a CR LF inside the cell one line, not two.
                line += ch == '\n' ? 1 : 0;
                cell += ch;
            }
            if (i < in.size() && in[i] != ',' && in[i] != '\r' && in[i] != '\n') {
                throw fail(messages::kCsvAfterQuotedCell);
            }
        } else {
            while (i < in.size() && in[i] != ',' && in[i] != '\r' && in[i] != '\n') {
                if (in[i] == '"') {
                    throw fail(messages::kCsvQuoteInCell);
                }
                cell += in[i++];
            }
        }
        row.push_back(std::move(cell));
        // A moved-from string has an unspecified value, so it is cleared before the next cell.
        cell.clear();
        if (i < in.size() && in[i] == ',') {
            ++i;
            // A comma as the last byte still has an empty cell after it, which the loop would end
            // without seeing: "a," gives two cells.
            if (i == in.size()) {
                row.emplace_back();
            }
            continue;
        }
        // The row ends: CR LF, LF, a lone CR, or the end of the input.
        if (i < in.size() && in[i] == '\r') {
            ++i;
        }
        if (i < in.size() && in[i] == '\n') {
            ++i;
        }
        ++line;
        rows.push_back(std::move(row));
        row.clear();
    }
    // Reached with cells only when the input ended in a comma; other rows were added inside the
    // loop.
    if (!row.empty()) {
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velmo::modding
