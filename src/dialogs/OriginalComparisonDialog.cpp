/*
 * Builds a window with two read-only text panes side by side and a label naming the lines that
 * differ. The constructor runs differingLines once and hands that one list to both panes'
 * highlighting and to the label, so the three always agree. The texts go into the panes at
 * construction and are not refreshed afterwards. From then on only the linked scroll bars and the
 * close button react to the user.
 */
#include "OriginalComparisonDialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

namespace velmo::dialogs {

namespace {

QPlainTextEdit* pane(QWidget* parent, const char* objectName, const QString& accessibleName,
                     const QString& text) {
    auto* p = new QPlainTextEdit(parent);
    p->setObjectName(QString::fromLatin1(objectName));
    p->setAccessibleName(accessibleName);
    p->setReadOnly(true);
    // Without wrapping, one text line takes one row, so the same scroll value shows the same line
    // number on both sides.
    p->setLineWrapMode(QPlainTextEdit::NoWrap);
    p->setPlainText(text);
    return p;
}

void highlight(QPlainTextEdit* pane, const QList<int>& lines) {
    QList<QTextEdit::ExtraSelection> marks;
    for (const int line : lines) {
        const QTextBlock block = pane->document()->findBlockByNumber(line);
        if (!block.isValid()) {
            continue;
        }
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(QColor(0xff, 0xe0, 0xa0));
        // Colours the whole row, so a differing line that is empty can still be seen.
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = QTextCursor(block);
        marks.append(mark);
    }
    pane->setExtraSelections(marks);
}

} // namespace

QList<int> OriginalComparisonDialog::differingLines(const QString& original,
                                                    const QString& current) {
    const QStringList a = original.split(u'\n');
    const QStringList b = current.split(u'\n');
    QList<int> lines;
    for (int n = 0; n < std::max(a.size(), b.size()); ++n) {
        if (a.value(n) != b.value(n) || n >= a.size() || n >= b.size()) {
            lines.append(n);
        }
    }
    return lines;
}

OriginalComparisonDialog::OriginalComparisonDialog(const QString& recordName,
                                                   const QString& originalText,
                                                   const QString& currentText, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("OriginalComparison"));
    setWindowTitle(tr("与原版对照 — %1").arg(recordName));
    originalPane_ = pane(this, "originalText", tr("原版中的记录"), originalText);
    currentPane_ = pane(this, "currentText", tr("编辑区中的记录"), currentText);
    const QList<int> lines = differingLines(originalText, currentText);
    highlight(originalPane_, lines);
    highlight(currentPane_, lines);

    QStringList numbers;
    for (const int line : lines) {
        // Lines count from 0 in the list and from 1 for the reader: 0 and 4 are shown as 1 and 5.
        numbers << QString::number(line + 1);
    }
    summary_ = new QLabel(
        lines.isEmpty() ? tr("与原版相同") : tr("不同的行：%1").arg(numbers.join(tr("、"))), this);
    summary_->setObjectName(QStringLiteral("comparisonSummary"));
    summary_->setWordWrap(true);
    originalPane_->setAccessibleDescription(summary_->text());
    currentPane_->setAccessibleDescription(summary_->text());

    // Both sides show the same lines.
    for (auto [from, to] :
         {std::pair{originalPane_, currentPane_}, {currentPane_, originalPane_}}) {
        // Linking both ways does not loop endlessly, because a scroll bar emits valueChanged only
        // when its value really changes.
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
                &QScrollBar::setValue);
    }

    auto* originalHeading = new QLabel(tr("原版"), this);
    auto* currentHeading = new QLabel(tr("编辑区"), this);
    originalHeading->setBuddy(originalPane_);
    currentHeading->setBuddy(currentPane_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("关闭"));
    // The Close button has the reject role, so its click arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(originalHeading);
    left->addWidget(originalPane_);
    auto* right = new QVBoxLayout;
    right->addWidget(currentHeading);
    right->addWidget(currentPane_);
    auto* sides = new QHBoxLayout;
    sides->addLayout(left);
    sides->addLayout(right);
    auto* all = new QVBoxLayout(this);
    all->addLayout(sides, 1);
    all->addWidget(summary_);
    all->addWidget(buttons);
    resize(900, 560);
    currentPane_->setFocus();
}

} // namespace velmo::dialogs
