#pragma once

// Checks of the phrases the layers below the windows hand up: their kinds, and their texts with
// the data facts taken out.
#include "Catalogue.h"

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

} // namespace testsupport
