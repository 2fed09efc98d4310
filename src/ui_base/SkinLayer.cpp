/*
 * Reads the style sheet once, at construction, and keeps the text; a file that is missing,
 * unreadable or empty leaves it empty, and skin() does nothing.
 */
#include "SkinLayer.h"

#include "DataFiles.h"

#include <QFile>
#include <QWidget>

namespace velmo::ui {

SkinLayer::SkinLayer(QObject* parent) : QObject(parent) {
    QFile file(dataFile(QString::fromLatin1(kFileName), DataSearch::CurrentFolderFirst));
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
