#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>

namespace velmo::shell {
namespace {
// The frame (title bar, borders) is not known before the window is shown: room is left for it.
const QSize kFrameRoom(40, 60);
} // namespace

WindowPlacement::WindowPlacement(QMainWindow* window, settings::SettingsFile& settingsFile)
    : QObject(window), window_(window), settingsFile_(settingsFile) {
    window_->installEventFilter(this);
}

QRect WindowPlacement::fitted(const QRect& wanted, const QRect& available, const QSize& least,
                              const QSize& frame) {
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = wanted.size().boundedTo(room).expandedTo(least.boundedTo(room));
    QRect placed(wanted.topLeft(), size);
    placed.moveLeft(std::clamp(
        placed.left(), available.left(),
        std::max(available.left(), available.right() - frame.width() - size.width() + 1)));
    placed.moveTop(std::clamp(
        placed.top(), available.top(),
        std::max(available.top(), available.bottom() - frame.height() - size.height() + 1)));
    return placed;
}

void WindowPlacement::place(const settings::Settings& stored) {
    // The least size the controls need, as they will be shown.
    window_->ensurePolished();
    if (QLayout* layout = window_->layout()) {
        layout->activate();
    }
    if (!stored.WindowGeometry.isEmpty() && window_->restoreGeometry(stored.WindowGeometry)) {
        window_->restoreState(stored.WindowState);
        keepOnScreen();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // At the first start: two thirds of the screen's width and three quarters of its height, in
    // its middle.
    const QRect available = screen->availableGeometry();
    const QSize wanted(available.width() * 2 / 3, available.height() * 3 / 4);
    QRect placed(QPoint(), wanted);
    placed.moveCenter(available.center());
    placed = fitted(placed, available, window_->minimumSizeHint(), kFrameRoom);
    window_->resize(placed.size());
    window_->move(placed.topLeft());
}

// A window saved on a larger screen, or at a smaller scale, comes back within the screen it
// opens on.
void WindowPlacement::keepOnScreen() {
    if (window_->isMaximized() || window_->isFullScreen()) {
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(window_->geometry().center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect placed = fitted(window_->geometry(), screen->availableGeometry(),
                                window_->minimumSizeHint(), kFrameRoom);
    if (placed != window_->geometry()) {
        window_->resize(placed.size());
        window_->move(placed.topLeft());
    }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // Once shown, the frame is known: the whole window, frame and all, stays on the screen.
    if (watched == window_ && event->type() == QEvent::Show) {
        keepOnScreen();
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::remember() {
    try {
        settingsFile_.writeWindow(window_->saveGeometry(), window_->saveState());
    } catch (const settings::SettingsError&) {
        // The window's size is a convenience: a settings file that cannot be written does not
        // keep the program open.
    }
}

} // namespace velmo::shell
