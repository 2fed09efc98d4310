#include "RecordBrowserFeature.h"

#include "ChangedMarks.h"
#include "Docks.h"
#include "EditingSession.h"
#include "FirstFrame.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <system_error>

namespace velmo::shell {

using editor::RecordBrowserModel;

// The model as the tree shows it: the records that differ from the original pack marked as
// the lists and the table mark them, and the columns named.
class MarkedRecords final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == RecordBrowserModel::kNameColumn &&
            (role == Qt::DecorationRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole ||
             role == Qt::AccessibleDescriptionRole) &&
            index.data(RecordBrowserModel::ChangedRole).toBool()) {
            switch (role) {
            case Qt::DecorationRole:
                return ui::changedMark();
            case Qt::ForegroundRole:
                return ui::changedColour();
            case Qt::ToolTipRole:
                return RecordBrowserFeature::tr("与原版数据包不同");
            default:
                return RecordBrowserFeature::tr("已修改");
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            return section == RecordBrowserModel::kNumberColumn ? RecordBrowserFeature::tr("编号")
                                                                : RecordBrowserFeature::tr("名称");
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

RecordBrowserFeature::RecordBrowserFeature(QWidget* window) : QObject(window), window_(window) {
    dock_ = new ui::DockMadeWhenShown(
        tr("记录浏览"), [this] { makeWidgets(); }, window);
    dock_->setObjectName(QStringLiteral("recordBrowserDock"));
    dock_->setAccessibleName(tr("记录浏览"));
    dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    QStringList titles{tr("物品")};
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        titles << editor::periodName(k);
    }
    model_.setTitles(titles);

    // Its key shows the browser and puts the focus in its filter field, also when it is shown
    // already; it hides the browser only from inside it (the focus goes back where it was).
    toggle_ = new QAction(tr("记录浏览(&B)"), this);
    toggle_->setCheckable(true);
    toggle_->setObjectName(QStringLiteral("Nrecordbrowser"));
    toggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    toggle_->setToolTip(tr("物品和五个时期的全部记录，可以按名称筛选"));
    connect(toggle_, &QAction::triggered, this, [this] {
        if (!dock_->isHidden() && dock_->isAncestorOf(QApplication::focusWidget())) {
            dock_->hide();
            if (returnFocus_ != nullptr) {
                returnFocus_->setFocus(Qt::ShortcutFocusReason);
            }
        } else {
            const bool wasHidden = dock_->isHidden();
            focusFilter();
            if (wasHidden) {
                giveRoom();
            }
        }
        toggle_->setChecked(!dock_->isHidden());
    });
    connect(dock_->toggleViewAction(), &QAction::toggled, toggle_, &QAction::setChecked);
    connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            askForIndexesWhenShown();
        }
    });
    connect(&model_, &RecordBrowserModel::keysArrived, this, &RecordBrowserFeature::showCount);
    dock_->hide();
}

RecordBrowserFeature::~RecordBrowserFeature() = default;

QDockWidget* RecordBrowserFeature::dock() const {
    return dock_;
}

QAction* RecordBrowserFeature::toggleAction() const {
    return toggle_;
}

void RecordBrowserFeature::prepareFor(const QByteArray& windowState) {
    if (ui::savedStateShows(windowState, dock_->objectName())) {
        dock_->make();
    }
}

