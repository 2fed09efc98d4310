// The refusals and notices of the pack layer in both languages: the same facts, and no Chinese in
// the English texts.
#include "Catalogue.h"
#include "Layout.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackFolder.h"
#include "PackMessages.h"
#include "PackTestSupport.h"
#include "PhraseChecks.h"
#include "RecordEdit.h"
#include "Save.h"
#include "Transaction.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace velmo::pack;
using velmo::messages::Language;
using velmo::messages::Message;
using velmo::messages::Phrase;

using testsupport::holdsChinese;
using testsupport::holdsKind;
using testsupport::withoutData;

// Runs pack operations that get refused, have to wait or recover from an interrupted save, and
// checks what the user is told in Chinese and in English. One fixture gets finished text in the
// current language, so its test sets the language and repeats the operation for each rendering.
// The other collects a phrase once and hands it to expectRendersInBothLanguages, which renders it
// with an explicit language. Both fixtures need a pack and its edits from makePackEdit before any
// operation runs, and both rewrite the original bytes before each killed save.
class Messages : public testsupport::PackFolderTest {
protected:
    // The language is one setting shared by the whole process, so it is put back even when an
    // assertion has ended the test early.
    void TearDown() override { velmo::messages::setLanguage(Language::Chinese); }

    // What the pack layer says in one case, in the current language.
    std::string say(const std::string& what) {
        try {
            if (what == "open error") {
                (void)OpenPack::open(dir / "missing.pak", Access::Read, options);
            } else if (what == "unencodable character") {
                // This refusal is returned and not thrown, so it is rendered here and not in the
                // catch below. The emoji follows the five characters of "NAME=", hence the
                // "character 6" that the table expects.
                return velmo::messages::text(
                    velmo::records::refusalPhrase(*checkText(u"NAME=\U0001F600", 9)));
            } else if (what == "wrong length") {
                // Each character here can be encoded, so only the length is left to refuse: six
                // bytes in BIG5 against the 9 asked for.
                return velmo::messages::text(
                    velmo::records::refusalPhrase(*checkText(u"NAME=A", 9)));
            } else if (what == "lock held") {
                // The holder has to be a named object: a temporary would be gone before the second
                // open, which would then find the pack free.
                OpenPack holder = OpenPack::open(packPath(), Access::ReadWrite, options);
                (void)OpenPack::open(packPath(), Access::ReadWrite, options);
            } else if (what == "recovery done" || what == "journal set aside") {
                // Each case runs once per language, so the pack is put back to its original bytes
                // first. The stream is a temporary and closes at the end of the statement, so the
                // bytes are in the file before the save starts.
                std::ofstream(packPath(), std::ios::binary) << edit.original;
                const bool setAside = what == "journal set aside";
                (void)testsupport::saveKilledAt(packPath(), options, edit.edits,
                                                setAside ? SaveStep::PackWritten
                                                         : SaveStep::PackPartlyWritten);
                if (setAside) {
                    // One extra byte changes the size of the pack, so the journal no longer
                    // matches it and the open must leave it unused.
                    std::ofstream(packPath(), std::ios::binary | std::ios::app) << 'x';
                }
                OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
                // With no recovery, at(0) throws std::out_of_range, which the catch below does not
                // take, so the test fails instead of returning an empty text.
                const std::string message = velmo::messages::text(pack.recoveries().at(0).message);
                // Whatever the killed save and the recovery left beside the pack is removed, so
                // that the next run meets only its own journal.
                for (const auto& name : testsupport::namesIn(dir.path())) {
                    if (name != "game.pak") {
                        std::filesystem::remove(dir / name);
                    }
                }
                return message;
            }
        } catch (const PackError& e) {
            return e.what();
        }
        // Reached when an open that should fail succeeds, or when `what` matches no branch. The
        // text contains none of the expected fragments, so the row fails.
        return "(nothing said)";
    }

    // Filled by the test body, not by the fixture; the recovery cases in say() read it.
    testsupport::PackEdit edit;
};

TEST_F(Messages, RefusalsAndNoticesInBothLanguages) {
    // Must come before the rows: the "lock held" case opens the pack without writing it first.
    edit = testsupport::makePackEdit(packPath(), options, 1);
    struct Row {
        const char* what;
        const char* chinese;
        const char* english;
    };
    // The expected texts are fragments looked for inside the message, so paths and other wording
    // around them are free to differ.
    const Row rows[] = {
        {"open error", "无法打开数据包", "Cannot open the pack"},
        {"unencodable character", "以下字符无法以BIG5保存：“\U0001F600”（第 6 个字符）",
         "These characters cannot be saved as BIG5: “\U0001F600” (character 6)"},
        {"wrong length", "数据长度不正确", "The data length is wrong"},
        {"lock held", "正被另一个编辑器或程序使用", "is in use by another editor or program"},
        {"recovery done", "已从恢复日志恢复了原来的内容",
         "the former contents were restored from the recovery journal"},
        {"journal set aside", "所以没有用它恢复，数据包没有改动",
         "so it was not used and the pack was not changed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        velmo::messages::setLanguage(Language::Chinese);
        const std::string chinese = say(row.what);
        EXPECT_NE(chinese.find(row.chinese), std::string::npos) << chinese;
        velmo::messages::setLanguage(Language::English);
        const std::string english = say(row.what);
        EXPECT_NE(english.find(row.english), std::string::npos) << english;
        // The quoted emoji and the curly quotes do not count as Chinese: their UTF-8 starts with
        // F0 and E2, outside the lead bytes holdsChinese looks for.
        EXPECT_FALSE(holdsChinese(english)) << english;
    }
}

// What real operations on a pack refuse or tell, kept as phrases and rendered afterwards in
// both languages. The pack lies in a folder with a Chinese name, so that the English texts hold
// Chinese only where they name it.
class PackPhrases : public testing::Test {
protected:
    void SetUp() override {
        options.stateDirectory = state.path();
        // The folder must exist before makePackEdit can put the pack in it.
        std::filesystem::create_directory(folder());
        edit = testsupport::makePackEdit(packPath(), options, 1);
    }

    [[nodiscard]] std::filesystem::path folder() const { return dir / "存档"; }
    [[nodiscard]] std::filesystem::path packPath() const { return folder() / "游戏.pak"; }

    // The phrase of the PackError `operation` throws; its what() is that phrase in the current
    // language.
    static std::optional<Phrase> refusalOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const PackError& e) {
            EXPECT_EQ(e.what(), velmo::messages::text(e.phrase()));
            return e.phrase();
        }
        // Nothing was refused. The empty result fails the has_value() assertion of the row.
        return std::nullopt;
    }

    // The notice of the recovery an open does after a save killed at `step`, when `grown`
    // with the pack grown by a byte since (so that the journal no longer fits it).
    std::optional<Phrase> recoveryAfter(SaveStep step, bool grown) {
        std::ofstream(packPath(), std::ios::binary | std::ios::trunc) << edit.original;
        (void)testsupport::saveKilledAt(packPath(), options, edit.edits, step);
        if (grown) {
            std::ofstream(packPath(), std::ios::binary | std::ios::app) << 'x';
        }
        const OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
        if (pack.recoveries().empty()) {
            return std::nullopt;
        }
        // The phrase is copied into the result, so it outlives `pack`, which closes on return.
        return pack.recoveries()[0].message;
    }

    testsupport::TempDir dir;
    testsupport::TempDir state;
    PackOptions options;
    testsupport::PackEdit edit;
};

