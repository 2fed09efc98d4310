#pragma once

#include "Catalogue.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace velmo::ui {

// The application object. An error that no handler caught is shown, once, as a message box
// titled with the application's title, and the program keeps running.
class VelmoApplication : public QApplication {
    Q_OBJECT
public:
    VelmoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The application's title as written; applicationTitle() gives it in the language shown.
    static constexpr const char* kTitle =
        QT_TRANSLATE_NOOP("velmo::ui::VelmoApplication", "Qelvar2资料包修改程序");

private slots:
    void showWindowIcon();
};

// The application's title in the language of the user interface.
[[nodiscard]] QString applicationTitle();

// What a layer below the windows says (a refusal, a notice), in the current language.
[[nodiscard]] QString phraseText(const messages::Phrase& phrase);

// The text shown for an error nobody handled: its message with a full stop added.
[[nodiscard]] QString unhandledErrorText(const std::exception& error);
[[nodiscard]] QString unhandledErrorText(QString message);

// Shows `message` as runGuarded shows an error it caught.
void reportError(const QString& message);

// Runs `handler`, turning an error it lets through into the application's error message.
void runGuarded(const std::function<void()>& handler);

// Who shows unhandled errors (the main window sets itself; a plain message box otherwise).
void setUnhandledErrorReporter(std::function<void(const QString&)> reporter);

} // namespace velmo::ui
