#pragma once

#include "WindowSession.h"

#include <QObject>
#include <QPointer>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo::ui {
class DockMadeWhenShown;
}

namespace velmo::shell {

// 编辑 → 检查数据: every value of the pack outside its key's schema (the original's when one is
// set, else the pack's own, as velmo-pack check does) in a dock under the editor: file, number,
// name, key, value and the rule it breaks, in words. Warnings only: nothing stops a save. Enter
// opens the record (after the unsaved question); the list follows every write of the pack.
class DataCheckFeature : public QObject {
    Q_OBJECT
public:
    DataCheckFeature(WindowSession& hub, const settings::Settings& stored);

    [[nodiscard]] QAction* showAction() const { return showAction_; }

    void showDataCheck();

private:
    // The dock, made and placed in the window the first time.
    ui::DockMadeWhenShown* makeDock();
    void createPanel();
    // Checks the pack again when the dock is shown; a hidden dock checks when shown next.
    void refreshIfShown();
    void checkPack();
    void openWarning(QTreeWidgetItem* item);

    WindowSession& hub_;
    ui::DockMadeWhenShown* dock_ = nullptr;
    QAction* showAction_ = nullptr;
    QPointer<QTreeWidget> list_;
    QPointer<QLabel> summary_;
    bool stale_ = true;
};

} // namespace velmo::shell
