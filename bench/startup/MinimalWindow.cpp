// The yardstick for start-up: a plain Qt Widgets main window, shown, then the process ends.
// With an argument, the window shows one line of Chinese text, so that the fonts are loaded as
// in any window that shows text.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(688, 569);
    if (argc > 1) {
        window.setCentralWidget(new QLabel(QStringLiteral("请选择物品")));
    }
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
