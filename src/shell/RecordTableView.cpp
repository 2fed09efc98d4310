/*
 * Shows one file's records as an editable grid with a text filter, a condition filter and buttons
 * for work on rows. Data runs from model_ through rows_, a MarkedRows proxy that sorts, filters
 * and adds colours and marks, to grid_. Row numbers therefore come in two kinds: view rows count
 * what the grid shows, source rows are the records' numbers, and rows go through mapToSource
 * before they reach model_. Changes in model_ come back as signals that run showChanges, which
 * sets the counts and buttons. Choosing a file, saving, restoring and batch editing are only
 * emitted as signals for the owner to act on.
 */
#include "RecordTableView.h"

#include "ChangedMarks.h"
#include "EditingSession.h"
#include "TableConditionBar.h"
#include "TableValueMarks.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <set>
#include <utility>

namespace velmo::shell {
namespace {

using editor::RecordTableModel;

// Returns the widget in its own type, so that making, naming and storing it is one expression. It
// sets no parent: the layouts in arrangeControls do that later.
template <class Widget>
Widget* named(Widget* widget, const char* objectName, const QString& accessibleName,
              const QString& toolTip) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    widget->setToolTip(toolTip);
    return widget;
}

// The action needs addAction as well as its parent, since a shortcut works through the widgets an
// action was added to. The context limits the keys to the grid and its children, so Ctrl+C or
// Ctrl+Z in the filter field stays with that field. connectControls finds the action again by
// objectName, so the two names must agree.
QAction* gridAction(QWidget* grid, const char* objectName, const QString& text,
                    const QKeySequence& keys) {
    auto* a = new QAction(text, grid);
    a->setObjectName(QString::fromLatin1(objectName));
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(a);
    return a;
}

} // namespace

// The filter of the grid, with the rows whose text cannot be saved over their record coloured
// (the row's tool tip, accessible description and header say why in words), and the records
// that differ from the original pack marked in their number cell.
class MarkedRows : public editor::RecordTableFilter {
public:
    using RecordTableFilter::RecordTableFilter;

    // The numbers are source rows and stay until the next call; a reset of the model does not
    // clear them. The signal comes from this proxy and not from model_, so the grid repaints its
    // number column without running showChanges. With no rows there is no last index to name,
    // hence the check.
    void setChanged(const std::set<int>& numbers) {
        if (numbers == changed_) {
            return;
        }
        changed_ = numbers;
        if (rowCount() > 0) {
            emit dataChanged(index(0, RecordTableModel::kNumberColumn),
                             index(rowCount() - 1, RecordTableModel::kNumberColumn));
        }
    }

    // A schema can change the marks of any key column, so the whole visible range is announced as
    // changed.
    void setSchema(modding::FileSchema schema) {
        marks_.setSchema(std::move(schema));
        if (rowCount() > 0 && columnCount() > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
    }
    // No value lifts the condition, while a vector that is present but empty hides every row. The
    // rows are filtered again at once.
    void setConditionRows(std::optional<std::vector<bool>> rows) {
        conditionRows_ = std::move(rows);
        invalidateFilter();
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::ToolTipRole &&
            section >= RecordTableModel::kFirstKeyColumn) {
            return marks_.headingToolTip(keyOf(section));
        }
        return RecordTableFilter::headerData(section, orientation, role);
    }

