#pragma once

#include "WindowSession.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace velmo::editor {
class RecordTableQuery;
}

class QAction;
class QDockWidget;

namespace velmo::shell {

class RecordTableView;

// 视图 → 表格视图: one inner file's records as rows in a dock under the editor, their cell edits
// saved as one transaction (保存全部), and the question about rows changed but not saved.
class RecordTableFeature : public QObject {
    Q_OBJECT
public:
    RecordTableFeature(WindowSession& hub, const settings::Settings& stored);
    ~RecordTableFeature() override;

    [[nodiscard]] QDockWidget* dock() const { return dock_; }
    [[nodiscard]] QAction* showAction() const;
    [[nodiscard]] QAction* saveAllAction() const { return saveAllAction_; }

    // 保存全部: every changed row of the table view as one transaction.
    void saveTableRows();
    // The table view shows the records of `file` ("item", "period1" … "period5").
    void showTableFile(const QString& file);

private:
    // The table reads the session's pack when it is shown and has not yet, or `always`.
    void loadTableIfShown(bool always);
    // After a write elsewhere, the table's rows without changes show the pack again.
    void refreshTable();
    void markChangedRows();
    // After the table read a file, or the schemas changed: the values' marks and the SQL over
    // the rows start again, and the condition keeps its rows.
    void tableLoaded();
    void filterRows(const QString& condition);
    // 批量修改…: the SET and WHERE asked for, previewed, and put into the table as one undo step.
    void batchEdit();
    // Asks "保存 / 放弃 / 取消" when the table view holds changed rows.
    [[nodiscard]] WindowSession::Unsaved settleTableChanges();
    [[nodiscard]] bool trySaveTable();

    WindowSession& hub_;
    QDockWidget* dock_ = nullptr;
    QPointer<RecordTableView> table_;
    QAction* saveAllAction_ = nullptr;
    bool tableStale_ = false;       // the table shows another pack, or none
    pack::RecordIndex shownPlaces_; // the table's record places, as last compared
    std::unique_ptr<editor::RecordTableQuery> query_;
};

} // namespace velmo::shell
