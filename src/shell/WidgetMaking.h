#pragma once

#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QStyle>

namespace velmo::shell {

// The window's controls keep their historical object names (Memo1, ComboBox1, Bsave ...), so
// that tests and accessibility tools find them.
template <class Widget>
Widget* named(Widget* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// A label's accessible text is its current text: it gets no name of its own.
inline QLabel* label(const char* objectName, const QString& text = {}) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

inline QPushButton* button(const char* objectName, const QString& caption,
                           const QString& accessibleName) {
    return named(new QPushButton(caption), objectName, accessibleName);
}

// The desktop theme's icon `name`, or else the style's `fallback` (a desktop without an icon
// theme still shows the toolbar's pictures).
[[nodiscard]] QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback);

// The font `family` stands for on this system (its installed stand-in), `pixels` high.
[[nodiscard]] QFont fontOf(const char* family, int pixels);

} // namespace velmo::shell
