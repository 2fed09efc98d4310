#include "Docks.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <utility>

namespace velmo::ui {

DockMadeWhenShown::DockMadeWhenShown(const QString& title, std::function<void()> make,
                                     QWidget* parent)
    : QDockWidget(title, parent), make_(std::move(make)) {}

void DockMadeWhenShown::setVisible(bool visible) {
    if (visible) {
        make();
    }
    QDockWidget::setVisible(visible);
}

void DockMadeWhenShown::make() {
    if (make_) {
        std::exchange(make_, {})();
    }
}

// QMainWindow::saveState writes each dock as its object name (a QDataStream string) and a byte
// of flags, the lowest for shown.
bool savedStateShows(const QByteArray& state, const QString& dockName) {
    QByteArray name;
    QDataStream out(&name, QIODevice::WriteOnly);
    out << dockName;
    const qsizetype at = state.indexOf(name);
    return at >= 0 && at + name.size() < state.size() && (state[at + name.size()] & 1) != 0;
}

void joinTabOrder(QWidget* dock, QWidget* content) {
    QWidget* window = dock->window();
    QWidget* last = nullptr;
    for (QWidget* w = content; w == content || content->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0) {
            last = w;
        }
    }
    QList<QWidget*> later;
    for (QWidget* w = dock; w != content && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0) {
            later << w;
        }
    }
    for (QWidget* w : std::as_const(later)) {
        if (last != nullptr) {
            QWidget::setTabOrder(last, w);
        }
        last = w;
    }
}

void giveRoomTo(QMainWindow* window, QDockWidget* dock) {
    QMetaObject::invokeMethod(
        window,
        [window, dock] {
            const int want = window->fontMetrics().height() * 26;
            if (dock->isHidden() || dock->height() >= want) {
                return;
            }
            const QScreen* screen = window->screen();
            const int room = screen != nullptr ? screen->availableGeometry().bottom() -
                                                     window->frameGeometry().bottom()
                                               : 0;
            // The window grows by what the panel wants and by what the controls above it have
            // given up (their gaps give way when the screen has no more room).
            QWidget* central = window->centralWidget();
            const int squeezed = std::max(0, central->sizeHint().height() - central->height());
            const int grow = std::min(want - dock->height() + squeezed, std::max(room, 0));
            if (grow > 0 && !window->isMaximized() && !window->isFullScreen()) {
                window->resize(window->width(), window->height() + grow);
            }
            window->resizeDocks({dock}, {want}, Qt::Vertical);
            // Once the window manager has given the window its new height.
            QTimer::singleShot(100, window, [window, dock, want] {
                window->resizeDocks({dock}, {want}, Qt::Vertical);
            });
        },
        Qt::QueuedConnection);
}

} // namespace velmo::ui
