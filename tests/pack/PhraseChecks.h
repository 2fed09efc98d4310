#pragma once

// Checks of the phrases the layers below the windows hand up: their kinds, and their texts with
// the data facts taken out.
#include "Catalogue.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace testsupport {

// Any CJK character or full-width punctuation.
inline bool holdsChinese(const std::string& utf8) {
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b >= 0xE4 && b <= 0xE9) || (b == 0xEF && static_cast<unsigned char>(utf8[i + 1]) ==
                                                          0xBC)) { // CJK, full-width punctuation
            return true;
        }
    }
    return false;
}

// Whether `phrase` is `kind` or holds a phrase of that kind among its facts, at any depth.
inline bool holdsKind(const velmo::messages::Phrase& phrase, const velmo::messages::Message& kind) {
    if (phrase.is(kind)) {
        return true;
    }
    for (const velmo::messages::Fact& fact : phrase.facts()) {
        if (fact.phrase() != nullptr && holdsKind(*fact.phrase(), kind)) {
            return true;
        }
        if (fact.list() != nullptr) {
            for (const velmo::messages::Phrase& item : fact.list()->items) {
                if (holdsKind(item, kind)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// `text` without the data facts of `phrase` (paths, numbers, names), at any depth.
inline std::string withoutData(std::string text, const velmo::messages::Phrase& phrase) {
    for (const velmo::messages::Fact& fact : phrase.facts()) {
        if (const std::string* data = fact.data(); data != nullptr && !data->empty()) {
            for (std::size_t at; (at = text.find(*data)) != std::string::npos;) {
                text.erase(at, data->size());
            }
        }
        if (fact.phrase() != nullptr) {
            text = withoutData(std::move(text), *fact.phrase());
        }
        if (fact.list() != nullptr) {
            for (const velmo::messages::Phrase& item : fact.list()->items) {
                text = withoutData(std::move(text), item);
            }
        }
    }
    return text;
}

// One refusal or notice of a real operation, for a table of them.
struct PhraseRow {
    const char* what;
    const velmo::messages::Message& kind;
    const velmo::messages::Message& detail; // a phrase it holds
    std::function<std::optional<velmo::messages::Phrase>()> make;
    std::string names; // the fact both languages name
};

// The row's phrase is of its kind and holds its detail; rendered in both languages, both name
// its fact, and the English text holds no Chinese once the data facts are taken out.
inline void expectRendersInBothLanguages(const PhraseRow& row) {
    using velmo::messages::Language;
    SCOPED_TRACE(row.what);
    const std::optional<velmo::messages::Phrase> phrase = row.make();
    ASSERT_TRUE(phrase.has_value());
    EXPECT_TRUE(phrase->is(row.kind));
    EXPECT_TRUE(holdsKind(*phrase, row.detail));
    const std::string chinese = velmo::messages::text(*phrase, Language::Chinese);
    const std::string english = velmo::messages::text(*phrase, Language::English);
    EXPECT_TRUE(holdsChinese(chinese)) << chinese;
    EXPECT_NE(chinese.find(row.names), std::string::npos) << chinese;
    EXPECT_NE(english.find(row.names), std::string::npos) << english;
    EXPECT_NE(chinese, english);
    EXPECT_FALSE(holdsChinese(withoutData(english, *phrase))) << english;
}

} // namespace testsupport
