// The editor's start-up with a known pack (settings file given), shown, then the process ends.
#include "MainWindow.h"
#include "Prompts.h"
#include "Settings.h"
#include "VelmoApplication.h"

#include <QTimer>

int main(int argc, char** argv) {
    velmo::ui::VelmoApplication app(argc, argv);
    velmo::ui::DesktopPrompts prompts;
    velmo::shell::MainWindow form(velmo::settings::processSettings(),
                                  velmo::settings::SettingsFile(QString::fromLocal8Bit(argv[1])),
                                  prompts);
    form.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
