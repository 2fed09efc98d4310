/*
 * Runs raw file bytes through importedRecordText, which either takes them as UTF-8 and gives
 * UTF-16 record text with CR LF breaks, or refuses them with a message naming the file and the
 * place of the bad byte.
 */
#include "TextForms.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using velmo::records::importedRecordText;

struct ImportCase {
    const char* name;
    std::string bytes;
    std::optional<std::u16string> text; // nothing: refused
    std::string refusalPart = {};
};

TEST(ImportedText, FileBytesBecomeRecordTextWithCrLf) {
    // Byte places count from 1 and include the byte order mark: after EF BB BF and A, the cut-off
    // C3 is the 5th byte. That literal is split because \xBF followed by A would be read as one
    // longer hex escape. The zero row passes its length, or the string would end at the zero.
    const std::vector<ImportCase> cases{
        {"LF line ends", "[ITEM]\nNAME=\xE9\x9D\x92\xE9\xBE\x8D\n", u"[ITEM]\r\nNAME=青龍\r\n"},
        {"CR LF kept", "[ITEM]\r\nA=1\r\n", u"[ITEM]\r\nA=1\r\n"},
        {"byte order mark dropped", "\xEF\xBB\xBF[ITEM]\nA=1", u"[ITEM]\r\nA=1"},
        {"lone CR and mixed ends", "a\rb\r\nc\n\nd", u"a\r\nb\r\nc\r\n\r\nd"},
        {"empty file", "", u""},
        {"a byte order mark inside stays a character", "A\xEF\xBB\xBF", u"A\uFEFF"},
        {"invalid byte", "AB\xFF\n", std::nullopt, "第 3 个字节不是有效的UTF-8"},
        {"counted with the byte order mark",
         "\xEF\xBB\xBF"
         "A\xC3",
         std::nullopt, "第 5 个字节不是有效的UTF-8"},
        {"overlong form", "A\xC0\xAF", std::nullopt, "第 2 个字节不是有效的UTF-8"},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt, "第 1 个字节不是有效的UTF-8"},
        {"zero character", std::string("AB\0C", 4), std::nullopt, "第 3 个字节是空字符"},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto imported = importedRecordText(c.bytes, "item/007 刀.txt");
        if (c.text) {
            EXPECT_TRUE(imported.taken()) << velmo::messages::text(imported.refusal);
            EXPECT_EQ(imported.text, *c.text);
        } else {
            EXPECT_FALSE(imported.taken());
            EXPECT_NE(velmo::messages::text(imported.refusal).find("item/007 刀.txt"),
                      std::string::npos);
            EXPECT_NE(velmo::messages::text(imported.refusal).find(c.refusalPart),
                      std::string::npos)
                << velmo::messages::text(imported.refusal);
        }
    }
}

} // namespace
