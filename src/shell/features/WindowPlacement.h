#pragma once

#include "Settings.h"

#include <QObject>
#include <QRect>
#include <QSize>

class QMainWindow;

namespace velmo::shell {

// Where the main window lies: as it was at the last close, within the screen it opens on, or at
// the first start a good share of that screen; its size and docks written at the close.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    WindowPlacement(QMainWindow* window, settings::SettingsFile& settingsFile);

    // Before the window is first shown.
    void place(const settings::Settings& stored);
    // As the window closes.
    void remember();

    // `wanted` (a window's frame, `frame` more than its contents on each side) moved and
    // shrunk until it lies within `available`, no smaller than `least`.
    [[nodiscard]] static QRect fitted(const QRect& wanted, const QRect& available,
                                      const QSize& least, const QSize& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepOnScreen();

    QMainWindow* window_;
    settings::SettingsFile& settingsFile_;
};

} // namespace velmo::shell
