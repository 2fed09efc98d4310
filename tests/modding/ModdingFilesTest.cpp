// The modding workflow's files on their own: export file names, the manifest, CSV tables and
// patches, each read back exactly as written and refused with the line when malformed.
#include "Catalogue.h"
#include "CodePage.h"
#include "Csv.h"
#include "ExportFolder.h"
#include "ModdingError.h"
#include "Patch.h"
#include "Plans.h"
#include "RecordTable.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo::modding;
using namespace velmo::records;

// The message of the ModdingError that `f` throws, or "" when it throws none.
template <class F> std::string errorOf(F&& f) {
    // Only a ModdingError is turned into text. Another type of exception passes through to the
    // test framework and fails the test, so a wrong exception type cannot pass for a refusal.
    try {
        f();
    } catch (const ModdingError& e) {
        return e.what();
    }
    // The empty string means that nothing was thrown, which is why a test can ask for a refusal of
    // whatever wording with EXPECT_NE against "".
    return {};
}

TEST(ExportNames, SafeForEveryFileSystem) {
    // Each forbidden or control character becomes one underscore: in the third row the six
    // characters after y give six underscores. The control character row passes its length, 6,
    // because a plain literal would end at its zero character. A device name is matched as a whole
    // or up to the dot, so com1.txt gets a prefix and CONSOLE does not.
    const std::vector<std::pair<std::u16string, std::string>> cases{
        {u"青龍偃月刀", "青龍偃月刀"},
        {u"a/b\\c", "a_b_c"},
        {u"x<y>:\"|?*", "x_y______"},
        {std::u16string(u"a\0b\tc\x7f", 6), "a_b_c_"},
        {u"..hidden", "hidden"},
        {u"end. . ", "end"},
        {u"CON", "_CON"},
        {u"com1.txt", "_com1.txt"},
        {u"CONSOLE", "CONSOLE"},
        {u"...", ""},
        {u"", ""},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(safeFileName(name), safe);
    }
    // Cut by bytes, never inside a character: 3 bytes each in UTF-8.
    EXPECT_EQ(safeFileName(u"青龍偃月刀", 10), "青龍偃");
    // The limit is inclusive: nine bytes hold exactly three characters. With ten, the byte left
    // over cannot hold the fourth character and goes unused.
    EXPECT_EQ(safeFileName(u"青龍偃月刀", 9), "青龍偃");
    // "ab " takes three bytes and 青 would need three more, so the cut falls after the space. That
    // space must go too, which means trailing spaces are trimmed after the cut as well.
    EXPECT_EQ(safeFileName(u"ab 青", 4), "ab");
}

TEST(ExportNames, FileNamesAndBack) {
    // The number is padded to at least three digits but never shortened: 7 gives 007 and 1234
    // stays whole. With an empty name there is no space before the extension either.
    EXPECT_EQ(exportFileName({"item", 7}, u"青龍偃月刀"), "item/007 青龍偃月刀.txt");
    EXPECT_EQ(exportFileName({"period3", 12}, u"a/b"), "period3/012 a_b.txt");
    EXPECT_EQ(exportFileName({"period5", 1234}, u""), "period5/1234.txt");

    // An address comes from the last folder and the digits that open the file name; a space or the
    // extension must follow them. The rest of the name is free, so users may rename files. The
    // number too large for an int gives no address instead of wrapping round to another record.
    const std::vector<std::pair<std::string, std::optional<RecordId>>> paths{
        {"item/007 青龍偃月刀.txt", RecordId{"item", 7}},
        {"item/007 renamed by the user.txt", RecordId{"item", 7}},
        {"/home/me/mod/period3/012.txt", RecordId{"period3", 12}},
        {"period5\\000 x.txt", RecordId{"period5", 0}},
        {"period6/001 x.txt", std::nullopt},
        {"item/x007.txt", std::nullopt},
        {"item/007x.txt", std::nullopt},
        {"item/007 x.csv", std::nullopt},
        {"item/ 007.txt", std::nullopt},
        {"007 x.txt", std::nullopt},
        {"item/99999999999 x.txt", std::nullopt},
    };
    for (const auto& [path, address] : paths) {
        EXPECT_EQ(parseExportFileName(path), address) << path;
    }
}

