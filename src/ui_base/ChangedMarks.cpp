/*
 * Paints two small icons and supplies a darker text colour to go with each. An icon is painted at
 * the first call and kept in a static, so later calls return a reference to the same one. QPixmap
 * needs the GUI application object, so neither icon may be asked for before it exists.
 */
#include "ChangedMarks.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace velmo::ui {

const QIcon& changedMark() {
    static const QIcon mark = [] {
        QPixmap dot(8, 8);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd0, 0x60, 0x00));
        painter.drawEllipse(0, 0, 8, 8);
        return QIcon(dot);
    }();
    return mark;
}

QColor changedColour() {
    return {0xa0, 0x40, 0x00};
}

const QIcon& warningMark() {
    static const QIcon mark = [] {
        QPixmap triangle(10, 10);
        triangle.fill(Qt::transparent);
        QPainter painter(&triangle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc0, 0x10, 0x40));
        // The tip is at the middle of the top edge, (5, 0), and the base runs along the bottom of
        // the 10 by 10 pixmap.
        const QPointF corners[] = {{5, 0}, {10, 10}, {0, 10}};
        painter.drawPolygon(corners, 3);
        return QIcon(triangle);
    }();
    return mark;
}

QColor warningColour() {
    return {0xa0, 0x00, 0x30};
}

} // namespace velmo::ui
