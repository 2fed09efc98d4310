#pragma once

#include "Plans.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace velmo::dialogs {

// What a patch would do to the open pack, record by record, before anything is written: the
// record, its name, and whether it will be applied, is already as the patch asks, or does not
// match what the patch was made against (and why). "全部应用" accepts the dialog; it is offered
// only when there is something to write and no record is refused, since a patch is applied
// whole or not at all.
class PatchPreviewDialog : public QDialog {
    Q_OBJECT
public:
    PatchPreviewDialog(const QString& patchPath, const records::Plan& plan,
                       QWidget* parent = nullptr);

    // The words the list uses for a record's outcome.
    [[nodiscard]] static QString outcomeText(records::Outcome outcome);

private:
    QLabel* summary_ = nullptr;
    QTableWidget* records_ = nullptr;
    QPushButton* applyAllButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace velmo::dialogs
