// The editor's start-up with a known pack (settings file given), shown, then the process ends.
#include "Prompts.h"
#include "Settings.h"
#include "Uread.h"
#include "VelmoApplication.h"

#include <QTimer>

int main(int argc, char** argv) {
    velmo::shell::VelmoApplication app(argc, argv);
    velmo::shell::DesktopPrompts prompts;
    velmo::shell::TForm1 form(velmo::shell::processSettings(),
                              velmo::shell::SettingsFile(QString::fromLocal8Bit(argv[1])), prompts);
    form.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
