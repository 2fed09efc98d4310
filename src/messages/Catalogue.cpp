/*
 * Turns catalogue entries into strings, in the language of the process or in one the caller names.
 * The language picks a pattern, and substitute() puts the facts into it. A Phrase asks its Facts
 * for their text and a Fact may itself hold a Phrase or a list of them, so rendering recurses with
 * one language handed down throughout. The process language is the one piece of shared state; it
 * is read when a text is rendered, so setLanguage() does not alter strings already made.
 */
#include "Catalogue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace velmo::messages {
namespace {

// Atomic, so one thread may set the language while another renders; a rendering reads it once and
// cannot mix languages.
std::atomic<Language> current{Language::Chinese};

// The first language a locale value names: "en_US.UTF-8" and "en:zh_CN" are English.
bool namesEnglishFirst(std::string_view value) {
    const std::string_view first = value.substr(0, value.find(':'));
    // "en" must stand alone or be followed by a separator, so a longer code such as "enm" does not
    // count as English.
    return first == "en" || first.starts_with("en_") || first.starts_with("en.") ||
           first.starts_with("en@") || first.starts_with("en-");
}

} // namespace

Language languageFromEnvironment() {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first one with a value decides alone:
        // LANGUAGE=zh_CN:en gives Chinese even when LANG is en_US.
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

namespace {

// `pattern` with "%1" … "%9" replaced by the facts that are given; the others stay as they are.
template <typename FactText>
std::string substitute(std::string_view pattern, std::size_t count, const FactText& factText) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // "%3" with two facts fails the last test (2 < 2) and is copied as it stands. One digit is
        // read, so "%12" is fact 1 followed by "2".
        if (pattern[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < count) {
            // The fact goes straight to the output and is not scanned again, so a path containing
            // "%1" stays intact.
            out += factText(static_cast<std::size_t>(next - '1'));
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string_view patternOf(const Message& message, Language language) {
    return language == Language::English ? message.english : message.chinese;
}

} // namespace

std::string text(const Message& message, std::initializer_list<std::string> facts) {
    // Without facts the text is its pattern as it stands (velmo-pack's help texts, built for
    // every command at start-up).
    if (facts.size() == 0) {
        return std::string(patternOf(message, language()));
    }
    const std::vector<std::string> given(facts);
    return substitute(patternOf(message, language()), given.size(),
                      [&](std::size_t n) -> const std::string& { return given[n]; });
}

std::string text(const CountedMessage& message, std::int64_t count) {
    // Zero and negative counts take the "other" form.
    const std::string_view english = count == 1 ? message.englishOne : message.englishOther;
    return text(Message{message.chinese, english}, {std::to_string(count)});
}

Fact::Fact(std::string data) : value_(std::move(data)) {}

Fact::Fact(const char* data) : value_(std::string(data)) {}

// Held by pointer because Fact and Phrase contain each other; copies of the fact share the one
// phrase.
Fact::Fact(const Message& message) : value_(std::make_shared<const Phrase>(message)) {}

Fact::Fact(Phrase phrase) : value_(std::make_shared<const Phrase>(std::move(phrase))) {}

Fact::Fact(SystemReason reason) : value_(reason) {}

Fact::Fact(PhraseList list) : value_(std::make_shared<const PhraseList>(std::move(list))) {}

const Phrase* Fact::phrase() const {
    const auto* held = std::get_if<std::shared_ptr<const Phrase>>(&value_);
    return held != nullptr ? held->get() : nullptr;
}

const PhraseList* Fact::list() const {
    const auto* held = std::get_if<std::shared_ptr<const PhraseList>>(&value_);
    return held != nullptr ? held->get() : nullptr;
}

std::string Fact::text(Language language) const {
    if (const auto* data = std::get_if<std::string>(&value_)) {
        return *data;
    }
    if (const auto* phrase = std::get_if<std::shared_ptr<const Phrase>>(&value_)) {
        return (*phrase)->text(language);
    }
    if (const auto* reason = std::get_if<SystemReason>(&value_)) {
        return std::strerror(reason->error);
    }
    const PhraseList& list = *std::get<std::shared_ptr<const PhraseList>>(value_);
    std::string out;
    for (const Phrase& item : list.items) {
        // The separator waits until something has been written, so leading items that render as
        // empty bring none.
        if (!out.empty() && list.separator != nullptr) {
            out += patternOf(*list.separator, language);
        }
        out += item.text(language);
    }
    return out;
}

Phrase::Phrase(const Message& message, std::initializer_list<Fact> facts)
    : message_(&message), facts_(facts) {}

Phrase::Phrase(const CountedMessage& message, std::int64_t count, std::initializer_list<Fact> facts)
    : counted_(&message), count_(count), facts_(facts) {}

std::string Phrase::text(Language language) const {
    std::string_view pattern;
    std::vector<const Fact*> given;
    // given holds addresses, so this local must live until substitute() has returned.
    const Fact count(std::to_string(count_));
    if (counted_ != nullptr) {
        pattern = language == Language::Chinese ? counted_->chinese
                  : count_ == 1                 ? counted_->englishOne
                                                : counted_->englishOther;
        // The count takes "%1", which moves the stored facts up by one: facts()[0] fills "%2"
        // here, but "%1" in a plain message.
        given.push_back(&count);
    } else {
        pattern = patternOf(*message_, language);
    }
    for (const Fact& fact : facts_) {
        given.push_back(&fact);
    }
    return substitute(pattern, given.size(),
                      [&](std::size_t n) { return given[n]->text(language); });
}

std::string text(const Phrase& phrase) {
    return phrase.text(language());
}

std::string text(const Phrase& phrase, Language language) {
    return phrase.text(language);
}

std::string text(const std::optional<Phrase>& phrase) {
    return phrase ? phrase->text(language()) : std::string();
}

// what() is rendered here and keeps that language; phrase() can still be rendered in either one
// later.
PhraseError::PhraseError(const Phrase& phrase)
    : std::runtime_error(text(phrase)), phrase_(std::make_shared<const Phrase>(phrase)) {}

} // namespace velmo::messages
