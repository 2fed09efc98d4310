// The direct tables must give, for every input, exactly what a plain ICU round trip gives.

#include "CodePage.h"
#include "IcuReference.h"
#include "TextConversion.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using velmo::encoding::TextConversion;

struct Direction {
    const char* name;
    TextConversion conversion;
    const char* from;
    const char* to;
};

const Direction kDirections[] = {
    {"Big5ToGbk", TextConversion::Big5ToGbk, reference::kBig5, reference::kGbk},
    {"GbkToBig5", TextConversion::GbkToBig5, reference::kGbk, reference::kBig5},
};

void PrintTo(const Direction& d, std::ostream* os) {
    *os << d.name;
}

class Differential : public testing::TestWithParam<Direction> {
protected:
    // `found` learns what the conversion could not carry over.
    void expectSame(const std::string& input, velmo::encoding::Substitutes& found) {
        const Direction& d = GetParam();
        ASSERT_EQ(velmo::encoding::convert(d.conversion, input, found),
                  reference::roundTrip(d.from, d.to, input))
            << "input " << testing::PrintToString(input);
    }
    void expectSame(const std::string& input) {
        velmo::encoding::Substitutes found;
        expectSame(input, found);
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

// Every valid double-byte character of a page, by ICU's strict decoding.
std::vector<std::string> doubleByteCharacters(const char* page) {
    const reference::Converter strict = reference::openStrict(page);
    std::vector<std::string> chars;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string seq{static_cast<char>(lead), static_cast<char>(trail)};
            char16_t unit;
            if (reference::decodesToOneCharacter(strict.get(), seq, unit)) {
                chars.push_back(seq);
            }
        }
    }
    return chars;
}

TEST_P(Differential, LongRecordLikeTexts) {
    // Texts of many kilobytes in which lines of ASCII and runs of double-byte characters of
    // every length meet at every offset, so that the conversion's long strides are taken and
    // left everywhere. Most characters are common ones that the other page has too; some are
    // any valid character (those without a form of their own there included), some bytes are
    // invalid or cut in two.
    const Direction& d = GetParam();
    const std::vector<std::string> all = doubleByteCharacters(d.from);
    std::vector<std::string> common;
    for (const std::string& c : all) {
        const std::string there = reference::roundTrip(d.from, d.to, c);
        if (there.size() == 2 && reference::roundTrip(d.to, d.from, there) == c) {
            common.push_back(c);
        }
    }
    ASSERT_GT(common.size(), 5000u);
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<std::size_t> pickCommon(0, common.size() - 1);
    std::uniform_int_distribution<std::size_t> pickAny(0, all.size() - 1);
    std::uniform_int_distribution<int> runLength(0, 90);
    std::uniform_int_distribution<int> asciiLength(0, 40);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> asciiByte(0x20, 0x7E);
    std::uniform_int_distribution<int> highByte(0x80, 0xFF);
    std::uniform_int_distribution<std::size_t> at(0, 1 << 20);
    std::unordered_map<char16_t, bool> held; // by ICU, for the report's count
    for (int round = 0; round < 120; ++round) {
        const int rareCharacters = round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 10; // percent
        const int brokenBytes = round % 4 == 0 ? 0 : 1;                          // percent
        std::string s;
        const std::size_t size = 1000 + 400 * static_cast<std::size_t>(round);
        while (s.size() < size) {
            for (int k = asciiLength(rng); k > 0; --k) {
                s += static_cast<char>(asciiByte(rng));
            }
            s += percent(rng) < 50 ? "\r\n" : "=";
            for (int k = runLength(rng); k > 0; --k) {
                if (percent(rng) < brokenBytes) {
                    s += static_cast<char>(highByte(rng)); // a stray byte: the rest shifts
                } else {
                    s +=
                        percent(rng) < rareCharacters ? all[pickAny(rng)] : common[pickCommon(rng)];
                }
            }
        }
        if (round % 5 == 1) {
            s += common[pickCommon(rng)].front(); // a lead byte at the very end
        }
        if (round % 6 == 2) {
            // A zero byte ends the text: anywhere, or around 16 KiB and its 64-byte blocks.
            const std::size_t around[] = {16384 - 1, 16384, 16384 + 63, 16384 + 64, 16384 + 65};
            const std::size_t zeroAt = round % 12 == 2 ? at(rng) % s.size() : around[round % 5];
            if (zeroAt < s.size()) {
                s[zeroAt] = '\0';
            }
        }
        // The report counts each character that does not come through as itself: by ICU, one
        // whose form in the target page decodes to another.
        velmo::encoding::Substitutes found;
        expectSame(s, found);
        std::size_t expected = 0;
        for (const char16_t unit : reference::decode(d.from, s)) {
            auto [known, added] = held.try_emplace(unit, false);
            if (added) {
                const std::u16string one(1, unit);
                known->second = reference::decode(d.to, reference::encode(d.to, one)) == one;
            }
            expected += known->second ? 0 : 1;
        }
        ASSERT_EQ(found.count, expected) << "round " << round;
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
