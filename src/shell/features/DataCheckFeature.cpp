/*
 * Lists the values of the open pack that break its schema, one row per warning, in a dock that is
 * built on first need. Signals of the window session mark the list stale and, while the dock is
 * shown, have the pack read and checked again; showing the dock from the menu does the same. A row
 * carries its record's id as text, which leads from an activated row back to the record in the
 * editor. The list and the summary stay null until the dock has made its panel.
 */
#include "DataCheckFeature.h"

#include "ChangedMarks.h"
#include "CodePage.h"
#include "Docks.h"
#include "RecordTableQuery.h"
#include "Schema.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmo::shell {
namespace {

constexpr int kIdRole = Qt::UserRole; // "item 7", "period 3 12" on the first column

// The order must match the header labels in createPanel and the texts of a row in checkPack, which
// are both given by position.
enum Column { File, Number, Name, Key, Value, Rule };

// The saved window state finds a dock by its object name, so changing this would lose the place a
// user gave the panel.
constexpr const char* kDockName = "dataCheckDock";

} // namespace

DataCheckFeature::DataCheckFeature(WindowSession& hub, const settings::Settings& stored)
    : QObject(&hub), hub_(hub) {
    // The dock is made when it is first shown: even hidden, a dock costs the first frame.
    showAction_ = new QAction(themeIcon("tools-check-spelling", QStyle::SP_MessageBoxWarning),
                              tr("检查数据(&K)"), hub_.window());
    showAction_->setObjectName(QStringLiteral("Ncheckdata"));
    showAction_->setToolTip(tr("列出数据包中每个超出数据规律的值：类型、范围、位数、可选值、长度"));
    connect(showAction_, &QAction::triggered, this, &DataCheckFeature::showDataCheck);
    if (ui::savedStateShows(stored.WindowState, QString::fromLatin1(kDockName))) {
        // The saved state lays the window out as it was only with the panel in the dock.
        makeDock()->make();
    }
    // The schemas are dropped first (WindowSession), so the check asks for them again.
    for (auto signal : {&WindowSession::packWritten, &WindowSession::recordSaved,
                        &WindowSession::originalChanged}) {
        connect(&hub_, signal, this, &DataCheckFeature::refreshIfShown);
    }
    // The braced list above holds signals of a single type; a lambda without parameters fits a
    // signal whatever arguments it carries.
    connect(&hub_, &WindowSession::packOpened, this, [this] { refreshIfShown(); });
}

ui::DockMadeWhenShown* DataCheckFeature::makeDock() {
    if (dock_ != nullptr) {
        return dock_;
    }
    dock_ = new ui::DockMadeWhenShown(
        tr("检查数据"), [this] { createPanel(); }, hub_.window());
    dock_->setObjectName(QString::fromLatin1(kDockName));
    dock_->setAccessibleName(tr("检查数据"));
    dock_->setToolTip(tr("数据包中超出数据规律的值（只是提醒，仍可保存）"));
    dock_->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    if (hub_.skin() != nullptr) {
        dock_->setFont(hub_.window()->font());
    }
    dock_->hide();
    hub_.placeDock(dock_);
    return dock_;
}

void DataCheckFeature::createPanel() {
    // Made without a parent: the layout takes the label and the list into the panel, and setWidget
    // below hands the panel to the dock.
    auto* panel = new QWidget;
    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("dataCheckList"));
    list_->setAccessibleName(tr("超出数据规律的值"));
    list_->setToolTip(tr("Enter打开这条记录"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels({tr("文件"), tr("编号"), tr("名称"), tr("键"), tr("值"), tr("问题")});
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("dataCheckSummary"));
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    if (hub_.skin() != nullptr) {
        panel->setFont(hub_.window()->font());
    }
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { openWarning(item); });
    dock_->setWidget(panel);
    ui::joinTabOrder(dock_, panel);
}

void DataCheckFeature::showDataCheck() {
    // Must come before any use of list_, which is null until the panel is made.
    makeDock()->show(); // makes the panel the first time
    dock_->raise();
    ui::giveRoomTo(hub_.window(), dock_);
    stale_ = true;
    hub_.run([this] { checkPack(); });
    list_->setFocus(Qt::ShortcutFocusReason);
}