    // Answers in order of precedence: the value marks of a key cell, the colour of a row that does
    // not fit, the colour of a changed one, the mark in the number cell, then the plain filter's
    // answer. The first match wins, so a value mark that answers BackgroundRole hides the row's
    // colours in that cell.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() >= RecordTableModel::kFirstKeyColumn) {
            // The cell's text is read from the base class, not from this override, so a mark is
            // worked out from the model's text and not from another mark.
            if (const std::optional<QVariant> mark = marks_.cellData(
                    keyOf(index.column()),
                    RecordTableFilter::data(index, Qt::DisplayRole).toString(), role)) {
                // For these two roles the base class may already tell a problem of the row; it is
                // appended to the mark's text so that neither hides the other. Both go to one arg
                // call, which leaves a "%1" inside the mark's text alone.
                const QString problem =
                    (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)
                        ? RecordTableFilter::data(index, role).toString()
                        : QString();
                return problem.isEmpty()
                           ? *mark
                           : QVariant(RecordTableView::tr("%1；%2").arg(mark->toString(), problem));
            }
        }
        // index.data comes back into this method with FitsRole; that ends there because the role
        // is no longer BackgroundRole. A row that is both changed and unfit gets the red, as this
        // test stands before the yellow one.
        if (role == Qt::BackgroundRole && !index.data(RecordTableModel::FitsRole).toBool()) {
            return QBrush(QColor(255, 214, 214));
        }
        if (role == Qt::BackgroundRole && index.data(RecordTableModel::ChangedRole).toBool()) {
            return QBrush(QColor(255, 246, 204));
        }
        // changed_ holds source rows, so the view's index is mapped first: after a sort or filter,
        // view row 0 can be record 7.
        if (index.column() == RecordTableModel::kNumberColumn &&
            changed_.contains(mapToSource(index).row())) {
            const QString problem = RecordTableFilter::data(index, role).toString();
            switch (role) {
            case Qt::DecorationRole:
                return ui::changedMark();
            case Qt::ForegroundRole:
                return ui::changedColour();
            case Qt::AccessibleDescriptionRole:
                return problem.isEmpty() ? RecordTableView::tr("已修改")
                                         : RecordTableView::tr("已修改；%1").arg(problem);
            case Qt::ToolTipRole:
                return problem.isEmpty() ? RecordTableView::tr("与原版数据包不同")
                                         : RecordTableView::tr("与原版数据包不同；%1").arg(problem);
            default:
                break;
            }
        }
        return RecordTableFilter::data(index, role);
    }

protected:
    // A row must pass both the condition and the text filter. With {true, false} and three source
    // rows, row 0 goes on to the text filter, row 1 is refused, and so is row 2, which lies past
    // the end of the vector.
    [[nodiscard]] bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (conditionRows_ && (static_cast<std::size_t>(row) >= conditionRows_->size() ||
                               !(*conditionRows_)[static_cast<std::size_t>(row)])) {
            return false;
        }
        return RecordTableFilter::filterAcceptsRow(row, parent);
    }

private:
    // The column is passed to the source model unmapped, so a column must have the same number in
    // the proxy and in the model.
    [[nodiscard]] QString keyOf(int column) const {
        return sourceModel()
            ->headerData(column, Qt::Horizontal, RecordTableModel::kColumnNameRole)
            .toString();
    }

    std::set<int> changed_; // rows of the source model, which are the records' numbers
    TableValueMarks marks_;
    std::optional<std::vector<bool>> conditionRows_; // by row of the source model
};

// The order matters: connectControls looks up the widgets and actions that createControls made.
// showChanges is called once by hand to set the buttons' first state, before any signal of the
// model has come.
RecordTableView::RecordTableView(QWidget* parent) : QWidget(parent) {
    createControls();
    arrangeControls();
    connectControls();
    showChanges();
}

