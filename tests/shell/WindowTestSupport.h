#pragma once

#include "Controls.h"
#include "FixturePack.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <memory>

// The main window's controls, found by their object names as a user's tools find them.
inline QPlainTextEdit* Memo1(const QWidget& w) {
    return control<QPlainTextEdit>(w, "Memo1");
}
// The help, which is read rather than edited.
inline QTextEdit* Memo2(const QWidget& w) {
    return control<QTextEdit>(w, "Memo2");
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

// Types `text` key by key, Chinese characters too, as an input method delivers them.
inline void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Chooses entry n of a list as the user does (activating it, also when it is already chosen).
inline void choose(QComboBox* list, int n) {
    list->setCurrentIndex(n);
    emit list->activated(n);
}

inline QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// What a window test starts from: a fresh folder (with a fixture pack, unless told otherwise),
// fresh settings and scripted dialogs.
struct WindowFixture {
    std::unique_ptr<testsupport::TempDir> dir;
    velmo::settings::Settings settings;
    ScriptedPrompts prompts;
    velmo::fixture::FixturePack fixture;
    std::string original; // the pack's bytes as written

    void setUp(bool withPack = true) {
        dir = std::make_unique<testsupport::TempDir>();
        settings = velmo::settings::Settings{};
        prompts = ScriptedPrompts{};
        if (withPack) {
            fixture = velmo::fixture::writeFixturePack(packPath());
            original = testsupport::readWholeFile(packPath());
        }
    }
    void tearDown() { dir.reset(); }

    [[nodiscard]] std::filesystem::path packPath() const { return *dir / "game.pak"; }
    [[nodiscard]] QString settingsPath() const { return qpath(*dir / "velmo.ini"); }

    std::unique_ptr<velmo::shell::MainWindow> startWindow() {
        auto form = std::make_unique<velmo::shell::MainWindow>(
            settings, velmo::settings::SettingsFile(settingsPath()), prompts);
        form->show();
        return form;
    }
    // A window that has opened the fixture pack through the open-pack button.
    std::unique_ptr<velmo::shell::MainWindow> startWithPack() {
        auto form = startWindow();
        prompts.openAnswers = {qpath(packPath())};
        Bopenpak(*form)->click();
        return form;
    }
    // A window with the fixture pack open and original.pak of the test's folder set as its
    // original (through 设置原版数据包).
    std::unique_ptr<velmo::shell::MainWindow> startWithOriginal() {
        auto form = startWithPack();
        prompts.openAnswers = {qpath(*dir / "original.pak")};
        control<QAction>(*form, "Nsetoriginal")->trigger();
        return form;
    }
    // A window with the fixture pack open, item `entry` in the editor, active for shortcuts.
    std::unique_ptr<velmo::shell::MainWindow> activeWithItem(int entry) {
        auto form = startWithPack();
        choose(ComboBox1(*form), entry);
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get())) {
            qWarning("the window did not become active");
        }
        Memo1(*form)->setFocus();
        return form;
    }
    // The pack as written, with item record n replaced by `record`.
    [[nodiscard]] std::string packWithItemRecord(std::size_t n, const std::string& record) const {
        std::string expected = original;
        expected.replace(static_cast<std::size_t>(fixture.itemStarts[n]), record.size(), record);
        return expected;
    }
};
