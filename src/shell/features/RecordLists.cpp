#include "RecordLists.h"

#include "RecordTableView.h"
#include "WidgetMaking.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>

namespace velmo::shell {

QComboBox* recordList(const char* objectName, const QString& accessibleName,
                      const QStringList& entries) {
    auto* box = named(new QComboBox, objectName, accessibleName);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Typed text chooses nothing: no completion picks an entry for it.
    box->setCompleter(nullptr);
    box->addItems(entries);
    box->setCurrentIndex(-1);
    // A long entry name (or a count in the placeholder) does not widen the side, nor does
    // choosing another period: the open list shows an entry whole.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    return box;
}

void showEntries(QComboBox* box, const pack::RecordIndex& index) {
    bool same = box->count() == static_cast<int>(index.count());
    for (int n = 0; same && n < box->count(); ++n) {
        same =
            box->itemText(n) == QString::fromStdU16String(index.names[static_cast<std::size_t>(n)]);
    }
    if (same) {
        return;
    }
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::u16string& name : index.names) {
        box->addItem(QString::fromStdU16String(name));
    }
}

void showChosen(QComboBox* box, std::optional<std::size_t> entry) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(entry ? static_cast<int>(*entry) : -1);
    // Text typed into the field stays only while the user is typing there.
    if (!box->lineEdit()->hasFocus()) {
        box->lineEdit()->setText(box->currentIndex() >= 0 ? box->currentText() : QString());
    }
}

void showChosenText(QComboBox* box) {
    const QString chosen =
        box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
    if (box->lineEdit()->text() != chosen) {
        const QSignalBlocker quiet(box->lineEdit());
        box->lineEdit()->setText(chosen);
    }
}

// A changed record's entry is drawn in another colour with a mark before it, and says "已修改"
// to assistive tools.
void markChangedEntries(QComboBox* list, const std::string& file,
                        const std::set<records::RecordId>& changedRecords) {
    const QString changedText =
        QCoreApplication::translate("velmo::shell::RecordEditorFeature", "已修改");
    for (int n = 0; n < list->count(); ++n) {
        const bool changed = changedRecords.contains(records::RecordId{file, n});
        if ((list->itemData(n, Qt::AccessibleDescriptionRole).toString() == changedText) ==
            changed) {
            continue;
        }
        list->setItemData(n, changed ? QVariant(changedText) : QVariant(),
                          Qt::AccessibleDescriptionRole);
        list->setItemData(n,
                          changed ? QVariant(QCoreApplication::translate(
                                        "velmo::shell::RecordEditorFeature", "与原版数据包不同"))
                                  : QVariant(),
                          Qt::ToolTipRole);
        list->setItemData(n, changed ? QVariant(changedColour()) : QVariant(), Qt::ForegroundRole);
        list->setItemIcon(n, changed ? changedMark() : QIcon());
    }
}

} // namespace velmo::shell
