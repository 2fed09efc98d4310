/*
 * Searches the records of a pack on a background thread and lists the hits in a table while the
 * search still runs. findAll() builds the query from the controls, reads the pack through a
 * callback and starts the worker, which posts batches to addHits() and its end to finish() through
 * the event loop. Widgets are thus touched only on the panel's own thread, and so is the
 * generation number that tells a current search from an outdated one. Activating a row turns the
 * data stored in it back into a place and hands that to the second callback.
 */
#include "PackSearchPanel.h"

#include "ChineseForms.h"
#include "CodePage.h"
#include "EditingSession.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>
#include <utility>

namespace velmo::shell {

namespace {

enum Column { FileColumn, NumberColumn, NameColumn, LineColumn, ColumnColumn, TextColumn };
// The data openHit() needs is kept under these roles in column 0 of a row, apart from the texts on
// show.
enum Role { FileRole = Qt::UserRole, NumberRole, LineRole, StartRole, LengthRole };

// A view need not end in a null character, so its length is passed along.
QString fromU16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PackSearchPanel::PackSearchPanel(Read read, Open open, QWidget* parent)
    : QWidget(parent), read_(std::move(read)), open_(std::move(open)) {
    createControls();
    arrangeControls();
}

// The worker captures `this`, so it must have ended before the members go. The joinable() test
// covers a panel that never searched: join() on an empty thread throws. Calls still queued for the
// panel are dropped by Qt when the object is destroyed.
PackSearchPanel::~PackSearchPanel() {
    // Closing the window ends the search: the workers see the stop at their next line.
    worker_.request_stop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void PackSearchPanel::createControls() {
    queryField_ = new QLineEdit(this);
    queryField_->setObjectName(QStringLiteral("packFindField"));
    queryField_->setAccessibleName(tr("在数据包中查找的文字"));
    queryField_->setPlaceholderText(tr("在每条记录中查找的文字"));
    queryField_->setToolTip(tr("在物品文件和五个时期文件的每条记录中查找（Enter）"));
    connect(queryField_, &QLineEdit::returnPressed, this, &PackSearchPanel::findAll);
    // Down goes from the field to the hits, as in a file dialog's location field.
    queryField_->installEventFilter(this);

    regexBox_ = new QCheckBox(tr("正则表达式(&X)"), this);
    regexBox_->setObjectName(QStringLiteral("packFindRegex"));
    regexBox_->setToolTip(tr("按正则表达式查找，每次匹配一行之内（^ 和 $ 是行首和行尾）"));
    ignoreCaseBox_ = new QCheckBox(tr("不区分大小写(&I)"), this);
    ignoreCaseBox_->setObjectName(QStringLiteral("packFindIgnoreCase"));
    ignoreCaseBox_->setToolTip(tr("英文字母不分大小写"));
    formsBox_ = new QCheckBox(tr("简繁通查(&T)"), this);
    formsBox_->setObjectName(QStringLiteral("packFindForms"));
    formsBox_->setToolTip(tr("简体和繁体写法都查找：刘备 也找到 劉備"));

    findButton_ = new QPushButton(tr("全部查找"), this);
    findButton_->setObjectName(QStringLiteral("packFindButton"));
    findButton_->setToolTip(tr("在整个数据包中查找（Enter）"));
    connect(findButton_, &QPushButton::clicked, this, &PackSearchPanel::findAll);
    stopButton_ = new QPushButton(tr("停止"), this);
    stopButton_->setObjectName(QStringLiteral("packFindStop"));
    stopButton_->setToolTip(tr("停止查找，保留已找到的结果（Esc）"));
    stopButton_->setEnabled(false);
    connect(stopButton_, &QPushButton::clicked, this, &PackSearchPanel::stop);
    // Esc anywhere in the panel stops a search; between searches the key is the window's.
    stopAction_ = new QAction(tr("停止查找"), this);
    stopAction_->setObjectName(QStringLiteral("packFindStopAction"));
    stopAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    stopAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, &PackSearchPanel::stop);
    // A shortcut limited to a widget and its children works only once the action has been added to
    // that widget.
    addAction(stopAction_);

    summaryLabel_ = new QLabel(this);
    summaryLabel_->setObjectName(QStringLiteral("packFindSummary"));
    summaryLabel_->setWordWrap(true);

    hits_ = new QTreeWidget(this);
    hits_->setObjectName(QStringLiteral("packFindHits"));
    hits_->setAccessibleName(tr("查找结果"));
    hits_->setToolTip(tr("Enter 或双击打开这条记录，并选中找到的文字"));
    hits_->setRootIsDecorated(false);
    // Lets the view take one row's height for the rest instead of measuring each row, which
    // matters with long lists. Rows must then stay equally high.
    hits_->setUniformRowHeights(true);
    hits_->setAllColumnsShowFocus(true);
    hits_->setHeaderLabels({tr("文件"), tr("编号"), tr("名称"), tr("行"), tr("列"), tr("内容")});
    hits_->header()->setStretchLastSection(true);
    connect(hits_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* row, int) { openHit(row); });
}

void PackSearchPanel::arrangeControls() {
    auto* query = new QHBoxLayout;
    query->addWidget(queryField_, 1);
    query->addWidget(regexBox_);
    query->addWidget(ignoreCaseBox_);
    query->addWidget(formsBox_);
    query->addWidget(findButton_);
    query->addWidget(stopButton_);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addLayout(query);
    all->addWidget(summaryLabel_);
    all->addWidget(hits_, 1);
    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain from left to right.
    setTabOrder(queryField_, regexBox_);
    setTabOrder(regexBox_, ignoreCaseBox_);
    setTabOrder(ignoreCaseBox_, formsBox_);
    setTabOrder(formsBox_, findButton_);
    setTabOrder(findButton_, stopButton_);
    setTabOrder(stopButton_, hits_);
}

// Handles Down in the query field only when there are hits to go to, and then swallows the key. In
// other cases the event takes its usual way.
bool PackSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == queryField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && hits_->topLevelItemCount() > 0) {
        hits_->setFocus(Qt::TabFocusReason);
        // A row chosen earlier stays current, so going back to the field and down again does not
        // lose the place.
        if (hits_->currentItem() == nullptr) {
            hits_->setCurrentItem(hits_->topLevelItem(0));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PackSearchPanel::focusQuery() {
    queryField_->setFocus(Qt::ShortcutFocusReason);
    queryField_->selectAll();
}

QString PackSearchPanel::summary() const {
    return summaryLabel_->text();
}

// The text is set as the accessible name too, so that assistive tools get the same message as the
// screen.
void PackSearchPanel::showSummary(const QString& text) {
    summaryLabel_->setText(text);
    summaryLabel_->setAccessibleName(text);
}

void PackSearchPanel::setSearching(bool searching) {
    searching_ = searching;
    stopButton_->setEnabled(searching);
    stopAction_->setEnabled(searching);
}

// Order matters here: the old search is stopped and joined before a new one takes its place, and
// the pattern is compiled before the old thread object is replaced. A pattern error therefore
// leaves an empty list, the error as summary and no search running.
void PackSearchPanel::findAll() {
    stop();
    // A search that ended by itself also leaves a joinable thread, so this is tested whether or
    // not stop() had anything to do. Waiting here cannot deadlock: the worker posts queued calls
    // and never waits for this thread.
    if (worker_.joinable()) {
        worker_.join(); // it stops at its next line
    }
    records::SearchQuery query;
    query.text = queryField_->text().toStdU16String();
    query.regex = regexBox_->isChecked();
    query.ignoreCase = ignoreCaseBox_->isChecked();
    if (formsBox_->isChecked()) {
        // OpenCC's simplified and traditional (Taiwan-standard, as BIG5 holds) forms.
        const std::string utf8 = encoding::toUtf8(query.text);
        // The text as typed stays in query.text; both converted forms are added beside it, since
        // the user may have typed either.
        query.otherForms = {encoding::fromUtf8(encoding::detail::toSimplifiedUtf8(utf8)),
                            encoding::fromUtf8(encoding::detail::toTraditionalUtf8(utf8))};
    }
    hits_->clear();
    showSummary(QString());
    // Shared, because the worker goes on using the matcher after this method has returned.
    std::shared_ptr<const records::TextMatcher> matcher;
    try {
        matcher =
            std::make_shared<const records::TextMatcher>(query); // told before the pack is read
    } catch (const records::SearchError& e) {
        showSummary(QString::fromStdString(messages::text(e.phrase())));
        return;
    }
    records::PackReader reader = read_();
    const int generation = ++generation_;
    setSearching(true);
    showSummary(tr("正在查找…"));
    // std::jthread passes its own stop token as the first argument, so request_stop() on worker_
    // reaches the search through limits.stop. The reader is moved into the lambda and lives as
    // long as the thread's work.
    worker_ =
        std::jthread([this, matcher, reader = std::move(reader), generation](std::stop_token stop) {
            // Hits reach the list in batches, a few times a second at most, so that the window
            // stays free for the user while they come.
            constexpr qint64 kBatchMilliseconds = 100;
            // The batch and its timer have no lock: the hit callback must not run on two threads
            // at once.
            std::vector<records::SearchHit> batch;
            QElapsedTimer sinceSent;
            sinceSent.start();
            const auto send = [&] {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, hits = std::move(batch)] {
                        // Checked when the call is delivered, not when it is sent: a batch may
                        // already be queued when the user stops the search.
                        if (generation == generation_) {
                            addHits(hits);
                        }
                    },
                    Qt::QueuedConnection);
                // A moved-from vector has no specified content; clear() makes it surely empty for
                // the next hits.
                batch.clear();
                sinceSent.restart();
            };
            records::SearchLimits limits;
            limits.mostHits = kMostHits + 1; // one more than is listed, to tell that there are more
            limits.threads = records::availableCores();
            limits.stop = stop;
            records::SearchEnd end = records::SearchEnd::Finished;
            QString failure;
            try {
                end = records::findInPack(
                    reader, *matcher,
                    [&](const records::SearchHit& hit) {
                        batch.push_back(hit);
                        // The time is looked at only when a hit arrives. With hits at 30, 60 and
                        // 120 ms, the three go out together at 120 ms; a hit at 150 ms then waits
                        // for a later one or for the end of the search.
                        if (sinceSent.elapsed() >= kBatchMilliseconds) {
                            send();
                        }
                    },
                    limits);
            } catch (const messages::PhraseError& e) {
                failure = QString::fromStdString(messages::text(e.phrase()));
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            // The rest must be posted before finish(): queued calls to one object arrive in the
            // order sent, and finish() counts the rows listed by then.
            if (!batch.empty()) {
                send();
            }
            QMetaObject::invokeMethod(
                this, [this, generation, end, failure] { finish(generation, end, failure); },
                Qt::QueuedConnection);
        });
}

// Asks the worker to stop but does not wait for it, so the window stays responsive. As the raised
// generation also makes finish() ignore this search, the state and the summary are settled here.
// With 40 rows listed and 10 hits still queued, the summary says 40.
void PackSearchPanel::stop() {
    if (!searching_) {
        return;
    }
    worker_.request_stop();
    ++generation_; // what the workers still send is not listed
    setSearching(false);
    const int listed = hits_->topLevelItemCount();
    showSummary(tr("已停止，列出了找到的 %n 处", nullptr, listed));
}

void PackSearchPanel::addHits(const std::vector<records::SearchHit>& batch) {
    // Taken before the rows are added: only the first batch sets column widths and the current
    // row, so later ones do not disturb what the user has adjusted or chosen.
    const bool first = hits_->topLevelItemCount() == 0;
    QList<QTreeWidgetItem*> rows;
    for (const records::SearchHit& hit : batch) {
        // Counts the rows in the list and those prepared from this batch. With three places left
        // and a batch of five, three rows are added.
        if (hits_->topLevelItemCount() + rows.size() >= kMostHits) {
            break; // the one past the cap: it tells that there are more
        }
        auto* row = new QTreeWidgetItem;
        row->setText(FileColumn, editor::innerFileName(hit.id.file));
        row->setText(NumberColumn, QString::number(hit.id.number));
        row->setText(NameColumn, fromU16(hit.name));
        row->setText(LineColumn, QString::number(hit.line));
        row->setText(ColumnColumn, QString::number(hit.column));
        row->setText(TextColumn, fromU16(hit.lineText));
        // The file's id is kept as it came, because the File column shows what innerFileName()
        // makes of it.
        row->setData(0, FileRole, QString::fromStdString(hit.id.file));
        row->setData(0, NumberRole, hit.id.number);
        row->setData(0, LineRole, hit.line - 1);
        row->setData(0, StartRole, hit.unitStart);
        row->setData(0, LengthRole, hit.unitLength);
        rows.append(row);
    }
    hits_->addTopLevelItems(rows);
    if (first && !rows.isEmpty()) {
        // The text column is left out, as the last section stretches over the remaining width.
        for (int c = FileColumn; c < TextColumn; ++c) {
            hits_->resizeColumnToContents(c);
        }
        hits_->setCurrentItem(rows.first());
    }
}

void PackSearchPanel::finish(int generation, records::SearchEnd end, const QString& failure) {
    if (generation != generation_) {
        return; // stopped, or another search started since
    }
    setSearching(false);
    const int listed = hits_->topLevelItemCount();
    // A failure takes precedence over the count, while rows listed before it stay and can still be
    // opened.
    if (!failure.isEmpty()) {
        showSummary(failure);
        return;
    }
    if (listed == 0) {
        showSummary(tr("没有找到"));
        return;
    }
    showSummary(end == records::SearchEnd::Capped ? tr("只列出前 %1 处").arg(kMostHits)
                                                  : tr("找到 %n 处", nullptr, listed));
}

// Reads back the roles addHits() wrote, so both must agree on their types and on the line counted
// from 0. A search still running is left to go on.
void PackSearchPanel::openHit(QTreeWidgetItem* row) {
    if (row == nullptr) {
        return;
    }
    HitPlace place;
    place.id.file = row->data(0, FileRole).toString().toStdString();
    place.id.number = row->data(0, NumberRole).toInt();
    place.line = row->data(0, LineRole).toInt();
    place.start = row->data(0, StartRole).toInt();
    place.length = row->data(0, LengthRole).toInt();
    open_(place);
}

} // namespace velmo::shell
