#pragma once

#include "WindowSession.h"

#include <QObject>

class QMenu;

namespace velmo::shell {

// 文件 → 最近打开: the packs and INI files opened last (the pack opened at start too), kept in
// velmo.ini; and the packs and INI files dropped on the window or the editor, opened as a recent
// file is.
class RecentFilesFeature : public QObject {
    Q_OBJECT
public:
    explicit RecentFilesFeature(WindowSession& hub);

    [[nodiscard]] QMenu* menu() const { return menu_; }

private:
    void remember(const QString& path);
    void showRecentFiles();
    void openRecent(const QString& path);

    WindowSession& hub_;
    QMenu* menu_ = nullptr;
};

} // namespace velmo::shell
