#include "RecentFilesFeature.h"

#include "FileDrops.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>

namespace velmo::shell {

RecentFilesFeature::RecentFilesFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    menu_ = new QMenu(tr("最近打开(&R)"), hub_.window());
    menu_->setObjectName(QStringLiteral("recentMenu"));
    menu_->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    showRecentFiles();
    connect(&hub_, &WindowSession::settingsRead, this, &RecentFilesFeature::showRecentFiles);
    // The pack opened at start is in the list too; where it stands already, it stays.
    connect(&hub_, &WindowSession::packOpened, this, [this](const QString& path, bool restored) {
        if (!restored || !hub_.settings().RecentFiles.contains(path)) {
            remember(path);
        }
    });
    connect(&hub_, &WindowSession::iniFileOpened, this, &RecentFilesFeature::remember);

    // A pack or INI file dragged onto the window, or onto the editor (where it would otherwise
    // be typed in as its name), is opened.
    auto* drops = new ui::FileDrops(
        hub_.window(),
        [](const QString& path) {
            return WindowSession::isIniFileName(path) ||
                   QFileInfo(path).suffix().compare(QStringLiteral("pak"), Qt::CaseInsensitive) ==
                       0;
        },
        [this](const QString& path) { hub_.run([this, path] { hub_.openFile(path); }); });
    drops->watch(hub_.window());
    drops->watch(hub_.editor()->viewport());
}

void RecentFilesFeature::remember(const QString& path) {
    // velmo.ini holds one line per value.
    if (path.contains(u'\n') || path.contains(u'\r')) {
        return;
    }
    settings::Settings& settings = hub_.settings();
    const QStringList recent = settings::withRecent(settings.RecentFiles, path);
    if (recent == settings.RecentFiles) {
        return; // already the latest: nothing to write
    }
    settings.RecentFiles = recent;
    showRecentFiles();
    try {
        hub_.settingsFile().writeRecentFiles(recent);
    } catch (const settings::SettingsError& e) {
        // The file is open all the same: the menu keeps it for this run, and the status text
        // says why the next start will not.
        hub_.setMessage(tr("%1（最近打开的文件无法记入设置文件：%2）")
                            .arg(hub_.messageText(), QString::fromStdString(e.what())));
    }
}

void RecentFilesFeature::showRecentFiles() {
    menu_->clear();
    int n = 0;
    for (const QString& path : hub_.settings().RecentFiles) {
        ++n;
        QAction* a =
            menu_->addAction(QStringLiteral("&%1 %2").arg(n).arg(QDir::toNativeSeparators(path)));
        a->setObjectName(QStringLiteral("Nrecent%1").arg(n));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    if (n == 0) {
        menu_->addAction(tr("（没有）"))->setEnabled(false);
    }
}

void RecentFilesFeature::openRecent(const QString& path) {
    hub_.run([this, path] {
        if (!QFileInfo::exists(path)) {
            settings::Settings& settings = hub_.settings();
            QStringList recent = settings.RecentFiles;
            recent.removeAll(path);
            hub_.settingsFile().writeRecentFiles(recent);
            settings.RecentFiles = recent;
            showRecentFiles();
            hub_.showNotice(
                tr("%1 已经不存在，已从“最近打开”中去掉。").arg(QDir::toNativeSeparators(path)));
            return;
        }
        hub_.openFile(path);
    });
}

} // namespace velmo::shell
