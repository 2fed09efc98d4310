#include "Prompts.h"
#include "Settings.h"
#include "Uread.h"
#include "VelmoApplication.h"

int main(int argc, char** argv) {
    velmo::shell::VelmoApplication app(argc, argv);
    velmo::shell::DesktopPrompts prompts;
    velmo::shell::TForm1 form(velmo::shell::processSettings(),
                              velmo::shell::SettingsFile(velmo::shell::SettingsFile::defaultPath()),
                              prompts);
    form.show();
    return app.exec();
}
