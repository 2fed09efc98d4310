#include "ChineseForms.h"

#include "CodePage.h"
#include "EncodingMessages.h"

#include <memory>
#include <opencc/SimpleConverter.hpp>

namespace velmo::encoding::detail {
namespace {

// Loading a configuration reads its dictionaries (tens of milliseconds). Each thread that
// converts keeps its own converter: the pieces of a large text are converted side by side, and
// converters that share nothing cannot wait on one another.
std::unique_ptr<const opencc::SimpleConverter> load(const char* configName) {
    try {
        return std::make_unique<const opencc::SimpleConverter>(configName);
    } catch (const std::exception& e) {
        throw EncodingError({messages::kNoOpenCCConfiguration, {configName, e.what()}});
    }
}

const opencc::SimpleConverter& simplifier() {
    thread_local const auto c = load("tw2s.json");
    return *c;
}

const opencc::SimpleConverter& traditionalizer() {
    thread_local const auto c = load("s2tw.json");
    return *c;
}

} // namespace

std::string toSimplifiedUtf8(std::string_view utf8) {
    return simplifier().Convert(utf8.data(), utf8.size());
}

std::string toTraditionalUtf8(std::string_view utf8) {
    return traditionalizer().Convert(utf8.data(), utf8.size());
}

} // namespace velmo::encoding::detail
