#pragma once

#include <QDockWidget>
#include <functional>

class QByteArray;
class QMainWindow;

namespace velmo::ui {

// A dock that makes what it holds when it is first shown, before it shows: by its menu entry,
// the window's saved state or its tab.
class DockMadeWhenShown final : public QDockWidget {
public:
    DockMadeWhenShown(const QString& title, std::function<void()> make, QWidget* parent = nullptr);

    void setVisible(bool visible) override;
    void make();

private:
    std::function<void()> make_;
};

// Whether a window state that QMainWindow::saveState wrote shows the dock named `dockName`.
[[nodiscard]] bool savedStateShows(const QByteArray& state, const QString& dockName);

// `content`, just put in `dock`, joins the Tab order where it stood when it was made with the
// window: the controls made since, which now come between the dock and it, come after it again.
void joinTabOrder(QWidget* dock, QWidget* content);

// A panel under the editor gets room for a dozen rows: the window grows while the screen has
// room, and the editor gives up the rest.
void giveRoomTo(QMainWindow* window, QDockWidget* dock);

} // namespace velmo::ui
