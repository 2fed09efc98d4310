// The catalogue of messages: every text in both languages, facts in place, and the language
// taken from the locale as the window takes it.
#include "CliMessages.h"
#include "Fitting.h"
#include "ModdingMessages.h"
#include "ModsMessages.h"
#include "PackMessages.h"
#include "RecordMessages.h"
#include "TextForms.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace velmo::records;
using namespace velmo::messages;

// Any character of the CJK blocks or the full-width forms Chinese text uses.
bool holdsChinese(const std::string& utf8) {
    // Adding 2 to i, rather than subtracting it from size(), keeps the unsigned arithmetic from
    // wrapping on strings shorter than two bytes. Stepping byte by byte is harmless: continuation
    // bytes lie in 0x80–0xBF and cannot equal a lead byte tested here.
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        // Where char is signed, 0xE5 would read as a negative number and match none of the
        // comparisons.
        const auto b = static_cast<unsigned char>(utf8[i]);
        // 刀 is E5 88 80 and the full-width comma EF BC 8C, so both count as Chinese. The curly
        // quotes begin with E2 and do not, which lets English messages use them.
        if (b == 0xE3 || (b >= 0xE4 && b <= 0xE9) || b == 0xEF) { // U+3000–U+9FFF, U+F000–U+FFFF
            return true;
        }
    }
    return false;
}

class Catalogue : public testing::Test {
protected:
    // The language is shared by the whole process, so a test that ends in English would otherwise
    // change the messages that later tests see.
    void TearDown() override { setLanguage(Language::Chinese); }
};

