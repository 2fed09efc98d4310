#pragma once

#include <functional>

class QObject;

namespace velmo::ui {

// Runs `task` once the application's first window has been painted, in the event loop's next
// turn: for start-up work that the first frame does not show. The wait and the task end with
// `context`, should it go first; a program that never shows a window never runs the task.
void afterFirstFrame(QObject* context, std::function<void()> task);

} // namespace velmo::ui
