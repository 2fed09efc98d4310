/*
 * Finds and replaces text in the record editor, from a search field and a replace bar that is
 * hidden at first. The text of findField_ is the needle for searching and replacing alike; the
 * bar's own search field is kept equal to it. Find-next takes its steps from search_, and a single
 * replacement writes its place back there, so that the two can be mixed. Editing goes through
 * cursors on the editor's document and saves nothing. Signal handlers drop outdated highlights and
 * refresh the label that tells how long the record would become.
 */
#include "SearchReplaceFeature.h"

#include "EditingSession.h"
#include "Fitting.h"
#include "InputMethods.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmo::shell {

// The widgets must exist before connectControls, which passes them to connect and installs an
// event filter on one of them.
SearchReplaceFeature::SearchReplaceFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    createControls();
    connectControls();
}

void SearchReplaceFeature::createControls() {
    // This first text is set before any handler is connected, so it does not reach the bar's
    // search field; showReplaceBar copies it there.
    findField_ = named(new QLineEdit(QStringLiteral("SEQUENCE")), "Edit1", tr("查找内容"));
    findButton_ = button("Bpos", tr("定位(&G)"), tr("查找下一个按钮"));

    replaceBar_ = new QWidget;
    replaceBar_->setObjectName(QStringLiteral("ReplaceBar"));
    replaceFindField_ = named(new QLineEdit, "ReplaceFind", tr("查找内容"));
    replaceField_ = named(new QLineEdit, "ReplaceWith", tr("替换为"));
    replaceButton_ = button("Breplace", tr("替换(&R)"), tr("替换并查找下一个按钮"));
    replaceAllButton_ = button("Breplaceall", tr("全部替换(&A)"), tr("全部替换按钮"));
    closeReplaceButton_ = button("Bclosereplace", tr("关闭(&C)"), tr("关闭替换栏按钮"));
    replaceLengthLabel_ = label("ReplaceLength");
    // The label's text changes as the user types: it never resizes the window.
    replaceLengthLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    replaceLengthLabel_->setWordWrap(true);
    // The fields, buttons and labels are made without a parent here; adding them to the bar's
    // layout makes them its children, and the bar then deletes them.
    auto* replaceRow = new QGridLayout(replaceBar_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    auto* findCaption = new QLabel(tr("查找内容(&N)："));
    findCaption->setBuddy(replaceFindField_);
    auto* withCaption = new QLabel(tr("替换为(&W)："));
    withCaption->setBuddy(replaceField_);
    replaceRow->addWidget(findCaption, 0, 0);
    replaceRow->addWidget(replaceFindField_, 0, 1);
    replaceRow->addWidget(withCaption, 0, 2);
    replaceRow->addWidget(replaceField_, 0, 3);
    replaceRow->addWidget(replaceButton_, 0, 4);
    replaceRow->addWidget(replaceAllButton_, 0, 5);
    replaceRow->addWidget(closeReplaceButton_, 0, 6);
    // Row 1 holds the label alone, across the seven columns (0 to 6) that row 0 uses.
    replaceRow->addWidget(replaceLengthLabel_, 1, 0, 1, 7);
    replaceRow->setColumnStretch(1, 1);
    replaceRow->setColumnStretch(3, 1);
    // An explicit hide keeps the bar closed when the widget it is put into is shown.
    replaceBar_->hide();

    QMainWindow* window = hub_.window();
    findAction_ =
        new QAction(QIcon::fromTheme(QStringLiteral("edit-find")), tr("查找(&F)"), window);
    findAction_->setObjectName(QStringLiteral("Nfind"));
    findAction_->setShortcut(QKeySequence::Find);
    findAgainAction_ = new QAction(tr("查找下一个(&N)"), window);
    findAgainAction_->setObjectName(QStringLiteral("Nfindnext"));
    findAgainAction_->setShortcut(QKeySequence(Qt::Key_F3));
    replaceAction_ =
        new QAction(QIcon::fromTheme(QStringLiteral("edit-find-replace")), tr("替换(&R)…"), window);
    replaceAction_->setObjectName(QStringLiteral("Nreplace"));
    replaceAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
}

void SearchReplaceFeature::connectControls() {
    connect(findAction_, &QAction::triggered, this, &SearchReplaceFeature::focusSearchField);
    connect(findAgainAction_, &QAction::triggered, this, &SearchReplaceFeature::findAgain);
    connect(replaceAction_, &QAction::triggered, this, &SearchReplaceFeature::showReplaceBar);
    connect(findButton_, &QPushButton::clicked, this, &SearchReplaceFeature::findNext);
    // The replace bar's search text is the search field's; the highlight is the current text's.
    connect(findField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // When the user types in the bar's field, the change comes back here with equal texts.
        // Setting the text again would throw the cursor to the end of that field in the middle of
        // typing.
        if (replaceFindField_->text() != text) {
            replaceFindField_->setText(text);
        }
        if (!highlighted_.isEmpty() && highlighted_ != text) {
            highlight(QString());
        }
        replacedAll_ = false;
        showReplaceLength();
    });
    // textEdited comes only from the user's editing, not from setText, so copying the needle into
    // this field starts no loop. Typing here gives findField_ no FocusOut, so search_ is told of
    // the text at each edit.
    connect(replaceFindField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        findField_->setText(text);
        search_.fieldLeft(text);
    });
    connect(replaceField_, &QLineEdit::textChanged, this, [this] {
        replacedAll_ = false;
        showReplaceLength();
    });
    // This also runs for the edits that replaceNext and replaceAll make, which is why replaceAll
    // sets replacedAll_ only after its edit block has ended.
    connect(hub_.editor(), &QPlainTextEdit::textChanged, this, [this] {
        replacedAll_ = false;
        showReplaceLength();
    });
    // Another record or file: the occurrences of the former one are not its own.
    connect(&hub_, &WindowSession::recordLoaded, this, [this] {
        highlight(QString());
        replacedAll_ = false;
        showReplaceLength();
    });
    connect(&hub_, &WindowSession::editorFontChanged, findField_, &QWidget::setFont);
    connect(replaceButton_, &QPushButton::clicked, this, &SearchReplaceFeature::replaceNext);
    connect(replaceAllButton_, &QPushButton::clicked, this, &SearchReplaceFeature::replaceAll);
    connect(closeReplaceButton_, &QPushButton::clicked, this,
            &SearchReplaceFeature::hideReplaceBar);
    connect(replaceField_, &QLineEdit::returnPressed, this, &SearchReplaceFeature::replaceNext);
    connect(replaceFindField_, &QLineEdit::returnPressed, this, &SearchReplaceFeature::findAgain);
    // Esc inside the replace bar closes it.
    auto* closeReplace = new QAction(tr("关闭替换栏"), replaceBar_);
    closeReplace->setObjectName(QStringLiteral("closeReplace"));
    closeReplace->setShortcut(QKeySequence(Qt::Key_Escape));
    closeReplace->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeReplace, &QAction::triggered, this, &SearchReplaceFeature::hideReplaceBar);
    // The shortcut's context is the widget that holds the action, with its children: without this
    // call Esc would do nothing, and with it Esc elsewhere in the window keeps its meaning.
    replaceBar_->addAction(closeReplace);
    findField_->installEventFilter(this);
}

