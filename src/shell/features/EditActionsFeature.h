#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace velmo::shell {

// 编辑 → 撤销, 重做, 剪切, 复制, 粘贴, 全选: each acts on the text control that has the focus
// (the record editor, a search field, the help), and is enabled when that control can do it.
// The keys stay the controls' own: the entries show them, and a table or list that has its own
// Ctrl+C keeps it.
class EditActionsFeature : public QObject {
    Q_OBJECT
public:
    explicit EditActionsFeature(QWidget* window);

    [[nodiscard]] QList<QAction*> actions() const { return actions_; }
    // The entries enabled as the focused control can do them now (as the menu opens).
    void refresh();

private:
    QWidget* window_;
    QPointer<QWidget> focused_;
    QList<QAction*> actions_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* selectAll_ = nullptr;
};

} // namespace velmo::shell
