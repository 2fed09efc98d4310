#pragma once

#include "OriginalRecords.h"
#include "WindowSession.h"

#include <QObject>

class QAction;

namespace velmo::shell {

// The game's original pack, remembered for each pack: 文件 → 设置原版数据包, the marks of the
// records that differ from it (in the lists and the table), 视图 → 与原版对照 and 编辑 → 恢复原版.
class OriginalPackFeature : public QObject {
    Q_OBJECT
public:
    explicit OriginalPackFeature(WindowSession& hub);

    [[nodiscard]] QAction* chooseAction() const { return chooseAction_; }
    [[nodiscard]] QAction* compareAction() const { return compareAction_; }
    [[nodiscard]] QAction* restoreAction() const { return restoreAction_; }

    void chooseOriginal();
    // The held record as the original has it, beside the editor's text.
    void compareWithOriginal();
    // The records of the rows selected in the table while it has the focus, else the record in
    // the editor, back to the original's bytes, as one records transaction, once the user has
    // agreed.
    void restoreOriginal(std::vector<records::CurrentRecord> rows);

private:
    // The marks of the lists and the table, after anything that may have changed records, the
    // original or what the window shows.
    void findChangedRecords();
    // The original pack set for this pack; empty, once the user has been told how to set one,
    // when there is none.
    [[nodiscard]] QString originalPackOrNotice();

    WindowSession& hub_;
    QAction* chooseAction_ = nullptr;
    QAction* compareAction_ = nullptr;
    QAction* restoreAction_ = nullptr;
    // The original's bytes of the records compared with it, as they were read: what 恢复原版
    // writes.
    editor::OriginalRecords originalRecords_;
};

} // namespace velmo::shell
