/*
 * Takes lines off the front of a text, counting them so that errors name the line last read.
 */
#include "NumberedLines.h"

#include "CodePage.h"
#include "ModdingMessages.h"

namespace velmo::modding {

NumberedLines::NumberedLines(std::string_view text, const messages::Message& lineMessage,
                             std::size_t linesBefore)
    : text_(text), lineMessage_(&lineMessage), number_(linesBefore) {}

std::string_view NumberedLines::next() {
    const std::size_t end = std::min(text_.find('\n'), text_.size());
    std::string_view line = text_.substr(0, end);
    // Without an LF, "ab" gives end 2, so 2 bytes go, not 3.
    text_.remove_prefix(std::min(end + 1, text_.size()));
    // Counted before the checks, so their errors name this line.
    ++number_;
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    // The explicit length 2 keeps the zero byte in the searched set.
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
        throw error(messages::kLoneCrOrNul);
    }
    if (encoding::toUtf8(encoding::fromUtf8(line)) != line) {
        throw error(messages::kLineNotUtf8);
    }
    return line;
}

ModdingError NumberedLines::error(messages::Fact what) const {
    return ModdingError({*lineMessage_, {std::to_string(number_), std::move(what)}});
}

} // namespace velmo::modding
