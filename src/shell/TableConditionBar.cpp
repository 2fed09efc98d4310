/*
 * Edits one SQL condition line, completes the name at the caret and shows an error text beside it.
 * Typing runs completeWord, which filters the completer by the word that wordStart finds; choosing
 * a name runs insertCompletion, which swaps that word for it. Each change of the text also emits
 * the trimmed condition, and whoever evaluates it answers through showError. The column names are
 * fetched lazily, on the first word typed after setColumnSource.
 */
#include "TableConditionBar.h"

#include "ChangedMarks.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStringListModel>
#include <utility>

namespace velmo::shell {
namespace {

// Letters and digits of any script count. A double quote counts too, so a quoted name is completed
// and replaced together with its quotes.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'"';
}

} // namespace

TableConditionBar::TableConditionBar(QWidget* parent) : QWidget(parent) {
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("tableCondition"));
    field_->setAccessibleName(tr("表格的条件"));
    field_->setPlaceholderText(tr("条件（SQL WHERE），例如 FORCE > 90"));
    field_->setToolTip(tr("只显示满足这个 SQL 条件的行（WHERE 之后的部分，如 "
                          "FORCE > 90 AND TYPE = 3）；键名可以补全"));
    errorLabel_ = new QLabel;
    errorLabel_->setObjectName(QStringLiteral("tableConditionError"));
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = errorLabel_->palette();
    palette.setColor(QPalette::WindowText, ui::warningColour());
    errorLabel_->setPalette(palette);
    errorLabel_->hide();

    columns_ = new QStringListModel(this);
    completer_ = new QCompleter(columns_, this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    // The completer is attached by setWidget, not by QLineEdit::setCompleter, which would match
    // the whole line. The prefix, the popup and the insertion are therefore handled here.
    completer_->setWidget(field_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_, 2);
    layout->addWidget(errorLabel_, 1);

    connect(field_, &QLineEdit::textEdited, this, &TableConditionBar::completeWord);
    // textChanged also fires for setText, so a completed name or a condition set by code is
    // announced as well; textEdited, used for completion, fires only for the user's typing.
    connect(field_, &QLineEdit::textChanged, this, [this] { emit conditionChanged(condition()); });
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            &TableConditionBar::insertCompletion);
    field_->installEventFilter(this);
}

QString TableConditionBar::condition() const {
    return field_->text().trimmed();
}

// The old names go at once, so a new source never sees completions left from the previous one.
void TableConditionBar::setColumnSource(std::function<QStringList()> columns) {
    columnSource_ = std::move(columns);
    columns_->setStringList({});
}

void TableConditionBar::showError(const QString& error) {
    errorLabel_->setText(error);
    errorLabel_->setToolTip(error);
    errorLabel_->setVisible(!error.isEmpty());
    field_->setAccessibleDescription(error);
}

QString TableConditionBar::error() const {
    return errorLabel_->text();
}

// With the caret at the end of "FORCE > 90 AND CI" (position 17) the walk stops at the space and
// returns 15. When no word character precedes the caret, it returns the caret itself.
qsizetype TableConditionBar::wordStart() const {
    const QString text = field_->text();
    qsizetype start = field_->cursorPosition();
    while (start > 0 && isWordCharacter(text[start - 1])) {
        --start;
    }
    return start;
}

void TableConditionBar::completeWord() {
    const qsizetype start = wordStart();
    const QString word = field_->text().mid(start, field_->cursorPosition() - start);
    // A word that starts with a digit is a number such as 90, so no names are offered.
    if (word.isEmpty() || word.front().isDigit()) {
        completer_->popup()->hide();
        return;
    }
    if (columnSource_) {
        // The exchange empties columnSource_ before the call, so the source is asked once and
        // later words reuse the list.
        columns_->setStringList(std::exchange(columnSource_, nullptr)());
    }
    completer_->setCompletionPrefix(word);
    // Nothing is left to offer when no name matches, or when the single match is the typed word
    // itself apart from case: "force" with only FORCE.
    if (completer_->completionCount() == 0 ||
        (completer_->completionCount() == 1 &&
         completer_->currentCompletion().compare(word, Qt::CaseInsensitive) == 0)) {
        completer_->popup()->hide();
        return;
    }
    completer_->complete();
}

void TableConditionBar::insertCompletion(const QString& completion) {
    const qsizetype start = wordStart();
    QString text = field_->text();
    text.replace(start, field_->cursorPosition() - start, completion);
    // setText moves the caret to the end of the line, so it is put back after the inserted name:
    // CITY for "CI" at 15 leaves it at 19. The completion list does not reopen, as textEdited
    // stays silent.
    field_->setText(text);
    field_->setCursorPosition(static_cast<int>(start + completion.size()));
}

bool TableConditionBar::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes the list of names first, and leaves the field to the table otherwise.
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        completer_->popup()->isVisible()) {
        completer_->popup()->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmo::shell