void RecordTableView::createControls() {
    setObjectName(QStringLiteral("RecordTableView"));
    fileList_ = named(new QComboBox, "TableFile", tr("表格的文件"), tr("表格显示哪个文件的记录"));
    // The entry shows the file's name and carries its id as data, which showFile searches and
    // fileChosen sends. The length is passed because a string_view need not end in a null
    // character.
    for (const std::string_view file : records::kInnerFileIds) {
        fileList_->addItem(editor::innerFileName(file),
                           QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())));
    }
    filterField_ =
        named(new QLineEdit, "TableFilter", tr("筛选表格"), tr("只显示某一格含有这些文字的行"));
    filterField_->setPlaceholderText(tr("筛选"));
    conditionBar_ = new TableConditionBar;

    rows_ = new MarkedRows(this);
    rows_->setSourceModel(&model_);
    grid_ = named(new QTableView, "TableGrid", tr("记录表格"),
                  tr("每行一条记录。Enter或F2修改单元格，Tab到下一格，Esc取消；"
                     "Ctrl+C、Ctrl+V复制、粘贴以制表符分隔的单元格"));
    grid_->setModel(rows_);
    grid_->setSortingEnabled(true);
    // Enabling sorting sorts at once by whatever the header's indicator says, so the starting
    // order by record number is set after it.
    grid_->sortByColumn(RecordTableModel::kNumberColumn, Qt::AscendingOrder);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->setTabKeyNavigation(true);
    // One line per record, as a spreadsheet shows it: sizing 2,000 rows to their contents
    // would measure every cell, and a long DESC would make a row as tall as the grid.
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    // copyCells and pasteCells work with column numbers, not with places on the screen; fixed
    // sections keep the two in the same order.
    grid_->horizontalHeader()->setSectionsMovable(false);

    fitButton_ = named(new QPushButton(tr("补齐长度(&J)")), "TableFit", tr("补齐所选行的长度按钮"),
                       tr("调整所选各行的填充字符，使长度等于记录的长度（当前列的键，"
                          "或者记录的填充行）"));
    undoButton_ = named(new QPushButton(tr("撤销(&U)")), "TableUndo", tr("撤销表格修改按钮"),
                        tr("撤销表格中的上一次修改（Ctrl+Z）"));
    saveAllButton_ = named(new QPushButton(tr("保存全部(&L)")), "TableSaveAll", tr("保存全部按钮"),
                           tr("把所有修改过的行作为一次写入保存到数据包：有一行不能保存，"
                              "就一行也不写入（Ctrl+Shift+S）"));
    restoreButton_ =
        named(new QPushButton(tr("恢复原版(&O)")), "TableRestore", tr("恢复所选行的原版按钮"),
              tr("把所选各行的记录恢复为原版数据包中的字节（文件 → 设置原版数据包）"));
    batchButton_ = named(new QPushButton(tr("批量修改(&Y)…")), "TableBatchEdit", tr("批量修改按钮"),
                         tr("用 SQL 的 SET 和 WHERE 一次修改许多单元格，先看预览；"
                            "修改留在表格中，由保存全部写入"));
    changesLabel_ = new QLabel;
    changesLabel_->setObjectName(QStringLiteral("TableChanges"));

    gridAction(grid_, "TableCopy", tr("复制单元格"), QKeySequence::Copy);
    gridAction(grid_, "TablePaste", tr("粘贴单元格"), QKeySequence::Paste);
    gridAction(grid_, "TableUndoKey", tr("撤销表格修改"), QKeySequence::Undo);
}