TEST_F(PackPhrases, RefusalsAndNoticesOfRealOperationsRenderInBothLanguages) {
    namespace m = velmo::messages;
    const std::filesystem::path missing = folder() / "不在.pak";
    const std::filesystem::path pipe = folder() / "管道.pak";
    // A pipe with no writer would block a plain open for reading, so this row also shows that the
    // refusal comes without waiting for one.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path cut = folder() / "截断.pak";
    velmo::fixture::FixtureOptions cutShort;
    cutShort.withDirectory = false;
    cutShort.packSizeWithoutDirectory = kDirectoryScanStart + 600;
    velmo::fixture::writeFixturePack(cut, cutShort);
    // The marker starts 400 bytes past the scan start in a pack that ends at 600, which leaves 200
    // bytes from there to the end: a directory that begins but cannot be complete.
    testsupport::writeFileBytes(cut, kDirectoryScanStart + 400, std::string(kDirectoryMarker));
    const std::string place = std::to_string(edit.edits[0].place.offset);

    // In each row the first message is the kind of the phrase itself and the second is one it
    // holds inside. The lambdas capture by reference and run only in the loop below, so the paths
    // above must stay in scope until then.
    const testsupport::PhraseRow rows[] = {
        {"a missing pack", m::kSystemError, m::kCannotOpenA,
         [&] { return refusalOf([&] { (void)OpenPack::open(missing, Access::Read, options); }); },
         displayPath(missing)},
        {"a folder as the pack", m::kNotRegular, m::kIsAFolder,
         [&] { return refusalOf([&] { (void)OpenPack::open(folder(), Access::Read, options); }); },
         displayPath(folder())},
        {"a pipe as the pack", m::kNotRegular, m::kIsAPipe,
         [&] { return refusalOf([&] { (void)OpenPack::open(pipe, Access::Read, options); }); },
         displayPath(pipe)},
        {"the lock held by another open", m::kCloseItThere, m::kInUse,
         [&] {
             // The holder lives until refusalOf has returned. Even an open for reading is refused
             // while another has the pack for writing.
             const OpenPack holder = OpenPack::open(packPath(), Access::ReadWrite, options);
             return refusalOf([&] { (void)OpenPack::open(packPath(), Access::Read, options); });
         },
         displayPath(packPath())},
        {"waiting for the lock", m::kWaitingFor, m::kInUse,
         [&]() -> std::optional<Phrase> {
             OpenPack holder = OpenPack::open(packPath(), Access::ReadWrite, options);
             std::optional<Phrase> told;
             // A copy, so that the wait and its callback do not carry over to the rows that open
             // with `options`.
             PackOptions waiting = options;
             waiting.lockWait = std::chrono::seconds(20);
             waiting.onWaiting = [&](const Phrase& what) {
                 told = what;
                 // Closing the holder from inside the callback releases the lock, so the waiting
                 // open can go on without using up its 20 seconds. If the callback never ran,
                 // `told` would stay empty and the row would fail.
                 holder.close();
             };
             (void)OpenPack::open(packPath(), Access::Read, waiting);
             return told;
         },
         displayPath(packPath())},
        {"a directory cut short", m::kDirectoryCutShort, m::kPackNamed,
         [&] {
             return refusalOf([&] {
                 OpenPack pack = OpenPack::open(cut, Access::Read, options);
                 (void)locateDirectory(pack);
             });
         },
         displayPath(cut)},
        {"a recovery done on open", m::kRolledBack, m::kPlace,
         [&] { return recoveryAfter(SaveStep::PackPartlyWritten, false); }, place},
        {"a journal set aside", m::kJournalUnapplied, m::kOtherFileOrSize,
         [&] { return recoveryAfter(SaveStep::PackWritten, true); },
         displayPath(packPath()) + ".velmo-journal"},
    };
    // A failed ASSERT in the helper leaves only the helper, so the remaining rows still run.
    for (const testsupport::PhraseRow& row : rows) {
        testsupport::expectRendersInBothLanguages(row);
    }
}

} // namespace
