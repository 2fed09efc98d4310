#pragma once

class QIcon;
class QColor;

namespace velmo::ui {

// How a record that differs from the original pack is marked in the lists, the table and the
// record browser: a dot before it and another colour (and "已修改" for assistive tools, which
// the marking code sets).
[[nodiscard]] const QIcon& changedMark();
[[nodiscard]] QColor changedColour();

} // namespace velmo::ui
