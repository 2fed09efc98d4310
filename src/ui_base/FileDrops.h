#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace velmo::ui {

// Files dragged onto a window: the one local file a drag brings is opened when the window takes
// it, on every widget watched (the window, and a text pane whose own drop would type the file's
// name in). Any other drag goes on to the widget as usual, so text dragged within a pane still
// moves. The file is opened after the drag has ended: a question the opening asks must not
// hold the program the file came from.
class FileDrops : public QObject {
public:
    // Whether the window takes `path` now (its kind of file, and the window not busy).
    using Takes = std::function<bool(const QString& path)>;
    using Open = std::function<void(const QString& path)>;

    FileDrops(QObject* parent, Takes takes, Open open);

    // Drops on `widget` (and drags over it) are looked at first; the widget accepts drops.
    void watch(QWidget* widget);

    // The one local file `data` brings when the window takes it, or nothing.
    [[nodiscard]] QString fileOf(const QMimeData* data) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Takes takes_;
    Open open_;
};

} // namespace velmo::ui
