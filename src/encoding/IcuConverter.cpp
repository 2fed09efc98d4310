/*
 * Converts text between the two Chinese code pages, UTF-16 and UTF-8 through ICU. Code page work
 * goes through a pair of converters per page, opened on first use and kept per thread: one
 * substitutes for bad input, the other stops at it. The UTF-8 functions need no converter and hold
 * no state. Results are written into a string sized for the worst case, then trimmed to the length
 * ICU reports.
 */
#include "IcuConverter.h"

#include "EncodingMessages.h"

#include <array>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace velmo::encoding {

const char* codePageName(CodePage page) {
    return page == CodePage::Big5 ? "windows-950-2000" : "windows-936-2000";
}

namespace detail {

void ConverterCloser::operator()(UConverter* converter) const {
    ucnv_close(converter);
}

Converter openConverter(CodePage page) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(codePageName(page), &status));
    // The handle already belongs to `c`, so a throw here leaks nothing.
    if (U_FAILURE(status)) {
        throw EncodingError({messages::kNoIcuConverter, {codePageName(page), u_errorName(status)}});
    }
    ucnv_setFallback(c.get(), true);
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    return c;
}

namespace {

// ICU warnings are negative codes and pass; only positive ones, the errors, throw.
void throwOnFailure(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) {
        throw EncodingError({messages::kIcuFailed, {what, u_errorName(status)}});
    }
}

} // namespace

// The callback is part of a converter's state, so each behaviour gets its own converter instead of
// switching one back and forth.
IcuConverter::IcuConverter(CodePage page)
    : lenient_(openConverter(page)), strict_(openConverter(page)) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(strict_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    throwOnFailure(status, "setting up a strict ICU converter");
}

std::u16string IcuConverter::toUnicode(std::string_view bytes) {
    // A byte never yields more than one UTF-16 unit in these pages; the retry covers the rest.
    std::u16string out(bytes.size() + 1, u'\0');
    for (;;) {
        // Reset on every pass: ICU calls do nothing when handed a status that already holds an
        // error.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_toUChars(lenient_.get(), out.data(), static_cast<int32_t>(out.size()),
                          bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU still returns the full length needed, so the second pass fits; the
            // extra unit is for the terminator.
            out.assign(static_cast<std::size_t>(n) + 1, u'\0');
            continue;
        }
        throwOnFailure(status, "decoding");
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
}

bool IcuConverter::toUnicodeStrict(std::string_view bytes, std::u16string& out) {
    out.assign(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(strict_.get(), out.data(), static_cast<int32_t>(out.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // Overflow counts as failure too; there is no retry, and `out` is left empty.
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    return true;
}

std::string IcuConverter::fromUnicode(std::u16string_view text) {
    // Two bytes per unit at most: two units, one double-byte and one ASCII, get a buffer of 5 and
    // are trimmed to 3.
    std::string out(2 * text.size() + 1, '\0');
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_fromUChars(lenient_.get(), out.data(), static_cast<int32_t>(out.size()),
                            text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(n) + 1, '\0');
            continue;
        }
        throwOnFailure(status, "encoding");
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
}

IcuConverter& threadConverter(CodePage page) {
    thread_local std::array<std::unique_ptr<IcuConverter>, kPageSlots> converters;
    auto& slot = converters[pageSlot(page)];
    // If construction throws, the slot stays empty and the next call tries again.
    if (!slot) {
        slot = std::make_unique<IcuConverter>(page);
    }
    return *slot;
}

} // namespace detail

std::string toUtf8(std::u16string_view text) {
    // A BMP unit takes up to three bytes and a surrogate pair four for its two units, so this
    // never overflows.
    std::string out(3 * text.size() + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    detail::throwOnFailure(status, "converting to UTF-8");
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    // No UTF-8 byte yields more than one unit: a four-byte character becomes two.
    std::u16string out(text.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    detail::throwOnFailure(status, "converting from UTF-8");
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace velmo::encoding
