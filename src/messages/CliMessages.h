/*
 * Holds constant pairs of strings, Chinese first and English second, which callers name and hand
 * to text() or wrap in a Phrase. Facts are bound by position, so both halves of a pair must give a
 * number the same meaning, though they may place it differently in the sentence. A placeholder
 * whose fact is not given is shown as it stands instead of failing. The entries are inline, so an
 * entry has one address throughout the program, which Phrase::is() compares.
 */
#pragma once

#include "Catalogue.h"

// The texts of velmo-pack: its help, usage errors, and what it says on stderr. The report lines'
// outcome words and fields, the summary line and "sha256 HEX" are for scripts and no texts here.
namespace velmo::messages {

// Help: the program
inline constexpr Message kCliDescription{
    "velmo-pack：就地读取和修改 Qelvar2 数据包中的记录",
    "velmo-pack: reads and changes the records of a Qelvar2 data pack in place"};
// Line breaks and indents are set by hand, and the two languages break at different places. Exit
// code 1 alone does not prove the pack unchanged: with apply --skip-mismatched some records may
// have been saved. A change to an exit code has to be made in both halves.
inline constexpr Message kCliFooter{
    "用 item N 或 period K N 指定记录（K 为 1 至 5；N 为从 0 起的记录编号，或记录列表中的名字）。\n"
    "文本和名字都是 UTF-8；- 代表标准输入或标准输出。\n"
    "velmo-pack COMMAND --help 列出一个命令的选项。\n"
    "\n"
    "退出码：\n"
    "  0  完成（保存提交之后，最后一步失败时会在标准错误中说明，仍以 0 退出：记录已保存）\n"
    "  1  被拒绝或失败，并给出原因；什么也没有写入（apply --skip-mismatched：\n"
    "     没有列为 skipped 的记录已保存）\n"
    "  2  参数错误\n"
    "  3  等待 --wait 秒之后，数据包仍被另一个编辑器或程序占用\n"
    "  4  保存失败，连写回原来的字节也失败了：下次打开数据包时，它会恢复为原来的记录\n",
    "Records are addressed as item N or period K N (K from 1 to 5; N the record's number from 0\n"
    "or its name in the record list). Texts and names are UTF-8; - stands for stdin or stdout.\n"
    "Run velmo-pack COMMAND --help for a command's options.\n"
    "\n"
    "Exit codes:\n"
    "  0  done (a save whose last step failed after it was committed says so on stderr and\n"
    "     still exits 0: the records are saved)\n"
    "  1  refused or failed, with the reason; nothing was written (apply --skip-mismatched:\n"
    "     the records not listed as skipped are saved)\n"
    "  2  wrong arguments\n"
    "  3  the pack is held by another editor or program, after waiting --wait seconds\n"
    "  4  a save failed and even putting the old bytes back failed: the pack is restored to\n"
    "     its old records the next time it is opened\n"};
inline constexpr Message kHelpFlag{"显示此帮助并退出", "Print this help message and exit"};
inline constexpr Message kVersionFlag{"显示版本并退出",
                                      "Display program version information and exit"};
// Running out of this time is the case that exit code 3 in kCliFooter describes.
inline constexpr Message kWaitOption{
    "等待另一个程序释放数据包的秒数（0 表示立即拒绝）",
    "how long to wait for another program to release the pack (0 refuses at once)"};
// The limits come in as facts, so this text need not change with them: 0 and 60 give "INT in [0 -
// 60]".
inline constexpr Message kWaitRange{"%1 至 %2 的整数", "INT in [%1 - %2]"};
inline constexpr Message kHeaderFlag{"在以制表符分隔的输出前先输出一行表头",
                                     "print a header line before tab-separated output"};

// Help: the words of the help's frame
inline constexpr Message kHelpUsage{"用法", "Usage"};
// The badge and the heading kHelpOptions are the same word in Chinese but differ in case in
// English, so they cannot share an entry.
inline constexpr Message kHelpOptionsBadge{"选项", "OPTIONS"};
// Separate from kHelpCommands for the same reason: the English differs in case and number.
inline constexpr Message kHelpCommandBadge{"命令", "SUBCOMMAND"};
inline constexpr Message kHelpPositionals{"参数", "Positionals"};
inline constexpr Message kHelpOptions{"选项", "Options"};
inline constexpr Message kHelpCommands{"命令", "Subcommands"};
inline constexpr Message kHelpRequired{"必需", "REQUIRED"};
inline constexpr Message kHelpText{"文本", "TEXT"};

// Help: arguments and options several commands share
inline constexpr Message kPackArgument{"数据包", "the pack"};
// The range of K is written into the text here, as it is in kRecordArgument, kPeriodNumber and
// kCliFooter; these have to change together.
inline constexpr Message kInnerFileArgument{"item，或 period K（K 为 1 至 5）",
                                            "item, or period K (K from 1 to 5)"};
inline constexpr Message kRecordArgument{
    "item N，或 period K N（K 为 1 至 5）：N 为从 0 起的记录编号，或记录列表中的名字",
    "item N, or period K N (K from 1 to 5): N is the record's number from 0 or its name in the "
    "record list"};
// Extends another argument's description: with kInnerFileArgument as its fact it reads "item, or
// period K (K from 1 to 5), then FILE", in whichever language is being rendered.
inline constexpr Message kThenFile{"%1，然后是 FILE", "%1, then FILE"};
inline constexpr Message kJsonFlag{"输出一个 JSON 数组，而不是以制表符分隔的行",
                                   "print a JSON array instead of tab-separated lines"};
// The filler is chosen in order: CHAR if given, then the filler already at the end of the value,
// then a space.
inline constexpr Message kFitOption{
    "在 KEY=... 一行的末尾补上或去掉填充字符，使每个文本与它的记录一样长（CHAR 为填充字符；"
    "不给时用这个值末尾原有的填充字符，或空格）",
    "fit each text to its record's length by padding or trimming the filler at the end of the "
    "line KEY=... (CHAR: the filler; else the value's own trailing filler, or a space)"};
// The fact is the value as typed. By this rule REMARK and REMARK:. are well formed, while
// REMARK:ab is not, having two characters after the colon.
inline constexpr Message kFitValue{
    "--fit 应为 KEY 或 KEY:CHAR（CHAR 为一个可见的 ASCII 字符或空格），而不是 %1",
    "--fit takes KEY or KEY:CHAR (CHAR one visible ASCII character or a space), not %1"};
inline constexpr Message kFitHint{
    "可以加上 --fit KEY（例如 --fit REMARK），在 KEY=... 一行末尾补上或去掉填充字符，使长度正好",
    "add --fit KEY (e.g. --fit REMARK) to pad or trim the filler at the end of the line KEY=... "
    "so that the length is exact"};
inline constexpr Message kDryRunFlag{"只报告会保存什么，什么也不写入",
                                     "report what would be saved; write nothing"};
// The outcome words stay in English in the Chinese text too, because they are printed literally
// for scripts to read. Keep this list in step with the words the reports use.
inline constexpr Message kReportHelp{
    "每条记录输出一行（结果、文件、编号、名字、原因；结果为 saved、would-save、unchanged、"
    "refused、skipped、not-saved），最后是一行汇总。要么全部保存，要么什么也不保存：有记录被拒绝"
    "时，什么也不写入，退出码为 1。",
    "Prints one line per record (outcome, file, number, name, why; outcomes: saved, would-save, "
    "unchanged, refused, skipped, not-saved) and a summary line. All or nothing: when any record "
    "is refused nothing is written and the exit code is 1."};

// Help: the commands
inline constexpr Message kLocateCommand{
    "列出物品文件和五个时期文件的位置：文件、偏移、大小",
    "Print where the item file and the five period files lie: file, offset, size"};
inline constexpr Message kListCommand{
    "列出一个内部文件的记录：编号、偏移、长度、名字",
    "Print the records of an inner file: number, offset, length, name"};
// The hash goes to stderr so that it does not mix with the text on stdout. It covers the record's
// own bytes, not the UTF-8 output, so hashing the exported file need not give the same value.
inline constexpr Message kExportCommand{
    "输出一条记录在编辑器中显示的文本（UTF-8，CR LF 换行）；它的字节的 SHA-256 "
    "以“sha256 HEX”一行写到标准错误",
    "Print one record's text as the editor shows it (UTF-8, CR LF line breaks); the SHA-256 of "
    "its bytes goes to stderr as \"sha256 HEX\""};
inline constexpr Message kExportOutput{"把文本写到这个文件（- 为标准输出）",
                                       "write the text to this file (- stdout)"};
// The length is counted in BIG5 bytes, not characters: a 10-byte record holds five two-byte
// characters or ten ASCII ones. A CR LF line break takes two of those bytes.
inline constexpr Message kImportCommand{
    "把一个 UTF-8 文本文件（LF 或 CR LF，可带 BOM；- 为标准输入）就地保存到一条记录上，"
    "存为与记录长度完全相同的 BIG5",
    "Save a UTF-8 text file (LF or CR LF, optional BOM; - stdin) over one record, in place, as "
    "BIG5 of exactly the record's length"};
// Guards the time between export and import: if the record has changed meanwhile, its hash no
// longer matches and the save is refused.
inline constexpr Message kExpectOption{
    "除非记录的字节现在的 SHA-256 正是这个值（export 输出的那个），否则拒绝保存",
    "refuse unless the record's bytes now have this SHA-256 (as export printed)"};
// SHA-256 is 32 bytes, hence 64 hexadecimal digits; upper-case digits are not accepted.
inline constexpr Message kExpectValue{"--expect 应为 64 个小写十六进制数字",
                                      "--expect takes 64 lower-case hexadecimal digits"};
// The file names show the record number padded to three digits, followed by the name. The manifest
// keeps the hashes from the time of the export beside the files.
inline constexpr Message kExportAllCommand{
    "把物品文件和五个时期文件的每条记录写成 DIR 下的一个 UTF-8 文件（item/007 NAME.txt、"
    "period3/012 NAME.txt），再写出记有每条记录字节的 SHA-256 的 manifest.txt",
    "Write every record of the item file and the five period files as a UTF-8 file under DIR "
    "(item/007 NAME.txt, period3/012 NAME.txt), and manifest.txt with the SHA-256 of each "
    "record's bytes"};
inline constexpr Message kNewFolderArgument{"一个新的或空的文件夹", "a new or empty folder"};
// Two kinds of change meet here: a file edited in the folder is what gets saved, while a record
// altered in the pack since the export is a conflict and is refused.
inline constexpr Message kImportAllCommand{
    "在一个事务中把导出文件夹中改过的文件都保存到数据包；导出之后在数据包中改变过的记录会被拒绝",
    "Save every changed file of an export folder into the pack, in one transaction; a record "
    "changed in the pack since the export is refused"};
inline constexpr Message kExportFolderArgument{"export-all 写出的文件夹",
                                               "the folder export-all wrote"};
// The advice on text columns matters because a spreadsheet may turn 007 into 7, and the cell would
// then differ from the record when the table is imported.
inline constexpr Message kTableCommand{
    "把一个内部文件写成 CSV 表格：每条记录一行，每个键一列（带 BOM 的 UTF-8；"
    "在电子表格程序中请把各列作为文本导入）",
    "Write an inner file as a CSV table: one row per record, one column per key (UTF-8 with a "
    "BOM; import columns as text in a spreadsheet)"};
inline constexpr Message kTableOutput{"把表格写到这个文件（- 为标准输出）",
                                      "write the table to this file (- stdout)"};
inline constexpr Message kImportTableCommand{
    "在一个事务中把 CSV 表格（table 写出的那种；- 为标准输入）中改过的单元格保存到各自的记录",
    "Save the changed cells of a CSV table (as table wrote it; - stdin) into their records, in "
    "one transaction"};
inline constexpr Message kTableArgument{"item TABLE，或 period K TABLE",
                                        "item TABLE, or period K TABLE"};
inline constexpr Message kDiffCommand{
    "把同一游戏版本的两个数据包之间不同的记录写成一个补丁（.vpatch，UTF-8 文本）",
    "Write a patch (.vpatch, UTF-8 text) of the records that differ between two packs of the "
    "same game version"};
// This only lists the differing records and their keys; kDiffCommand describes the command that
// writes them as a patch.
inline constexpr Message kChangedCommand{
    "列出与原来的数据包字节不同的记录：文件、编号、名称、值不同的项（以逗号分隔）",
    "List the records whose bytes differ from the original pack's: file, number, name, and the "
    "keys whose values differ (separated by commas)"};
inline constexpr Message kOriginalArgument{"原来的数据包", "the pack as it was"};
inline constexpr Message kModifiedArgument{"改过的数据包", "the changed pack"};
inline constexpr Message kPatchOutput{"把补丁写到这个文件（- 为标准输出）",
                                      "write the patch to this file (- stdout)"};
// A patch fits only records that still have the bytes it was made from, so a record edited since
// then is refused, not overwritten.
inline constexpr Message kApplyCommand{
    "在一个事务中应用补丁（- 为标准输入）；字节不是补丁所依据的那些的记录会被拒绝，并指明是哪一条",
    "Apply a patch (- stdin) in one transaction; a record whose bytes are not those the patch was "
    "made against is refused by name"};
inline constexpr Message kPatchArgument{"补丁", "the patch"};
inline constexpr Message kCheckFlag{"只报告会发生什么，什么也不写入",
                                    "report what would happen; write nothing"};
// This gives up the all-or-nothing rule of kReportHelp. Exit code 1 then means that some records
// were skipped, while others may have been saved.
inline constexpr Message kSkipMismatchedFlag{
    "保存能保存的记录，跳过被拒绝的记录（仍以 1 退出，表示有记录被跳过）",
    "save the records that can be saved and skip the refused ones (exit 1 still tells that some "
    "were skipped)"};
// Lines and columns count from 1, although record numbers count from 0. Columns are characters,
// not bytes: a match after two Chinese characters is at column 3, not at 7 as UTF-8 bytes would
// give.
inline constexpr Message kFindCommand{
    "在物品文件和五个时期文件的每条记录中查找文字；每处一行：文件、编号、名称、行、列（从 1 "
    "起，按字符计）、该行的文字",
    "Find a text in every record of the item file and the five period files; one line per "
    "occurrence: file, number, name, line, column (from 1, in characters), the line's text"};
inline constexpr Message kFindTextArgument{"要查找的文字", "the text to find"};
// Matching stays within a line, so a pattern cannot span a line break.
inline constexpr Message kRegexFlag{"把文字当作正则表达式（ICU 语法，在每一行内匹配）",
                                    "take the text as a regular expression (ICU syntax, matched "
                                    "within each line)"};
inline constexpr Message kIgnoreCaseFlag{"不区分大小写（普通文字只对 ASCII 字母）",
                                         "ignore case (for a plain text, of ASCII letters)"};
inline constexpr Message kNothingFound{"没有找到", "Not found"};

// Usage errors (exit 2)
inline constexpr Message kArgumentNotUtf8{"%1 不是有效的 UTF-8 文字", "%1 is not valid UTF-8 text"};
// The command line as CLI11 reads it: its refusals in the words of the rest.
inline constexpr Message kCommandRequired{"缺少命令", "A command is required"};
inline constexpr Message kUnknownCommand{"没有“%1”这个命令", "There is no command “%1”"};
inline constexpr Message kArgumentRequired{"缺少 %1", "%1 is required"};
inline constexpr Message kValueMissing{"%1 后面缺少值", "%1 needs a value"};
// The minimum comes before the number given: facts "FILES", "2" and "1" read "FILES needs at least
// 2 values, not 1".
inline constexpr Message kTooFewValues{"%1 至少需要 %2 个，只给了 %3 个",
                                       "%1 needs at least %2 values, not %3"};
inline constexpr Message kUnknownOption{"没有 %1 这个选项", "There is no option %1"};
inline constexpr Message kNotExpected{"多余的参数：%1", "Not expected: %1"};
// The refused value is fact 2 although it is shown last; the bounds are facts 3 and 4. Facts
// --wait, 99, 0 and 60 give "--wait must be a number from 0 to 60, not 99".
inline constexpr Message kOutOfRange{"%1 应为 %3 至 %4 的数字，而不是 %2",
                                     "%1 must be a number from %3 to %4, not %2"};
// Keeps the fact order of kOutOfRange: the argument, the refused value, then what is allowed.
inline constexpr Message kNotOneOf{"%1 应为 %3 之一，而不是 %2", "%1 must be one of %3, not %2"};
inline constexpr Message kBadValue{"%1：%2", "%1: %2"};
inline constexpr Message kOptionsExclude{"%1 和 %2 不能同时使用",
                                         "%1 and %2 cannot be used together"};
inline constexpr Message kCommandLineWrong{"命令行有误：%1", "The command line is wrong: %1"};
inline constexpr Message kRunHelp{"运行 velmo-pack --help 查看所有命令。",
                                  "Run velmo-pack --help for the commands."};
inline constexpr Message kPeriodNumber{"period：K 应为 1 至 5 的数字，而不是 %1",
                                       "period: K must be a number from 1 to 5, not %1"};
// For use when there is no wrong word to quote; kExpectedInnerFileNot without its fact would show
// a bare "%1".
inline constexpr Message kExpectedInnerFile{"应为 item、period K 或 periodK",
                                            "expected item, period K or periodK"};
inline constexpr Message kExpectedInnerFileNot{"应为 item、period K 或 periodK，而不是 %1",
                                               "expected item, period K or periodK, not %1"};
// The fact is the name of a command that works on a whole inner file, so a record number after it
// is one argument too many.
inline constexpr Message kInnerFileOnly{"%1 只接受 item 或 period K，后面不能再有别的参数",
                                        "%1 takes item or period K, and nothing after it"};
inline constexpr Message kExportArguments{
    "export 应为 item N 或 period K N（N 为编号或名字）",
    "export takes item N or period K N (N a number or a name)"};
inline constexpr Message kImportArguments{
    "import 应为 item N FILE 或 period K N FILE（N 为编号或名字）",
    "import takes item N FILE or period K N FILE (N a number or a name)"};
inline constexpr Message kImportTableArguments{"import-table 应为 item FILE 或 period K FILE",
                                               "import-table takes item FILE or period K FILE"};

// Choosing a record
inline constexpr Message kNoRecordNumbered{"%1 中没有第 %2 条记录（共 %3 条，从 0 起）",
                                           "%1 has no record %2 (it has %3, numbered from 0)"};
// Fact 4 tells the matching records apart, since a name shared by several cannot choose one; the
// number can.
inline constexpr Message kSeveralNamed{"%1 中有 %2 条记录名为“%3”：%4；请用编号指定",
                                       "%1 has %2 records named “%3”: %4; give the number instead"};
// Needs similar names to offer as fact 3; kNoneNamed is the wording without them and points to the
// list command instead.
inline constexpr Message kNoneNamedButLike{"%1 中没有名为“%2”的记录；名字相近的有：%3",
                                           "%1 has no record named “%2”; names like it: %3"};
inline constexpr Message kNoneNamed{"%1 中没有名为“%2”的记录（velmo-pack list 列出全部名字）",
                                    "%1 has no record named “%2” (velmo-pack list lists every "
                                    "name)"};
// The English separator carries its own space; the Chinese mark needs none.
inline constexpr Message kNamesSeparator{"、", ", "};
// Starts with a space because it follows a list that has been cut short. The fact is the total,
// not the remainder: "a, b … 12 in all" counts a and b too.
inline constexpr Message kAndMore{" 等 %1 条", " … %1 in all"};

// Inputs, outputs and what a command says on stderr
inline constexpr Message kStandardInput{"标准输入", "standard input"};
inline constexpr Message kCannotReadInput{"无法读取文件 %1", "Cannot read the file %1"};
// Fact 2 is the limit that was passed, not the size of the input.
inline constexpr Message kInputTooLarge{"%1 太大：超过了 %2 字节，没有读入",
                                        "%1 is too large: it holds more than %2 bytes and was "
                                        "not read"};
inline constexpr Message kCannotWriteStdout{"无法写入标准输出", "Cannot write to standard output"};
// Brings its own "warning:" prefix, so wrapping it in kWarning would print the prefix twice.
inline constexpr Message kReportLost{
    "警告：记录已经保存，但是报告无法写到标准输出，已经丢失",
    "warning: the records are saved, but the report could not be written to standard output and "
    "is lost"};
inline constexpr Message kWarning{"警告：%1", "warning: %1"};
// The fact completes the sentence with what failed after the save; kCliFooter gives exit code 0
// for this case.
inline constexpr Message kSavedBut{"记录已保存，但%1", "The records are saved, but: %1"};
// English names fact 2 before fact 1; the pack is fact 1 in both languages.
inline constexpr Message kNoDirectoryInPack{"在数据包 %1 中没有找到目录（%2）",
                                            "No directory (%2) was found in the pack %1"};
inline constexpr Message kFolderNotEmpty{
    "文件夹 %1 不是空的：请导出到一个新的或空的文件夹",
    "The folder %1 is not empty: export into a new or empty folder"};
inline constexpr Message kSamePack{"%1 和 %2 是同一个文件：没有不同的记录，补丁是空的",
                                   "%1 and %2 are the same file: no record differs, the patch is "
                                   "empty"};
// Worded so that the number follows a label, which reads correctly for 1 as for any other count
// and needs no CountedMessage.
inline constexpr Message kRecordsDiffer{"有 %1 条记录不同", "Records that differ: %1"};

} // namespace velmo::messages
