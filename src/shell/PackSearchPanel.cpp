#include "PackSearchPanel.h"

#include "EditingSession.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <utility>

namespace velmo::shell {

namespace {

enum Column { FileColumn, NumberColumn, NameColumn, LineColumn, ColumnColumn, TextColumn };
enum Role { FileRole = Qt::UserRole, NumberRole, LineRole, StartRole, LengthRole };

QString fromU16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Thrown to end a search that has listed as many hits as the panel shows.
struct EnoughHits {};

} // namespace

std::pair<int, int> utf16Span(std::u16string_view line, int column, int length) {
    const auto isTrailing = [&](std::size_t i) {
        return i > 0 && line[i] >= 0xDC00 && line[i] <= 0xDFFF && line[i - 1] >= 0xD800 &&
               line[i - 1] <= 0xDBFF;
    };
    // The unit after `characters` characters from `from`.
    const auto advance = [&](std::size_t from, int characters) {
        std::size_t i = from;
        while (i < line.size() && characters > 0) {
            ++i;
            while (i < line.size() && isTrailing(i)) {
                ++i;
            }
            --characters;
        }
        return i;
    };
    const std::size_t start = advance(0, column - 1);
    const std::size_t end = advance(start, length);
    return {static_cast<int>(start), static_cast<int>(end - start)};
}

PackSearchPanel::PackSearchPanel(Search search, Open open, QWidget* parent)
    : QWidget(parent), search_(std::move(search)), open_(std::move(open)) {
    createControls();
    arrangeControls();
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

    findButton_ = new QPushButton(tr("全部查找"), this);
    findButton_->setObjectName(QStringLiteral("packFindButton"));
    findButton_->setToolTip(tr("在整个数据包中查找（Enter）"));
    connect(findButton_, &QPushButton::clicked, this, &PackSearchPanel::findAll);

    summaryLabel_ = new QLabel(this);
    summaryLabel_->setObjectName(QStringLiteral("packFindSummary"));
    summaryLabel_->setWordWrap(true);

    hits_ = new QTreeWidget(this);
    hits_->setObjectName(QStringLiteral("packFindHits"));
    hits_->setAccessibleName(tr("查找结果"));
    hits_->setToolTip(tr("Enter 或双击打开这条记录，并选中找到的文字"));
    hits_->setRootIsDecorated(false);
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
    query->addWidget(findButton_);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addLayout(query);
    all->addWidget(summaryLabel_);
    all->addWidget(hits_, 1);
    setTabOrder(queryField_, regexBox_);
    setTabOrder(regexBox_, ignoreCaseBox_);
    setTabOrder(ignoreCaseBox_, findButton_);
    setTabOrder(findButton_, hits_);
}

bool PackSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == queryField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && hits_->topLevelItemCount() > 0) {
        hits_->setFocus(Qt::TabFocusReason);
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

void PackSearchPanel::showSummary(const QString& text) {
    summaryLabel_->setText(text);
    summaryLabel_->setAccessibleName(text);
}

void PackSearchPanel::findAll() {
    records::SearchQuery query;
    query.text = queryField_->text().toStdU16String();
    query.regex = regexBox_->isChecked();
    query.ignoreCase = ignoreCaseBox_->isChecked();
    hits_->clear();
    showSummary(QString());
    QList<QTreeWidgetItem*> rows;
    bool cut = false;
    try {
        search_(query, [&](const records::SearchHit& hit) {
            if (rows.size() == kMostHits) {
                throw EnoughHits{};
            }
            auto* row = new QTreeWidgetItem;
            row->setText(FileColumn, editor::innerFileName(hit.id.file));
            row->setText(NumberColumn, QString::number(hit.id.number));
            row->setText(NameColumn, fromU16(hit.name));
            row->setText(LineColumn, QString::number(hit.line));
            row->setText(ColumnColumn, QString::number(hit.column));
            row->setText(TextColumn, fromU16(hit.lineText));
            const auto [start, length] = utf16Span(hit.lineText, hit.column, hit.length);
            row->setData(0, FileRole, QString::fromStdString(hit.id.file));
            row->setData(0, NumberRole, hit.id.number);
            row->setData(0, LineRole, hit.line - 1);
            row->setData(0, StartRole, start);
            row->setData(0, LengthRole, length);
            rows.append(row);
        });
    } catch (const EnoughHits&) {
        cut = true;
    } catch (const records::SearchError& e) {
        qDeleteAll(rows);
        showSummary(QString::fromStdString(messages::text(e.phrase())));
        return;
    } catch (...) {
        qDeleteAll(rows);
        throw;
    }
    hits_->addTopLevelItems(rows);
    for (int c = FileColumn; c < TextColumn; ++c) {
        hits_->resizeColumnToContents(c);
    }
    if (rows.isEmpty()) {
        showSummary(tr("没有找到"));
        return;
    }
    showSummary(cut ? tr("只列出前 %1 处").arg(kMostHits) : tr("找到 %n 处", nullptr, rows.size()));
    hits_->setCurrentItem(rows.first());
}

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
