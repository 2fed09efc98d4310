/*
 * Builds the window that lists what a patch would do and lets the user accept or decline it. The
 * constructor works in one pass: it tallies the plan's reports by outcome, words the summary from
 * the tallies, fills a table row for each report, and enables the accept button from the same
 * tallies. No record is written here; the choice leaves only as the dialog's result. The plan is
 * read during construction and not kept, so it need not outlive the constructor.
 */
#include "PatchPreviewDialog.h"

#include "RecordLabels.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo::dialogs {

using Outcome = records::Outcome;

QString PatchPreviewDialog::outcomeText(Outcome outcome) {
    switch (outcome) {
    case Outcome::Planned:
        return tr("将应用");
    case Outcome::Unchanged:
        return tr("未改变");
    case Outcome::Refused:
        return tr("不匹配");
    case Outcome::Saved:
    case Outcome::WouldSave:
    case Outcome::NotSaved:
    case Outcome::Skipped:
        break; // a preview shows a plan, never a transaction's outcome
    }
    // An outcome without words here gives an empty result cell.
    return {};
}

PatchPreviewDialog::PatchPreviewDialog(const QString& patchPath, const records::Plan& plan,
                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PatchPreviewDialog"));
    setWindowTitle(tr("应用补丁"));
    setAccessibleName(tr("应用补丁预览"));

    const auto count = [&plan](Outcome outcome) {
        return std::count_if(plan.reports.begin(), plan.reports.end(),
                             [outcome](const auto& r) { return r.outcome == outcome; });
    };
    const auto planned = count(Outcome::Planned);
    const auto unchanged = count(Outcome::Unchanged);
    const auto refused = count(Outcome::Refused);
    QString summary = tr("补丁 %1：%2 条记录将应用，%3 条未改变，%4 条不匹配。")
                          .arg(QDir::toNativeSeparators(patchPath))
                          .arg(planned)
                          .arg(unchanged)
                          .arg(refused);
    // A refusal takes precedence: with 0 planned and 2 refused, only the mismatch sentence is
    // added. With 3 planned and none refused, the counts stand alone.
    if (refused > 0) {
        summary += tr("有不匹配的记录时不能应用这个补丁（补丁只能整个应用）。");
    } else if (planned == 0) {
        summary += tr("没有需要写入的记录。");
    }
    summary_ = new QLabel(summary);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);

    records_ = new QTableWidget(static_cast<int>(plan.reports.size()), 4);
    records_->setObjectName(QStringLiteral("records"));
    records_->setAccessibleName(tr("补丁中的记录"));
    records_->setHorizontalHeaderLabels({tr("记录"), tr("名称"), tr("结果"), tr("说明")});
    records_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    records_->setSelectionBehavior(QAbstractItemView::SelectRows);
    records_->verticalHeader()->hide();
    // Arrow keys move through the records; Tab goes on to the buttons.
    records_->setTabKeyNavigation(false);
    records_->horizontalHeader()->setStretchLastSection(true);
    // Row k holds report k. Sorting stays off, as turning it on before the fill would move rows
    // between the setItem calls.
    for (int row = 0; row < records_->rowCount(); ++row) {
        const records::RecordReport& r = plan.reports[static_cast<std::size_t>(row)];
        const QStringList cells{recordPlace(r.id), QString::fromStdU16String(r.name),
                                outcomeText(r.outcome),
                                QString::fromStdString(messages::text(r.message))};
        for (int column = 0; column < cells.size(); ++column) {
            // The table takes ownership of the item.
            records_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    // Widths are measured from the cells, so this has to follow the fill.
    records_->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox;
    applyAllButton_ = buttons->addButton(tr("全部应用"), QDialogButtonBox::AcceptRole);
    applyAllButton_->setObjectName(QStringLiteral("applyAllButton"));
    applyAllButton_->setAccessibleName(tr("全部应用按钮"));
    // 5 planned and 1 refused leaves the button disabled, as does a plan with every record
    // unchanged.
    applyAllButton_->setEnabled(planned > 0 && refused == 0);
    cancelButton_ = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAccessibleName(tr("取消按钮"));
    // Enter pressed in the table cancels instead of applying the patch.
    cancelButton_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installed on the dialog, the layout makes it the parent of the widgets added below, which
    // were created without one and are then deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(records_, 1);
    layout->addWidget(buttons);
    resize(640, 360);
}

} // namespace velmo::dialogs
