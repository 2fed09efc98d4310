#pragma once

#include "CodePage.h"

#include <string>
#include <string_view>

struct UConverter;

namespace velmo::encoding::detail {

// One ICU converter for a page, set up the way every conversion here uses it: the platform's
// best-fit results (ICU's fallback mappings on) and "?" for a character without any form.
class IcuConverter {
public:
    explicit IcuConverter(CodePage page);
    ~IcuConverter();
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    // Invalid sequences become U+FFFD.
    [[nodiscard]] std::u16string toUnicode(std::string_view bytes);
    // Fails (returns false) at the first invalid or unassigned sequence instead of substituting.
    [[nodiscard]] bool toUnicodeStrict(std::string_view bytes, std::u16string& out);
    [[nodiscard]] std::string fromUnicode(std::u16string_view text);

private:
    UConverter* lenient_ = nullptr;
    UConverter* strict_ = nullptr;
};

// The calling thread's converter for the page (ICU converters are not shareable across threads).
[[nodiscard]] IcuConverter& threadConverter(CodePage page);

} // namespace velmo::encoding::detail
