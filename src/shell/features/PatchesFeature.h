#pragma once

#include "WindowSession.h"

#include <QObject>

class QAction;

namespace velmo::shell {

// 文件 → 应用补丁 (a preview first, then one records transaction) and 导出补丁 (the pack's
// differences from the original as a patch file).
class PatchesFeature : public QObject {
    Q_OBJECT
public:
    explicit PatchesFeature(WindowSession& hub);

    [[nodiscard]] QAction* applyAction() const { return applyAction_; }
    [[nodiscard]] QAction* exportAction() const { return exportAction_; }

    void applyPatch();
    void exportPatch();

private:
    WindowSession& hub_;
    QAction* applyAction_ = nullptr;
    QAction* exportAction_ = nullptr;
};

} // namespace velmo::shell
