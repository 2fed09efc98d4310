#pragma once

#include <QList>
#include <QString>

namespace velmo::editor {

// Find-next over the editor's characters. The caret goes to the start of each occurrence in
// turn; after the last one the user is told, and the next search starts at the top again.
class TextSearch {
public:
    struct Step {
        enum class Outcome {
            Nothing,  // empty editor or empty search text: nothing happens
            Found,    // caret at `position`
            NotFound, // tell the user; the next search starts at the top
            Absent,   // first search from the top found nothing, or the search text is empty:
                      // the selection just goes
        };
        Outcome outcome;
        int position = -1;
    };

    // One search step for `needle` in `text`.
    [[nodiscard]] Step next(const QString& text, const QString& needle);
    // The search field was left: a changed text starts at the top again.
    void fieldLeft(const QString& fieldText);

    // Where each occurrence of `needle` starts in `text`, in the order find-next visits them
    // (overlapping ones too).
    [[nodiscard]] static QList<int> occurrences(const QString& text, const QString& needle);
    // Which occurrence starts at `position` (1-based; 0 when none does) and how many there are:
    // "第 2 处，共 5 处".
    struct Count {
        int number = 0;
        int total = 0;
    };
    [[nodiscard]] static Count countAt(const QString& text, const QString& needle, int position);
    // The first occurrence at `from` or after it, else the first from the top; -1 when none.
    [[nodiscard]] static int following(const QString& text, const QString& needle, int from);

    // Replace all: the occurrences from the top, each after the end of the one before.
    [[nodiscard]] static QList<int> replacementPlaces(const QString& text, const QString& needle);
    [[nodiscard]] static QString replacedAll(const QString& text, const QString& needle,
                                             const QString& replacement);

    // The state, as the window keeps it.
    int FindPos = -1;
    QString FindText;
    bool FindFromTop = true;
};

} // namespace velmo::editor
