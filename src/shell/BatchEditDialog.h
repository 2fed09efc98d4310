#pragma once

#include "RecordTableQuery.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace velmo::shell {

// 批量修改…: a SET and a WHERE over the table's file, the cells they would change (record, key,
// old → new, the byte difference) and the rows that would then not fit their record; 应用
// accepts the dialog with the preview's cells, which the table makes unsaved edits.
class BatchEditDialog : public QDialog {
    Q_OBJECT
public:
    using Preview = std::function<editor::RecordTableQuery::Batch(const QString& assignments,
                                                                  const QString& condition)>;
    // `recordName` names a row as the user reads it ("12 張角").
    BatchEditDialog(Preview preview, std::function<QString(int row)> recordName,
                    QWidget* parent = nullptr);

    // The condition field starts with the table's condition.
    void setCondition(const QString& condition);
    // The cells of the last preview, what 应用 puts into the table.
    [[nodiscard]] const editor::RecordTableQuery::Batch& batch() const { return batch_; }

public slots:
    void showPreview();

private:
    Preview preview_;
    std::function<QString(int)> recordName_;
    editor::RecordTableQuery::Batch batch_;
    QLineEdit* setField_ = nullptr;
    QLineEdit* whereField_ = nullptr;
    QTreeWidget* cells_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
};

} // namespace velmo::shell
