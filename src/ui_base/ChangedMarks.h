#pragma once

class QIcon;
class QColor;

namespace velmo::ui {

// How a record that differs from the original pack is marked in the lists, the table and the
// record browser: a dot before it and another colour (and "已修改" for assistive tools, which
// the marking code sets).
[[nodiscard]] const QIcon& changedMark();
[[nodiscard]] QColor changedColour();
// How a value outside its key's schema is marked in the table: a small triangle before it and
// another colour (the tool tip and the accessible description say why).
[[nodiscard]] const QIcon& warningMark();
[[nodiscard]] QColor warningColour();

} // namespace velmo::ui
