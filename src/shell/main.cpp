#include "MainWindow.h"
#include "Prompts.h"
#include "Settings.h"
#include "VelmoApplication.h"

int main(int argc, char** argv) {
    velmo::ui::VelmoApplication app(argc, argv);
    velmo::ui::DesktopPrompts prompts;
    velmo::shell::MainWindow form(
        velmo::settings::processSettings(),
        velmo::settings::SettingsFile(velmo::settings::SettingsFile::defaultPath()), prompts);
    form.show();
    return app.exec();
}
