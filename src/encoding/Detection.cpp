#include "Detection.h"

#include "CodePage.h"

#include <algorithm>
#include <memory>
#include <unicode/ucsdet.h>

namespace velmo::encoding {
namespace {

// The detector looks at the beginning only; that is enough and keeps opening a large file fast.
constexpr std::size_t kSample = 64 << 10;
// Below this, ICU's best guess among the three is no better than the fallback below.
constexpr int kSure = 50;

struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

// Bytes read in the wrong page come out as stray characters (invalid sequences, the
// user-defined area) or as the kana, Greek, Cyrillic and box drawings that sit where the other
// page keeps its everyday characters.
std::size_t unlikeliness(CodePage page, std::string_view sample) {
    std::size_t score = 0;
    for (const char16_t u : decode(page, sample)) {
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF)) {
            score += 4;
        } else if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x0391 && u <= 0x03C9) ||
                   (u >= 0x0400 && u <= 0x045F) || (u >= 0x2500 && u <= 0x257F)) {
            score += 1;
        }
    }
    return score;
}

} // namespace

Detection detectCharset(std::string_view bytes) {
    std::string_view sample = bytes.substr(0, kSample);
    if (sample.size() < bytes.size()) {
        sample = throughLastLineBreak(sample);
    }
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return {TextCharset::Ascii, 100};
    }
    int confidence[3] = {0, 0, 0}; // UTF-8, BIG5, GBK
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_SUCCESS(status)) {
        ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
        int32_t count = 0;
        const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
        for (int32_t k = 0; U_SUCCESS(status) && k < count; ++k) {
            const std::string_view name = ucsdet_getName(matches[k], &status);
            const int c = ucsdet_getConfidence(matches[k], &status);
            const int slot = name == "UTF-8" ? 0 : name == "Big5" ? 1 : name == "GB18030" ? 2 : -1;
            if (slot >= 0) {
                confidence[slot] = std::max(confidence[slot], c);
            }
        }
    }
    constexpr TextCharset kSlots[3] = {TextCharset::Utf8, TextCharset::Big5, TextCharset::Gbk};
    const int best = static_cast<int>(std::max_element(confidence, confidence + 3) - confidence);
    if (confidence[best] >= kSure) {
        return {kSlots[best], confidence[best]};
    }
    const bool big5 = unlikeliness(CodePage::Big5, sample) < unlikeliness(CodePage::Gbk, sample);
    return big5 ? Detection{TextCharset::Big5, confidence[1]}
                : Detection{TextCharset::Gbk, confidence[2]};
}

} // namespace velmo::encoding
