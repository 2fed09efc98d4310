#include "TextSearch.h"

namespace velmo::editor {

TextSearch::Step TextSearch::next(const QString& text, const QString& needle) {
    FindText = needle;
    if (text.isEmpty() || needle.isEmpty()) {
        return {Step::Outcome::Nothing};
    }
    if (FindFromTop) {
        FindFromTop = false;
        FindPos = static_cast<int>(text.indexOf(needle));
        return {FindPos < 0 ? Step::Outcome::Absent : Step::Outcome::Found, FindPos};
    }
    // From one character after the last start: every occurrence in turn, overlapping or
    // adjacent ones too, up to one that ends the text.
    const auto at = text.indexOf(needle, FindPos + 1);
    if (at < 0) {
        FindFromTop = true;
        return {Step::Outcome::NotFound};
    }
    FindPos = static_cast<int>(at);
    return {Step::Outcome::Found, FindPos};
}

void TextSearch::fieldLeft(const QString& fieldText) {
    if (fieldText != FindText) {
        FindFromTop = true;
    }
}

} // namespace velmo::editor
