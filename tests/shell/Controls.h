#pragma once

#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

// A window's control, found by its object name as a user's tools find it.
template <class Control> Control* control(const QWidget& window, const char* objectName) {
    auto* c = window.findChild<Control*>(QString::fromLatin1(objectName));
    if (c == nullptr) {
        throw std::logic_error(std::string("no control ") + objectName);
    }
    return c;
}
