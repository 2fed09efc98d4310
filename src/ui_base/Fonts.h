#pragma once

#include <QString>

class QWidget;

namespace velmo::ui {

// The design fonts are those of a Chinese Windows desktop ("黑体", "宋体", "MS Serif" ...).
// Elsewhere an installed font stands in for each, chosen once: asking the font system for a
// family it lacks makes it sort every installed font for a fallback, each time. GUI thread only.
[[nodiscard]] QString installedFamily(const char* designFamily);

// The editor font of the settings: `family` (an empty one keeps the widget's) at `points` (a
// size that is not positive keeps the widget's).
void applyFont(QWidget* widget, const QString& family, int points);

// Makes Qt resolve each design font to the same stand-ins (a sans face for "MS Sans Serif", a
// serif one for "MS Serif"), so that a font asked for by its design name looks as designed.
// Called once at start-up by the application object.
void substituteDesignFonts();

} // namespace velmo::ui