// Made once, by the dock (DockMadeWhenShown).
void RecordBrowserFeature::makeWidgets() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recordBrowser"));
    filter_ = new QLineEdit;
    filter_->setObjectName(QStringLiteral("recordBrowserFilter"));
    filter_->setAccessibleName(tr("筛选记录"));
    filter_->setPlaceholderText(tr("按名称筛选（简体繁体皆可）"));
    filter_->setToolTip(tr("只显示名称含有这些文字的记录；↓ 到记录列表，Enter 打开"));
    filter_->setClearButtonEnabled(true);

    marked_ = new MarkedRecords(this);
    marked_->setSourceModel(&model_);
    tree_ = new QTreeView;
    tree_->setObjectName(QStringLiteral("recordBrowserTree"));
    tree_->setAccessibleName(tr("记录"));
    tree_->setToolTip(tr("Enter 或双击打开记录"));
    tree_->setModel(marked_);
    // Tens of thousands of rows: one height for all keeps laying them out cheap.
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A file's row opens and closes by Enter and by a double click alike, through `activated`.
    tree_->setExpandsOnDoubleClick(false);
    QHeaderView* header = tree_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(RecordBrowserModel::kNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(RecordBrowserModel::kNumberColumn, QHeaderView::Fixed);
    header->resizeSection(RecordBrowserModel::kNumberColumn,
                          tree_->fontMetrics().horizontalAdvance(QStringLiteral("00000/00000")) +
                              tree_->fontMetrics().averageCharWidth() * 2);

    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("recordBrowserCount"));
    // A long filter text in the count never widens the dock.
    count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(filter_);
    column->addWidget(tree_, 1);
    column->addWidget(count_);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.setFilter(text);
        showCount();
    });
    filter_->installEventFilter(this);
    connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (const auto id = model_.recordAt(marked_->mapToSource(index))) {
            emit openRequested(*id);
        } else if (index.isValid()) {
            const QModelIndex file = index.siblingAtColumn(0);
            tree_->setExpanded(file, !tree_->isExpanded(file));
        }
    });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    current_ = model_.recordAt(marked_->mapToSource(current));
                }
            });
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& file) {
        if (model_.filter().isEmpty()) {
            expanded_.insert(file.data(RecordBrowserModel::FileIdRole).toString().toStdString());
        }
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& file) {
        if (model_.filter().isEmpty()) {
            expanded_.erase(file.data(RecordBrowserModel::FileIdRole).toString().toStdString());
        }
    });
    // Connected after the tree's own: the tree has taken the new rows when these run.
    connect(&model_, &QAbstractItemModel::modelReset, this,
            &RecordBrowserFeature::restoreExpansion);

    // Made under the window, the widgets take the window's font, as the window's others have it.
    content->setFont(window_->font());
    dock_->setWidget(content);
    ui::joinTabOrder(dock_, content);
    restoreExpansion();
    showCount();
}

void RecordBrowserFeature::focusFilter() {
    if (QWidget* from = QApplication::focusWidget();
        from != nullptr && !dock_->isAncestorOf(from)) {
        returnFocus_ = from;
    }
    dock_->show(); // makes the widgets the first time
    dock_->raise();
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
}

// The window grows by the dock's width while the screen has room, so that the dock takes none
// from the editor.
void RecordBrowserFeature::giveRoom() {
    const QScreen* screen = window_->screen();
    if (screen == nullptr || window_->isMaximized() || window_->isFullScreen()) {
        return;
    }
    const int room = screen->availableGeometry().right() - window_->frameGeometry().right();
    const int grow = std::min(dock_->sizeHint().width(), std::max(room, 0));
    if (grow > 0) {
        window_->resize(window_->width() + grow, window_->height());
    }
}

RecordBrowserFeature::PackState RecordBrowserFeature::stateOf(const QString& path) {
    PackState state{path};
    if (path.isEmpty()) {
        return state;
    }
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    state.modified = std::filesystem::last_write_time(file, error);
    state.size = std::filesystem::file_size(file, error);
    return state;
}

void RecordBrowserFeature::showPack(const QString& path) {
    if (path != shownPack_.path && !model_.files().empty()) {
        // The records of the former pack: their places mean nothing in this one.
        model_.setFiles({});
        readPack_.reset();
    }
    shownPack_ = stateOf(path);
    showCount();
    if (!dock_->isHidden() && readPack_ != shownPack_) {
        askForIndexesWhenShown();
    }
}

// After the window's first frame at start (the saved state shows the browser), else in the
// event loop's next turn: the records are read once however many changes come before.
void RecordBrowserFeature::askForIndexesWhenShown() {
    if (askPending_) {
        return;
    }
    askPending_ = true;
    auto ask = [this] {
        askPending_ = false;
        if (QApplication::activeModalWidget() != nullptr) {
            // A dialog's own event loop runs a command of the window: not in the middle of it.
            QTimer::singleShot(100, this, &RecordBrowserFeature::askForIndexesWhenShown);
            return;
        }
        if (dock_->isHidden() || shownPack_.path.isEmpty() ||
            readPack_ == stateOf(shownPack_.path)) {
            return;
        }
        emit indexesWanted();
    };
    const QWindow* shown = window_->windowHandle();
    if (shown == nullptr || !shown->isExposed()) {
        ui::afterFirstFrame(this, std::move(ask));
    } else {
        QTimer::singleShot(0, this, std::move(ask));
    }
}

