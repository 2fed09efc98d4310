#pragma once

#include "ModdingError.h"

#include <string>
#include <string_view>

namespace velmo::modding {

// The lines of a text file the modding commands read (manifest, patch), numbered for messages.
// Lines end in LF or CR LF; the last one may lack it. A line holding a lone CR, a zero byte or
// anything that is not UTF-8 is refused: nothing the writers write holds one.
class NumberedLines {
public:
    // `fileWord` names the file in messages: "清单", "补丁".
    NumberedLines(std::string_view text, std::string fileWord);

    [[nodiscard]] bool atEnd() const { return text_.empty(); }
    // The next line without its line end; a ModdingError for a line refused as above.
    [[nodiscard]] std::string_view next();
    // "<file>第 N 行：<what>" for the line last read.
    [[nodiscard]] ModdingError error(const std::string& what) const;

private:
    std::string_view text_;
    std::string fileWord_;
    std::size_t number_ = 0;
};

} // namespace velmo::modding
