// The four conversions, each with its count of substitutes as the code conversion window runs
// them, side by side with a plain ICU conversion (ucnv_convert) and glibc's iconv(3) on the same
// 16 MB of record-like BIG5 text and its GBK form.
//
//   build/bench/velmo_bench_encoding --benchmark_min_time=2

#include "TextConversion.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <iconv.h>
#include <random>
#include <stdexcept>
#include <string>
#include <unicode/ucnv.h>
#include <vector>

namespace {

// The corpus is built in stages: ICU picks characters that survive both directions, big5Text
// writes random records from them, and gbkText is ICU's rendering of that text. Each benchmark
// hands one of these cached texts, or a simplified form of the GBK one, to run, which times whole
// conversions including the allocation and release of the output.
constexpr std::size_t kTextSize = 16u << 20;

std::string icuConvert(const char* to, const char* from, const std::string& in) {
    std::string out(in.size() + 16, '\0'); // room enough for this text
    UErrorCode status = U_ZERO_ERROR;
    // An output buffer that is too small sets a failure status and so throws. Characters without a
    // mapping are substituted without failing, which is why sharedBig5Characters checks its
    // results itself.
    const int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()),
                                   in.data(), static_cast<int32_t>(in.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(u_errorName(status));
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// BIG5 characters of the frequently used range that GBK holds as well.
std::vector<std::string> sharedBig5Characters() {
    std::vector<std::string> chars;
    // 34 lead bytes times 9 trail bytes give 306 candidates, with trails from both the low and the
    // high trail range of BIG5.
    for (unsigned lead = 0xA4; lead <= 0xC5; ++lead) {
        for (unsigned trail : {0x40u, 0x50u, 0x63u, 0x75u, 0xA1u, 0xB3u, 0xC8u, 0xDDu, 0xF0u}) {
            const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string g = icuConvert("windows-936-2000", "windows-950-2000", c);
            // The way back must give the same two bytes. A substitute for a missing character, or
            // a mapping shared by several characters, fails this test.
            if (g.size() == 2 && g != "??" &&
                icuConvert("windows-950-2000", "windows-936-2000", g) == c) {
                chars.push_back(c);
            }
        }
    }
    return chars;
}

// Records like the game's: a bracketed opening, key=value lines, Chinese names and texts.
const std::string& big5Text() {
    static const std::string text = [] {
        const std::vector<std::string> chars = sharedBig5Characters();
        // The fixed seed repeats the same text from run to run, so timings stay comparable.
        std::mt19937 rng(42);
        std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
        std::uniform_int_distribution<int> words(2, 24);
        std::string s;
        // The last record may run past kTextSize, but at most 7 name and 72 description characters
        // keep it below 256 bytes, so the string never reallocates.
        s.reserve(kTextSize + 256);
        for (int record = 0; s.size() < kTextSize; ++record) {
            s += "[ITEM]\r\nSEQUENCE=" + std::to_string(record) + "\r\nNAME=";
            // Draws of 2 to 24 give 1 to 7 characters here, and 6 to 72 in the description below.
            for (int k = words(rng) / 4 + 1; k > 0; --k) {
                s += chars[pick(rng)];
            }
            s += "\r\nPRICE=" + std::to_string(record * 37 % 9000) + "\r\nDESC=";
            for (int k = words(rng) * 3; k > 0; --k) {
                s += chars[pick(rng)];
            }
            s += "\r\n";
        }
        // The search may match at kTextSize itself, so the text can end up to 2 bytes beyond it.
        s.resize(s.rfind("\r\n", kTextSize) + 2); // whole lines: no character cut in half
        return s;
    }();
    return text;
}

// Shared characters take two bytes in both code pages and ASCII takes one, so this text is as long
// as the BIG5 one and the throughputs compare directly.
const std::string& gbkText() {
    static const std::string text = icuConvert("windows-936-2000", "windows-950-2000", big5Text());
    return text;
}

// The input is built while the arguments are evaluated, before the timed loop starts. Throughput
// counts input bytes, not output bytes.
void run(benchmark::State& state, const std::string& input,
         const std::function<std::string(const std::string&)>& convert) {
    for (auto _ : state) {
        std::string out = convert(input);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input.size()));
}

using velmo::encoding::TextConversion;

// The substitutes are dropped, but collecting them stays part of the timed work.
std::string converted(TextConversion conversion, const std::string& in) {
    velmo::encoding::Substitutes substitutes;
    return velmo::encoding::convert(conversion, in, substitutes);
}

std::string iconvConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv_open");
    }
    std::string out(in.size() + 16, '\0'); // room enough for this text
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is checked, so the throw below leaves no descriptor open.
    iconv_close(cd);
    // Other values are counts of irreversible conversions, not errors.
    if (rc == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("iconv stopped before the end of the input");
    }
    // dstLeft is the unused tail: 100 bytes in give a 116-byte buffer, and 16 left over means 100
    // written.
    out.resize(out.size() - dstLeft);
    return out;
}

void BM_Convert_Big5ToGbk(benchmark::State& s) {
    run(s, big5Text(),
        [](const std::string& in) { return converted(TextConversion::Big5ToGbk, in); });
}
void BM_IcuConvert_Big5ToGbk(benchmark::State& s) {
    run(s, big5Text(), [](const std::string& in) {
        return icuConvert("windows-936-2000", "windows-950-2000", in);
    });
}
void BM_Iconv_Big5ToGbk(benchmark::State& s) {
    run(s, big5Text(), [](const std::string& in) { return iconvConvert("GBK", "BIG5", in); });
}
void BM_Convert_GbkToBig5(benchmark::State& s) {
    run(s, gbkText(),
        [](const std::string& in) { return converted(TextConversion::GbkToBig5, in); });
}
void BM_IcuConvert_GbkToBig5(benchmark::State& s) {
    run(s, gbkText(), [](const std::string& in) {
        return icuConvert("windows-950-2000", "windows-936-2000", in);
    });
}
void BM_Iconv_GbkToBig5(benchmark::State& s) {
    run(s, gbkText(), [](const std::string& in) { return iconvConvert("BIG5", "GBK", in); });
}
void BM_Convert_TraditionalToSimplified(benchmark::State& s) {
    run(s, gbkText(), [](const std::string& in) {
        return converted(TextConversion::TraditionalToSimplified, in);
    });
}
void BM_Convert_SimplifiedToTraditional(benchmark::State& s) {
    // Static because the library may call this function several times while it settles the
    // iteration count.
    static const std::string simplified =
        converted(TextConversion::TraditionalToSimplified, gbkText());
    run(s, simplified, [](const std::string& in) {
        return converted(TextConversion::SimplifiedToTraditional, in);
    });
}

BENCHMARK(BM_Convert_Big5ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuConvert_Big5ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv_Big5ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_GbkToBig5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuConvert_GbkToBig5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv_GbkToBig5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_TraditionalToSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_SimplifiedToTraditional)->Unit(benchmark::kMillisecond);

} // namespace

// Stays outside the unnamed namespace, since the main it defines must be the global one.
BENCHMARK_MAIN();
