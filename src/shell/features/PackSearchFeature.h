#pragma once

#include "WindowSession.h"

#include <QObject>

class QAction;
class QDockWidget;

namespace velmo::shell {

class PackSearchPanel;
struct HitPlace;

// 编辑 → 在数据包中查找 (Ctrl+Shift+F): the panel of hits in every record of the pack, in a dock
// under the editor; a hit opens its record with the hit selected.
class PackSearchFeature : public QObject {
    Q_OBJECT
public:
    PackSearchFeature(WindowSession& hub, const settings::Settings& stored);

    [[nodiscard]] QDockWidget* dock() const { return dock_; }
    [[nodiscard]] QAction* showAction() const { return showAction_; }
    void showPackSearch();

private:
    void createPanel();
    // The record of a hit, after the unsaved-changes question, with the hit selected.
    void openSearchHit(const HitPlace& place);

    WindowSession& hub_;
    QDockWidget* dock_ = nullptr;
    PackSearchPanel* panel_ = nullptr;
    QAction* showAction_ = nullptr;
};

} // namespace velmo::shell
