#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velmo::messages {

// The languages the program speaks: its texts are written in Chinese; English is the other.
enum class Language { Chinese, English };

// The language the user's locale asks for: English when the first preferred language is English
// (the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES or LANG), Chinese otherwise.
[[nodiscard]] Language languageFromEnvironment();

// The language every message of this process is given in; Chinese until set. The window sets it
// with its own language, the command-line tool from the environment.
void setLanguage(Language language);
[[nodiscard]] Language language();

// One text of the catalogue, in both languages; "%1" … "%9" stand for its facts.
struct Message {
    std::string_view chinese;
    std::string_view english;
};

// `message` in the current language with its facts in place.
[[nodiscard]] std::string text(const Message& message,
                               std::initializer_list<std::string> facts = {});

// A text that counts something, "%1" being the count: English says "1 byte" but "2 bytes";
// Chinese has one form for every count.
struct CountedMessage {
    std::string_view chinese;
    std::string_view englishOne;   // the count is 1
    std::string_view englishOther; // any other count
};

// `message` in the current language for `count`, with the count as its first fact.
[[nodiscard]] std::string text(const CountedMessage& message, std::int64_t count);

// The catalogue is this library: every sentence the program's layers below the windows give
// the user, in both languages, for the window and the command-line tool alike, one header per
// layer (RecordMessages.h, PackMessages.h, ModdingMessages.h, CliMessages.h).
} // namespace velmo::messages