bool RecordBrowserFeature::setPackIndexes(std::vector<editor::BrowsedFile> files) {
    readPack_ = stateOf(shownPack_.path);
    const std::vector<editor::BrowsedFile>& before = model_.files();
    const bool placesChanged = !std::ranges::equal(
        files, before, [](const editor::BrowsedFile& a, const editor::BrowsedFile& b) {
            return a.id == b.id && a.index.starts == b.index.starts;
        });
    if (files != before) {
        model_.setFiles(std::move(files));
    }
    showCount();
    return placesChanged;
}

void RecordBrowserFeature::setMarks(const std::set<records::RecordId>& changed) {
    model_.setMarks(changed);
}

// Opens the current record, or else the first the filter keeps.
void RecordBrowserFeature::openCurrent() {
    std::optional<records::RecordId> id =
        model_.recordAt(marked_->mapToSource(tree_->currentIndex()));
    for (int f = 0; !id && f < model_.rowCount(); ++f) {
        const QModelIndex file = model_.fileIndex(f);
        if (model_.rowCount(file) > 0) {
            id = model_.recordAt(model_.index(0, 0, file));
        }
    }
    if (id) {
        emit openRequested(*id);
    }
}

bool RecordBrowserFeature::eventFilter(QObject* watched, QEvent* event) {
    if (watched != filter_ || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
        // On into the records: the current one, or else the first the filter keeps.
        QModelIndex at = tree_->currentIndex();
        if (!at.isValid() || !model_.recordAt(marked_->mapToSource(at))) {
            for (int f = 0; f < model_.rowCount(); ++f) {
                const QModelIndex file = model_.fileIndex(f);
                if (model_.rowCount(file) > 0) {
                    tree_->expand(marked_->mapFromSource(file));
                    at = marked_->mapFromSource(model_.index(0, 0, file));
                    break;
                }
            }
        }
        tree_->setFocus(Qt::TabFocusReason);
        if (at.isValid()) {
            tree_->setCurrentIndex(at);
            tree_->scrollTo(at);
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        openCurrent();
        return true;
    }
    if (key == Qt::Key_Escape && !filter_->text().isEmpty()) {
        filter_->clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// After the rows changed (a new filter, other records): the files open as the user left them,
// or every file that keeps a record while a filter is set; the current record again when it
// is still there.
void RecordBrowserFeature::restoreExpansion() {
    if (tree_ == nullptr) {
        return;
    }
    const bool filtered = !model_.filter().isEmpty();
    for (int f = 0; f < model_.rowCount(); ++f) {
        const QModelIndex file = model_.fileIndex(f);
        const bool open = filtered
                              ? model_.rowCount(file) > 0
                              : expanded_.contains(model_.files()[static_cast<std::size_t>(f)].id);
        if (open) {
            // Quietly: opened for the filter, not by the user.
            const QSignalBlocker quiet(tree_);
            tree_->expand(marked_->mapFromSource(file));
        }
    }
    if (current_) {
        const QModelIndex at = marked_->mapFromSource(model_.indexOf(*current_));
        if (at.isValid()) {
            const QSignalBlocker quiet(tree_->selectionModel());
            tree_->setCurrentIndex(at);
            tree_->scrollTo(at);
        }
    }
}

void RecordBrowserFeature::showCount() {
    if (count_ == nullptr) {
        return;
    }
    int total = 0;
    for (const editor::BrowsedFile& file : model_.files()) {
        total += static_cast<int>(file.index.count());
    }
    QString text;
    if (shownPack_.path.isEmpty()) {
        text = tr("没有打开数据包");
    } else if (model_.files().empty()) {
        text = tr("正在读取记录……");
    } else if (model_.filter().isEmpty()) {
        text = tr("共 %n 条记录", nullptr, total);
    } else if (const int shown = model_.shownRecordCount(); shown > 0) {
        text = tr("找到 %n 条记录", nullptr, shown);
    } else {
        text = tr("没有名称含有“%1”的记录").arg(model_.filter());
    }
    count_->setText(text);
}

} // namespace velmo::shell