TEST_F(Catalogue, RefusalsSpeakTheChosenLanguage) {
    const std::u16string text = u"[ITEM]\r\nNAME=刀\r\nREMARK=--\r\n";
    struct Row {
        const char* what;
        std::string (*make)(const std::u16string&);
        const char* chinese;
        const char* english;
    };
    const Row rows[] = {
        {"not enough filler",
         [](const std::u16string& t) {
             return velmo::messages::text(fitKey(t, u"REMARK", big5Length(t) - 5).refusal);
         },
         "多出 5 字节，但第 3 行末尾只有 2 个填充字符（“-”），还有 3 字节无法去掉",
         "The text is 5 bytes too long, but line 3 ends in only 2 filler characters (“-”); 3 "
         "bytes cannot be removed"},
        {"one filler character, one byte left",
         [](const std::u16string&) {
             const std::u16string one = u"[ITEM]\r\nNAME=刀\r\nREMARK=-\r\n";
             return velmo::messages::text(fitKey(one, u"REMARK", big5Length(one) - 2, '-').refusal);
         },
         "多出 2 字节，但第 3 行末尾只有 1 个填充字符（“-”），还有 1 字节无法去掉",
         "The text is 2 bytes too long, but line 3 ends in only 1 filler character (“-”); 1 byte "
         "cannot be removed"},
        {"no such key",
         [](const std::u16string& t) {
             return velmo::messages::text(fitKey(t, u"PRICE", 10).refusal);
         },
         "记录中没有“PRICE=”这一行，不能补齐长度",
         "The record has no line “PRICE=” to fit the length in"},
        {"wrong length",
         [](const std::u16string&) { return velmo::messages::text(wrongLengthPhrase(305, 302)); },
         "数据长度不正确：记录 302 字节，文本 305 字节（多 3 字节）",
         "The data length is wrong: the record has 302 bytes, the text 305 bytes (3 bytes too "
         "many)"},
        {"one byte too many",
         [](const std::u16string&) { return velmo::messages::text(lengthDifference(303, 302)); },
         "（多 1 字节）", " (1 byte too many)"},
        {"bytes too many",
         [](const std::u16string&) { return velmo::messages::text(lengthDifference(304, 302)); },
         "（多 2 字节）", " (2 bytes too many)"},
        {"one byte too few",
         [](const std::u16string&) { return velmo::messages::text(lengthDifference(301, 302)); },
         "（少 1 字节）", " (1 byte too few)"},
        {"bytes too few",
         [](const std::u16string&) { return velmo::messages::text(lengthDifference(290, 302)); },
         "（少 12 字节）", " (12 bytes too few)"},
        {"invalid UTF-8",
         [](const std::u16string&) {
             return velmo::messages::text(importedRecordText("a\xFF", "x.txt").refusal);
         },
         "文件 x.txt 第 2 个字节不是有效的UTF-8，没有导入",
         "Byte 2 of the file x.txt is not valid UTF-8; nothing was imported"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setLanguage(Language::Chinese);
        EXPECT_EQ(row.make(text), row.chinese);
        setLanguage(Language::English);
        const std::string english = row.make(text);
        EXPECT_EQ(english, row.english);
        EXPECT_FALSE(holdsChinese(english)) << english;
    }
}

// Every text of the catalogue, header by header and part by part.
const std::vector<std::vector<Message>> kTexts{
    // RecordMessages.h
    {kAFile, kCannotOpen, kCannotRead, kCannotWrite, kNotARegularFile, kNotUtf8, kNulInFile,
     kWrongLength, kWrongLengthWithNumbers, kSpaces, kQuotedFiller, kNoSuchLine, kBadFiller,
     kFitUnheld, kFitHeader, kNotEnoughFiller, kNoKeyLine, kTwoKeyLines},
    {kItemFileName, kRecordPlace, kRecordLabel, kRecordRefusedWhy, kWroteButSkipped,
     kNothingToWrite},
    // Texts that count, in each English form.
    {{kBytesTooMany.chinese, kBytesTooMany.englishOne},
     {kBytesTooMany.chinese, kBytesTooMany.englishOther},
     {kBytesTooFew.chinese, kBytesTooFew.englishOne},
     {kBytesTooFew.chinese, kBytesTooFew.englishOther},
     {kByteCount.chinese, kByteCount.englishOne},
     {kByteCount.chinese, kByteCount.englishOther},
     {kFillerCount.chinese, kFillerCount.englishOne},
     {kFillerCount.chinese, kFillerCount.englishOther},
     {kWroteRecords.chinese, kWroteRecords.englishOne},
     {kWroteRecords.chinese, kWroteRecords.englishOther},
     {kSkippedRefused.chinese, kSkippedRefused.englishOne},
     {kSkippedRefused.chinese, kSkippedRefused.englishOther},
     {kRefusedNothingWritten.chinese, kRefusedNothingWritten.englishOne},
     {kRefusedNothingWritten.chinese, kRefusedNothingWritten.englishOther},
     {kCanWriteRecords.chinese, kCanWriteRecords.englishOne},
     {kCanWriteRecords.chinese, kCanWriteRecords.englishOther}},
    // ModdingMessages.h
    {kTableLine, kCsvUnclosedQuote, kCsvAfterQuotedCell, kCsvQuoteInCell, kTableEmpty,
     kTableFirstColumns, kTableColumnUnnamed, kTableColumnTwice, kTableRowCells, kTableRow,
     kTableRowNumber, kNoKeyForCell, kCellLineBreak, kCellNotUtf8, kChangedColumns,
     kColumnSeparator},
    {kManifestLine, kPatchLine, kLoneCrOrNul, kLineNotUtf8, kManifestEmpty, kNotAManifest,
     kManifestFields, kManifestNotARecord, kManifestSha256, kManifestNoFileName, kTheExportFile,
     kCannotRemoveManifest, kCannotMakeFolder, kNoDirectory, kExportFolderNotAFolder, kTheManifest,
     kTableColumnsNoKey},
    // PackMessages.h (the calls inside an open folder)
    {kCannotCreateA, kCannotRenameA, kCannotRemoveA},
    {kNotAPatch, kPatchBlockExpected, kPatchEndsInBlock, kPatchLineExpected, kPatchRecordLine,
     kPatchOldSha256, kPatchNoEnd, kPatchEndAfterZeros, kPatchZeroCount, kPatchTooManyZeros,
     kPatchEndAfterNoBreak, kPatchNoBreakFirst, kPatchTextLine, kPatchNulInText, kPacksDiffer,
     kTheOriginalPack, kNoWritesWhileComparing, kPatchCannotCarry, kPatchOldTextSha256},
    {kSearchTextEmpty, kBadRegex, kNoRecordNumber, kUnstableRecordBytes, kFittingRefused,
     kNamedMoreThanOnce, kNoFileForRecord, kSeveralFiles, kFileAsExported, kChangedSinceExport,
     kNotExpectedSha256, kAlreadyPatched, kNotWhatPatchExpects, kChangedSinceRead, kOriginalNotText,
     kRecordHoldsFile, kNotInManifest, kLinkInExport, kCannotListFolder},
    // ModsMessages.h
    {kModConflicts, kConflictItem, kNoValue, kItemSeparator, kPatchLacksOldText,
     kMergedTextNotFitted, kRecordNotPatchText, kMergedKeys, kSetKeys},
    {kTheModRegistry, kModRegistryLine, kModRegistryDisagrees, kCannotUpdateRegistry,
     kModRegistryNotUpdated, kModNameTaken, kNoSuchMod, kBadModName, kModInstalled, kModUninstalled,
     kModNotInstalled, kModNotUninstalled, kInPatchFile, kPatchesConflict, kMergeAbout,
     kPatchesMerged},
    {kModsCommand, kModsInstallCommand, kModsListCommand, kModsUninstallCommand, kModsCheckCommand,
     kModsMergeCommand, kModArgument, kModsArgument, kModNameArgument, kModNameOption,
     kPreferModOption, kPreferPatchOption, kMergedOutput},
    // Bounds and refusals of mods added since
    {kPatchesTooManyZeros, kModNameNotUtf8, kModChangesNothing},
    // CliMessages.h
    {kCliDescription, kCliFooter, kHelpFlag, kVersionFlag, kWaitOption, kWaitRange, kHeaderFlag,
     kHelpUsage, kHelpOptionsBadge, kHelpCommandBadge, kHelpPositionals, kHelpOptions,
     kHelpCommands, kHelpRequired, kHelpText},
    {kPackArgument, kInnerFileArgument, kRecordArgument, kThenFile, kJsonFlag, kFitOption,
     kFitValue, kDryRunFlag, kReportHelp},
    {kLocateCommand,     kListCommand,        kExportCommand,        kExportOutput,
     kImportCommand,     kExpectOption,       kExpectValue,          kExportAllCommand,
     kNewFolderArgument, kImportAllCommand,   kExportFolderArgument, kTableCommand,
     kTableOutput,       kImportTableCommand, kTableArgument,        kDiffCommand,
     kOriginalArgument,  kModifiedArgument,   kPatchOutput,          kApplyCommand,
     kPatchArgument,     kCheckFlag,          kSkipMismatchedFlag},
    {kChangedCommand, kFindCommand, kFindTextArgument, kRegexFlag, kIgnoreCaseFlag, kNothingFound},
    {kCommandRequired,
     kUnknownCommand,
     kArgumentRequired,
     kValueMissing,
     kTooFewValues,
     kUnknownOption,
     kNotExpected,
     kOutOfRange,
     kNotOneOf,
     kBadValue,
     kCommandLineWrong,
     kRunHelp,
     kPeriodNumber,
     kExpectedInnerFile,
     kExpectedInnerFileNot,
     kInnerFileOnly,
     kExportArguments,
     kImportArguments,
     kImportTableArguments,
     kNoRecordNumbered,
     kSeveralNamed,
     kNoneNamedButLike,
     kNoneNamed,
     kNamesSeparator,
     kAndMore,
     kArgumentNotUtf8},
    {kStandardInput, kCannotReadInput, kInputTooLarge, kCannotWriteStdout, kReportLost, kWarning,
     kSavedBut, kNoDirectoryInPack, kBatchNotWritten, kFolderNotEmpty, kSamePack, kRecordsDiffer},
    // Catalogue.h
    {kAsItStands},
};

// Only messages listed in kTexts are checked, so a new one has to be added there to be covered.
// Counted messages enter once for each English form, paired with the same Chinese text.
TEST_F(Catalogue, EveryTextHasBothLanguagesAndTheSamePlaceholders) {
    std::vector<Message> texts;
    for (const std::vector<Message>& part : kTexts) {
        // The grouping into parts only helps readers of the table; the checks run over one flat
        // list.
        texts.insert(texts.end(), part.begin(), part.end());
    }
    for (const Message& m : texts) {
        // A Message carries no name of its own here, so the Chinese text identifies the failing
        // entry.
        SCOPED_TRACE(std::string(m.chinese));
        EXPECT_FALSE(m.english.empty());
        EXPECT_FALSE(holdsChinese(std::string(m.english)) && m.english != "“%1”");
        // Placeholders run from %1 to %9. Each must occur in both texts or in neither, while order
        // and repetition are free, because a translation may need its facts in another order.
        for (char n = '1'; n <= '9'; ++n) {
            const std::string placeholder = {'%', n};
            // Comparing the two "not found" results gives that either-or test: a %2 in the Chinese
            // text with none in the English makes them false and true, and fails.
            EXPECT_EQ(m.chinese.find(placeholder) == std::string_view::npos,
                      m.english.find(placeholder) == std::string_view::npos)
                << placeholder;
        }
    }
}

TEST_F(Catalogue, TheLocaleChoosesTheLanguage) {
    struct Row {
        const char* language;
        const char* all;
        const char* lang;
        Language expected;
    };
    // LANGUAGE is asked first and the first entry of its list decides: en_GB:zh_CN is English, and
    // zh_CN:en is Chinese even with an English LANG. An empty LANGUAGE passes the choice on, and
    // LC_ALL then wins over LANG. A C locale, or no setting at all, gives Chinese.
    const Row rows[] = {
        {"en", "", "zh_CN.UTF-8", Language::English},
        {"en_GB:zh_CN", "", "", Language::English},
        {"zh_CN:en", "", "en_US.UTF-8", Language::Chinese},
        {"", "en_US.UTF-8", "zh_CN.UTF-8", Language::English},
        {"", "", "C.UTF-8", Language::Chinese},
        {"", "", "", Language::Chinese},
    };
    for (const Row& row : rows) {
        // LC_MESSAGES is removed below because a value inherited from the machine running the
        // tests could decide the result in place of the row's own values.
        SCOPED_TRACE(std::string(row.language) + "|" + row.all + "|" + row.lang);
        ::setenv("LANGUAGE", row.language, 1);
        ::setenv("LC_ALL", row.all, 1);
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", row.lang, 1);
        // The environment has to be read at each call. An answer kept from the first row would be
        // English and fail at the third, which expects Chinese.
        EXPECT_EQ(languageFromEnvironment(), row.expected);
    }
}

} // namespace
