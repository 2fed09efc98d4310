#pragma once

#include "WindowSession.h"

#include <QObject>

class QLabel;
class QStatusBar;

namespace velmo::shell {

// The status bar: the message panel, and the permanent fields on its right: the caret's line
// and column, the encoding of what the editor shows, and the pack's state.
class EditorStatusFeature : public QObject {
    Q_OBJECT
public:
    explicit EditorStatusFeature(WindowSession& hub);

    [[nodiscard]] QStatusBar* statusBar() const { return statusBar_; }

private:
    void showCaretPlace();
    void showHeld();

    WindowSession& hub_;
    QStatusBar* statusBar_ = nullptr;
    QLabel* caretPlace_ = nullptr;
    QLabel* encoding_ = nullptr;
    QLabel* packState_ = nullptr;
};

} // namespace velmo::shell
