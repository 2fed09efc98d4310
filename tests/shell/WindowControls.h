#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <stdexcept>

// The main window's controls, found by their object names as a user's tools find them.
template <class Control> Control* control(const QWidget& window, const char* objectName) {
    auto* c = window.findChild<Control*>(QString::fromLatin1(objectName));
    if (c == nullptr) {
        throw std::logic_error(std::string("no control ") + objectName);
    }
    return c;
}

inline QPlainTextEdit* Memo1(const QWidget& w) {
    return control<QPlainTextEdit>(w, "Memo1");
}
inline QPlainTextEdit* Memo2(const QWidget& w) {
    return control<QPlainTextEdit>(w, "Memo2");
}
inline QLabel* Label1(const QWidget& w) {
    return control<QLabel>(w, "Label1");
}
inline QLabel* Label2(const QWidget& w) {
    return control<QLabel>(w, "Label2");
}
inline QComboBox* ComboBox1(const QWidget& w) {
    return control<QComboBox>(w, "ComboBox1");
}
inline QComboBox* ComboBox2(const QWidget& w) {
    return control<QComboBox>(w, "ComboBox2");
}
inline QComboBox* ComboBox3(const QWidget& w) {
    return control<QComboBox>(w, "ComboBox3");
}
inline QPushButton* Bopenpak(const QWidget& w) {
    return control<QPushButton>(w, "Bopenpak");
}
inline QPushButton* Bsave(const QWidget& w) {
    return control<QPushButton>(w, "Bsave");
}
inline QPushButton* Bsavefile(const QWidget& w) {
    return control<QPushButton>(w, "Bsavefile");
}
inline QPushButton* Bsavebig5(const QWidget& w) {
    return control<QPushButton>(w, "Bsavebig5");
}
inline QPushButton* Bopenini(const QWidget& w) {
    return control<QPushButton>(w, "Bopenini");
}
inline QPushButton* Bpos(const QWidget& w) {
    return control<QPushButton>(w, "Bpos");
}
inline QLineEdit* Edit1(const QWidget& w) {
    return control<QLineEdit>(w, "Edit1");
}

// Chooses entry n of a list as the user does (activating it, also when it is already chosen).
inline void choose(QComboBox* list, int n) {
    list->setCurrentIndex(n);
    emit list->activated(n);
}
