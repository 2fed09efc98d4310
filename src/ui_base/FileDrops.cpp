/*
 * Filters the drag events of watched widgets and puts enter, move and drop to the same test,
 * fileOf, so the takes callback is asked anew at each stage. A file that passes is accepted and,
 * on the drop, handed to the open callback.
 */
#include "FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace velmo::ui {

FileDrops::FileDrops(QObject* parent, Takes takes, Open open)
    : QObject(parent), takes_(std::move(takes)), open_(std::move(open)) {}

void FileDrops::watch(QWidget* widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

QString FileDrops::fileOf(const QMimeData* data) const {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) {
        return {};
    }
    const QString path = url.toLocalFile();
    return takes_(path) ? path : QString();
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QObject::eventFilter(watched, event);
    }
    // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so this cast holds for all
    // three types.
    auto* drag = static_cast<QDropEvent*>(event);
    const QString path = fileOf(drag->mimeData());
    if (path.isEmpty()) {
        return QObject::eventFilter(watched, event);
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
        // The path is captured by value because the event is gone when the call runs.
        QMetaObject::invokeMethod(
            this, [this, path] { open_(path); }, Qt::QueuedConnection);
    }
    return true;
}

} // namespace velmo::ui
