#include "SkinLayer.h"

#include <QFile>
#include <QWidget>

namespace velmo::ui {

SkinLayer::SkinLayer(QObject* parent) : QObject(parent) {
    QFile file(QString::fromLatin1(kFileName));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        styleSheet_ = QString::fromUtf8(file.readAll());
    }
}

void SkinLayer::skin(QWidget* window) const {
    if (active()) {
        window->setStyleSheet(styleSheet_);
    }
}

} // namespace velmo::ui