// Watches findField_ without taking events away from it: whichever branch runs, the event goes on
// to the base class and then to the field.
bool SearchReplaceFeature::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findField_ && event->type() == QEvent::FocusIn &&
        !hub_.settings().ImeName.isEmpty()) {
        // The chosen input method comes on with the focus, as the platform binds it.
        hub_.inputMethods().switchTo(hub_.settings().ImeName);
    } else if (watched == findField_ && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter searches again and leaves the focus in the field, so that the next Enter
            // searches on instead of breaking a line of the record.
            (void)moveToNextOccurrence();
        }
    } else if (watched == findField_ && event->type() == QEvent::FocusOut) {
        search_.fieldLeft(findField_->text());
    }
    return QObject::eventFilter(watched, event);
}

// The button's search hands the focus to the editor after a hit, wherever it was before; findAgain
// leaves it in the search field if it is there.
void SearchReplaceFeature::findNext() {
    if (moveToNextOccurrence()) {
        hub_.editor()->setFocus();
    }
}

void SearchReplaceFeature::findAgain() {
    if (moveToNextOccurrence() && !findField_->hasFocus()) {
        hub_.editor()->setFocus();
    }
}

void SearchReplaceFeature::focusSearchField() {
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
}

// Makes one search step and shows its outcome. The result tells the callers whether to move the
// focus to the editor. It is true for a hit, but also for Absent with a needle that is not empty;
// Nothing and NotFound leave the caret where it is and return false.
bool SearchReplaceFeature::moveToNextOccurrence() {
    QPlainTextEdit* editor = hub_.editor();
    const QString needle = findField_->text();
    const QString text = hub_.editorText();
    // The caret is not passed on: the search continues from the place search_ holds, even if the
    // user has clicked elsewhere in the text.
    const editor::TextSearch::Step step = search_.next(text, needle);
    using Outcome = editor::TextSearch::Step::Outcome;
    switch (step.outcome) {
    case Outcome::Nothing:
        return false;
    case Outcome::NotFound:
        hub_.setMessage(tr("没有找到，下次将从文件头重新查找"));
        return false;
    case Outcome::Absent: {
        QTextCursor caret = editor->textCursor();
        caret.clearSelection();
        editor->setTextCursor(caret);
        // With an empty needle this removes the marks, and the message below is emptied as well.
        highlight(needle);
        hub_.setMessage(needle.isEmpty() ? QString() : tr("没有找到“%1”").arg(needle));
        return !needle.isEmpty();
    }
    case Outcome::Found: {
        // The occurrence is selected and scrolled into view; every other one is highlighted.
        QTextCursor caret = editor->textCursor();
        // The first call drops any selection and sets the anchor, the second extends from it: a
        // needle of 3 characters at 10 gives anchor 10 and caret 13. textCursor() returned a copy,
        // so the editor shows the selection only after setTextCursor.
        caret.setPosition(step.position);
        caret.setPosition(step.position + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
        editor->setTextCursor(caret);
        editor->ensureCursorVisible();
        highlight(needle);
        const editor::TextSearch::Count count =
            editor::TextSearch::countAt(text, needle, step.position);
        hub_.setTransientMessage(tr("第 %1 处，共 %2 处").arg(count.number).arg(count.total));
        return true;
    }
    }
    return false;
}

// Rebuilds the search layer from nothing at each call; an empty needle hands over an empty list,
// which clears it. Offsets into editorText() are used as document positions here and in the
// replacing methods, so the two must match character for character.
void SearchReplaceFeature::highlight(const QString& needle) {
    highlighted_ = needle;
    QList<QTextEdit::ExtraSelection> marks;
    if (!needle.isEmpty()) {
        QTextCharFormat hit;
        hit.setBackground(QColor(255, 235, 120));
        for (const int at : editor::TextSearch::occurrences(hub_.editorText(), needle)) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(hub_.editor()->document());
            mark.cursor.setPosition(at);
            mark.cursor.setPosition(at + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
            mark.format = hit;
            marks.append(mark);
        }
    }
    hub_.setMarks(WindowSession::MarkLayer::Search, std::move(marks));
}

void SearchReplaceFeature::showReplaceBar() {
    replaceFindField_->setText(findField_->text());
    replaceBar_->show();
    // Must follow show(), since showReplaceLength does nothing while the bar is hidden.
    showReplaceLength();
    QLineEdit* first = findField_->text().isEmpty() ? replaceFindField_ : replaceField_;
    first->setFocus(Qt::ShortcutFocusReason);
    first->selectAll();
}

void SearchReplaceFeature::hideReplaceBar() {
    // Read before hiding, because hiding a widget takes the focus away from its children.
    const bool hadFocus = replaceBar_->isAncestorOf(QApplication::focusWidget());
    replaceBar_->hide();
    if (hadFocus) {
        hub_.editor()->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces the selection only if it is exactly the needle, then selects the next occurrence. With
// anything else selected, the first press only finds an occurrence and the second replaces it.
void SearchReplaceFeature::replaceNext() {
    QPlainTextEdit* editor = hub_.editor();
    const QString needle = findField_->text();
    if (needle.isEmpty()) {
        hub_.setMessage(tr("请先输入要查找的内容"));
        return;
    }
    QTextCursor caret = editor->textCursor();
    bool replaced = false;
    if (caret.hasSelection() && caret.selectedText() == needle) {
        // The caret ends up behind the inserted text, so the search below does not match inside
        // it. Replacing "a" by "aa" in "a b a" at 0 gives "aa b a" with the caret at 2, and the
        // next hit is at 5.
        caret.insertText(replaceField_->text());
        editor->setTextCursor(caret);
        replaced = true;
    }
    // Read after the insertion, so that the position found and the count belong to the changed
    // text.
    const QString text = hub_.editorText();
    const int next = editor::TextSearch::following(text, needle, caret.position());
    if (next < 0) {
        caret.clearSelection();
        editor->setTextCursor(caret);
        highlight(needle);
        hub_.setTransientMessage(replaced ? tr("已替换，后面没有“%1”了（还没有保存）").arg(needle)
                                          : tr("没有找到“%1”").arg(needle));
        return;
    }
    caret.setPosition(next);
    caret.setPosition(next + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(caret);
    editor->ensureCursorVisible();
    // Find-next goes on from here.
    search_.FindText = needle;
    search_.FindPos = next;
    search_.FindFromTop = false;
    highlight(needle);
    const editor::TextSearch::Count count = editor::TextSearch::countAt(text, needle, next);
    hub_.setTransientMessage((replaced ? tr("已替换（还没有保存）；") : QString()) +
                             tr("第 %1 处，共 %2 处").arg(count.number).arg(count.total));
}

// Replaces all the places found in the text as it stood at the start, so a replacement that
// contains the needle is not replaced again.
void SearchReplaceFeature::replaceAll() {
    const QString needle = findField_->text();
    if (needle.isEmpty()) {
        hub_.setMessage(tr("请先输入要查找的内容"));
        return;
    }
    const QList<int> places = editor::TextSearch::replacementPlaces(hub_.editorText(), needle);
    if (places.isEmpty()) {
        hub_.setMessage(tr("没有找到“%1”").arg(needle));
        return;
    }
    QTextCursor change(hub_.editor()->document());
    // The edit block makes all the replacements one undo step.
    change.beginEditBlock();
    // Goes from the last place to the first, so the places still to come keep their positions.
    // With places 2 and 10 and a text growing from 3 to 5 characters, starting at 2 would have
    // moved the second place to 12.
    for (auto place = places.crbegin(); place != places.crend(); ++place) {
        change.setPosition(*place);
        change.setPosition(*place + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
        change.insertText(replaceField_->text());
    }
    change.endEditBlock();
    // The place held by search_ belongs to the text before the replacements, so the next search
    // starts at the top.
    search_.FindFromTop = true;
    highlight(QString());
    const QString done = tr("已替换 %n 处，还没有保存", nullptr, static_cast<int>(places.size()));
    hub_.setTransientMessage(done);
    // The bar says what was done, as the status does, until the text changes again.
    replaceLengthLabel_->setText(done);
    // Keeps the message when showReplaceBar asks for the length again; the other callers of
    // showReplaceLength clear this flag first.
    replacedAll_ = true;
}

// Shows what replacing everything would do, worked out on a copy of the text while the editor
// stays as it is. It runs at each change of the needle, the replacement or the record's text, so
// it returns early while the bar is hidden.
void SearchReplaceFeature::showReplaceLength() {
    if (replaceBar_->isHidden() || replacedAll_) {
        return;
    }
    const QString needle = findField_->text();
    const QString text = hub_.editorText();
    const QList<int> places = editor::TextSearch::replacementPlaces(text, needle);
    const editor::HeldRecord* record = hub_.session().record();
    if (places.isEmpty()) {
        replaceLengthLabel_->setText(needle.isEmpty() ? QString() : tr("没有找到“%1”").arg(needle));
        return;
    }
    QString shown = tr("共 %n 处", nullptr, static_cast<int>(places.size()));
    // Without a held record there is no stored length to compare with, and the label gives only
    // the number of places.
    if (record != nullptr) {
        // The length is counted in bytes, not characters, and compared with the length of the
        // record's place.
        const qsizetype after = editor::recordLength(editor::TextSearch::replacedAll(
                                                         text, needle, replaceField_->text()))
                                    .bytes;
        shown += tr("；全部替换后长度为 %1").arg(after) +
                 QString::fromStdString(
                     messages::text(records::lengthDifference(after, record->place.length)));
    }
    replaceLengthLabel_->setText(shown);
}

} // namespace velmo::shell
