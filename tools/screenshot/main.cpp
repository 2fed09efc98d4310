// Starts the editor with a settings file, loads the first item record, and saves a picture of
// the main window: velmo-screenshot VELMO.INI OUT.png
#include "MainWindow.h"
#include "Prompts.h"
#include "Settings.h"
#include "VelmoApplication.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VELMO.INI OUT.png\n", argv[0]);
        return 2;
    }
    velmo::ui::VelmoApplication app(argc, argv);
    velmo::ui::DesktopPrompts prompts;
    velmo::shell::MainWindow form(velmo::settings::processSettings(),
                                  velmo::settings::SettingsFile(QString::fromLocal8Bit(argv[1])),
                                  prompts);
    form.show();
    const QString out = QString::fromLocal8Bit(argv[2]);
    int status = 1;
    QTimer::singleShot(300, [&] {
        // The first item, chosen in its list as the user does.
        if (auto* items = form.findChild<QComboBox*>(QStringLiteral("ComboBox1"))) {
            items->setCurrentIndex(0);
            emit items->activated(0);
        }
        QTimer::singleShot(300, [&] {
            if (form.grab().save(out)) {
                std::printf("%s\n", qPrintable(QDir::toNativeSeparators(
                                        QFileInfo(out).absoluteFilePath())));
                status = 0;
            }
            QApplication::quit();
        });
    });
    app.exec();
    return status;
}
