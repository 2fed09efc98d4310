// The refusals and notices of the pack layer in both languages: the same facts, and no Chinese in
// the English texts.
#include "Catalogue.h"
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "RecordEdit.h"
#include "Save.h"
#include "Transaction.h"

#include <gtest/gtest.h>

namespace {

using namespace velmo::pack;
using velmo::messages::Language;

bool holdsChinese(const std::string& utf8) {
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b >= 0xE4 && b <= 0xE9) || (b == 0xEF && static_cast<unsigned char>(utf8[i + 1]) ==
                                                          0xBC)) { // CJK, full-width punctuation
            return true;
        }
    }
    return false;
}

class Messages : public testing::Test {
protected:
    void SetUp() override { options.stateDirectory = state.path(); }
    void TearDown() override { velmo::messages::setLanguage(Language::Chinese); }

    std::filesystem::path packPath() const { return dir / "game.pak"; }

    // What the pack layer says in one case, in the current language.
    std::string say(const std::string& what) {
        try {
            if (what == "open error") {
                (void)OpenPack::open(dir / "missing.pak", Access::Read, options);
            } else if (what == "unencodable character") {
                return velmo::records::refusalText(*checkText(u"NAME=\U0001F600", 9));
            } else if (what == "wrong length") {
                return velmo::records::refusalText(*checkText(u"NAME=A", 9));
            } else if (what == "lock held") {
                OpenPack holder = OpenPack::open(packPath(), Access::ReadWrite, options);
                (void)OpenPack::open(packPath(), Access::ReadWrite, options);
            } else if (what == "recovery done" || what == "journal set aside") {
                std::ofstream(packPath(), std::ios::binary) << edit.original;
                const bool setAside = what == "journal set aside";
                (void)testsupport::saveKilledAt(packPath(), options, edit.edits,
                                                setAside ? SaveStep::PackWritten
                                                         : SaveStep::PackPartlyWritten);
                if (setAside) {
                    std::ofstream(packPath(), std::ios::binary | std::ios::app) << 'x';
                }
                OpenPack pack = OpenPack::open(packPath(), Access::Read, options);
                const std::string message = velmo::messages::text(pack.recoveries().at(0).message);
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
        return "(nothing said)";
    }

    testsupport::TempDir dir;
    testsupport::TempDir state;
    PackOptions options;
    testsupport::PackEdit edit;
};

TEST_F(Messages, RefusalsAndNoticesInBothLanguages) {
    edit = testsupport::makePackEdit(packPath(), options, 1);
    struct Row {
        const char* what;
        const char* chinese;
        const char* english;
    };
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
        EXPECT_FALSE(holdsChinese(english)) << english;
    }
}

} // namespace
