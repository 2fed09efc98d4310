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

} // namespace velmo::ui
