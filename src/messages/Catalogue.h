#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

class Phrase;

// The reason a system call gave, as its errno value: put into words (strerror) when the phrase
// is rendered, not when it is made.
struct SystemReason {
    int error = 0;
};

// Phrases shown one after another with `separator` between them ("offset 1, length 2; offset 3,
// length 4"). `separator` is a catalogue entry.
struct PhraseList {
    std::vector<Phrase> items;
    const Message* separator = nullptr;
};

// One fact of a phrase, put in place of its "%n": data shown as it stands in either language (a
// path, a number), another phrase (rendered in the same language), a system's reason, or a list
// of phrases.
class Fact {
public:
    Fact(std::string data);
    Fact(const char* data);
    Fact(const Message& message); // a catalogue entry without facts of its own
    Fact(Message&&) = delete;     // a temporary is no catalogue entry
    Fact(Phrase phrase);
    Fact(SystemReason reason);
    Fact(PhraseList list);

    // Data, when the fact is data.
    [[nodiscard]] const std::string* data() const { return std::get_if<std::string>(&value_); }
    // The phrase, when the fact is a phrase.
    [[nodiscard]] const Phrase* phrase() const;
    // The list, when the fact is a list of phrases.
    [[nodiscard]] const PhraseList* list() const;

    [[nodiscard]] std::string text(Language language) const;

private:
    std::variant<std::string, std::shared_ptr<const Phrase>, SystemReason,
                 std::shared_ptr<const PhraseList>>
        value_;
};

// What a layer below the windows says, kept as a value until the edge renders it: one entry of
// the catalogue and its facts. Its kind is the entry itself (`phrase.is(messages::kInUse)`), so
// it can be rendered in either language after the fact. The entry must be one of the catalogue's
// `inline constexpr` texts: the phrase keeps its address.
class Phrase {
public:
    Phrase(const Message& message, std::initializer_list<Fact> facts = {});
    // A text that counts: `count` is its first fact ("%1"), the others follow.
    Phrase(const CountedMessage& message, std::int64_t count,
           std::initializer_list<Fact> facts = {});
    // A temporary is no catalogue entry.
    Phrase(Message&&, std::initializer_list<Fact> = {}) = delete;
    Phrase(CountedMessage&&, std::int64_t, std::initializer_list<Fact> = {}) = delete;

    [[nodiscard]] bool is(const Message& message) const { return message_ == &message; }
    [[nodiscard]] bool is(const CountedMessage& message) const { return counted_ == &message; }
    [[nodiscard]] const std::vector<Fact>& facts() const { return facts_; }

    [[nodiscard]] std::string text(Language language) const;

private:
    const Message* message_ = nullptr;
    const CountedMessage* counted_ = nullptr;
    std::int64_t count_ = 0;
    std::vector<Fact> facts_;
};

// The phrase in the current language, or in `language`.
[[nodiscard]] std::string text(const Phrase& phrase);
[[nodiscard]] std::string text(const Phrase& phrase, Language language);
// The phrase in the current language; nothing when there is none (a report with nothing to say).
[[nodiscard]] std::string text(const std::optional<Phrase>& phrase);

// A phrase that is only its one fact: data in a list of phrases (the names of columns), or a
// text that has no entry of its own.
inline constexpr Message kAsItStands{"%1", "%1"};

// A failure a layer below the windows hands up: it keeps its phrase, which the window and
// velmo-pack render in their language; what() is that phrase in the language current when it
// was thrown, for code that only passes it on.
class PhraseError : public std::runtime_error {
public:
    explicit PhraseError(const Phrase& phrase);
    [[nodiscard]] const Phrase& phrase() const { return *phrase_; }

private:
    std::shared_ptr<const Phrase> phrase_; // shared: copying an exception never throws
};

// The catalogue is this library: every sentence the program's layers below the windows give
// the user, in both languages, for the window and the command-line tool alike, one header per
// layer or command group (EncodingMessages.h, PackMessages.h, RecordMessages.h,
// ModdingMessages.h, ModsMessages.h, CliMessages.h).
} // namespace velmo::messages
