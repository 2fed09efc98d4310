#include "Catalogue.h"

#include <atomic>
#include <cstdlib>
#include <vector>

namespace velmo::messages {
namespace {

std::atomic<Language> current{Language::Chinese};

// The first language a locale value names: "en_US.UTF-8" and "en:zh_CN" are English.
bool namesEnglishFirst(std::string_view value) {
    const std::string_view first = value.substr(0, value.find(':'));
    return first == "en" || first.starts_with("en_") || first.starts_with("en.") ||
           first.starts_with("en@") || first.starts_with("en-");
}

} // namespace

Language languageFromEnvironment() {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return namesEnglishFirst(value) ? Language::English : Language::Chinese;
        }
    }
    return Language::Chinese;
}

void setLanguage(Language language) {
    current = language;
}

Language language() {
    return current;
}

std::string text(const Message& message, std::initializer_list<std::string> facts) {
    const std::string_view pattern =
        language() == Language::English ? message.english : message.chinese;
    const std::vector<std::string> given(facts);
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < given.size()) {
            out += given[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string text(const CountedMessage& message, std::int64_t count) {
    const std::string_view english = count == 1 ? message.englishOne : message.englishOther;
    return text(Message{message.chinese, english}, {std::to_string(count)});
}

} // namespace velmo::messages
