#include "TextSearch.h"

namespace velmo::editor {

TextSearch::Step TextSearch::next(const QString& text, const QString& needle) {
    const bool newText = needle != FindText;
    FindText = needle;
    if (text.isEmpty()) {
        return {Step::Outcome::Nothing};
    }
    if (needle.isEmpty()) {
        // Nothing to look for, which occurs nowhere: the first step (from the top, or just
        // after the field was emptied) takes the selection away, the next says that nothing was
        // found and starts at the top again, as for any text that does not occur.
        FindPos = -1;
        FindFromTop = !(FindFromTop || newText);
        return {FindFromTop ? Step::Outcome::NotFound : Step::Outcome::Absent};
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
    // next() overwrites FindText, so a new needle restarts at the top only if it comes here first.
    if (fieldText != FindText) {
        FindFromTop = true;
    }
}

QList<int> TextSearch::occurrences(const QString& text, const QString& needle) {
    QList<int> found;
    if (needle.isEmpty()) {
        return found;
    }
    for (auto at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        found.append(static_cast<int>(at));
    }
    return found;
}

TextSearch::Count TextSearch::countAt(const QString& text, const QString& needle, int position) {
    const QList<int> found = occurrences(text, needle);
    // indexOf gives -1 where no occurrence starts, which + 1 turns into 0.
    return {static_cast<int>(found.indexOf(position)) + 1, static_cast<int>(found.size())};
}

int TextSearch::following(const QString& text, const QString& needle, int from) {
    if (needle.isEmpty()) {
        return -1;
    }
    auto at = text.indexOf(needle, from);
    if (at < 0) {
        at = text.indexOf(needle);
    }
    return static_cast<int>(at);
}

QList<int> TextSearch::replacementPlaces(const QString& text, const QString& needle) {
    QList<int> places;
    // An empty needle would keep the loop below in place for ever, its step being the needle's
    // size.
    if (needle.isEmpty()) {
        return places;
    }
    // "aa" in "aaaa" gives 0 and 2 here, but 0, 1 and 2 in occurrences().
    for (auto at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size())) {
        places.append(static_cast<int>(at));
    }
    return places;
}

QString TextSearch::replacedAll(const QString& text, const QString& needle,
                                const QString& replacement) {
    QString replaced = text;
    const QList<int> places = replacementPlaces(text, needle);
    // Back to front, so that a replacement of another length does not shift the places still to be
    // done.
    for (auto place = places.crbegin(); place != places.crend(); ++place) {
        replaced.replace(*place, needle.size(), replacement);
    }
    return replaced;
}

} // namespace velmo::editor
