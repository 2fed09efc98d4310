#pragma once

#include "WindowSession.h"

#include <QObject>

class QAction;

namespace velmo::shell {

// 文件 → 模组…: the mods window over the open pack; what it writes is settled and shown as the
// pack's other writes are.
class ModsFeature : public QObject {
    Q_OBJECT
public:
    explicit ModsFeature(WindowSession& hub);

    [[nodiscard]] QAction* showAction() const { return showAction_; }
    void showMods();

private:
    WindowSession& hub_;
    QAction* showAction_ = nullptr;
};

} // namespace velmo::shell
