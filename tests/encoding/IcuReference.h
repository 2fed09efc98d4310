#pragma once

// The plain ICU round trip that the conversions must reproduce byte for byte, written directly
// against ICU's C API so that it shares nothing with the code under test.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unicode/ucnv.h>

namespace reference {

inline constexpr const char* kBig5 = "windows-950-2000";
inline constexpr const char* kGbk = "windows-936-2000";

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

inline Converter open(const char* name, bool fallback) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    if (U_FAILURE(status)) {
        throw std::runtime_error(name);
    }
    ucnv_setFallback(c.get(), fallback);
    return c;
}

// Zero-terminated like the platform's conversions: decoding stops at the first zero byte.
inline std::u16string decode(const char* page, std::string_view bytes) {
    const Converter c = open(page, false);
    const std::string zeroTerminated(bytes.substr(0, bytes.find('\0')));
    std::u16string out(zeroTerminated.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
                                    zeroTerminated.c_str(), -1, &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("reference decode");
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// With fallbacks on: the platform's best-fit behaviour; "?" where nothing fits.
inline std::string encode(const char* page, std::u16string_view text) {
    const Converter c = open(page, true);
    std::string out(4 * text.size() + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
                                      text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("reference encode");
    }
    out.resize(static_cast<std::size_t>(n));
    return out.substr(0, out.find('\0'));
}

inline std::string roundTrip(const char* from, const char* to, std::string_view bytes) {
    return encode(to, decode(from, bytes));
}

// Strict decode of one sequence: true when it is a valid, assigned character of the page.
inline bool decodesToOneCharacter(UConverter* strict, std::string_view seq, char16_t& unit) {
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        ucnv_toUChars(strict, out, 4, seq.data(), static_cast<int32_t>(seq.size()), &status);
    if (U_FAILURE(status) || n != 1) {
        return false;
    }
    unit = out[0];
    return true;
}

inline Converter openStrict(const char* page) {
    Converter c = open(page, false);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return c;
}

} // namespace reference
