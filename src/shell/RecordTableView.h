#pragma once

#include "RecordTableModel.h"
#include "Schema.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace velmo::shell {

// The table view of one inner file's records (视图 → 表格视图): a chooser of the inner file, a
// filter field, the condition field (an SQL WHERE), the grid (sortable by any column; Enter or F2
// edits a cell, Tab goes on to the next one, Esc cancels; Ctrl+C and Ctrl+V copy and paste blocks
// of tab-separated cells; rows that do not fit their record are marked, and so are records that
// differ from the original pack, and so are values outside their key's schema), 补齐长度 for the
// selected rows, 撤销, 批量修改…, and 恢复原版 and 保存全部, which the main window carries out (it
// settles the editor first).
class MarkedRows;
class TableConditionBar;

class RecordTableView : public QWidget {
    Q_OBJECT
public:
    explicit RecordTableView(QWidget* parent = nullptr);

    [[nodiscard]] editor::RecordTableModel& model() { return model_; }
    [[nodiscard]] QTableView* grid() const { return grid_; }
    // The chooser shows `file` ("item", "period1" … "period5") without choosing it.
    void showFile(const std::string& file);
    // The rows with a selected cell, as the model numbers them, in the order the grid shows them.
    [[nodiscard]] QList<int> selectedRows() const;
    // Marks the rows of these records (by number) as differing from the original pack.
    void markChangedRecords(const std::set<int>& numbers);
    // The schema the cells' values are checked against (the heading tool tips show it).
    void setSchema(modding::FileSchema schema);
    // The condition field over the grid.
    [[nodiscard]] TableConditionBar* conditionBar() const { return conditionBar_; }
    // Only these rows (by the model's row) are shown, besides the filter; nothing: every row.
    void setConditionRows(std::optional<std::vector<bool>> rows);

public slots:
    void fitSelectedRows();
    void copyCells();
    void pasteCells();
    void undoEdit();
    void showChanges();

signals:
    // The user chose another inner file; the main window loads it.
    void fileChosen(const QString& file);
    void saveAllRequested();
    // 批量修改…: the table's feature asks for the change and makes it.
    void batchEditRequested();
    // 恢复原版 for the selected rows; the main window carries it out.
    void restoreRequested();
    void message(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void arrangeControls();
    void connectControls();

    editor::RecordTableModel model_;
    MarkedRows* rows_ = nullptr;
    QComboBox* fileList_ = nullptr;
    QLineEdit* filterField_ = nullptr;
    TableConditionBar* conditionBar_ = nullptr;
    QPushButton* batchButton_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* fitButton_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    QPushButton* saveAllButton_ = nullptr;
    QLabel* changesLabel_ = nullptr;
};

} // namespace velmo::shell
