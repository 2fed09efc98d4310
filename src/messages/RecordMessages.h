/*
 * Holds the texts for bringing record text in, fitting it to the length of its record, finding
 * records and reporting a write. Sentences are put together from parts: a counted phrase or a
 * quoted filler fills a place in a longer text, and a refusal is joined to the label of its
 * record. A CountedMessage has three forms, one for Chinese and then the English singular and
 * plural, because only the English wording changes with the number.
 */
#pragma once

#include "Catalogue.h"

// The texts of the records layer: files, imported text, length fitting, record lookups and the
// transaction that writes records.
namespace velmo::messages {

// Files
inline constexpr Message kAFile{"文件", "file"};
// %1 is the kind of file, such as kAFile, %2 its path and %3 the reason, which can be a system's
// text or a clause like kNotARegularFile.
inline constexpr Message kCannotOpen{"无法打开%1 %2：%3", "Cannot open %1 %2: %3"};
inline constexpr Message kCannotRead{"无法读取%1 %2：%3", "Cannot read %1 %2: %3"};
inline constexpr Message kCannotWrite{"无法写入%1 %2：%3", "Cannot write %1 %2: %3"};
inline constexpr Message kNotARegularFile{"它不是一个普通文件", "it is not a regular file"};

// Record text brought in from a file
inline constexpr Message kNotUtf8{
    "文件 %1 第 %2 个字节不是有效的UTF-8，没有导入",
    "Byte %2 of the file %1 is not valid UTF-8; nothing was imported"};
// Needs a refusal of its own because a zero byte is valid UTF-8 and so does not fall under
// kNotUtf8.
inline constexpr Message kNulInFile{
    "文件 %1 第 %2 个字节是空字符（U+0000），记录中不能有它，没有导入",
    "Byte %2 of the file %1 is a null character (U+0000), which a record cannot hold; nothing was "
    "imported"};

// Length fitting
// %4 is how far off the text is (kBytesTooMany, kBytesTooFew), or nothing.
inline constexpr Message kWrongLengthWithNumbers{
    "%1：记录 %2 字节，文本 %3 字节%4", "%1: the record has %2 bytes, the text %3 bytes%4"};
// The English forms begin with a space because they follow "bytes" directly as %4. A text of 123
// bytes for a record of 120 gives "the text 123 bytes (3 bytes too many)".
inline constexpr CountedMessage kBytesTooMany{"（多 %1 字节）", " (%1 byte too many)",
                                              " (%1 bytes too many)"};
// The number is the size of the gap, without a sign: 119 bytes for a record of 120 gives "(1 byte
// too few)".
inline constexpr CountedMessage kBytesTooFew{"（少 %1 字节）", " (%1 byte too few)",
                                             " (%1 bytes too few)"};
// Names the filler in words, since a space shown between quotation marks is hard to see;
// kQuotedFiller serves the visible characters. Either one fills %4 of kNotEnoughFiller.
inline constexpr Message kSpaces{"空格", "spaces"};
inline constexpr Message kQuotedFiller{"“%1”", "“%1”"};
inline constexpr Message kNoSuchLine{"没有第 %1 行，不能补齐长度",
                                     "There is no line %1 to fit the length in"};
// An ASCII character takes one byte in BIG5, so each filler added or removed changes the length by
// exactly one, and any gap can be closed.
inline constexpr Message kBadFiller{"填充字符必须是一个可见的ASCII字符或空格",
                                    "The filler must be one visible ASCII character or a space"};
// The length is that of the BIG5 bytes, and a character without a BIG5 form has no such length to
// count.
inline constexpr Message kFitUnheld{
    "文本中有BIG5没有的字符，不能补齐长度：%1",
    "The text holds characters that BIG5 lacks, so the length cannot be fitted: %1"};
inline constexpr Message kFitHeader{"第 1 行是记录的开头，不能在这一行补齐长度",
                                    "Line 1 is the record's header; the length cannot be fitted "
                                    "there"};
// %1 and %5 are kByteCount, %3 is kFillerCount: English counts each of them in its own words.
inline constexpr Message kNotEnoughFiller{
    "多出 %1 字节，但第 %2 行末尾只有 %3 个填充字符（%4），还有 %5 字节无法去掉",
    "The text is %1 too long, but line %2 ends in only %3 (%4); %5 cannot be removed"};
inline constexpr CountedMessage kByteCount{"%1", "%1 byte", "%1 bytes"};
inline constexpr CountedMessage kFillerCount{"%1", "%1 filler character", "%1 filler characters"};
inline constexpr Message kNoKeyLine{"记录中没有“%1=”这一行，不能补齐长度",
                                    "The record has no line “%1=” to fit the length in"};
// %2 and %3 are the numbers of two matching lines. The fitting is refused instead of taking the
// first, since padding the wrong line would change a value the user did not mean.
inline constexpr Message kTwoKeyLines{
    "记录中有多行“%1=”（第 %2 行和第 %3 行），不知道补齐哪一行",
    "The record has more than one line “%1=” (lines %2 and %3); which one to fit is unclear"};

// Looking records up, planning writes and the transaction's report
inline constexpr Message kNoDirectory{
    "数据包中找不到目录（Velmo.ini），无法找到物品文件和时期文件",
    "The pack has no directory (Velmo.ini), so the item file and the period files cannot be "
    "found"};
// Finding text in the pack's records
inline constexpr Message kSearchTextEmpty{"要查找的文字是空的", "The text to find is empty"};
inline constexpr Message kBadRegex{"正则表达式在第 %1 个字符处有误（%2）",
                                   "The regular expression is wrong at character %1 (%2)"};
// The doubled backslash puts one backslash and a "b" into the text; a single one would be the C++
// escape for a backspace character.
inline constexpr Message kRegexUnsupported{
    "查找不支持正则表达式中的“%1”（反向引用、环视、独占量词、\\b、集合运算等都不支持；可用的写法见 "
    "velmo-pack find --help）",
    "The search does not support “%1” in a regular expression (backreferences, lookaround, "
    "possessive quantifiers, \\b, set operations and the like are not supported; see velmo-pack "
    "find --help for what is)"};
inline constexpr Message kRegexTooLarge{
    "正则表达式太大，超出了查找的内存上限（%1 MB），无法查找",
    "The regular expression is too large for the search's memory limit (%1 MB): cannot search"};

// Counting from 0 makes the last valid number one less than %3: with 40 records, 39 exists and 40
// is refused.
inline constexpr Message kNoRecordNumber{"数据包的 %1 中没有第 %2 条记录（共 %3 条，从 0 起）",
                                         "The pack's %1 has no record %2 (it has %3, numbered from "
                                         "0)"};
// Gives the finding of kUnstableBytes without "nothing was saved", so that the report on the whole
// write can tell the outcome.
inline constexpr Message kUnstableRecordBytes{
    "这条记录在第 %1 个字节处含有不是有效BIG5的字节，保存会改变它们",
    "This record holds bytes that are not valid BIG5 at byte %1, which saving would change"};
// %1 is one of the fitting refusals above, such as kNoSuchLine; the prefix shows that the fitting
// failed and not the write.
inline constexpr Message kFittingRefused{"补齐长度：%1", "Length fitting: %1"};
inline constexpr Message kNamedMoreThanOnce{"记录 %1 %2（%3）出现了不止一次",
                                            "Record %1 %2 (%3) is named more than once"};
inline constexpr Message kNotExpectedSha256{
    "记录 %1 %2（%3）已经改变：它的字节的 SHA-256 不是预期的 %4",
    "Record %1 %2 (%3) has changed: the SHA-256 of its bytes is not the expected %4"};
// The reason for a record that has no fault of its own but belongs to a batch in which another was
// refused.
inline constexpr Message kBatchNotWritten{"有记录被拒绝，整批没有写入",
                                          "Another record was refused, so none was written"};

// A write's report as the user reads it (records::describe), in the window and velmo-pack alike
inline constexpr Message kItemFileName{"物品", "Items"};
// %1 the inner file (kItemFileName or a period's name), %2 the record's number, %3 its name.
inline constexpr Message kRecordPlace{"%1 %2", "%1 %2"};
inline constexpr Message kRecordLabel{"%1 %2 %3", "%1 %2 %3"};
// %1 the record (kRecordLabel), %2 why it was refused.
inline constexpr Message kRecordRefusedWhy{"%1：%2", "%1: %2"};
inline constexpr CountedMessage kWroteRecords{"写入了 %1 条记录", "%1 record written",
                                              "%1 records written"};
// Joined to kWroteRecords by kWroteButSkipped: three written and one refused give "3 records
// written, 1 refused record left out". Each half picks its singular or plural by its own number.
inline constexpr CountedMessage kSkippedRefused{
    "跳过了 %1 条被拒绝的记录", "%1 refused record left out", "%1 refused records left out"};
// %1 kWroteRecords (or kCanWriteRecords, for a check), %2 kSkippedRefused.
inline constexpr Message kWroteButSkipped{"%1，%2", "%1, %2"};
inline constexpr CountedMessage kRefusedNothingWritten{
    "%1 条记录被拒绝，没有写入任何记录", "%1 record was refused; nothing was written",
    "%1 records were refused; nothing was written"};
// Takes the place of kWroteRecords after a check, and repeats that nothing was written so that it
// is not read as a finished save.
inline constexpr CountedMessage kCanWriteRecords{"可以写入 %1 条记录（这次没有写入）",
                                                 "%1 record can be written (nothing was written)",
                                                 "%1 records can be written (nothing was written)"};
// Differs from kRefusedNothingWritten: the pack is unchanged because no write was needed, not
// because a record was refused.
inline constexpr Message kNothingToWrite{"没有需要写入的记录，数据包未改变",
                                         "no record needed writing; the pack is unchanged"};

} // namespace velmo::messages
