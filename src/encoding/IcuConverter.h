#pragma once

#include "CodePage.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace velmo::encoding::detail {

struct ConverterCloser {
    void operator()(UConverter* converter) const;
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// An ICU converter for the page, with the platform's best-fit results (ICU's fallback mappings
// on) and "?" for a character without any form; an EncodingError when ICU lacks the page.
[[nodiscard]] Converter openConverter(CodePage page);

// Where a page's entry lies in a table that keeps one per page.
[[nodiscard]] constexpr std::size_t pageSlot(CodePage page) {
    return page == CodePage::Big5 ? 0 : 1;
}
inline constexpr std::size_t kPageSlots = 2;

// One ICU converter for a page, set up the way every conversion here uses it: the platform's
// best-fit results (ICU's fallback mappings on) and "?" for a character without any form.
class IcuConverter {
public:
    explicit IcuConverter(CodePage page);
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    // Invalid sequences become U+FFFD.
    [[nodiscard]] std::u16string toUnicode(std::string_view bytes);
    // Fails (returns false) at the first invalid or unassigned sequence instead of substituting.
    [[nodiscard]] bool toUnicodeStrict(std::string_view bytes, std::u16string& out);
    [[nodiscard]] std::string fromUnicode(std::u16string_view text);

private:
    Converter lenient_;
    Converter strict_;
};

// The calling thread's converter for the page (ICU converters are not shareable across threads).
[[nodiscard]] IcuConverter& threadConverter(CodePage page);

} // namespace velmo::encoding::detail