TEST(Manifest, RoundTripAndLineNumberedErrors) {
    // The well-known digest of "abc" pins the hash itself. The entries below take their digests
    // from the same function and would not notice a wrong one.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::vector<ManifestEntry> entries{
        {{"item", 0}, sha256Hex("a"), "item/000 青龍偃月刀.txt"},
        {{"period5", 311}, sha256Hex("b"), "period5/311 a b.txt"},
    };
    const std::string text = writeManifest(entries);
    EXPECT_EQ(text.substr(0, text.find('\n')), "velmo-export-manifest 1");
    EXPECT_EQ(readManifest(text), entries);
    std::string crlf;
    // Puts a CR before each LF, as an editor on Windows may save the file. The CR must not end up
    // in the last field, the file name, or the entries would differ.
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(readManifest(crlf), entries);

    const std::string head = "velmo-export-manifest 1\n";
    const std::string sha = sha256Hex("x");
    const std::vector<std::pair<std::string, std::string>> bad{
        {"velmo-export-manifest 2\n", "清单第 1 行"},
        {head + "item\t1\t" + sha + "\tf\n" + "item\t2\t" + sha + "\n", "清单第 3 行"},
        {head + "item\t-1\t" + sha + "\tf\n", "清单第 2 行"},
        {head + "period0\t1\t" + sha + "\tf\n", "清单第 2 行"},
        {head + "item\t1\t" + sha.substr(1) + "\tf\n", "清单第 2 行"},
        {head + "\nitem\t1\t" + sha + "\t\n", "清单第 3 行"},
        {"", "空"},
    };
    for (const auto& [manifest, where] : bad) {
        const std::string error = errorOf([&] { (void)readManifest(manifest); });
        EXPECT_NE(error.find(where), std::string::npos) << manifest << " → " << error;
    }
}

TEST(Csv, RoundTripOfAwkwardCells) {
    const std::vector<CsvRow> rows{
        {"number", "name", "DESC"}, {"0", "青龍偃月刀", "a,b"}, {"1", "say \"hi\"", "two\r\nlines"},
        {"2", "", "lf\nonly"},      {"3", " padded ", "\""},    {"4", "", ""},
    };
    const std::string csv = writeCsv(rows);
    // The file opens with the UTF-8 byte order mark. Only the cell that holds a comma is quoted in
    // these two rows; plain cells stay bare.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFnumber,name,DESC\r\n0,青龍偃月刀,\"a,b\"\r\n"));
    // A quote inside a cell is doubled, and a line break inside a cell is kept as it is within the
    // quotes.
    EXPECT_NE(csv.find("\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n"), std::string::npos);
    // Equality also covers the quieter cells: the lone LF is not turned into CR LF, the spaces
    // around "padded" are not trimmed, and empty cells at the end of a row are not dropped.
    EXPECT_EQ(readCsv(csv), rows);
}

TEST(Csv, ReadsWhatSpreadsheetsSave) {
    // The last line break is optional and adds no row, while a comma at the end of a row does add
    // an empty cell. Empty input has no rows, but a lone pair of quotes is one row with one empty
    // cell. Rows may differ in width at this level; tableFromCsv is what checks it.
    const std::vector<std::pair<std::string, std::vector<CsvRow>>> cases{
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBF\"x\ny\",\"\"\"\"\n", {{"x\ny", "\""}}},
        {"a,\n,b,\n", {{"a", ""}, {"", "b", ""}}},
        {"a,", {{"a", ""}}},
        {"", {}},
        {"\"\"", {{""}}},
    };
    for (const auto& [csv, rows] : cases) {
        EXPECT_EQ(readCsv(csv), rows) << csv;
    }
    const std::vector<std::pair<std::string, std::string>> bad{
        {"a,b\n\"open\nstill open", "表格第 2 行"},
        {"a,b\nc,d\"e\n", "表格第 2 行"},
        {"\"x\"y,z\n", "表格第 1 行"},
        {"\"multi\nline\",ok\nbad\"\n", "表格第 3 行"},
    };
    for (const auto& [csv, where] : bad) {
        const std::string error = errorOf([&] { (void)readCsv(csv); });
        EXPECT_NE(error.find(where), std::string::npos) << csv << " → " << error;
    }
}

