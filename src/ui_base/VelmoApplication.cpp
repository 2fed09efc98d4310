#include "VelmoApplication.h"

#include "DataFiles.h"
#include "FirstFrame.h"
#include "Fonts.h"

#include <QIcon>
#include <QMessageBox>

namespace velmo::ui {
namespace {

std::function<void(const QString&)>& reporter() {
    static std::function<void(const QString&)> r;
    return r;
}

} // namespace

VelmoApplication::VelmoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("velmo"));
    // No display name: the platform would append it to every window's caption, and the
    // captions are "错误", "提示" and each window's own title, exactly.
    setApplicationVersion(QStringLiteral(VELMO_VERSION));
    setDesktopFileName(QStringLiteral("org.velmo.Velmo"));
    substituteDesignFonts();
    // The icon is drawn by the SVG icon engine, a plug-in that takes a while to load, and a
    // window's first frame does not need it: it comes right after.
    afterFirstFrame(this, [this] { showWindowIcon(); });
}

void VelmoApplication::showWindowIcon() {
    setWindowIcon(QIcon(dataFile(QString::fromLatin1(kIconFileName))));
}

bool VelmoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportError(QString::fromUtf8(error.what()));
    }
    return false;
}

QString applicationTitle() {
    return QCoreApplication::translate("velmo::ui::VelmoApplication", VelmoApplication::kTitle);
}

QString phraseText(const messages::Phrase& phrase) {
    return QString::fromStdString(messages::text(phrase));
}

QString unhandledErrorText(const std::exception& error) {
    return unhandledErrorText(QString::fromUtf8(error.what()));
}

QString unhandledErrorText(QString text) {
    static const QString stops = QStringLiteral(".。!！?？");
    if (text.isEmpty() || !stops.contains(text.back())) {
        // A Chinese sentence takes the Chinese full stop.
        text += (!text.isEmpty() && text.back().unicode() > 0x7F) ? u'。' : u'.';
    }
    return text;
}

void reportError(const QString& message) {
    const QString text = unhandledErrorText(message);
    if (reporter()) {
        reporter()(text);
    } else {
        QMessageBox::critical(nullptr, applicationTitle(), text);
    }
}

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        reportError(QString::fromUtf8(error.what()));
    }
}

void setUnhandledErrorReporter(std::function<void(const QString&)> r) {
    reporter() = std::move(r);
}

} // namespace velmo::ui