void RecordTableView::arrangeControls() {
    auto* top = new QHBoxLayout;
    top->addWidget(fileList_);
    top->addWidget(filterField_, 1);
    top->addWidget(conditionBar_, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(changesLabel_, 1);
    bottom->addWidget(fitButton_);
    bottom->addWidget(undoButton_);
    bottom->addWidget(batchButton_);
    bottom->addWidget(restoreButton_);
    bottom->addWidget(saveAllButton_);
    // Installing the layout on this widget also makes it the parent of the controls in the nested
    // rows. The grid's row alone stretches, so extra height goes to the records.
    auto* layout = new QGridLayout(this);
    layout->addLayout(top, 0, 0);
    layout->addWidget(grid_, 1, 0);
    layout->addLayout(bottom, 2, 0);
    layout->setRowStretch(1, 1);
}

void RecordTableView::connectControls() {
    // activated is sent for a user's choice only, so showFile can set the entry without asking for
    // the file to be loaded again.
    connect(fileList_, &QComboBox::activated, this,
            [this](int entry) { emit fileChosen(fileList_->itemData(entry).toString()); });
    // A fixed string is matched literally: "(" or "*" in the field finds that character.
    connect(filterField_, &QLineEdit::textChanged, rows_,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(fitButton_, &QPushButton::clicked, this, &RecordTableView::fitSelectedRows);
    connect(batchButton_, &QPushButton::clicked, this, &RecordTableView::batchEditRequested);
    connect(restoreButton_, &QPushButton::clicked, this, &RecordTableView::restoreRequested);
    connect(undoButton_, &QPushButton::clicked, this, &RecordTableView::undoEdit);
    connect(saveAllButton_, &QPushButton::clicked, this, &RecordTableView::saveAllRequested);
    const auto action = [this](const char* name) {
        return grid_->findChild<QAction*>(QString::fromLatin1(name));
    };
    connect(action("TableCopy"), &QAction::triggered, this, &RecordTableView::copyCells);
    connect(action("TablePaste"), &QAction::triggered, this, &RecordTableView::pasteCells);
    connect(action("TableUndoKey"), &QAction::triggered, this, &RecordTableView::undoEdit);
    // These listen to model_ and not to rows_, so sorting, filtering and repainting of marks do
    // not count the rows anew.
    connect(&model_, &RecordTableModel::dataChanged, this, &RecordTableView::showChanges);
    connect(&model_, &RecordTableModel::modelReset, this, &RecordTableView::showChanges);
    connect(&model_, &RecordTableModel::undoAvailable, undoButton_, &QPushButton::setEnabled);
    grid_->installEventFilter(this);
}

bool RecordTableView::eventFilter(QObject* watched, QEvent* event) {
    // While a cell is edited its editor has the focus, and the Enter that closes it reaches the
    // grid too: only an Enter pressed in the grid itself opens an editor.
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        QApplication::focusWidget() == grid_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter edits the cell, as F2 does (a spreadsheet's Enter).
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->currentIndex().isValid()) {
            grid_->edit(grid_->currentIndex());
            return true;
        }
        // Tab goes from cell to cell; Ctrl+Tab and Ctrl+Shift+Tab leave the grid, to the
        // controls around it (as Qt's item views do where Tab stays inside them).
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        // The grid would use Tab to move between cells, so that is switched off while a copy of
        // the key without Ctrl is sent to it; Qt then moves the focus on. Shift is kept so that
        // Ctrl+Shift+Tab goes backwards. The copy passes through this filter too, but without Ctrl
        // it does not match here again.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)) {
            grid_->setTabKeyNavigation(false);
            QKeyEvent plain(QEvent::KeyPress, key, modifiers & Qt::ShiftModifier);
            QApplication::sendEvent(grid_, &plain);
            grid_->setTabKeyNavigation(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecordTableView::showEvent(QShowEvent* event) {
    // The field's clear button looks its icon up in the icon theme, which costs the window's
    // start-up several milliseconds: it is made when the table is first shown.
    filterField_->setClearButtonEnabled(true);
    // Runs at each showing; enabling the clear button again changes nothing.
    QWidget::showEvent(event);
}

void RecordTableView::markChangedRecords(const std::set<int>& numbers) {
    rows_->setChanged(numbers);
}

void RecordTableView::setSchema(modding::FileSchema schema) {
    rows_->setSchema(std::move(schema));
}

void RecordTableView::setConditionRows(std::optional<std::vector<bool>> rows) {
    rows_->setConditionRows(std::move(rows));
}

// Sets the list's entry and no more: no records are loaded here, and an unknown file leaves the
// entry as it was.
void RecordTableView::showFile(const std::string& file) {
    const int entry = fileList_->findData(QString::fromStdString(file));
    if (entry >= 0) {
        fileList_->setCurrentIndex(entry);
    }
}

// Gives source rows in the order the grid shows them, each once however many of its cells are
// selected. With ten records sorted by falling number, cells in view rows 2 and 5 give 7 and 4.
// Without a selection the current cell's row serves; without that the list is empty.
QList<int> RecordTableView::selectedRows() const {
    std::set<int> viewRows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedIndexes()) {
        viewRows.insert(index.row());
    }
    if (viewRows.empty() && grid_->currentIndex().isValid()) {
        viewRows.insert(grid_->currentIndex().row());
    }
    QList<int> rows;
    for (const int r : viewRows) {
        rows.append(rows_->mapToSource(rows_->index(r, 0)).row());
    }
    return rows;
}

void RecordTableView::fitSelectedRows() {
    const QList<int> rows = selectedRows();
    // The current cell, not the selection, decides the column; with no current cell it is -1.
    const int column = rows_->mapToSource(grid_->currentIndex()).column();
    const RecordTableModel::FitResult fit = model_.fitRows(rows, column);
    QString text = tr("补齐了 %n 行的长度", nullptr, fit.fitted);
    if (!fit.refusals.isEmpty()) {
        text += tr("；不能补齐：") + fit.refusals.join(tr("；"));
    }
    emit message(text);
}

// Takes the span from the leftmost to the rightmost selected column for each selected row.
// Selecting column 2 of one row and column 5 of another hands the model columns 2 to 5 of both
// rows.
void RecordTableView::copyCells() {
    const QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    int first = selected.front().column();
    int last = first;
    for (const QModelIndex& index : selected) {
        first = std::min(first, index.column());
        last = std::max(last, index.column());
    }
    QApplication::clipboard()->setText(model_.copy(selectedRows(), first, last));
}

void RecordTableView::pasteCells() {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    // Offers the rows from the current one down to the last shown, in view order, so rows that are
    // filtered out are passed over. With ten rows shown and view row 7 current, that is three.
    // They are mapped before the paste, because changed cells can make the proxy sort or filter
    // its rows anew.
    QList<int> rows;
    for (int r = current.row(); r < rows_->rowCount(); ++r) {
        rows.append(rows_->mapToSource(rows_->index(r, 0)).row());
    }
    const RecordTableModel::PasteResult pasted =
        model_.paste(rows, current.column(), QApplication::clipboard()->text());
    emit message(tr("粘贴了 %n 个单元格", nullptr, pasted.changed) +
                 (pasted.skipped > 0
                      ? tr("，%n 个单元格不能修改或在表格之外", nullptr, pasted.skipped)
                      : QString()));
}

void RecordTableView::undoEdit() {
    model_.undo();
}

// Counts over model_, so rows hidden by a filter are included. With 3 changed rows and 1 unfit the
// label gives both numbers; with none changed it is empty. 补齐长度 depends on an unfit row anywhere
// in the table, not on the selection.
void RecordTableView::showChanges() {
    int unfit = 0;
    for (int r = 0; r < model_.rowCount(); ++r) {
        unfit += model_.fits(r) ? 0 : 1;
    }
    const int changed = model_.changedRowCount();
    QString text = tr("%n 行已修改", nullptr, changed);
    if (unfit > 0) {
        text += tr("，其中 %n 行长度不对或不能保存（标成红色）", nullptr, unfit);
    }
    changesLabel_->setText(changed > 0 ? text : QString());
    // A button that goes out of use while it has the focus (保存全部 once it has saved) hands
    // the focus to the grid: Qt would pass it on to the next control, 恢复原版 for one, where the
    // next Space would fire it.
    for (const auto& [button, enabled] :
         {std::pair{undoButton_, model_.canUndo()}, std::pair{saveAllButton_, changed > 0},
          std::pair{fitButton_, unfit > 0}}) {
        // The focus is handed over before the button is disabled, because a disabled widget loses
        // the focus and hasFocus would no longer tell.
        if (!enabled && button->hasFocus()) {
            grid_->setFocus(Qt::OtherFocusReason);
        }
        button->setEnabled(enabled);
    }
}

} // namespace velmo::shell
