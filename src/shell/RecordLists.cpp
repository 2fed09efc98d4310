#include "RecordLists.h"

#include "ChangedMarks.h"
#include "WidgetMaking.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace velmo::shell {

namespace {

// A closed list chooses by its popup only: a click anywhere on it, Space, F4, Alt+Down, or an
// arrow key opens the popup, where typing jumps to a name and Enter or a click chooses. Typed
// text, Enter and the wheel over the closed list choose nothing, so that no key meant for
// elsewhere loads another record.
class ClosedListKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = static_cast<QComboBox*>(watched);
        if (event->type() == QEvent::Wheel) {
            return true;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if ((key->modifiers() & Qt::AltModifier) == 0) {
                box->showPopup();
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        case Qt::Key_Space:
            return false;
        default:
            return !key->text().isEmpty() && key->text().front().isPrint() &&
                   (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        }
    }
};

} // namespace

QComboBox* recordList(const char* objectName, const QString& accessibleName,
                      const QStringList& entries) {
    auto* box = named(new QComboBox, objectName, accessibleName);
    box->addItems(entries);
    box->setCurrentIndex(-1);
    // A long entry name (or a count in the placeholder) does not widen the side, nor does
    // choosing another period: the open list shows an entry whole.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    box->installEventFilter(new ClosedListKeys(box));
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
        list->setItemData(n, changed ? QVariant(ui::changedColour()) : QVariant(),
                          Qt::ForegroundRole);
        list->setItemIcon(n, changed ? ui::changedMark() : QIcon());
    }
}

} // namespace velmo::shell
