/*
 * Builds the batch edit dialog and fills it from a preview callback. The text of the two fields
 * goes to the callback as typed; its result is kept in batch_, listed cell by cell and summed up
 * below the list. Nothing here changes the table: accepting the dialog leaves the last result for
 * the caller to read through batch(). showPreview() decides whether the apply button is enabled,
 * and a changed text in either field disables it until the next preview.
 */
#include "BatchEditDialog.h"

#include "ChangedMarks.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

namespace velmo::shell {

BatchEditDialog::BatchEditDialog(Preview preview, std::function<QString(int row)> recordName,
                                 QWidget* parent)
    : QDialog(parent), preview_(std::move(preview)), recordName_(std::move(recordName)) {
    setObjectName(QStringLiteral("BatchEditDialog"));
    setWindowTitle(tr("批量修改"));
    setField_ = new QLineEdit;
    setField_->setObjectName(QStringLiteral("batchSet"));
    setField_->setPlaceholderText(tr("例如 PRICE = PRICE + 10"));
    setField_->setToolTip(tr("SQL 的 SET：列 = 新值，多项用逗号分开"));
    whereField_ = new QLineEdit;
    whereField_->setObjectName(QStringLiteral("batchWhere"));
    whereField_->setPlaceholderText(tr("例如 TYPE = 3（空着：每一行）"));
    whereField_->setToolTip(tr("SQL 的 WHERE：只改满足条件的行"));

    cells_ = new QTreeWidget;
    cells_->setObjectName(QStringLiteral("batchCells"));
    cells_->setAccessibleName(tr("要修改的单元格"));
    cells_->setRootIsDecorated(false);
    cells_->setUniformRowHeights(true);
    cells_->setHeaderLabels({tr("记录"), tr("键"), tr("原值"), tr("新值"), tr("字节差")});
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("batchSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox;
    previewButton_ = buttons->addButton(tr("预览(&P)"), QDialogButtonBox::ActionRole);
    previewButton_->setObjectName(QStringLiteral("batchPreview"));
    applyButton_ = buttons->addButton(tr("应用(&A)"), QDialogButtonBox::AcceptRole);
    applyButton_->setObjectName(QStringLiteral("batchApply"));
    applyButton_->setToolTip(tr("把预览中的修改放进表格（还没有保存，可以撤销）"));
    // batch_ is still empty here, so accepting now would hand the caller nothing.
    applyButton_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Cancel);

    auto* form = new QFormLayout;
    form->addRow(tr("SET(&S)"), setField_);
    form->addRow(tr("WHERE(&W)"), whereField_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cells_, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons);

    connect(previewButton_, &QPushButton::clicked, this, &BatchEditDialog::showPreview);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A preview stands for the statement it was made of: another statement previews again.
    // Enter previews (the default button); only 应用 itself changes the table.
    for (QLineEdit* field : {setField_, whereField_}) {
        connect(field, &QLineEdit::textChanged, this, [this] { applyButton_->setEnabled(false); });
    }
    // Push buttons in a QDialog are auto-default unless told otherwise: with focus, this one would
    // take over Enter from the preview button.
    applyButton_->setAutoDefault(false);
    // QDialogButtonBox makes its first accept button the default when shown, unless the dialog
    // already has one; this keeps that from happening.
    previewButton_->setDefault(true);
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().height() * 28);
}

// The text goes through textChanged as typing does, so a condition that differs from the present
// one disables the apply button. No preview is run.
void BatchEditDialog::setCondition(const QString& condition) {
    whereField_->setText(condition);
}

void BatchEditDialog::showPreview() {
    // The old result is replaced even when the new statement fails, so batch() never mixes two
    // statements.
    batch_ = preview_(setField_->text(), whereField_->text());
    cells_->clear();
    const std::set<int> unfit(batch_.unfitRows.begin(), batch_.unfitRows.end());
    QList<QTreeWidgetItem*> items;
    for (const editor::RecordTableQuery::CellChange& cell : batch_.cells) {
        // A plus sign is added by hand, as number() writes just the minus: 3 gives "+3", 0 gives
        // "0", -2 gives "-2".
        auto* item = new QTreeWidgetItem({recordName_(cell.row), cell.key, cell.before, cell.after,
                                          cell.byteDifference > 0
                                              ? QStringLiteral("+%1").arg(cell.byteDifference)
                                              : QString::number(cell.byteDifference)});
        if (!cell.warning.isEmpty()) {
            item->setIcon(3, ui::warningMark());
            item->setToolTip(3,
                             tr("新值超出数据的规律：%1（只是提醒，仍可保存）").arg(cell.warning));
        }
        // A row with several changed cells has several lines here, and the mark appears on each of
        // them.
        if (unfit.contains(cell.row)) {
            item->setIcon(0, ui::warningMark());
            item->setToolTip(0, tr("这一行改后长度与记录不符，保存前要补齐长度"));
        }
        items.append(item);
    }
    cells_->addTopLevelItems(items);
    cells_->header()->resizeSections(QHeaderView::ResizeToContents);

    QStringList lines;
    if (!batch_.error.isEmpty()) {
        lines.append(tr("不能执行：%1").arg(batch_.error));
    } else {
        // Cells are counted one by one but rows once: cells in rows 4, 4 and 7 make 3 cells in 2
        // rows.
        std::set<int> rows;
        for (const editor::RecordTableQuery::CellChange& cell : batch_.cells) {
            rows.insert(cell.row);
        }
        lines.append(tr("将修改 %n 个单元格", nullptr, static_cast<int>(batch_.cells.size())) +
                     tr("（%n 行）", nullptr, static_cast<int>(rows.size())));
    }
    if (!batch_.unfitRows.empty()) {
        QStringList names;
        for (const int row : batch_.unfitRows) {
            names.append(recordName_(row));
        }
        lines.append(tr("改后长度不对的行（保存前要补齐长度）：%1").arg(names.join(tr("、"))));
    }
    for (const auto& [row, why] : batch_.refused) {
        lines.append(tr("%1 不能修改：%2").arg(recordName_(row), why));
    }
    summary_->setText(lines.join(u'\n'));
    // Warnings, unfit rows and refused rows do not hold back applying; an error or an empty list
    // of cells does.
    applyButton_->setEnabled(batch_.error.isEmpty() && !batch_.cells.empty());
}

} // namespace velmo::shell
