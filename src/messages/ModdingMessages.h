/*
 * Message pairs, Chinese then English, for the ways records leave a pack and come back: as a CSV
 * table, as a folder of files with a manifest, or as a patch. Many texts are details meant to be
 * wrapped by another one that adds the place, such as kTableLine, kManifestLine or kPatchLine, so
 * the details start in lower case and carry no full stop. Together the refusals spell out the
 * format rules for each of these inputs. The last group explains what becomes of a single record,
 * by comparing the incoming text, the state it was made from and what the pack holds now.
 */
#pragma once

#include "Catalogue.h"

// The texts of the modding layer: spreadsheet tables, export folders and their manifest, patches,
// and the reasons a plan gives for each record it looked at.
namespace velmo::messages {

// Tables (CSV)
inline constexpr Message kTableLine{"表格第 %1 行：%2", "Line %1 of the table: %2"};
// A quoted cell may run over line breaks, so without its closing quote it takes in the rest of the
// table; the fault shows up at the end of the input, far from the quote that caused it.
inline constexpr Message kCsvUnclosedQuote{"引号括起的单元格没有结束的引号",
                                           "a quoted cell has no closing quote"};
// Inside a quoted cell a doubled quote stands for one quote, so a single one ends the cell. In
// "a"b the b comes after that end and belongs to no cell.
inline constexpr Message kCsvAfterQuotedCell{"引号括起的单元格后面应是逗号或换行",
                                             "a quoted cell must be followed by a comma or a line "
                                             "break"};
// A cell with a quote in it has to be quoted as a whole and the quote doubled: 5" is written
// "5""".
inline constexpr Message kCsvQuoteInCell{"没有用引号括起的单元格中有引号",
                                         "a cell that is not quoted holds a quote"};
inline constexpr Message kTableEmpty{"表格是空的", "The table is empty"};
// These two header words are literal in both languages, since they are compared with the table and
// not translated. They tie each row to its record; the columns after them are keys.
inline constexpr Message kTableFirstColumns{"表格的前两列应为“number”和“name”",
                                            "The first two columns of the table must be “number” "
                                            "and “name”"};
inline constexpr Message kTableColumnUnnamed{"表格第 %1 列没有列名",
                                             "Column %1 of the table has no name"};
inline constexpr Message kTableColumnTwice{"表格中有两列都叫“%1”",
                                           "The table has two columns named “%1”"};
inline constexpr Message kTableRowCells{"表格第 %1 行有 %2 个单元格，应有 %3 个",
                                        "Row %1 of the table has %2 cells instead of %3"};
// Counts rows, where kTableLine counts lines. The two differ as soon as a quoted cell holds a line
// break, since that row covers several lines.
inline constexpr Message kTableRow{"表格第 %1 行：%2", "Row %1 of the table: %2"};
inline constexpr Message kTableRowNumber{"表格第 %1 行的 number 不是记录编号",
                                         "The number in row %1 of the table is not a record "
                                         "number"};
// %3 comes before %2 in both texts. With columns HQ and MQ in a table for item it reads: The
// table's columns HQ, MQ are no key of these records of item (2 columns in all). The whole table
// is refused, so a misspelt header cannot lead to a partial import.
inline constexpr Message kTableColumnsNoKey{
    "表格的列 %1 不是 %3 中这些记录的任何一项（共 %2 列如此），表格没有导入，数据包没有改动",
    "The table's columns %1 are no key of these records of %3 (%2 columns in all): the table "
    "was not imported and the pack was not changed"};
// A cell can change the value of a line the record already has, but it does not add a line, so a
// filled cell without a matching key is refused.
inline constexpr Message kNoKeyForCell{"记录中没有“%1”这一项，不能填入“%2”",
                                       "The record has no key “%1” for the value “%2”"};
// Values live on one KEY= line each. A line break inside a value would end that line early and
// turn the rest into a line of its own.
inline constexpr Message kCellLineBreak{
    "“%1”一栏中有换行或空字符，一项的值只能是一行文字",
    "The cell “%1” holds a line break or a null character; a value can only be one line of text"};
inline constexpr Message kCellNotUtf8{"“%1”一栏不是有效的UTF-8",
                                      "The cell “%1” is not valid UTF-8"};
inline constexpr Message kChangedColumns{"改动：%1", "Changed: %1"};
// Goes between the names listed in kChangedColumns: Changed: HP, MP. The English text includes its
// trailing space; the Chinese mark needs none.
inline constexpr Message kColumnSeparator{"、", ", "};

// Lines of a manifest or a patch
inline constexpr Message kManifestLine{"清单第 %1 行：%2", "Line %1 of the manifest: %2"};
inline constexpr Message kPatchLine{"补丁第 %1 行：%2", "Line %1 of the patch: %2"};
// Lone means a carriage return without the line feed after it; the pair of both is an ordinary
// line ending.
inline constexpr Message kLoneCrOrNul{"行中有单独的回车或空字符",
                                      "the line holds a lone carriage return or a null character"};
inline constexpr Message kLineNotUtf8{"不是有效的UTF-8", "the line is not valid UTF-8"};

// Export folders and their manifest
inline constexpr Message kTheExportFile{"导出文件", "export file"};
inline constexpr Message kManifestEmpty{"清单是空的", "The manifest is empty"};
// The expected first line is passed in as %1, so the text need not change when that line does.
inline constexpr Message kNotAManifest{"不是导出清单（第一行应为“%1”）",
                                       "this is no export manifest (the first line must be “%1”)"};
// Tabs separate the fields, so a file name may contain spaces without being split.
inline constexpr Message kManifestFields{
    "应有以制表符分开的四项：文件、编号、SHA-256、文件名",
    "four fields separated by tabs were expected: file, number, SHA-256, file name"};
// Numbering starts at 0, so item 0 is the first item. A line such as period6 0 or item -1 names no
// record.
inline constexpr Message kManifestNotARecord{
    "“%1 %2”不是一条记录（item 或 period1 至 period5，编号从 0 起）",
    "“%1 %2” is not a record (item or period1 to period5, numbered from 0)"};
// A SHA-256 is 32 bytes, hence 64 digits. Digits in upper case are refused too, although they
// would mean the same value.
inline constexpr Message kManifestSha256{"SHA-256 应为 64 个小写十六进制数字",
                                         "the SHA-256 must be 64 lower-case hexadecimal digits"};
inline constexpr Message kManifestNoFileName{"没有文件名", "the file name is missing"};
// A manifest left from an earlier export holds that export's hashes, which would be wrong for
// files written anew beside it.
inline constexpr Message kCannotRemoveManifest{"无法删除旧的清单 %1：%2",
                                               "Cannot remove the old manifest %1: %2"};
inline constexpr Message kCannotMakeFolder{"无法建立文件夹 %1：%2",
                                           "Cannot create the folder %1: %2"};
// %2 gives the reason. Going on would put files wherever the path now leads, so the export ends
// instead of leaving out one file.
inline constexpr Message kExportFolderNotAFolder{
    "%1 不是导出时建立的文件夹（%2），导出停止，不会写到别处",
    "%1 is not the folder the export made (%2): the export stops and writes nothing elsewhere"};
inline constexpr Message kTheManifest{"清单", "manifest"};

// The pack's records

// Patches
inline constexpr Message kNotAPatch{"不是补丁文件（第一行应为“%1”）",
                                    "this is no patch file (the first line must be “%1”)"};
// A patch is a series of blocks. Each opens with a record line naming file and number, carries
// old-sha256 and the text, and closes with end; the texts below each cover one step of that order.
inline constexpr Message kPatchBlockExpected{"这里应是“record …”，一个记录块的开头",
                                             "“record …”, the start of a record block, was "
                                             "expected here"};
inline constexpr Message kPatchEndsInBlock{"补丁在记录块中间结束了",
                                           "the patch ends in the middle of a record block"};
// %1 is the prefix that was expected, and the ellipsis after it stands for the rest of the line.
inline constexpr Message kPatchLineExpected{"这里应是“%1…”一行", "a line “%1…” was expected here"};
inline constexpr Message kPatchRecordLine{
    "“record”后应是 item 或 period1 至 period5，再是从 0 起的记录编号",
    "“record” must be followed by item or period1 to period5, then a record number from 0"};
inline constexpr Message kPatchOldSha256{"old-sha256 应为 64 个小写十六进制数字",
                                         "old-sha256 must be 64 lower-case hexadecimal digits"};
inline constexpr Message kPatchNoEnd{"记录块没有以“end”结束",
                                     "the record block does not end with “end”"};
// The zero bytes are the tail of the record, so no more text can follow them within the block.
inline constexpr Message kPatchEndAfterZeros{"“\\ zero bytes”之后应是“end”",
                                             "“\\ zero bytes” must be followed by “end”"};
inline constexpr Message kPatchZeroCount{"“\\ zero bytes”后应是零字节的个数",
                                         "“\\ zero bytes” must be followed by the number of zero "
                                         "bytes"};
// The limit is on the sum, because one short line can ask for any number of bytes. With a limit of
// 100, two blocks of 60 each would pass singly but make 120 and are refused.
inline constexpr Message kPatchTooManyZeros{
    "“\\ zero bytes”的个数太大（整个补丁的零字节合计最多 %1）",
    "the number after “\\ zero bytes” is too large (at most %1 zero bytes in the whole patch)"};
// The same sum taken over several patches: each may keep within the limit of kPatchTooManyZeros
// and the set may still exceed this one.
inline constexpr Message kPatchesTooManyZeros{
    "“\\ zero bytes”的个数太大（一起读入的几个补丁的零字节合计最多 %1）",
    "the number after “\\ zero bytes” is too large (at most %1 zero bytes in all the patches "
    "read together)"};
inline constexpr Message kPatchEndAfterNoBreak{"“\\ no line break”之后应是“end”",
                                               "“\\ no line break” must be followed by “end”"};
// The marker describes the text line before it, saying that this line ends without a break, so it
// has no meaning as the first line of the text.
inline constexpr Message kPatchNoBreakFirst{"“\\ no line break”之前没有文本行",
                                            "no text line comes before “\\ no line break”"};
// The old text and its hash are two accounts of the same bytes. If they disagree, the patch was
// altered or damaged, and neither can serve as the base of a merge.
inline constexpr Message kPatchOldTextSha256{
    "“- ”各行的原文本与 old-sha256 不符",
    "the old text of the “- ” lines does not match old-sha256"};
// The prefix keeps record text apart from the patch's own lines: a record line that reads end is
// written “| end” and does not close the block.
inline constexpr Message kPatchTextLine{"记录文本的每一行都应以“| ”开头",
                                        "every line of the record text must start with “| ”"};
inline constexpr Message kPatchNulInText{
    "记录 %1 %2 的文本中间有空字符，补丁无法记下它",
    "Record %1 %2 holds a null character within its text, which a patch cannot carry"};
// Records are paired by their place, so both packs must hold the file at the same position and
// with the same size; otherwise unrelated bytes would be compared.
inline constexpr Message kPacksDiffer{
    "两个数据包中 %1 的位置或大小不同，无法逐条比较记录",
    "%1 lies elsewhere or has another size in the two packs, so their records cannot be compared "
    "one by one"};
inline constexpr Message kTheOriginalPack{"数据包", "the original pack"};
inline constexpr Message kNoWritesWhileComparing{"比较数据包时不应写入",
                                                 "Nothing may be written while packs are compared"};
// The patch stores text as UTF-8 lines, and the record's bytes must come back from them unchanged.
// A zero byte, a lone carriage return or line feed, or invalid BIG5 has no such line form, so the
// record is refused instead of being carried approximately.
inline constexpr Message kPatchCannotCarry{
    "记录 %1 %2（%3）的新内容中间有空字节，或有单独的回车或换行，或不是有效的BIG5，"
    "补丁无法准确记下它",
    "The new bytes of record %1 %2 (%3) hold a zero byte within the text, a lone carriage return "
    "or line feed, or bytes that are not valid BIG5, so a patch cannot carry them exactly"};

// Plans: why a record is refused or left as it is
inline constexpr Message kNoFileForRecord{"没有这条记录的文件（%1），记录不变",
                                          "There is no file for this record (%1); the record stays "
                                          "as it is"};
// Not an error: file and record agree, so there is nothing to write.
inline constexpr Message kRecordHoldsFile{"记录已经是这个文件的内容",
                                          "The record already holds this file's text"};
// The manifest supplies the record and the hash of its state at export. Without that line a later
// change in the pack could not be noticed and would be overwritten.
inline constexpr Message kNotInManifest{
    "文件 %1 不在清单中：它代表哪条记录的哪个版本无从得知，没有导入",
    "The file %1 is not in the manifest: which version of which record it stands for is unknown, "
    "so it was not imported"};
// A link can lead out of the export folder, so what it points to is not read as an exported file.
inline constexpr Message kLinkInExport{"%1 是一个链接：只导入导出文件夹中的普通文件",
                                       "%1 is a link: only regular files inside the export folder "
                                       "are imported"};
inline constexpr Message kCannotListFolder{"无法列出导出文件夹中的 %1：%2",
                                           "Cannot list %1 in the export folder: %2"};
inline constexpr Message kSeveralFiles{"有多个文件都是这条记录：%1、%2",
                                       "Several files stand for this record: %1, %2"};
// Compare the hash in the manifest with both sides. If it is A, the file still A and the record
// now B, the user edited nothing and the record keeps B. If the file were C, importing it would
// lose B, and that is the case for kChangedSinceExport.
inline constexpr Message kFileAsExported{
    "文件未改；数据包中的记录在导出之后改变过",
    "The file is as exported; the record in the pack has changed since the export"};
inline constexpr Message kChangedSinceExport{
    "记录 %1 %2（%3）在导出之后已经改变，数据包中的内容与清单不符",
    "Record %1 %2 (%3) has changed since the export: its bytes in the pack do not match the "
    "manifest"};
// Makes applying a patch twice harmless: the second time the record is recognised as done and not
// taken for a mismatch with the old text.
inline constexpr Message kAlreadyPatched{"已经是补丁中的内容", "It already holds the patch's text"};
inline constexpr Message kNotWhatPatchExpects{
    "记录 %1 %2（%3）的内容与补丁所依据的原内容不同",
    "Record %1 %2 (%3) differs from the text the patch was made against"};
// Differs from kNotWhatPatchExpects in time: the record was as expected when it was read and
// changed before it could be written, so reading again may be enough.
inline constexpr Message kChangedSinceRead{
    "记录 %1 %2（%3）在读取之后已被改动（也许是另一个程序写入的）",
    "Record %1 %2 (%3) was changed after it was read (perhaps by another program)"};
inline constexpr Message kOriginalNotText{
    "原版中的记录 %1 %2（%3）不是可以写回的文本",
    "Record %1 %2 (%3) of the original is no text that can be written back"};

} // namespace velmo::messages
