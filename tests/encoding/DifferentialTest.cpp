// The direct tables must give, for every input, exactly what a plain ICU round trip gives.

#include "CodePage.h"
#include "IcuReference.h"
#include "Strs.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

struct Direction {
    const char* name;
    std::string (*convert)(std::string_view);
    const char* from;
    const char* to;
};

const Direction kDirections[] = {
    {"Big5ToGbk", Strs::BIG5ToGBT, reference::kBig5, reference::kGbk},
    {"GbkToBig5", Strs::GBTToBIG5, reference::kGbk, reference::kBig5},
};

void PrintTo(const Direction& d, std::ostream* os) {
    *os << d.name;
}

class Differential : public testing::TestWithParam<Direction> {
protected:
    void expectSame(const std::string& input) {
        const Direction& d = GetParam();
        ASSERT_EQ(d.convert(input), reference::roundTrip(d.from, d.to, input))
            << "input " << testing::PrintToString(input);
    }
};

TEST_P(Differential, EveryOneAndTwoByteInput) {
    for (unsigned a = 1; a < 256; ++a) {
        expectSame(std::string(1, static_cast<char>(a)));
        for (unsigned b = 1; b < 256; ++b) {
            expectSame({static_cast<char>(a), static_cast<char>(b)});
        }
    }
}

TEST_P(Differential, ThreeByteInputsAroundLeadAndTrailBytes) {
    const unsigned char edges[] = {0x30, 0x3F, 0x40, 0x7E, 0x7F, 0x80, 0x81,
                                   0xA0, 0xA1, 0xC6, 0xF9, 0xFE, 0xFF};
    for (unsigned char first : edges) {
        for (unsigned middle = 1; middle < 256; ++middle) {
            for (unsigned char last : edges) {
                expectSame(
                    {static_cast<char>(first), static_cast<char>(middle), static_cast<char>(last)});
            }
        }
    }
}

TEST_P(Differential, RandomStrings) {
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> length(0, 80);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> highByte(0x80, 0xFF);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int round = 0; round < 20000; ++round) {
        std::string s(static_cast<std::size_t>(length(rng)), '\0');
        for (char& c : s) {
            // Mostly high bytes, so that lead bytes meet every kind of neighbour; some zeros
            // to exercise the cut at the first zero byte.
            const int k = kind(rng);
            c = static_cast<char>(k < 6 ? highByte(rng) : anyByte(rng));
        }
        expectSame(s);
    }
}

TEST_P(Differential, CorruptedText) {
    // Valid text of the source page with a few bytes overwritten or dropped.
    const Direction& d = GetParam();
    const std::string text = reference::encode(
        d.from, u"[ITEM]\r\nSEQUENCE=12\r\nNAME=方天畫戟\r\n說明=呂布之兵器，長一丈二尺。\r\n");
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
    std::uniform_int_distribution<int> anyByte(1, 255);
    for (int round = 0; round < 5000; ++round) {
        std::string s = text;
        for (int k = 0; k < 3; ++k) {
            s[at(rng) % s.size()] = static_cast<char>(anyByte(rng));
        }
        s.erase(at(rng) % s.size(), round % 2);
        expectSame(s);
    }
}

TEST(DifferentialUnicode, DecodeAndEncodeMatchIcuOnRandomBytes) {
    using velmo::encoding::CodePage;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> nonZeroByte(1, 255);
    for (const auto& [page, name] :
         {std::pair{CodePage::Big5, reference::kBig5}, std::pair{CodePage::Gbk, reference::kGbk}}) {
        for (int round = 0; round < 20000; ++round) {
            std::string s(static_cast<std::size_t>(length(rng)), '\0');
            for (char& c : s) {
                c = static_cast<char>(nonZeroByte(rng));
            }
            const std::u16string text = reference::decode(name, s);
            ASSERT_EQ(velmo::encoding::decode(page, s), text) << testing::PrintToString(s);
            ASSERT_EQ(velmo::encoding::encode(page, text).bytes, reference::encode(name, text));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, Differential, testing::ValuesIn(kDirections),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
