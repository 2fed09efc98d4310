#pragma once

#include "Fitting.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

// Record texts with keys set, as the mods and history tests expect them.
namespace testsupport {

// `text` with the value of KEY set, then fitted to `length` on REMARK.
inline std::u16string withKeys(std::u16string text,
                               const std::map<std::u16string, std::u16string>& keys,
                               std::int64_t length) {
    for (const auto& [key, value] : keys) {
        const std::size_t at = text.find(u"\r\n" + key + u"=");
        EXPECT_NE(at, std::u16string::npos);
        const std::size_t begin = at + 2 + key.size() + 1;
        text.replace(begin, text.find(u"\r\n", begin) - begin, value);
    }
    velmo::records::Fitting fitted = velmo::records::fitKey(text, u"REMARK", length);
    EXPECT_TRUE(fitted.fitted()) << velmo::messages::text(fitted.refusal);
    return fitted.text;
}

} // namespace testsupport
