// The four conversions and the Unicode-level helpers on any bytes.
#include "CodePage.h"
#include "TextConversion.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velmo::encoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Substitutes substitutes;
    const std::string results[] = {
        convert(TextConversion::Big5ToGbk, bytes, substitutes),
        convert(TextConversion::GbkToBig5, bytes, substitutes),
        convert(TextConversion::TraditionalToSimplified, bytes.substr(0, 256), substitutes),
        convert(TextConversion::SimplifiedToTraditional, bytes.substr(0, 256), substitutes)};
    for (const std::string& r : results) {
        if (r.find('\0') != std::string::npos) {
            std::abort(); // results are cut at their first zero byte
        }
    }
    for (const CodePage page : {CodePage::Big5, CodePage::Gbk}) {
        const std::u16string text = decode(page, bytes);
        const Encoded back = encode(page, text);
        const bool stable = survivesRoundTrip(page, bytes);
        // Bytes that survive decode back to text that encodes to the very same bytes.
        if (stable && (back.bytes != bytes || !back.complete())) {
            std::abort();
        }
        const std::u16string units(reinterpret_cast<const char16_t*>(data), size / 2);
        (void)encode(page, units);
    }
    return 0;
}
