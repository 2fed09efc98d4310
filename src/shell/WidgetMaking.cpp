/*
 * Makes icons and fonts with fallbacks: an icon missing from the desktop theme comes from the
 * application style, and a font family goes through ui::installedFamily.
 */
#include "WidgetMaking.h"

#include "Fonts.h"

#include <QApplication>

namespace velmo::shell {

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback) {
    const QString themed = QString::fromLatin1(name);
    return QIcon::hasThemeIcon(themed) ? QIcon::fromTheme(themed)
                                       : QApplication::style()->standardIcon(fallback);
}

QFont fontOf(const char* family, int pixels) {
    QFont f(ui::installedFamily(family));
    f.setPixelSize(pixels);
    return f;
}

} // namespace velmo::shell