void DataCheckFeature::refreshIfShown() {
    stale_ = true;
    // A list exists only once the dock does, so dock_ is not touched while it is null. With the
    // dock hidden, only the flag is set.
    if (list_ != nullptr && !dock_->isHidden()) {
        hub_.run([this] { checkPack(); });
    }
}

void DataCheckFeature::checkPack() {
    // Both callers raise the flag first; a run that finds it already lowered keeps the rows as
    // they are. Without a list the flag stays raised.
    if (!stale_ || list_ == nullptr) {
        return;
    }
    stale_ = false;
    // Taken before clear() deletes the rows, so that the same record can be selected again after
    // the check.
    const QString current = list_->currentItem() != nullptr
                                ? list_->currentItem()->data(File, kIdRole).toString()
                                : QString();
    list_->clear();
    editor::EditingSession& session = hub_.session();
    if (!session.hasPack()) {
        summary_->setText(tr("当前没有打开数据包。"));
        return;
    }
    const modding::PackSchema& schema = hub_.checkSchema();
    QList<QTreeWidgetItem*> items;
    session.readPack({}, [&](pack::Storage& pack) {
        modding::checkRecords(pack, schema, [&](const modding::ValueWarning& w) {
            // Null when the schema does not know the key: the row is still listed, with its rule
            // left blank.
            const modding::KeySchema* key = schema.of(w.id.file).find(w.key);
            const QString keyName = QString::fromStdString(w.key);
            auto* item = new QTreeWidgetItem(
                {editor::innerFileName(w.id.file), QString::number(w.id.number),
                 QString::fromStdU16String(w.name), keyName, QString::fromStdU16String(w.value),
                 key != nullptr ? editor::brokenRuleText(*key, w.rule) : QString()});
            item->setData(File, kIdRole, QString::fromStdString(records::toString(w.id)));
            item->setIcon(Value, ui::warningMark());
            item->setToolTip(Value, item->text(Value));
            item->setTextAlignment(Number, Qt::AlignRight | Qt::AlignVCenter);
            items.append(item);
        });
    });
    // The rows had no owner until now; the tree takes them over, and the next clear() deletes
    // them.
    list_->addTopLevelItems(items);
    list_->header()->resizeSections(QHeaderView::ResizeToContents);
    // A long text (a run of filler) is elided, so that the rule it breaks stays in view.
    const int widest = list_->fontMetrics().averageCharWidth() * 32;
    if (list_->columnWidth(Value) > widest) {
        list_->setColumnWidth(Value, widest);
    }
    const bool original = !hub_.settings().originalFor(session.packPath()).isEmpty();
    summary_->setText(
        items.isEmpty()
            ? (original ? tr("没有超出原版数据规律的值。") : tr("没有超出数据规律的值。"))
            : (original ? tr("%n 个值超出原版数据包的规律（只是提醒，仍可保存）：", nullptr,
                             static_cast<int>(items.size()))
                        : tr("%n 个值超出数据包自身的规律（只是提醒，仍可保存）：", nullptr,
                             static_cast<int>(items.size()))));
    // Several rows may share an id, one for each bad value of a record; the first of them is
    // selected.
    for (QTreeWidgetItem* item : items) {
        if (item->data(File, kIdRole).toString() == current) {
            list_->setCurrentItem(item);
            break;
        }
    }
    // The record selected before may have no warnings left; the first row then keeps the keyboard
    // user in the list.
    if (list_->currentItem() == nullptr && !items.isEmpty()) {
        list_->setCurrentItem(items.front());
    }
}

void DataCheckFeature::openWarning(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    // The id is read out and copied before the run, because a recheck set off by opening the
    // record would delete the item.
    const std::optional<records::RecordId> id =
        records::parseRecordId(item->data(File, kIdRole).toString().toStdString());
    if (!id) {
        return;
    }
    hub_.run([this, id] {
        if (hub_.openRecord(*id)) {
            hub_.setMessage(QString());
            hub_.editor()->setFocus(Qt::OtherFocusReason);
        }
    });
}

} // namespace velmo::shell
