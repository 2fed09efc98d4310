/*
 * Pairs of user-visible texts, Chinese first and English second, fixed at compile time; no code
 * runs here. As inline constexpr objects they can be included in many source files and still be
 * one object each. The numbers %1, %2, %3 mark where values go, so both languages of a pair must
 * keep the same number for the same value, whatever the word order. Some texts are whole
 * sentences, others are fragments meant to be put into a sentence, and the second half is help for
 * the command line, which has to stay in step with what the commands do.
 */
#pragma once

#include "Catalogue.h"

// The texts of the records' schema, its checks and SQL over the records: what the modding layer
// hands up, and the help and summaries of velmo-pack's schema, check and sql commands.
namespace velmo::messages {

// SQL over the records
inline constexpr Message kSqlCannotStart{"无法建立 SQL 数据库：%1",
                                         "Cannot set up the SQL database: %1"};
// The statement's number comes first, then the character within that statement, then the reason,
// as in: SQL statement 2, at character 15: ... kSqlFailed is the form for an error that has no
// position.
inline constexpr Message kSqlSyntax{"SQL 语句 %1 第 %2 个字符处：%3",
                                    "SQL statement %1, at character %2: %3"};
inline constexpr Message kSqlFailed{"SQL 语句 %1：%2", "SQL statement %1: %2"};
inline constexpr Message kSqlRefused{
    "SQL 语句 %1 被拒绝：不能执行 %2（只能用 SELECT 查询，用 UPDATE 修改各项的值）",
    "SQL statement %1 refused: %2 is not allowed (only SELECT to query, UPDATE to change values)"};
// A fragment that fits %2 of kSqlRefused when no better name for the statement is at hand; it is
// lower-case and has no full stop because it lands in mid-sentence.
inline constexpr Message kSqlThisStatement{"这种语句", "this kind of statement"};
// The number and the name identify a row but are not KEY= lines of the record, so an UPDATE of
// them would have no line to change.
inline constexpr Message kSqlFixedColumn{
    "SQL 语句 %1 被拒绝：不能修改 %2 列（记录的编号和列表中的名字不是记录中的项）",
    "SQL statement %1 refused: the column %2 cannot be changed (the record's number and its "
    "name in the list are no keys of the record)"};
// A key's line stays in the record whatever its value, so NULL, which would mean no line, cannot
// be stored.
inline constexpr Message kSqlSetNull{"“%1”不能设为 NULL：记录中的这一项仍在",
                                     "“%1” cannot be set to NULL: the record keeps its line"};
inline constexpr Message kSqlNotWhole{"“%1”是整数项，%2 不是整数",
                                      "“%1” holds integers; %2 is not a whole number"};
// Extends another message: %1 is a complete reason without a full stop, and the semicolon joins
// the cause to it.
inline constexpr Message kSqlNoFillerLine{
    "%1；记录中没有以填充字符结尾的“KEY=”行，无法补齐长度",
    "%1; the record has no KEY= line ending in filler to fit its length by"};

// Help of the schema, check and sql commands
inline constexpr Message kSchemaCommand{
    "列出从数据推断出的每一项的格式：整数（范围、位数）、选项或文本（最长字节数）",
    "print the schema inferred from the records: each key an integer (range, width), a choice "
    "or a text (its longest bytes)"};
inline constexpr Message kSchemaGroupArgument{
    "item 或 period（五个时期文件合在一起）；不给时两者都列出",
    "item or period (the five period files together); "
    "both when not given"};
inline constexpr Message kAgainstOption{"从这个原版数据包推断格式，而不是从数据包本身",
                                        "infer the schema from this original pack instead of "
                                        "the pack itself"};
inline constexpr Message kSchemaJsonFlag{"输出 JSON 对象，而不是以制表符分隔的行",
                                         "print a JSON object instead of tab-separated lines"};
// Exit code 1 here reports a finding, not a failed run; scripts may rely on it, so the text and
// the command must change together.
inline constexpr Message kCheckCommand{
    "列出每一个不符合其项格式的值（退出码 1 表示有这样的值）；这只是警告，不妨碍保存",
    "list every value outside its key's schema (exit 1 when there is one); warnings never stop "
    "a save"};
inline constexpr Message kValuesOutside{"%1 个值不符合从 %2 推断出的格式",
                                        "%1 values outside the schema inferred from %2"};
inline constexpr Message kSqlCommand{
    "用 SQL 查询或修改记录：表 item、period1 至 period5，视图 periods（多一列 period）；"
    "所有语句的修改作为一次保存",
    "query or change the records in SQL: tables item, period1 to period5 and the view periods "
    "(with a column period); the changes of all statements are one save"};
inline constexpr Message kSqlStatementArgument{"SQL 语句（SELECT 或 UPDATE），依次执行",
                                               "SQL statements (SELECT or UPDATE), run in order"};
// This is the line whose absence kSqlNoFillerLine reports. When several lines end in filler, the
// last one is taken.
inline constexpr Message kSqlFitFlag{
    "长度不对的记录在它的填充行（最后一个以填充字符结尾的 KEY= 行）补齐长度",
    "fit a record of another length by its filler line (the last KEY= line ending in filler)"};
inline constexpr Message kSqlDryRunFlag{
    "列出每一处改动（文件、编号、名字、项、原值 → 新值、字节差），什么也不写入",
    "print each change (file, number, name, key, old → new, "
    "byte difference); write nothing"};
inline constexpr Message kSqlJsonFlag{"SELECT 的结果输出为 JSON 数组",
                                      "print the rows of a SELECT as a JSON array"};
inline constexpr Message kSqlCsvFlag{"SELECT 的结果输出为 CSV（与 table 命令相同）",
                                     "print the rows of a SELECT as CSV (as table writes it)"};

} // namespace velmo::messages
