#include "NumberedLines.h"

#include "CodePage.h"

namespace velmo::modding {

NumberedLines::NumberedLines(std::string_view text, std::string fileWord)
    : text_(text), fileWord_(std::move(fileWord)) {}

std::string_view NumberedLines::next() {
    const std::size_t end = std::min(text_.find('\n'), text_.size());
    std::string_view line = text_.substr(0, end);
    text_.remove_prefix(std::min(end + 1, text_.size()));
    ++number_;
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
        throw error("行中有单独的回车或空字符");
    }
    if (encoding::toUtf8(encoding::fromUtf8(line)) != line) {
        throw error("不是有效的UTF-8");
    }
    return line;
}

ModdingError NumberedLines::error(const std::string& what) const {
    return ModdingError(fileWord_ + "第 " + std::to_string(number_) + " 行：" + what);
}

} // namespace velmo::modding