const std::u16string kFirst = u"[ITEM]\r\nSEQUENCE=1\r\nNAME=青龍偃月刀\r\nPRICE=137\r\n"
                              u"; a comment\r\nREMARK=a,\"b\"--\r\n";
// Unlike kFirst, this record repeats a key and ends without a line break; both must survive when a
// row is applied.
const std::u16string kSecond = u"[ITEM]\r\nSEQUENCE=2\r\nNAME=赤兔馬\r\nSPEED=9\r\nSPEED=10\r\n"
                               u"PRICE=5";

TEST(RecordTable, ColumnsInOrderOfFirstAppearance) {
    const RecordTable table = tableOf({{0, u"青龍偃月刀", kFirst}, {1, u"赤兔馬", kSecond}});
    // The two fixed columns come first, then the keys of the first record, then those only later
    // records have. The second SPEED gets a column of its own, since one column could not hold
    // both values. The comment line gives none.
    EXPECT_EQ(table.columns, (std::vector<std::string>{"number", "name", "SEQUENCE", "NAME",
                                                       "PRICE", "REMARK", "SPEED", "SPEED#2"}));
    // A key the record lacks shows as an empty cell, just like a key with no value. Applying the
    // row must therefore treat an empty cell for an absent key as no change.
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"0", "青龍偃月刀", "1", "青龍偃月刀", "137",
                                                       "a,\"b\"--", "", ""}));
    EXPECT_EQ(table.rows[1],
              (std::vector<std::string>{"1", "赤兔馬", "2", "赤兔馬", "5", "", "9", "10"}));

    const RecordTable reread = tableFromCsv(tableCsv(table));
    EXPECT_EQ(reread.columns, table.columns);
    EXPECT_EQ(reread.rows, table.rows);
    // An unchanged table changes no record.
    for (std::size_t r = 0; r < 2; ++r) {
        const RowApplication applied = applyRow(reread, r, r == 0 ? kFirst : kSecond);
        EXPECT_FALSE(applied.error.has_value());
        EXPECT_FALSE(applied.changed);
    }
}

TEST(RecordTable, ChangedCellsReplaceOnlyTheirValues) {
    RecordTable table = tableOf({{0, u"青龍偃月刀", kFirst}, {1, u"赤兔馬", kSecond}});
    // Cells are addressed by position in the column list checked in the test above: 4 is PRICE, 5
    // is REMARK and 7 is SPEED#2.
    table.rows[0][4] = "99";              // PRICE
    table.rows[0][5] = "new, \"quoted\""; // REMARK
    table.rows[0][1] = "renamed";         // the list name: for people only
    table.rows[1][7] = "12";              // the second SPEED
    // Emptying the cell of a key the record has clears the value but keeps the line, so the
    // expected text ends in "PRICE=".
    table.rows[1][4] = "";                // PRICE on the last line, no line break after it

    const RowApplication first = applyRow(table, 0, kFirst);
    ASSERT_FALSE(first.error.has_value()) << velmo::messages::text(first.error);
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(first.text, u"[ITEM]\r\nSEQUENCE=1\r\nNAME=青龍偃月刀\r\nPRICE=99\r\n"
                          u"; a comment\r\nREMARK=new, \"quoted\"\r\n");
    // The renamed list name is not among the changed columns, and NAME in the text keeps its old
    // value.
    EXPECT_EQ(first.changedColumns, (std::vector<std::string>{"PRICE", "REMARK"}));
    const RowApplication second = applyRow(table, 1, kSecond);
    EXPECT_EQ(second.text, u"[ITEM]\r\nSEQUENCE=2\r\nNAME=赤兔馬\r\nSPEED=9\r\nSPEED=12\r\nPRICE=");

    // A value for a key the record lacks, a line break in a value: the row is refused.
    RecordTable absent = table;
    absent.rows[1][5] = "x"; // REMARK, which the second record has no line for
    EXPECT_NE(velmo::messages::text(applyRow(absent, 1, kSecond).error).find("REMARK"),
              std::string::npos);
    RecordTable unknown = table;
    // The new column needs a cell in every row as well, so that the rows stay as wide as the
    // header and the unknown key is the only thing wrong.
    unknown.columns.push_back("COLOUR");
    for (auto& row : unknown.rows) {
        row.push_back("red");
    }
    EXPECT_NE(velmo::messages::text(applyRow(unknown, 0, kFirst).error).find("COLOUR"),
              std::string::npos);
    // A line break, a zero character and broken UTF-8: the byte C3 opens a two-byte character, but
    // the bracket after it cannot complete one. The second string passes its length to keep the
    // zero.
    for (const std::string& cell :
         {std::string("1\n2"), std::string("1\0", 2), std::string("\xC3(")}) {
        RecordTable bad = table;
        bad.rows[0][4] = cell;
        const RowApplication refused = applyRow(bad, 0, kFirst);
        EXPECT_NE(velmo::messages::text(refused.error).find("PRICE"), std::string::npos)
            << velmo::messages::text(refused.error);
        // A refused row hands back the record's text unaltered, although REMARK in the same row
        // was also edited and valid. A row is applied whole or not at all.
        EXPECT_EQ(refused.text, kFirst);
    }
}

