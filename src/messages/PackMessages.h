/*
 * Defines each text as a constant, in Chinese first and then in English, with numbered places (%1,
 * %2 and so on) for values. A number names an argument and not a position, so the two languages
 * may use the numbers in a different order, and a new argument has to be added to both. Many texts
 * are fragments made to fill a place in another text. Punctuation decides what fits where: a text
 * without a final stop can be wrapped by one that adds the stop and tells what became of the pack.
 */
#pragma once

#include "Catalogue.h"

// The texts of the pack layer: opening, locking, reading and writing a pack, its directory, the
// save and its refusals, recovery from a journal.
namespace velmo::messages {

// What a file is, in the sentences below.
inline constexpr Message kThePack{"数据包", "pack"};
// The English nouns carry no article, because the sentences that take them as %1 supply "the"
// themselves.
inline constexpr Message kTheJournal{"恢复日志", "recovery journal"};
inline constexpr Message kTheFolder{"文件夹", "folder"};
inline constexpr Message kTheMemory{"内存", "memory"}; // the storage of tests

// A failed system call: "<what> <file>：<the system's reason>".
inline constexpr Message kSystemError{"%1 %2：%3", "%1 %2: %3"};
inline constexpr Message kCannotOpenA{"无法打开%1", "Cannot open the %1"};
// The English ends in a colon because kSystemError puts the file straight after it: "Reading the
// pack failed: a.dat: reason". Texts that end in their noun, such as kCannotOpenA, go without:
// "Cannot open the pack a.dat: reason". The Chinese reads well without a colon in both cases.
inline constexpr Message kCannotReadA{"读取%1失败", "Reading the %1 failed:"};
inline constexpr Message kCannotWriteA{"写入%1失败", "Writing the %1 failed:"};
inline constexpr Message kCannotSyncA{"无法把%1写入磁盘", "Cannot flush the %1 to the disk:"};
inline constexpr Message kCannotStatA{"无法读取%1的信息", "Cannot read the details of the %1"};
inline constexpr Message kCannotLockA{"无法锁定%1", "Cannot lock the %1"};
inline constexpr Message kCannotCloseA{"关闭%1失败", "Closing the %1 failed:"};
inline constexpr Message kCannotCreateA{"无法建立%1", "Cannot create the %1"};
inline constexpr Message kCannotRenameA{"无法把新的%1放到位", "Cannot put the new %1 in place"};
inline constexpr Message kCannotRemoveA{"无法删除%1", "Cannot remove the %1"};
// %3 is a clause such as the three below, which start in lower case because they stand inside the
// brackets: "(it is a pipe)".
inline constexpr Message kNotRegular{"%1 %2 不是普通文件（%3），不能打开",
                                     "The %1 %2 is not a regular file (%3) and cannot be opened"};
inline constexpr Message kIsAPipe{"是一个管道", "it is a pipe"};
inline constexpr Message kIsAFolder{"是一个文件夹", "it is a folder"};
inline constexpr Message kIsADevice{"是一个设备或特殊文件", "it is a device or special file"};

// Locks
inline constexpr Message kLockHolder{"（进程 %1 持有它的锁）", " (process %1 holds its lock)"};
// %3 is kLockHolder or nothing. The space before the bracket belongs to kLockHolder's English
// text, so this sentence also reads correctly when %3 is empty.
inline constexpr Message kInUse{"%1 %2 正被另一个编辑器或程序使用%3",
                                "The %1 %2 is in use by another editor or program%3"};
// %1 has to come without a final stop, as kInUse does, since the advice is joined on as a further
// clause.
inline constexpr Message kCloseItThere{"%1，请先在那里关闭它", "%1; close it there first"};
inline constexpr Message kWaitingFor{"等待%1：最多等待 %2 秒，直到它被释放",
                                     "Waiting: %1. Waiting up to %2 seconds for it to be released"};

// Reading the pack and its directory
inline constexpr Message kShortRead{"读取 %1 失败：在偏移 %2 处应读 %3 字节，文件只剩 %4 字节",
                                    "Reading %1 failed: %3 bytes were to be read at offset %2, "
                                    "but the file has only %4 bytes left"};
inline constexpr Message kNegativeOffset{"读取数据包 %1 失败：负的偏移 %2",
                                         "Reading the pack %1 failed: negative offset %2"};
// %2 counts from the start of the directory and is not the size of the pack: a directory at offset
// 1000 in a pack of 1040 bytes gives %1 = 1000 and %2 = 40.
inline constexpr Message kDirectoryCutShort{
    "%3 的目录不完整：在偏移 %1 找到目录，但数据包在其后 %2 字节处就结束了",
    "The directory of %3 is incomplete: it was found at offset %1, but the pack ends %2 bytes "
    "after it"};
// A noun phrase, not a sentence: it is worded to be the subject of the range texts below.
inline constexpr Message kItemFileInDirectory{"数据包目录中物品文件的位置",
                                              "The item file's place in the pack's directory"};
// The five periods of the game, 1 to 5, as every list and message names them.
inline constexpr Message kPeriodNames[5] = {
    {"黄巾之乱", "Yellow Turban Rebellion"},
    {"讨伐董卓", "Campaign against Dong Zhuo"},
    {"群雄割据", "Rise of the Warlords"},
    {"赤壁之战", "Battle of Red Cliffs"},
    {"三国归魏", "The Realm Returns to Wei"}};
// %1 is a name from kPeriodNames. That array starts at 0 while the periods start at 1, so period 4
// is kPeriodNames[3], "Battle of Red Cliffs".
inline constexpr Message kPeriodInDirectory{"数据包目录中时期“%1”的位置",
                                            "The place of period “%1” in the pack's directory"};
// Adds the numbers to a subject, and the result is again a subject: "The item file's place (offset
// 900, length 200)" can be %1 of kRangeBeyondPack.
inline constexpr Message kRangeDescribed{"%1（偏移 %2，长度 %3）", "%1 (offset %2, length %3)"};
// Suits a bare subject without kRangeDescribed, because a value that is not a number leaves no
// offset or length to show.
inline constexpr Message kRangeNotANumber{"%1不是有效的数值", "%1 is not a valid number"};
inline constexpr Message kRangeBeyond32Bits{"%1超出了32位偏移的范围",
                                            "%1 lies beyond the range of 32-bit offsets"};
// The end of the range is what counts, not its start: offset 900 with length 200 ends at 1100,
// past a pack of 1000 bytes, although 900 itself lies inside.
inline constexpr Message kRangeBeyondPack{"%1超出了数据包的末尾（数据包共 %2 字节）",
                                          "%1 reaches past the end of the pack (%2 bytes)"};
inline constexpr Message kRecordPlaceWhat{"记录的位置", "The record's place"};
inline constexpr Message kItemFilePlace{"物品文件的位置", "The item file's place"};
inline constexpr Message kPeriodFilePlace{"时期文件的位置", "The period file's place"};
// Lower case and without a stop, so that it fits the brackets of texts such as kOutsidePack: "The
// record (offset 900, length 200) does not lie inside the pack".
inline constexpr Message kPlace{"偏移 %1，长度 %2", "offset %1, length %2"};

// The save and its refusals
inline constexpr Message kWrongLength{"数据长度不正确", "The data length is wrong"};
inline constexpr Message kNulInText{
    "文本的第 %1 个字符是空字符（U+0000），它会让记录提前结束，因此没有保存",
    "Character %1 of the text is a null character (U+0000), which would end the record early; "
    "nothing was saved"};
inline constexpr Message kUnheldInBig5{"以下字符无法以BIG5保存：%1",
                                       "These characters cannot be saved as BIG5: %1"};
inline constexpr Message kOutsidePack{"记录（%1）不在数据包之内，不能保存",
                                      "The record (%1) does not lie inside the pack and cannot be "
                                      "saved"};
// A complete text with its own stop and outcome. Wrapping it in kPackUntouched would double the
// stop and say twice that nothing was saved.
inline constexpr Message kChangedSinceLoaded{
    "数据包中的这条记录（%1）在读取之后已被改动，没有保存。请重新读取。",
    "This record of the pack (%1) was changed after it was read; nothing was saved. Read it "
    "again."};
// %1 counts bytes, while kNulInText counts characters. The two differ as soon as a BIG5 character
// takes two bytes: after two such characters, the third character starts at byte 5, counting from
// 1.
inline constexpr Message kUnstableBytes{
    "这条记录在第 %1 个字节处含有不是有效BIG5的字节，保存会改变它们，因此没有保存",
    "This record holds bytes that are not valid BIG5 at byte %1; saving would change them, so "
    "nothing was saved"};
// Overlap means shared bytes: records at offset 100, length 50 and at offset 140, length 20 share
// bytes 140 to 149, and one write would undo part of the other.
inline constexpr Message kOverlapping{"记录（%1）与同一次保存中的另一条记录重叠，没有保存",
                                      "The record (%1) overlaps another record of the same save; "
                                      "nothing was saved"};
// The first of three wrappers that add an outcome to a reason. This one says only that the pack is
// as it was; %1 must lack its final stop.
inline constexpr Message kPackUntouched{"%1。数据包没有改动。", "%1. The pack was not changed."};
// For a save that had begun and failed with the pack still as it was.
inline constexpr Message kSaveNotDone{"%1。保存没有完成，数据包没有改动。",
                                      "%1. The save did not complete; the pack was not changed."};
// Unlike the two wrappers above, it does not say that the pack is unchanged: the former contents
// come back only at the next open, from the journal kept at %2. Using one of the others here would
// hide that the records may hold new bytes until then.
inline constexpr Message kRestorePending{
    "%1。保存没有完成；恢复日志 %2 已保留，下次打开数据包时会恢复这些记录原来的内容。",
    "%1. The save did not complete; the recovery journal %2 is kept, and the records' former "
    "contents are restored when the pack is next opened."};
// The colon has to stay in the English: a file and a reason can follow, and without it the path
// would run into "the pack was not changed".
inline constexpr Message kCannotCreateJournal{"无法创建恢复日志，数据包没有改动",
                                              "Cannot create the recovery journal; the pack was "
                                              "not changed:"};
// Leaves out both the stop and the state of the pack, so a wrapper such as kPackUntouched can add
// them. kJournalPlaceTakenUntouched is the finished form, to be shown as it is.
inline constexpr Message kJournalPlaceTaken{
    "恢复日志的位置 %1 已被另一个文件占用。请检查并删除它，然后再保存",
    "The recovery journal's place %1 is taken by another file. Check and remove it, then save "
    "again"};
inline constexpr Message kJournalPlaceTakenUntouched{
    "恢复日志的位置 %1 已被另一个文件占用，数据包没有改动。请检查并删除它，然后再保存。",
    "The recovery journal's place %1 is taken by another file; the pack was not changed. Check "
    "and remove it, then save again."};
inline constexpr Message kCannotPlaceJournal{"无法把恢复日志放到位",
                                             "Cannot put the recovery journal in place:"};
inline constexpr Message kCannotRemoveJournal{"无法删除恢复日志",
                                              "Cannot remove the recovery journal"};
// %1 must be a complete sentence with its own stop, the opposite of what the wrappers above take,
// because the text goes on with a new sentence.
inline constexpr Message kFolderNotWritable{
    "%1数据包所在的文件夹不能写入，因此没有保存，数据包没有改动。",
    "%1 The pack's folder cannot be written, so nothing was saved; the pack was not changed."};
inline constexpr Message kNoRandom{"无法为恢复日志取得随机数，数据包没有改动",
                                   "Cannot get random bytes for the recovery journal; the pack "
                                   "was not changed:"};
inline constexpr Message kTooManyRecords{
    "这次保存涉及的记录太多，恢复日志无法记录它们，因此没有保存，数据包没有改动。",
    "This save touches more records than a recovery journal can hold, so nothing was saved; the "
    "pack was not changed."};
// Tells only of the mismatch and not of its outcome, which a wrapper such as kRestorePending can
// add.
inline constexpr Message kReadBackDiffers{"写入数据包 %1 后读回的内容与写入的内容不一致",
                                          "What was read back from the pack %1 after writing "
                                          "differs from what was written"};
// The save has succeeded here, so this is a warning and not a refusal: a journal that reappears
// after a power failure would be taken for an interrupted save and rolled back. The Chinese
// literal is split between "%" and "1"; the compiler joins neighbouring literals, so the place is
// still %1, and nothing may be put between the two halves.
inline constexpr Message kRemovalNotDurable{
    "记录已保存，但无法确认恢复日志的删除已写入磁盘（%"
    "1）。如果在此之前断电，下次打开数据包时可能会恢复原来的内容。",
    "The records are saved, but the removal of the recovery journal could not be confirmed on "
    "the disk (%1). If the power failed before that, the next open of the pack may restore the "
    "former contents."};

// Opening a pack, the state folder, recovery
inline constexpr Message kNoRecords{"没有记录", "no records"};
// %1 is the list, its entries joined by kListSeparator: "records: offset 100, length 20; offset
// 300, length 8". kNoRecords takes the place of the whole phrase when there is nothing to list.
inline constexpr Message kRecordsListed{"记录：%1", "records: %1"};
// A semicolon keeps the entries apart even when each holds a comma, as kPlace does.
inline constexpr Message kListSeparator{"；", "; "};
inline constexpr Message kCannotSetAside{"无法把恢复日志移到一旁（数据包没有改动）",
                                         "Cannot set the recovery journal aside (the pack was not "
                                         "changed):"};
inline constexpr Message kCannotCheckStateFolder{"无法检查状态文件夹",
                                                 "Cannot check the state folder"};
// This clause and the three after it are worded as the reason %2 of kUntrustedStateFolder, hence
// the lower case and the missing stop.
inline constexpr Message kIsALink{"它是一个符号链接", "it is a symbolic link"};
inline constexpr Message kIsNotAFolder{"它不是文件夹", "it is not a folder"};
inline constexpr Message kBelongsToUser{"它属于另一个用户（%1）",
                                        "it belongs to another user (%1)"};
// Mode 0700 lets only the owner list, enter or change the folder. %1 is the mode found, best given
// in octal too so that it can be compared with 0700.
inline constexpr Message kModeIsNot0700{"它的权限是 %1，而不是 0700", "its mode is %1, not 0700"};
// The refusal works both ways: journals already in the folder are ignored and new ones are not put
// there, so a save cannot leave a journal that the next open would pass over.
inline constexpr Message kUntrustedStateFolder{
    "状态文件夹 %1 不可信：%2。其中的恢复日志不会被使用，也不会在其中写入恢复日志。",
    "The state folder %1 is not trusted: %2. Recovery journals in it are not used, and none are "
    "written there."};
inline constexpr Message kCannotStatPack{"无法读取数据包的信息",
                                         "Cannot read the details of the pack"};
inline constexpr Message kMovedWhileOpening{"数据包 %1 在打开时被移动或替换了，请重试",
                                            "The pack %1 was moved or replaced while it was "
                                            "opened; try again"};
// The same finding as kMovedWhileOpening without the advice to try again, so another clause or a
// wrapper's stop can follow.
inline constexpr Message kMovedWhileRecovering{"数据包 %1 在打开时被移动或替换了",
                                               "The pack %1 was moved or replaced while it was "
                                               "opened"};
// The languages use the places in opposite order. With %1 = 90 and %2 = 20 the English reads "the
// 20 bytes from offset 90", so the arguments are passed as offset, then length.
inline constexpr Message kWriteOutsideMemory{"写入内存失败：偏移 %1 起的 %2 字节超出了范围",
                                             "Writing to memory failed: the %2 bytes from offset "
                                             "%1 reach past its end"};
inline constexpr Message kWriteOutsidePack{
    "拒绝写入数据包 %1：偏移 %2 起的 %3 字节超出了数据包的范围",
    "Refused to write the pack %1: the %3 bytes from offset %2 reach past the pack"};
// %1 comes after a full stop and has to be a whole sentence of its own, giving the reason the pack
// cannot be written.
inline constexpr Message kCannotWriteToRecover{
    "数据包有一次中断的保存需要恢复，但不能写入它。%1",
    "The pack has an interrupted save to recover, but it cannot be written. %1"};
inline constexpr Message kPackNamed{"数据包 %1", "the pack %1"};
inline constexpr Message kCannotCheckJournal{"无法检查恢复日志",
                                             "Cannot check the recovery journal"};
// %2 is the reason. The text already says that the pack is unchanged, so the reason should not
// repeat it.
inline constexpr Message kJournalFoundUnused{"发现恢复日志 %1，但没有使用它，数据包没有改动：%2",
                                             "Found the recovery journal %1 but did not use it; "
                                             "the pack was not changed: %2"};
inline constexpr Message kJournalPlaceUnreadable{
    "无法查看恢复日志的位置 %1，数据包没有改动：%2",
    "Cannot look at the recovery journal's place %1; the pack was not changed: %2"};
inline constexpr Message kJournalIsALink{
    "恢复日志的位置 %1 是一个符号链接，没有使用它，数据包没有改动。请检查并删除它。",
    "The recovery journal's place %1 is a symbolic link; it was not used and the pack was not "
    "changed. Check and remove it."};
// Differs from kJournalIsALink in its last clause: whatever occupies the place also stands in the
// way of the next save.
inline constexpr Message kJournalNotRegular{
    "恢复日志的位置 %1 不是普通文件，没有使用它，数据包没有改动。请检查并删除它，否则无法保存。",
    "The recovery journal's place %1 is not a regular file; it was not used and the pack was not "
    "changed. Check and remove it, or saving is not possible."};
inline constexpr Message kJournalOfOtherUser{
    "恢复日志 %1 属于另一个用户（%2），没有使用它，数据包没有改动。请检查并删除它。",
    "The recovery journal %1 belongs to another user (%2); it was not used and the pack was not "
    "changed. Check and remove it."};
// %1 is where the journal was found and %3 the name it is kept under afterwards; %2 names the
// records. Swapping %1 and %3 would send the user to a place where the journal no longer is.
inline constexpr Message kJournalOlderFormat{
    "恢复日志 %1 "
    "是旧版本写的，记录了一次中断的保存（%2）。它没有被使用，数据包没有改动，日志已保留为 "
    "%3。这条记录可能只写入了一部分：请检查它，如果已损坏，请从备份恢复数据包。",
    "The recovery journal %1 was written by an older version and tells of an interrupted save "
    "(%2). It was not used, the pack was not changed, and the journal is kept as %3. The record "
    "may be partly written: check it, and if it is damaged, restore the pack from a backup."};
// %3 is a complete sentence, one of the kDamaged... texts below. It tells the user what the damage
// means for the records, which the checksum failure alone does not.
inline constexpr Message kJournalDamaged{
    "恢复日志 %1 已损坏（校验和不符），没有使用它，已保留为 %2。数据包没有被改动。%3",
    "The recovery journal %1 is damaged (its checksum fails); it was not used and is kept as %2. "
    "The pack was not changed. %3"};
inline constexpr Message kDamagedNamesNothing{
    "日志中读不出中断的保存写的是哪条记录；如果上次保存被中断，请检查那次保存的记录。",
    "The journal does not tell which records the interrupted save wrote; if the last save was "
    "interrupted, check its records."};
// %1 is a phrase like kRecordsListed, so that the English reads "names (unverified) records: ...".
// The names come from a journal whose checksum fails, and so the advice is to check the records,
// not to restore them.
inline constexpr Message kDamagedNamesUnverified{
    "日志中读出（未经校验）的%1；如果上次保存被中断，请检查这些记录。",
    "The journal names (unverified) %1; if the last save was interrupted, check these records."};
inline constexpr Message kDamagedOtherPack{
    "日志属于另一个文件或数据包的另一个大小（%1），与此数据包无关。",
    "The journal belongs to another file or another size of the pack (%1) and has nothing to do "
    "with this pack."};
// The good outcome of a damaged journal: with the new contents written whole there is nothing to
// repair, and no advice is given.
inline constexpr Message kDamagedAllNew{
    "中断的保存（%1）已经完整写入数据包：这些记录是新的内容。",
    "The interrupted save (%1) was written into the pack whole: these records hold the new "
    "contents."};
// The counterpart of kDamagedAllNew, for records that may hold a mixture of old and new bytes. The
// damaged journal is not used to undo them, which leaves a backup or a new edit.
inline constexpr Message kDamagedTorn{
    "注意：中断的保存（%"
    "1）可能只写入了一部分，这些记录可能已损坏。请从备份恢复这些记录，或重新编辑并保存它们。",
    "Attention: the interrupted save (%1) may be partly written, and these records may be "
    "damaged. Restore them from a backup, or edit and save them again."};
// %3 is a predicate that completes "the pack ...", one of the two below: "but the pack was changed
// by another program since, so it was not used". Putting old bytes back over such a pack could
// destroy later work.
inline constexpr Message kJournalUnapplied{
    "恢复日志 %1 "
    "记录了一次中断的保存（%2），但数据包%3，所以没有用它恢复，数据包没有改动。日志已保留为 "
    "%4。请检查这些记录；如果它们已损坏，请从备份恢复数据包。",
    "The recovery journal %1 tells of an interrupted save (%2), but the pack %3, so it was not "
    "used and the pack was not changed. The journal is kept as %4. Check these records; if they "
    "are damaged, restore the pack from a backup."};
inline constexpr Message kChangedByAnother{"在那之后又被别的程序改动过",
                                           "was changed by another program since"};
inline constexpr Message kOtherFileOrSize{"已是另一个文件或大小已经不同",
                                          "is another file now, or its size differs"};
inline constexpr Message kRestoredButJournalStays{"记录已恢复，但无法删除恢复日志",
                                                  "The records are restored, but the recovery "
                                                  "journal cannot be removed:"};
// The journal was applied: the pack was written during the open and the interrupted save is lost.
// In kNeverWritten the save is lost too, but nothing had to be put back.
inline constexpr Message kRolledBack{"上次保存（%1）时被中断，已从恢复日志恢复了原来的内容。",
                                     "The last save (%1) was interrupted; the former contents "
                                     "were restored from the recovery journal."};
inline constexpr Message kNeverWritten{
    "上次保存（%1）在改动数据包之前就中断了，数据包没有改变。",
    "The last save (%1) was interrupted before it changed the pack; the pack did not change."};
// Restoring may already have begun when this appears, so the text does not say that the pack is
// unchanged; the kept journal allows another try.
inline constexpr Message kJournalChangedWhileRestoring{
    "恢复日志 %1 "
    "在恢复时读出的内容与它的校验和不符，恢复没有完成；日志已保留，下次打开数据包时会再试。",
    "What was read from the recovery journal %1 while restoring does not match its checksums; "
    "the recovery did not complete. The journal is kept, and the next open of the pack tries "
    "again."};

} // namespace velmo::messages
