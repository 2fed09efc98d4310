#pragma once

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
            Absent,   // first search from the top found nothing: the selection just goes
        };
        Outcome outcome;
        int position = -1;
    };

    // One search step for `needle` in `text`.
    [[nodiscard]] Step next(const QString& text, const QString& needle);
    // The search field was left: a changed text starts at the top again.
    void fieldLeft(const QString& fieldText);

    // The state, as the window keeps it.
    int FindPos = -1;
    QString FindText;
    bool FindFromTop = true;
};

} // namespace velmo::editor