TEST(RecordTable, MalformedTablesAreRefused) {
    // The header must begin with number and then name. The next lines refuse a repeated column, a
    // column without a name and a table without a header.
    EXPECT_NE(errorOf([] { (void)tableFromCsv("name,number\r\n"); }), "");
    EXPECT_NE(errorOf([] { (void)tableFromCsv("number,name,A,A\r\n"); }), "");
    EXPECT_NE(errorOf([] { (void)tableFromCsv("number,name,,B\r\n"); }), "");
    EXPECT_NE(errorOf([] { (void)tableFromCsv(""); }), "");
    EXPECT_NE(errorOf([] { (void)tableFromCsv("number,name,A\r\n1,x\r\n"); }).find("第 2 行"),
              std::string::npos);
    // Trailing empty rows from a spreadsheet are no records.
    EXPECT_EQ(tableFromCsv("number,name,A\r\n1,x,y\r\n,,\r\n\r\n").rows.size(), 1U);
}

TEST(FitRequest, AsAUserWritesIt) {
    // The zero character in the expected pair means that no filler was given. After a colon there
    // must be exactly one character, so both "REMARK:" and "REMARK:--" are refused; a space will
    // do, a tab will not. A key cannot contain "=", which ends the key in a record's line.
    const std::vector<std::pair<std::string, std::optional<std::pair<std::u16string, char>>>> cases{
        {"REMARK", std::pair{u"REMARK", '\0'}},
        {"REMARK:-", std::pair{u"REMARK", '-'}},
        {"DESC: ", std::pair{u"DESC", ' '}},
        {"名字:*", std::pair{u"名字", '*'}},
        {"", std::nullopt},
        {":-", std::nullopt},
        {"REMARK:", std::nullopt},
        {"REMARK:--", std::nullopt},
        {"A=B", std::nullopt},
        {"REMARK:\t", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto fit = parseFitRequest(text);
        // ASSERT rather than EXPECT, because the lines below read the expected pair, which must
        // exist whenever a request was parsed.
        ASSERT_EQ(fit.has_value(), expected.has_value()) << text;
        if (fit) {
            EXPECT_EQ(fit->key, expected->first);
            EXPECT_EQ(fit->filler.value_or('\0'), expected->second);
        }
    }
}

TEST(Patch, RoundTripKeepsEveryByte) {
    // The digest belongs to none of these records. That is allowed because they carry no old text
    // to check it against.
    const std::string sha = sha256Hex("old");
    const std::vector<PatchRecord> records{
        {{"item", 7}, u"青龍偃月刀", sha, u"[ITEM]\r\nNAME=青龍偃月刀\r\nREMARK=--\r\n"},
        {{"period3", 12}, u"劉備", sha, u"[P012]\r\nBIO=no line break at the end"},
        // Lines that look like the patch's own lines, empty lines, trailing spaces.
        {{"period5", 0},
         u"",
         sha,
         u"end\r\n| x\r\nrecord item 1\r\n\\ no line break\r\n\r\n  \r\nA=1 \r\n\r\n"},
        {{"item", 1}, u"空", sha, u""},
        {{"item", 2}, u"one", sha, u"\r\n"},
        // The zero padding of an inner file's last record, after a line break or without one.
        {{"item", 13}, u"爪黃飛電", sha, std::u16string(u"A=1\r\n\0\0\0", 8)},
        {{"period1", 6}, u"盧植", sha, std::u16string(u"A=--\0", 5)},
        {{"period2", 7}, u"華雄", sha, std::u16string(u"\0", 1)},
    };
    const std::string patch = writePatch(records);
    EXPECT_EQ(parsePatch(patch), records);
    // Text lines are written with a bar and a space in front and LF at the end; the CR LF is
    // restored on reading. The prefix is what keeps a text line "end" from closing its block.
    EXPECT_TRUE(patch.starts_with("velmo-patch 2\n\nrecord item 7\nname 青龍偃月刀\nold-sha256 " +
                                  sha + "\n| [ITEM]\n| NAME=青龍偃月刀\n| REMARK=--\nend\n"));
    EXPECT_NE(patch.find("| BIO=no line break at the end\n\\ no line break\nend\n"),
              std::string::npos);
    EXPECT_NE(patch.find("| A=1\n\\ zero bytes 3\nend\n"), std::string::npos);
    // The two marks have a fixed order: the missing line break belongs to the text, and the count
    // of zero bytes that follow it comes last.
    EXPECT_NE(patch.find("| A=--\n\\ no line break\n\\ zero bytes 1\nend\n"), std::string::npos);
    // A zero character inside a text cannot be written.
    EXPECT_NE(errorOf([&] {
                  (void)writePatch({{{"item", 0}, u"x", sha, std::u16string(u"a\0b", 3)}});
              }),
              "");

    // Saved again by an editor on Windows, with a byte order mark, CR LF, trailing spaces gone.
    std::string windows = "\xEF\xBB\xBF";
    for (char c : patch) {
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(parsePatch(windows), records);
    std::string stripped = patch;
    // An empty text line is written as the bar and a space, which an editor that trims lines
    // shortens to the bar. Each replacement removes one match and makes no new one, so the loop
    // ends. Lines of the text that hold only spaces have more than one space after the bar and are
    // left alone.
    for (std::size_t at; (at = stripped.find("| \n")) != std::string::npos;) {
        stripped.replace(at, 3, "|\n");
    }
    stripped.replace(stripped.find("name \n"), 6, "name\n");
    EXPECT_EQ(parsePatch(stripped), records);
}

// A patch of several megabytes is read in pieces: blocks on either side of a piece's end, one
// longer than a piece, come back whole, each read again from its place, and a malformed line
// far into it is named by its number in the whole patch.
TEST(Patch, LargePatchReadBlockByBlock) {
    const std::string sha = sha256Hex("old");
    std::vector<PatchRecord> records;
    for (int n = 0; n < 3000; ++n) {
        // The varying BIO, 0 to 699 characters of three bytes each, makes blocks of many sizes, so
        // that the ends of pieces fall at different points within them.
        records.push_back(
            {{"period3", n},
             u"劉備",
             sha,
             u"[P]\r\nBIO=" + std::u16string(static_cast<std::size_t>(n % 700), u'傳') + u"\r\n"});
    }
    // This one text is over a million bytes. The others come to roughly 3 MB, so it also lifts the
    // patch over the 4 MiB asserted below.
    records[1500].newText = u"A=" + std::u16string(std::size_t{1} << 20, u'x');
    const std::string patch = writePatch(records);
    ASSERT_GT(patch.size(), std::size_t{4} << 20);
    EXPECT_EQ(parsePatch(patch), records);

    // Serves the patch as a file would: fewer bytes than asked for near the end and none after it.
    // Without the min, substr would throw for an offset past the end.
    const PatchBytes bytes = [&](std::int64_t offset, std::span<char> buffer) {
        const std::string_view part = std::string_view(patch).substr(
            std::min(patch.size(), static_cast<std::size_t>(offset)), buffer.size());
        std::copy(part.begin(), part.end(), buffer.begin());
        return part.size();
    };
    PaddingAllowance padding;
    std::size_t visited = 0;
    forEachPatchBlock(bytes, padding, [&](PatchRecord&& record, const PatchBlockPlace& place) {
        // Guards the index below. A failed ASSERT leaves only this callback, not the test, and the
        // walk goes on.
        ASSERT_LT(visited, records.size());
        EXPECT_EQ(record, records[visited]);
        EXPECT_EQ(readPatchBlock(bytes, place), records[visited]);
        EXPECT_TRUE(patch.substr(static_cast<std::size_t>(place.offset)).starts_with("record "));
        ++visited;
    });
    // The checks in the callback would all pass if the walk stopped early, so the count is
    // compared too.
    EXPECT_EQ(visited, records.size());

    std::string broken = patch;
    const std::size_t bad = broken.find("record period3 2900\n");
    broken.insert(bad, "stray\n");
    // The line number is the count of line breaks before the stray line plus one. The insertion
    // leaves everything before that position as it was, so the position is still right.
    const auto line = std::count(broken.begin(), broken.begin() + static_cast<long>(bad), '\n') + 1;
    const std::string error = errorOf([&] { (void)parsePatch(broken); });
    EXPECT_NE(error.find("补丁第 " + std::to_string(line) + " 行"), std::string::npos) << error;
}

// Version 2 carries the old text; version 1, still read, lacks it.
TEST(Patch, VersionTwoCarriesTheOldTextAndVersionOneIsStillRead) {
    const std::u16string oldText = u"[ITEM]\r\nNAME=青龍刀\r\nREMARK=----";
    // The digest is taken over the BIG5 bytes, as a record is stored in the pack, not over the
    // patch's own UTF-8. Parsing checks the old text against it.
    const std::string sha =
        sha256Hex(velmo::encoding::encode(velmo::encoding::CodePage::Big5, oldText).bytes);
    const std::vector<PatchRecord> records{
        {{"item", 7}, u"青龍刀", sha, u"[ITEM]\r\nNAME=青龍偃月刀\r\nREMARK=--", oldText},
        {{"item", 8}, u"x", sha, std::u16string(u"A=1\r\n\0\0", 7), oldText},
    };
    const std::string patch = writePatch(records);
    // The old lines, marked with a minus, stand before the new ones, and each of the two texts has
    // its own mark for a missing line break.
    EXPECT_NE(patch.find("old-sha256 " + sha +
                         "\n- [ITEM]\n- NAME=青龍刀\n- REMARK=----\n\\ no line break\n| [ITEM]\n"
                         "| NAME=青龍偃月刀\n| REMARK=--\n\\ no line break\nend\n"),
              std::string::npos)
        << patch;
    EXPECT_EQ(parsePatch(patch), records);

    // Written out by hand, since writePatch produces version 2.
    const std::string version1 =
        "velmo-patch 1\n\nrecord item 7\nname x\nold-sha256 " + sha + "\n| [ITEM]\n| NAME=y\nend\n";
    const std::vector<PatchRecord> read = parsePatch(version1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].oldText.has_value());
    EXPECT_TRUE(read[0].newText == u"[ITEM]\r\nNAME=y\r\n");
    // Old lines are no part of version 1; an old text must match its SHA-256.
    EXPECT_NE(errorOf([&] {
                  (void)parsePatch("velmo-patch 1\n\nrecord item 7\nname x\nold-sha256 " + sha +
                                   "\n- [ITEM]\n| [ITEM]\nend\n");
              }).find("补丁第 6 行"),
              std::string::npos);
    // The same block is well formed in version 2, so it gets as far as the digest. That digest is
    // of oldText, not of the single line given as the old text.
    EXPECT_NE(errorOf([&] {
                  (void)parsePatch("velmo-patch 2\n\nrecord item 7\nname x\nold-sha256 " + sha +
                                   "\n- [ITEM]\n| [ITEM]\nend\n");
              }).find("old-sha256"),
              std::string::npos);
}

TEST(Patch, MalformedPatchesNameTheLine) {
    const std::string sha = sha256Hex("old");
    const std::string head = "velmo-patch 1\n\nrecord item 1\nname x\nold-sha256 " + sha + "\n";
    std::vector<std::pair<std::string, std::string>> bad{
        {"velmo-patch 3\n", "补丁第 1 行"},
        {head + "| a\n", "补丁第 6 行"},
        {head + "| a\nno prefix\nend\n", "补丁第 7 行"},
        {head + "| a\n\\ no line break\n| b\nend\n", "补丁第 8 行"},
        {head + "\\ no line break\nend\n", "补丁第 6 行"},
        {head + "end\nstray\n", "补丁第 7 行"},
        {"velmo-patch 1\nrecord item x\n", "补丁第 2 行"},
        {"velmo-patch 1\nrecord period9 1\n", "补丁第 2 行"},
        {"velmo-patch 1\nrecord item 1\nold-sha256 " + sha + "\n", "补丁第 3 行"},
        {"velmo-patch 1\nrecord item 1\nname x\nold-sha256 ABC\n", "补丁第 4 行"},
        {"velmo-patch 1\nrecord item 1\nname x\n", "补丁第 3 行"},
        {head + "| a\n\\ zero bytes 0\nend\n", "补丁第 7 行"},
        {head + "\\ zero bytes 2\n| a\nend\n", "补丁第 7 行"},
        {head + "| a\n\\ zero bytes 1375390191\nend\n", "太大"},
        {head + "| a\x01\r\rb\nend\n", "补丁第 6 行"},
        {head + "| \xC3\nend\n", "补丁第 6 行"},
    };
    // Padding counts for the whole patch: 17 blocks of a million zero bytes each pass the
    // bound at the 17th, before its zeros are made.
    std::string padded = head + "| a\n\\ zero bytes 1000000\nend\n";
    for (int block = 2; block <= 17; ++block) {
        padded +=
            "record item 1\nname x\nold-sha256 " + sha + "\n| a\n\\ zero bytes 1000000\nend\n";
    }
    bad.emplace_back(padded, "补丁第 103 行：“\\ zero bytes”的个数太大");
    for (const auto& [patch, where] : bad) {
        const std::string error = errorOf([&] { (void)parsePatch(patch); });
        // Looks for a part of the message only, so most cases fix the line number and leave the
        // wording free.
        EXPECT_NE(error.find(where), std::string::npos) << patch << " → " << error;
    }
}

// Each message in the language the process speaks, its facts in place.
TEST(ModdingTexts, SpeakTheChosenLanguage) {
    using velmo::messages::Language;
    struct Row {
        const char* what;
        // A function instead of a finished text, because the message has to be made anew after
        // each change of language.
        std::string (*make)();
        const char* chinese;
        const char* english;
    };
    const Row rows[] = {
        {"not a patch", [] { return errorOf([] { (void)parsePatch("velmo-patch 3\n"); }); },
         "补丁第 1 行：不是补丁文件（第一行应为“velmo-patch 2”）",
         "Line 1 of the patch: this is no patch file (the first line must be “velmo-patch 2”)"},
        {"an unclosed quote",
         [] { return errorOf([] { (void)readCsv("a,b\n\"open\nstill open"); }); },
         "表格第 2 行：引号括起的单元格没有结束的引号",
         "Line 2 of the table: a quoted cell has no closing quote"},
        {"a short manifest line",
         [] { return errorOf([] { (void)readManifest("velmo-export-manifest 1\nitem\t1\n"); }); },
         "清单第 2 行：应有以制表符分开的四项：文件、编号、SHA-256、文件名",
         "Line 2 of the manifest: four fields separated by tabs were expected: file, number, "
         "SHA-256, file name"},
        {"a short row",
         [] { return errorOf([] { (void)tableFromCsv("number,name,A\r\n1,x\r\n"); }); },
         "表格第 2 行有 2 个单元格，应有 3 个", "Row 2 of the table has 2 cells instead of 3"},
        {"a cell without its key",
         [] {
             // PRICE has a value in the table, but the record has only NAME. applyRow returns this
             // refusal in its result instead of throwing it, so errorOf is not used.
             const RecordTable table{{"number", "name", "PRICE"}, {{"0", "刀", "9"}}};
             return velmo::messages::text(applyRow(table, 0, u"[ITEM]\r\nNAME=刀").error);
         },
         "记录中没有“PRICE”这一项，不能填入“9”", "The record has no key “PRICE” for the value “9”"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The language is one setting for the whole process. It goes back to Chinese after each
        // row because other tests look for Chinese words in messages; a failed EXPECT_EQ does not
        // leave the loop, so the reset is still reached.
        velmo::messages::setLanguage(Language::Chinese);
        EXPECT_EQ(row.make(), row.chinese);
        velmo::messages::setLanguage(Language::English);
        EXPECT_EQ(row.make(), row.english);
        velmo::messages::setLanguage(Language::Chinese);
    }
}

} // namespace
