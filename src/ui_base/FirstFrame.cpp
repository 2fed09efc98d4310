#include "FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace velmo::ui {
namespace {

// Watches the application's windows until one is exposed. A widget window paints as it is
// exposed, so that a task posted at that moment runs after its first frame.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(QObject* context, std::function<void()> task)
        : QObject(context), task_(std::move(task)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(task_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> task_;
};

} // namespace

void afterFirstFrame(QObject* context, std::function<void()> task) {
    new FirstFrameWatch(context, std::move(task));
}

} // namespace velmo::ui
