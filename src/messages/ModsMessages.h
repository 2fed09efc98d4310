/*
 * Message pairs, Chinese then English, for merging mods by key and for keeping a register of them
 * beside the pack. A merge weighs three values of a key: the one the patch was made from, the one
 * in the record and the one the mod wants. Installing changes two things, the records and the
 * registry, so separate texts tell the user which of them was updated and how an interrupted
 * change is settled. The command help at the end promises the same behaviour, so it has to be
 * changed along with it.
 */
#pragma once

#include "Catalogue.h"

// The texts of installed mods: the key-level merge of a patch into records that changed since it
// was made, the registry of the mods installed in a pack, and the mods commands of velmo-pack.
namespace velmo::messages {

// Why one record of a mod cannot be merged
inline constexpr Message kModConflicts{"与记录现在的值冲突：%1",
                                       "It conflicts with the record as it is now: %1"};
// Key, value the patch started from, value in the record, value the mod sets. If the patch takes
// HP from 10 to 12 and the record holds 15, it reads: HP was “10”, the record holds “15”, the mod
// sets “12”. Neither 12 nor 15 is plainly right, so the user has to choose.
inline constexpr Message kConflictItem{"%1 原为“%2”，记录中为“%3”，模组要改为“%4”",
                                       "%1 was “%2”, the record holds “%3”, the mod sets “%4”"};
// Stands in for a value when the key's line is absent, which is not the same as a line with an
// empty value.
inline constexpr Message kNoValue{"（没有这一行）", "(no such line)"};
// A semicolon, because the text of a kConflictItem already contains commas and a list joined by
// commas could not be told apart.
inline constexpr Message kItemSeparator{"；", "; "};
// A version-1 patch has a hash of the old text but not the text. The hash can show that the record
// differs, yet not which keys do, so a merge by key has nothing to compare with. While the record
// is still the one the patch was made from, no merge is needed.
inline constexpr Message kPatchLacksOldText{
    "这是第 1 版补丁，没有记录的原文本，而记录已经不是补丁所依据的内容，无法合并；"
    "请用 velmo-pack diff 重新制作补丁",
    "This version-1 patch lacks the record's old text and the record is no longer what the patch "
    "was made against, so it cannot be merged; make the patch again with velmo-pack diff"};
// Merging can mix values of different lengths from both sides, so the result may miss the record's
// length even if the patch and the record each had it. %1 says why it could not be evened out.
inline constexpr Message kMergedTextNotFitted{"合并后的文本无法补齐长度：%1",
                                              "The merged text cannot be fitted to the record: %1"};
inline constexpr Message kRecordNotPatchText{
    "记录中有空字节、单独的回车或换行，或不是有效的BIG5，无法按键合并",
    "The record holds a zero byte within its text, a lone carriage return or line feed, or bytes "
    "that are not valid BIG5, so it cannot be merged key by key"};
inline constexpr Message kMergedKeys{"合并，改动：%1", "Merged, changed: %1"};
inline constexpr Message kSetKeys{"改动：%1", "Changed: %1"};

// The registry of installed mods
inline constexpr Message kTheModRegistry{"模组登记", "the mods registry"};
// The order of the places differs between the languages: Chinese names the registry %1 first,
// English the line %2. The values must be passed by number, not by where they appear in one text.
inline constexpr Message kModRegistryLine{"模组登记 %1 第 %2 行无法读取",
                                          "Line %2 of the mods registry %1 cannot be read"};
// An unfinished change can be settled by looking at the records: bytes from before it mean it
// never took place, bytes from after it mean it was completed. Here they are neither, so no choice
// can be made and the user is asked to look before removing the file.
inline constexpr Message kModRegistryDisagrees{
    "模组登记 %1 中有一项未完成的改动，但数据包中的记录既不是改动前的内容，也不是改动后的内容；"
    "请检查数据包，再删除这个文件",
    "The mods registry %1 holds an unfinished change, but the pack's records hold neither their "
    "bytes before it nor those after it; check the pack, then remove that file"};
inline constexpr Message kCannotUpdateRegistry{"无法更新模组登记 %1：%2",
                                               "Cannot update the mods registry %1: %2"};
// The pack is already changed at this point, so the user must not take this for a failed install
// and repeat it; the next mods command brings the registry up to date.
inline constexpr Message kModRegistryNotUpdated{
    "记录已保存，但模组登记未能更新（%1）；下次运行 mods 命令时会补上",
    "The records are saved, but the mods registry could not be updated (%1); the next mods "
    "command completes it"};
// Uninstalling finds a mod by its name, so two mods in one pack cannot share one.
inline constexpr Message kModNameTaken{"这个数据包已经安装了名为“%1”的模组",
                                       "A mod named “%1” is already installed in this pack"};
// A mod that changes nothing has no replaced values to give back later, so registering it would
// leave an entry that uninstalling could do nothing with.
inline constexpr Message kModChangesNothing{
    "模组“%1”没有安装：它改的每条记录数据包中都已经是它的内容（也许已用别的名字安装过），"
    "没有要写入的，也不登记",
    "The mod “%1” was not installed: every record it changes already holds its text (perhaps it "
    "is installed under another name), so there is nothing to write or register"};
inline constexpr Message kNoSuchMod{"这个数据包没有安装名为“%1”的模组",
                                    "No mod named “%1” is installed in this pack"};
// The rules in examples: a.b is accepted, while .a, a/b and an empty name are refused.
inline constexpr Message kBadModName{
    "模组名“%1”不能用：必须是有效的 UTF-8 文字，不能为空，不能含有控制字符或“/”，也不能以“.”开头",
    "The mod name “%1” cannot be used: it must be valid UTF-8 and must not be empty, hold control "
    "characters or “/”, or start with “.”"};
// Kept apart from kBadModName because the name shown in %1 is not the one that was typed: its
// unreadable bytes appear as U+FFFD, and the text has to explain those characters.
inline constexpr Message kModNameNotUtf8{
    "模组名“%1”不能用：它不是有效的 UTF-8 文字（无法识别的字节显示为替换字符 U+FFFD）",
    "The mod name “%1” cannot be used: it is not valid UTF-8 (the bytes that are not are shown "
    "as the replacement character U+FFFD)"};
inline constexpr Message kModInstalled{"已安装模组“%1”（%2 条记录）",
                                       "Installed the mod “%1” (%2 records)"};
inline constexpr Message kModUninstalled{"已卸载模组“%1”（%2 条记录）",
                                         "Uninstalled the mod “%1” (%2 records)"};
inline constexpr Message kModNotInstalled{"模组“%1”没有安装，数据包未改变",
                                          "The mod “%1” was not installed; the pack is unchanged"};
inline constexpr Message kModNotUninstalled{"模组“%1”没有卸载，数据包未改变",
                                            "The mod “%1” was not uninstalled; the pack is "
                                            "unchanged"};
// Puts the name of a patch before a message about it, which is needed once several patches are
// read together. The languages differ in the colon alone: full-width in Chinese, a colon and a
// space in English.
inline constexpr Message kInPatchFile{"%1：%2", "%1: %2"};
// Without a preference a single conflict is enough to stop the merge, and no partial patch is left
// behind.
inline constexpr Message kPatchesConflict{
    "补丁之间有 %1 处冲突，没有写出合并的补丁（用 --prefer first 或 --prefer last 指定哪个值优先）",
    "The patches conflict in %1 places; no merged patch was written (--prefer first or --prefer "
    "last says which value wins)"};
inline constexpr Message kMergeAbout{"记录 %1 %2（%3），%4：%5", "Record %1 %2 (%3), %4: %5"};
inline constexpr Message kPatchesMerged{"已合并 %1 个补丁，共 %2 条记录",
                                        "Merged %1 patches, %2 records in all"};

// The mods commands
inline constexpr Message kModsCommand{"数据包中安装的模组：安装、列出、卸载、检查冲突、合并补丁",
                                      "The mods installed in a pack: install, list, uninstall, "
                                      "check for conflicts, merge patches"};
inline constexpr Message kModsInstallCommand{
    "按键合并并安装一个模组补丁（一次事务，全部或全不），并登记下来",
    "Merge a mod's patch key by key and install it (one transaction, all or nothing), and "
    "register it"};
inline constexpr Message kModsListCommand{"按安装顺序列出已安装的模组",
                                          "List the installed mods in the order of installing"};
// Works by key and not by whole record, so other keys of the same record keep what later changes
// gave them.
inline constexpr Message kModsUninstallCommand{
    "卸载一个模组：把它改过的每个键恢复为原来的值",
    "Uninstall a mod: every key it set gets back the value it replaced"};
// The order of the arguments counts, since first and last in a conflict refer to it.
inline constexpr Message kModsCheckCommand{
    "按加载顺序报告几个补丁在每条记录上是否冲突，不写入",
    "Report, in load order, whether several patches conflict on each record, writing nothing"};
// The result is version 2 and so carries the old text, which lets it be merged into records that
// have changed since; kPatchLacksOldText tells what happens without it.
inline constexpr Message kModsMergeCommand{"把几个补丁合并为一个第 2 版补丁",
                                           "Merge several patches into one version-2 patch"};
inline constexpr Message kModArgument{"模组补丁（.vpatch）", "the mod's patch (.vpatch)"};
inline constexpr Message kModsArgument{"补丁，按加载顺序", "the patches, in load order"};
inline constexpr Message kModNameArgument{"模组名", "the mod's name"};
// With the default, better.vpatch is registered as better. The result must still pass the rules of
// kBadModName.
inline constexpr Message kModNameOption{"登记的模组名（默认：文件名去掉 .vpatch）",
                                        "the name to register (default: the file's name without "
                                        ".vpatch)"};
// Chooses between the mod and the pack, while kPreferPatchOption chooses between patches by their
// order. The option words stay the same in both languages because the user types them. Leaving the
// option out means refusal, not a silent default.
inline constexpr Message kPreferModOption{
    "冲突时哪个值优先：mod（模组的值）或 pack（数据包中现在的值）；不指定则冲突时拒绝",
    "which value wins a conflict: mod (the mod's) or pack (the pack's now); without it a "
    "conflict refuses"};
inline constexpr Message kPreferPatchOption{
    "冲突时哪个补丁的值优先：first 或 last；不指定则冲突时拒绝",
    "which patch's value wins a conflict: first or last; without it a conflict refuses"};
inline constexpr Message kMergedOutput{"把合并的补丁写到这个文件（- 为标准输出）",
                                       "write the merged patch to this file (- for standard "
                                       "output)"};

} // namespace velmo::messages
