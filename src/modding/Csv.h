#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo::modding {

// Comma-separated values as RFC 4180 has them, in UTF-8. Debian's CSV libraries were weighed:
// libcsv's upstream has had no release since 2013, and libfccp (fast-cpp-csv-parser) cannot read a
// line break inside a quoted cell, which a spreadsheet writes for any multi-line cell. The reader
// here is small and fuzzed (fuzz/FuzzCsv.cpp).
using CsvRow = std::vector<std::string>;

// A UTF-8 byte order mark (so that spreadsheet programs take the file as UTF-8), then every row
// ended by CR LF; a cell holding a comma, a quote, CR or LF, or starting or ending with a space,
// is quoted, its quotes doubled.
[[nodiscard]] std::string writeCsv(const std::vector<CsvRow>& rows);
// One row as writeCsv writes it, appended to `out`.
void appendCsvRow(std::string& out, const CsvRow& row);

// Reads what writeCsv writes and what spreadsheet programs save: the byte order mark optional,
// rows ended by CR LF or LF (the last one may lack it), quoted cells holding commas, doubled quotes
// and line breaks (kept as they are). A ModdingError names the line of an unterminated quoted cell
// or of a quote inside an unquoted cell or after a quoted one.
[[nodiscard]] std::vector<CsvRow> readCsv(std::string_view bytes);

} // namespace velmo::modding
