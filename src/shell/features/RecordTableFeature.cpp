#include "RecordTableFeature.h"

#include "BatchEditDialog.h"
#include "Docks.h"
#include "PackError.h"
#include "RecordTableQuery.h"
#include "RecordTableView.h"
#include "ReportText.h"
#include "TableConditionBar.h"
#include "VelmoApplication.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTableView>

namespace velmo::shell {

using Unsaved = WindowSession::Unsaved;

RecordTableFeature::RecordTableFeature(WindowSession& hub, const settings::Settings& stored)
    : QObject(&hub), hub_(hub) {
    QMainWindow* window = hub_.window();
    // The table goes into its dock when the dock is first shown: in the hidden dock, the skin's
    // restyling of it cost the first frame 5.6 M of the editor's 116 M instructions.
    table_ = new RecordTableView;
    auto* dock = new ui::DockMadeWhenShown(
        tr("表格视图"),
        [this] {
            if (hub_.skin() == nullptr) {
                dock_->setWidget(table_); // as the window is made
                return;
            }
            // Put under the skinned window, it would take the application's font, not the
            // window's.
            table_->setFont(hub_.window()->font());
            dock_->setWidget(table_);
            ui::joinTabOrder(dock_, table_);
        },
        window);
    dock_ = dock;
    dock_->setObjectName(QStringLiteral("RecordTable"));
    dock_->setAccessibleName(tr("表格视图"));
    dock_->setToolTip(tr("一个文件的全部记录，每行一条"));
    if (ui::savedStateShows(stored.WindowState, dock_->objectName())) {
        // The saved state lays the window out as it was only with the table in the dock.
        dock->make();
    }
    dock_->hide();

    QAction* show = dock_->toggleViewAction();
    show->setText(tr("表格视图(&T)"));
    show->setIconText(tr("表格视图"));
    show->setIcon(themeIcon("view-form-table", QStyle::SP_FileDialogDetailedView));
    show->setObjectName(QStringLiteral("Ntable"));
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    saveAllAction_ = new QAction(tr("保存全部(&L)"), window);
    saveAllAction_->setObjectName(QStringLiteral("Nsaveall"));
    saveAllAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAllAction_->setToolTip(tr("把表格视图中所有修改过的行作为一次写入保存到数据包"));
    connect(saveAllAction_, &QAction::triggered, this, &RecordTableFeature::saveTableRows);

    // The table reads the pack when it is first shown (the dock shows itself on `triggered`
    // before this).
    connect(show, &QAction::triggered, this, [this](bool shown) {
        if (shown && hub_.session().hasPack()) {
            hub_.run([this] { loadTableIfShown(false); });
        }
        if (shown) {
            dock_->raise();
            ui::giveRoomTo(hub_.window(), dock_);
            table_->grid()->setFocus(Qt::ShortcutFocusReason);
        }
    });
    connect(table_, &RecordTableView::fileChosen, this, &RecordTableFeature::showTableFile);
    connect(table_, &RecordTableView::saveAllRequested, this, &RecordTableFeature::saveTableRows);
    connect(table_, &RecordTableView::restoreRequested, this,
            [this] { emit hub_.restoreRequested(hub_.focusedRecords()); });
    connect(table_, &RecordTableView::message, &hub_, &WindowSession::setMessage);
    connect(table_, &RecordTableView::batchEditRequested, this, &RecordTableFeature::batchEdit);
    connect(table_->conditionBar(), &TableConditionBar::conditionChanged, this,
            [this](const QString& condition) {
                hub_.run([this, condition] { filterRows(condition); });
            });
    // An edited cell is part of what the next condition reads.
    connect(&table_->model(), &QAbstractItemModel::dataChanged, this, [this] {
        if (query_) {
            query_->rowsChanged();
        }
    });
    connect(&hub_, &WindowSession::schemaChanged, this, [this] {
        query_.reset();
        if (!dock_->isHidden() && !table_->model().file().empty()) {
            hub_.run([this] { tableLoaded(); });
        }
    });

    connect(&hub_, &WindowSession::packOpened, this,
            [this](const QString&, bool) { loadTableIfShown(true); });
    connect(&hub_, &WindowSession::recordSaved, this, &RecordTableFeature::refreshTable);
    connect(&hub_, &WindowSession::packWritten, this, &RecordTableFeature::refreshTable);
    connect(&hub_, &WindowSession::changedRecordsChanged, this,
            &RecordTableFeature::markChangedRows);
    hub_.addPendingWork([this] { return settleTableChanges(); });
    hub_.addShownRecords([this] {
        const editor::RecordTableModel& model = table_->model();
        std::vector<editor::ShownRecords> shown;
        if (!model.file().empty()) {
            shownPlaces_ = model.recordPlaces();
            shown.push_back({model.file(), &shownPlaces_});
        }
        return shown;
    });
    // The rows selected in the table while it has the focus, as the table read them.
    hub_.setFocusedRecords([this] {
        std::vector<records::CurrentRecord> rows;
        if (!dock_->isHidden() && !table_->model().file().empty() &&
            table_->isAncestorOf(QApplication::focusWidget())) {
            for (const int row : table_->selectedRows()) {
                rows.push_back(table_->model().loadedRecord(row));
            }
        }
        return rows;
    });
    hub_.setRecordAsViewed(
        [this](const records::RecordId& id) -> std::optional<records::CurrentRecord> {
            const editor::RecordTableModel& model = table_->model();
            if (id.file == model.file()) {
                for (int row = 0; row < model.rowCount(); ++row) {
                    if (records::CurrentRecord r = model.loadedRecord(row); r.id == id) {
                        return r;
                    }
                }
            }
            return std::nullopt;
        });
}

RecordTableFeature::~RecordTableFeature() {
    if (table_ != nullptr && table_->parent() == nullptr) {
        delete table_; // its dock was never shown
    }
}

QAction* RecordTableFeature::showAction() const {
    return dock_->toggleViewAction();
}

void RecordTableFeature::markChangedRows() {
    std::set<int> changedRows;
    for (const records::RecordId& id : hub_.changedRecords()) {
        if (id.file == table_->model().file()) {
            changedRows.insert(id.number);
        }
    }
    table_->markChangedRecords(changedRows);
}

void RecordTableFeature::loadTableIfShown(bool always) {
    // A hidden table is read when it is shown next.
    tableStale_ = tableStale_ || always;
    editor::EditingSession& session = hub_.session();
    if (dock_->isHidden() || !session.hasPack()) {
        return;
    }
    editor::RecordTableModel& model = table_->model();
    if (tableStale_ || model.file().empty()) {
        // At first the file of the record in the editor: a period's, or else the item file.
        std::string file = model.file();
        if (file.empty()) {
            const std::optional<records::RecordId> held = session.heldRecordId();
            file = held ? held->file : records::itemRecord(0).file;
        }
        model.load(session, file);
        table_->showFile(file);
        tableStale_ = false;
        tableLoaded();
        markChangedRows();
        emit hub_.shownRecordsChanged();
    } else if (!query_) {
        tableLoaded(); // the schemas changed while the table was hidden
    }
}

void RecordTableFeature::refreshTable() {
    if (!table_->model().file().empty()) {
        table_->model().refreshUnchanged(hub_.session());
        if (query_) {
            query_->rowsChanged();
            filterRows(table_->conditionBar()->condition());
        }
    }
}

void RecordTableFeature::tableLoaded() {
    const editor::RecordTableModel& model = table_->model();
    if (model.file().empty()) {
        return;
    }
    // An original that cannot be read leaves the values unmarked, and says so; the rows stay.
    const auto cannot = [this](const QString& why) {
        table_->setSchema({});
        hub_.setMessage(tr("不能得出数据的规律：%1").arg(why));
    };
    try {
        table_->setSchema(hub_.checkSchema().of(model.file()));
    } catch (const messages::PhraseError& e) { // a PackError too
        cannot(ui::phraseText(e.phrase()));
    }
    // The pack's own schema (inferred from the whole pack again after each write) only once a
    // condition or a batch change needs the rows' database.
    query_ = std::make_unique<editor::RecordTableQuery>(
        hub_.session(), model,
        [this]() -> const modding::PackSchema& { return hub_.packSchema(); });
    table_->conditionBar()->setColumnSource([this] {
        QStringList columns;
        hub_.run([&] {
            if (!query_) {
                tableLoaded(); // the schemas changed since the table was read
            }
            if (query_) {
                columns = query_->columnNames();
            }
        });
        return columns;
    });
    filterRows(table_->conditionBar()->condition());
}

void RecordTableFeature::filterRows(const QString& condition) {
    TableConditionBar* bar = table_->conditionBar();
    if (condition.isEmpty() || table_->model().file().empty()) {
        bar->showError({});
        table_->setConditionRows(std::nullopt);
        return;
    }
    if (!query_) {
        tableLoaded();
        return;
    }
    editor::RecordTableQuery::Filter filter = query_->rowsWhere(condition);
    bar->showError(filter.error);
    // A condition that cannot run keeps the rows shown.
    if (filter.error.isEmpty()) {
        table_->setConditionRows(std::move(filter.rows));
    }
}

void RecordTableFeature::batchEdit() {
    hub_.run([this] {
        editor::RecordTableModel& model = table_->model();
        if (model.file().empty()) {
            return;
        }
        if (!query_) {
            tableLoaded();
        }
        const auto name = [&model](int row) {
            return tr("%1 %2").arg(
                model
                    .data(model.index(row, editor::RecordTableModel::kNumberColumn),
                          Qt::DisplayRole)
                    .toString(),
                model.data(model.index(row, editor::RecordTableModel::kNameColumn), Qt::DisplayRole)
                    .toString());
        };
        BatchEditDialog dialog(
            [this](const QString& assignments, const QString& condition) {
                editor::RecordTableQuery::Batch batch;
                hub_.run([&] {
                    batch = query_->preview(assignments, condition,
                                            hub_.checkSchema().of(table_->model().file()));
                });
                return batch;
            },
            name, hub_.window());
        dialog.setCondition(table_->conditionBar()->condition());
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        std::vector<editor::RecordTableModel::CellEdit> edits;
        for (const editor::RecordTableQuery::CellChange& cell : dialog.batch().cells) {
            edits.push_back({cell.row, cell.column, cell.after});
        }
        const editor::RecordTableModel::PasteResult done = model.setCells(edits);
        hub_.setMessage(tr("批量修改了 %n 个单元格，还没有保存（保存全部写入，撤销可以收回）",
                           nullptr, done.changed));
        table_->grid()->setFocus(Qt::OtherFocusReason);
    });
}

void RecordTableFeature::showTableFile(const QString& file) {
    hub_.run([this, file] {
        editor::RecordTableModel& model = table_->model();
        if (hub_.session().hasPack() && file.toStdString() != model.file() &&
            settleTableChanges() != Unsaved::Cancelled) {
            model.load(hub_.session(), file.toStdString());
            tableLoaded();
            markChangedRows();
            emit hub_.shownRecordsChanged();
        }
        table_->showFile(model.file());
    });
}

Unsaved RecordTableFeature::settleTableChanges() {
    const int changed = table_->model().changedRowCount();
    if (changed == 0) {
        return Unsaved::None;
    }
    return hub_.askToSave(
        tr("表格视图中有 %n 行修改还没有保存。要保存这些修改吗？", nullptr, changed),
        [this] { return trySaveTable(); });
}

void RecordTableFeature::saveTableRows() {
    hub_.run([this] {
        if (!table_->model().hasChanges()) {
            hub_.setMessage(tr("表格视图中没有修改过的行，没有要保存的内容。"));
            return;
        }
        const bool inTable = table_->isAncestorOf(QApplication::focusWidget());
        if (trySaveTable() && inTable) {
            // 保存全部 is disabled now: the focus goes back to the rows, never on to a button
            // that writes (恢复原版).
            table_->grid()->setFocus(Qt::OtherFocusReason);
        }
    });
}

bool RecordTableFeature::trySaveTable() {
    editor::EditingSession& session = hub_.session();
    editor::RecordTableModel& model = table_->model();
    // The record in the editor is among the rows written: what the editor holds is settled
    // first, and loaded again afterwards.
    if (model.touchesHeldRecord(session) && hub_.settleEditor() == Unsaved::Cancelled) {
        return false;
    }
    const editor::WritesOutcome saved = model.save(session);
    const editor::ReportText said = editor::reportText(saved.report);
    if (saved.report.anyRefused()) {
        hub_.showError(tr("表格中的修改没有保存：%1").arg(said.refusal()));
        return false;
    }
    if (saved.reloadedHeld) {
        hub_.showLoadedText();
    }
    emit hub_.packWritten();
    const QString done = tr("表格保存成功：%1").arg(said.summary);
    hub_.setMessage(done);
    if (!said.warnings.isEmpty()) {
        hub_.showNotice(said.withWarnings(done));
    }
    return true;
}

} // namespace velmo::shell
