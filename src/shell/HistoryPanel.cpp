/*
 * Shows a filterable list of history entries, the records and values of the chosen one beside it,
 * and buttons to take an entry back or return to a mark. showEntries() copies the entries and
 * makes a row for each, which carries its index in entries_; chosenEntry() turns the current row
 * back into an entry. The buttons, Enter and a double click all go through chosenEntry() and end
 * in a signal, so the panel itself changes no history. Values are not taken from the list:
 * showChosen() fetches them by entry id through recordsOf_.
 */
#include "HistoryPanel.h"

#include "EditingSession.h"
#include "TakeBack.h"
#include "WidgetMaking.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <ctime>

namespace velmo::shell {

namespace {

// The order is that of the header labels. applyFilter() walks from Number to Label, so a column
// placed after Label, as Records is, is not searched.
enum Column { Number, When, What, Label, Records };
// Holds the row's index in entries_, stored on the Number column.
constexpr int kEntryRole = Qt::UserRole;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A value that is absent reads "（无）", while one that is present but empty stays blank, so the two
// can be told apart.
QString valueText(const std::optional<std::u16string>& value) {
    return value ? QString::fromStdU16String(*value) : HistoryPanel::tr("（无）");
}

// Enter on the chosen entry takes it back (or goes back to the mark), which asks first.
class Timeline final : public QTreeWidget {
public:
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter &&
            event->modifiers() == Qt::NoModifier) {
            onEnter();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

} // namespace

HistoryPanel::HistoryPanel(
    std::function<std::vector<records::HistoryRecord>(std::int64_t)> recordsOf, QWidget* parent)
    : QWidget(parent), recordsOf_(std::move(recordsOf)) {
    filter_ = named(new QLineEdit, "historyFilter", tr("筛选历史记录"));
    filter_->setPlaceholderText(tr("筛选：操作、说明或时间"));
    filter_->setClearButtonEnabled(true);
    note_ = label("historyNote");
    note_->setWordWrap(true);
    note_->hide();

    // Kept under its own type just long enough to set onEnter; the member is a plain QTreeWidget.
    // The lambda reads timeline_ when the key is pressed, by which time it has been assigned.
    auto* timeline = new Timeline;
    timeline->onEnter = [this] {
        activate(timeline_->currentItem());
    };
    timeline_ = named(static_cast<QTreeWidget*>(timeline), "historyTimeline", tr("历史记录"));
    timeline_->setRootIsDecorated(false);
    timeline_->setUniformRowHeights(true);
    timeline_->setAllColumnsShowFocus(true);
    timeline_->setHeaderLabels({tr("编号"), tr("时间"), tr("操作"), tr("说明"), tr("记录数")});
    // The columns are sized to their contents once the rows are in (showEntries): sized on
    // every look at the header, the rows of a long history were measured again and again.
    timeline_->header()->setStretchLastSection(false);
    timeline_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The label column takes the width left over. That needs the stretching of the last section
    // off, since the last one is the record count.
    timeline_->header()->setSectionResizeMode(Label, QHeaderView::Stretch);

    details_ = named(new QTreeWidget, "historyDetails", tr("所选历史记录的记录及其前后的值"));
    details_->setHeaderLabels({tr("记录或键"), tr("之前"), tr("之后")});
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->header()->setSectionResizeMode(QHeaderView::Interactive);

    takeBackButton_ = button("historyTakeBack", tr("撤销这次修改(&U)"), tr("撤销这次修改"));
    takeBackButton_->setToolTip(
        tr("把所选这次写入改过的记录恢复为写入之前的内容；之后对别的键的修改保留"));
    addMarkButton_ = button("historyAddMark", tr("添加标记(&K)…"), tr("添加标记"));
    addMarkButton_->setToolTip(tr("在历史记录中记下现在这一点，以后可以回到这里"));
    backButton_ = button("historyBackToMark", tr("回到标记(&D)"), tr("回到标记"));
    backButton_->setToolTip(tr("撤销所选标记之后的每一次写入，作为一次写入"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(takeBackButton_);
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    buttons->addWidget(addMarkButton_);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(timeline_);
    split->addWidget(details_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(filter_);
    column->addWidget(note_);
    column->addWidget(split, 1);
    column->addLayout(buttons);

    setTabOrder(filter_, timeline_);
    setTabOrder(timeline_, details_);
    setTabOrder(details_, takeBackButton_);
    setTabOrder(takeBackButton_, backButton_);
    setTabOrder(backButton_, addMarkButton_);

    connect(filter_, &QLineEdit::textChanged, this, &HistoryPanel::applyFilter);
    // Enter or Down in the filter goes on to the entries it left.
    connect(filter_, &QLineEdit::returnPressed, this, [this] { timeline_->setFocus(); });
    // QLineEdit has no signal for the Down key, so eventFilter() catches it.
    filter_->installEventFilter(this);
    connect(timeline_, &QTreeWidget::currentItemChanged, this, &HistoryPanel::showChosen);
    connect(timeline_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { activate(item); });
    connect(takeBackButton_, &QPushButton::clicked, this, [this] {
        if (const std::optional<records::HistoryEntry> e = chosenEntry()) {
            emit takeBackRequested(*e);
        }
    });
    connect(backButton_, &QPushButton::clicked, this, [this] {
        if (const std::optional<records::HistoryEntry> e = chosenEntry()) {
            emit backToMarkRequested(*e);
        }
    });
    connect(addMarkButton_, &QPushButton::clicked, this, &HistoryPanel::addMarkRequested);
    // There are no entries yet: this puts both entry buttons in their disabled state.
    showChosen();
}

// There is no default case, so a compiler that warns of unhandled enumerators can point at a new
// one; a value outside the list gives an empty text.
QString HistoryPanel::whatText(records::HistoryWhat what) {
    using W = records::HistoryWhat;
    switch (what) {
    case W::Editor:
        return tr("编辑区");
    case W::Table:
        return tr("表格");
    case W::Import:
        return tr("导入");
    case W::ImportAll:
        return tr("全部导入");
    case W::ImportTable:
        return tr("导入表格");
    case W::Apply:
        return tr("应用补丁");
    case W::ModsInstall:
        return tr("安装模组");
    case W::ModsUninstall:
        return tr("卸载模组");
    case W::Restore:
        return tr("恢复原版");
    case W::Revert:
        return tr("撤销");
    case W::Back:
        return tr("回到标记");
    case W::Update:
        return tr("更新");
    case W::Mark:
        return tr("标记");
    }
    return {};
}

QString HistoryPanel::whenText(const std::string& when) {
    return whenText(when, QDate::currentDate());
}

// Turns an ISO time into local time, with a word for today and yesterday and the date for other
// days. Text that cannot be parsed or converted is returned as it stands, so a row still shows
// something.
QString HistoryPanel::whenText(const std::string& when, const QDate& today) {
    const QDateTime utc = QDateTime::fromString(fromUtf8(when), Qt::ISODate);
    if (!utc.isValid()) {
        return fromUtf8(when);
    }
    // The C library's local time: QDateTime::toLocalTime, row by row, was most of the time the
    // timeline of a long history took to show.
    const std::time_t seconds = static_cast<std::time_t>(utc.toSecsSinceEpoch());
    std::tm parts{};
    if (::localtime_r(&seconds, &parts) == nullptr) {
        return fromUtf8(when);
    }
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 stand for January 2024.
    const QDate date(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    // Padded to two digits: 9, 5 and 0 give "09:05:00".
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(parts.tm_hour, 2, 10, QChar(u'0'))
                             .arg(parts.tm_min, 2, 10, QChar(u'0'))
                             .arg(parts.tm_sec, 2, 10, QChar(u'0'));
    const QLocale locale;
    // Counted in calendar days, not in spans of 24 hours: 23:59 last night is 1 day ago at 00:01.
    // A date after today gives a negative number and is written out in full.
    const qint64 daysAgo = date.daysTo(today);
    if (daysAgo == 0) {
        return tr("今天 %1").arg(time);
    }
    if (daysAgo == 1) {
        return tr("昨天 %1").arg(time);
    }
    return locale.toString(date, QLocale::ShortFormat) + u' ' + time;
}

void HistoryPanel::showEntries(const std::vector<records::HistoryEntry>& entries,
                               const QString& note) {
    // Must come before entries_ is replaced: the current row's index refers to the old list.
    const std::optional<records::HistoryEntry> chosen = chosenEntry();
    entries_ = entries;
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    // Clearing the tree and choosing a row would emit currentItemChanged, and showChosen() would
    // fetch records while the rows are being rebuilt. It is called directly at the end instead.
    const QSignalBlocker quiet(timeline_);
    timeline_->clear();
    QTreeWidgetItem* again = nullptr;
    // The rows are made apart and put in at once.
    const QDate today = QDate::currentDate();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries_.size()));
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        const records::HistoryEntry& e = entries_[n];
        auto* item = new QTreeWidgetItem;
        rows << item;
        item->setText(Number, QString::number(e.id));
        item->setText(When, whenText(e.when, today));
        // The tooltips keep the stored time and the stored name of the operation; the filter
        // searches them too, so either form finds the row.
        item->setToolTip(When, fromUtf8(e.when));
        item->setText(What, whatText(e.what));
        item->setToolTip(What, fromUtf8(std::string(records::toString(e.what))));
        item->setText(Label, fromUtf8(e.label));
        item->setText(Records, e.what == records::HistoryWhat::Mark
                                   ? QString()
                                   : QString::number(e.records.size()));
        item->setTextAlignment(Number, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Records, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(Number, kEntryRole, static_cast<qulonglong>(n));
        // Compared by id, as the index of the same entry shifts when the list gains or loses
        // entries before it.
        if (chosen && chosen->id == e.id) {
            again = item;
        }
    }
    timeline_->addTopLevelItems(rows);
    // Label is left out because it stretches.
    for (const int c : {Number, When, What, Records}) {
        timeline_->resizeColumnToContents(c);
    }
    // The newest entry is chosen until the user chooses another: Enter takes it back, Down
    // goes to the one before it.
    if (again == nullptr) {
        again = timeline_->topLevelItem(0);
    }
    // Still null when there are no entries at all.
    if (again != nullptr) {
        timeline_->setCurrentItem(again);
    }
    applyFilter();
    showChosen();
}

// A hidden row counts as no choice, so an entry the filter hides cannot be taken back by accident.
// The entry is returned as a copy and stays valid if a slot that receives it leads to
// showEntries(), which replaces entries_.
std::optional<records::HistoryEntry> HistoryPanel::chosenEntry() const {
    const QTreeWidgetItem* item = timeline_->currentItem();
    if (item == nullptr || item->isHidden()) {
        return std::nullopt;
    }
    const auto n = item->data(Number, kEntryRole).toULongLong();
    return n < entries_.size() ? std::optional(entries_[n]) : std::nullopt;
}

void HistoryPanel::focusTimeline() {
    timeline_->setFocus(Qt::ShortcutFocusReason);
}

// Shows the rows where a searched column, or its tooltip, contains the text without regard to
// case: "12" finds entry 12, entry 112 and a time such as 09:12:00. Blank text shows them all.
void HistoryPanel::applyFilter() {
    const QString wanted = filter_->text().trimmed();
    for (int row = 0; row < timeline_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = timeline_->topLevelItem(row);
        bool shown = wanted.isEmpty();
        for (int c = Number; !shown && c <= Label; ++c) {
            shown = item->text(c).contains(wanted, Qt::CaseInsensitive) ||
                    item->toolTip(c).contains(wanted, Qt::CaseInsensitive);
        }
        // Equal values mean the row is in the wrong state; rows already right are left untouched.
        if (item->isHidden() == shown) {
            item->setHidden(!shown);
        }
    }
    // The chosen entry is one the filter shows: the first of them when it hid the one chosen.
    const QTreeWidgetItem* current = timeline_->currentItem();
    // When the filter hides every row, the current one stays current but hidden: chosenEntry()
    // then gives nothing, and the details and buttons go blank and disabled.
    if (current == nullptr || current->isHidden()) {
        for (int row = 0; row < timeline_->topLevelItemCount(); ++row) {
            if (!timeline_->topLevelItem(row)->isHidden()) {
                // Blocked so that showChosen() runs once, from the call below, and the records are
                // not fetched twice.
                const QSignalBlocker quiet(timeline_);
                timeline_->setCurrentItem(timeline_->topLevelItem(row));
                break;
            }
        }
    }
    showChosen();
}

void HistoryPanel::showChosen() {
    details_->clear();
    const std::optional<records::HistoryEntry> e = chosenEntry();
    const bool mark = e && e->what == records::HistoryWhat::Mark;
    // The buttons are set before the early return, so they are also right when nothing is chosen
    // or the entry has no records.
    takeBackButton_->setEnabled(e && !e->records.empty());
    backButton_->setEnabled(mark);
    if (!e || e->records.empty()) {
        return;
    }
    // The entry's own list served to tell whether there is anything to show; the records with
    // their values are asked for here, when the entry is chosen.
    for (const records::HistoryRecord& r : recordsOf_(e->id)) {
        auto* record = new QTreeWidgetItem(details_);
        record->setText(0, editor::recordName(r.id) + QStringLiteral("  ") +
                               QString::fromStdU16String(r.name));
        record->setFirstColumnSpanned(true);
        for (const modding::KeyChange& k : modding::keyChanges(r)) {
            // One child per changed key under its record. A key that was added or removed has no
            // value on one side, which valueText() writes out.
            auto* key = new QTreeWidgetItem(record);
            key->setText(0, QString::fromStdU16String(k.key));
            key->setText(1, valueText(k.before));
            key->setText(2, valueText(k.after));
        }
    }
    // Expanded before measuring, so that the width of the first column takes in the keys as well
    // as the record names.
    details_->expandAll();
    details_->resizeColumnToContents(0);
}

bool HistoryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        // The event ends here, so the line edit does not see the key; other keys go on to it as
        // usual.
        timeline_->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Enter passes the current item, which is null in an empty list; a double click passes the item
// under the pointer.
void HistoryPanel::activate(QTreeWidgetItem* item) {
    if (item == nullptr || item->isHidden()) {
        return;
    }
    // chosenEntry() reads the current row, so the item has to become current first.
    timeline_->setCurrentItem(item);
    if (const std::optional<records::HistoryEntry> e = chosenEntry()) {
        if (e->what == records::HistoryWhat::Mark) {
            emit backToMarkRequested(*e);
        } else if (!e->records.empty()) {
            // An entry that is no mark and has no records emits nothing, in line with the disabled
            // button.
            emit takeBackRequested(*e);
        }
    }
}

} // namespace velmo::shell
