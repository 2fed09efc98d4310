/*
 * Message pairs, Chinese then English, that tell the user how a write, the record of that write
 * and its taking back depend on each other. The failure texts separate the case where the pack was
 * left untouched from the case where it was saved and just its history lags behind. The refusal
 * texts guard two things: values changed again since a write, and the list of installed mods. The
 * help texts at the end name option words and defaults that the command line has to honour.
 */
#pragma once

#include "Catalogue.h"

// The texts of the pack's history: its store, taking entries back, checkpoints, and the history
// commands of velmo-pack.
namespace velmo::messages {

inline constexpr Message kCannotMakeStateFolder{"无法建立状态文件夹",
                                                "Cannot create the state folder"};
// A noun phrase to be put into another text, for instance as %1 of kHistoryFailed; hence the lower
// case and the missing full stop.
inline constexpr Message kTheHistory{"数据包的历史记录", "the pack's history"};
inline constexpr Message kHistoryFailed{"%1 无法读写：%2", "%1 cannot be read or written: %2"};
inline constexpr Message kHistoryFileFailed{"%1 %2 无法写入：%3", "%1 %2 cannot be written: %3"};
// With kHistoryNotFinished this tells the user which side of the write failed. Here the entry
// could not be made, so the records were not written either; there the records are already in the
// pack and just the history waits to be completed. Swapping the two would tell the user the
// opposite of the pack's real state.
inline constexpr Message kHistoryNotWritten{
    "没有写入任何记录：这次写入无法记入数据包的历史（%1）",
    "Nothing was written: the write could not be entered in the pack's history (%1)"};
inline constexpr Message kHistoryNotFinished{
    "记录已保存，但历史记录未能更新（%1）；下次打开数据包时会补上",
    "The records are saved, but the pack's history could not be updated (%1); it is put right "
    "the next time the pack is opened"};
// A notice that leaves reading possible: the entries remain, but the pack's present bytes no
// longer follow from the newest one.
inline constexpr Message kChangedElsewhere{
    "数据包在最近一条历史记录之后已被别的程序改动或替换；历史记录仍可查看",
    "The pack was changed or replaced by another program since the newest entry of its history; "
    "the entries can still be read"};
inline constexpr Message kNoSuchEntry{"历史记录中没有第 %1 条", "The history has no entry %1"};
inline constexpr Message kNoSuchMark{"历史记录中没有名为“%1”的标记",
                                     "The history has no mark named “%1”"};
inline constexpr Message kEntryHasNoRecords{"第 %1 条历史记录没有记录可撤销",
                                            "Entry %1 of the history has no records to take back"};
// Taking the entry back directly would restore the records while the mods list still named the
// mod. Uninstalling changes both, so the text sends the user there.
inline constexpr Message kEntryIsInstalledMod{
    "第 %1 条历史记录安装了模组“%2”：请用 velmo-pack mods uninstall 卸载它，模组列表才会一致",
    "Entry %1 of the history installed the mod “%2”: take it back with velmo-pack mods "
    "uninstall, so that the mods list stays true"};
// The wider form of kEntryIsInstalledMod: the entry may also be an uninstall, whose reversal would
// put a mod's values back without listing it, so both commands are offered.
inline constexpr Message kEntryIsModChange{
    "第 %1 条历史记录安装或卸载了模组“%2”，撤销它会使模组列表不再真实：请用 velmo-pack mods "
    "install 或 uninstall",
    "Entry %1 of the history installed or uninstalled the mod “%2”; taking it back would make the "
    "mods list untrue: use velmo-pack mods install or uninstall"};
inline constexpr Message kTakenBackKeys{"改回：%1", "Taken back: %1"};
inline constexpr Message kChangedSinceEntry{
    "这些键在这次写入之后又被改动，没有撤销：%1",
    "These keys were changed again since that write, so it was not taken back: %1"};
// Four values in a fixed order: the key, what the write set, what the record holds now, what
// taking back would set. If a write changed HP from 10 to 12 and it is now 15, this reads: HP was
// set to “12” by the write, the record now holds “15”, taking back sets “10”.
inline constexpr Message kChangedSinceItem{"%1 被这次写入改为“%2”，记录中现为“%3”，撤销要改回“%4”",
                                           "%1 was set to “%2” by the write, the record now holds "
                                           "“%3”, taking back sets “%4”"};
inline constexpr Message kPruned{"删除了 %1 条历史记录", "Removed %1 entries of the history"};
inline constexpr Message kMarked{"已添加标记“%1”（第 %2 条）", "Marked “%1” (entry %2)"};
inline constexpr Message kNothingAfterMark{"标记“%1”之后没有要撤销的写入",
                                           "Nothing was written after the mark “%1”"};

// The help of the history commands
inline constexpr Message kHistoryCommand{"列出数据包的历史记录（最新在前），或查看、撤销其中一条",
                                         "List the pack's history (newest first), or show or "
                                         "take back one of its entries"};
inline constexpr Message kHistoryShowCommand{"显示一条历史记录：每条记录及每个键的前后值",
                                             "Show one entry: each record and each key before "
                                             "and after"};
inline constexpr Message kHistoryRevertCommand{
    "撤销一条历史记录（之后对别的键的改动保留）",
    "Take back one entry (later changes of other keys stay)"};
inline constexpr Message kHistoryMarkCommand{"在历史记录中添加一个标记",
                                             "Add a named mark to the history"};
// Newest first matters when a key was written twice. After 1 to 2 and then 2 to 3, undoing the
// last write gives 2 and the one before gives 1; starting with the older write would find 3 where
// it expects 2.
inline constexpr Message kHistoryBackCommand{
    "撤销标记之后的每一次写入（最新在前，作为一次写入）",
    "Take back every write after the mark, newest first, as one write"};
inline constexpr Message kHistoryPruneCommand{"只保留最新的 N 条历史记录",
                                              "Keep only the newest N entries of the history"};
inline constexpr Message kEntryIdOption{"历史记录的编号", "the entry's number"};
inline constexpr Message kMarkNameOption{"标记的名称", "the mark's name"};
// Zero lifts the limit; it does not mean an empty list.
inline constexpr Message kLimitOption{"最多列出这么多条（0：全部）",
                                      "list at most this many entries (0: all)"};
// The words pack and history are typed by the user and stay untranslated in both texts, so they
// must match the values the option accepts.
inline constexpr Message kPreferOption{
    "键在之后又被改动时：pack 保留数据包现在的值，history 改回历史记录中的值",
    "when a key was changed since: pack keeps the pack's value, history takes the entry's "
    "value back"};
// Old values may be longer or shorter than the present ones, so taking them back can change the
// record's length. The text names the filler line that would absorb the difference, because that
// line changes too and the user has to agree with --fit.
inline constexpr Message kTakeBackNeedsFit{
    "撤销之后这条记录的长度不再相符，要在填充行“%1”补齐长度（--fit）",
    "taken back, the record would no longer have its length: fitting it on its filler line "
    "“%1” needs --fit"};
inline constexpr Message kFitFlag{"长度不符时用记录的填充行补齐",
                                  "fit a length that no longer matches on the record's filler "
                                  "line"};
inline constexpr Message kShowJsonFlag{"输出一个 JSON 对象，而不是以制表符分隔的行",
                                       "print a JSON object instead of tab-separated lines"};
// Counts what stays, while kPruned counts what went: with 30 entries, keeping 10 removes 20.
inline constexpr Message kKeepOption{"保留的条数", "how many entries to keep"};

} // namespace velmo::messages
