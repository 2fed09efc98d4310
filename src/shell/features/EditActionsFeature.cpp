/*
 * Builds the edit menu's entries and passes each one on to the text control that last had the
 * focus in the window. One focusChanged handler keeps that control in focused_, and refresh()
 * enables the entries by what it can do at the moment. Selection, undo state and clipboard are not
 * watched, so refresh() must also be called as the menu opens.
 */
#include "EditActionsFeature.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velmo::shell {
namespace {

// What the focused control can do: a line edit, a plain or rich text editor.
struct TextAbilities {
    // True for each of the three kinds of text control, even an empty or read-only one. The fields
    // are filled by position in abilitiesOf, so their order matters.
    bool text = false;
    bool undo = false;
    bool redo = false;
    bool selection = false;
    bool editable = false;
};

// For null or a control of another kind every cast fails and all abilities stay false, which
// disables all the entries.
TextAbilities abilitiesOf(QWidget* w) {
    TextAbilities can;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        can = {true, line->isUndoAvailable(), line->isRedoAvailable(), line->hasSelectedText(),
               !line->isReadOnly()};
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        can = {true, plain->document()->isUndoAvailable(), plain->document()->isRedoAvailable(),
               plain->textCursor().hasSelection(), !plain->isReadOnly()};
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        can = {true, rich->document()->isUndoAvailable(), rich->document()->isRedoAvailable(),
               rich->textCursor().hasSelection(), !rich->isReadOnly()};
    }
    return can;
}

} // namespace

EditActionsFeature::EditActionsFeature(QWidget* window) : QObject(window), window_(window) {
    const auto entry = [this](const char* objectName, const QString& text, const char* icon,
                              QKeySequence::StandardKey keys, const char* slot) {
        auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), text, this);
        a->setObjectName(QString::fromLatin1(objectName));
        a->setShortcut(keys);
        // Shown in the menu; the key itself goes to the focused control.
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, slot] {
            // The pointer is a QPointer and turns null by itself when the control is deleted.
            if (focused_ != nullptr) {
                // Called by name, as the three control classes share these slots but no common
                // base that declares them.
                QMetaObject::invokeMethod(focused_, slot);
            }
        });
        actions_ << a;
        return a;
    };
    undo_ = entry("Nundo", tr("撤销(&U)"), "edit-undo", QKeySequence::Undo, "undo");
    redo_ = entry("Nredo", tr("重做(&R)"), "edit-redo", QKeySequence::Redo, "redo");
    cut_ = entry("Ncut", tr("剪切(&T)"), "edit-cut", QKeySequence::Cut, "cut");
    copy_ = entry("Ncopy", tr("复制(&C)"), "edit-copy", QKeySequence::Copy, "copy");
    paste_ = entry("Npaste", tr("粘贴(&P)"), "edit-paste", QKeySequence::Paste, "paste");
    selectAll_ = entry("Nselectall", tr("全选(&A)"), "edit-select-all", QKeySequence::SelectAll,
                       "selectAll");
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A menu or a dialog of the window is not what the entries act on.
        if (now == nullptr || now->window() == window_) {
            focused_ = now;
            refresh();
        }
    });
    refresh();
}

void EditActionsFeature::refresh() {
    // Selected text in a read-only help pane gives text and selection without editable: copy and
    // select all are enabled, the other four are not.
    const TextAbilities can = abilitiesOf(focused_);
    undo_->setEnabled(can.undo && can.editable);
    redo_->setEnabled(can.redo && can.editable);
    cut_->setEnabled(can.selection && can.editable);
    copy_->setEnabled(can.selection);
    paste_->setEnabled(can.text && can.editable && !QApplication::clipboard()->text().isEmpty());
    selectAll_->setEnabled(can.text);
}

} // namespace velmo::shell
