/*
 * Builds the status bar and keeps its fields in step with the editor and the session. Caret moves
 * update only the line and column; loading, saving, writing or opening something updates the
 * encoding and the pack's state together. Both update methods read the current state afresh, so
 * they can be called at any time and in any order.
 */
#include "EditorStatusFeature.h"

#include "WidgetMaking.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>

namespace velmo::shell {

EditorStatusFeature::EditorStatusFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    statusBar_ = named(new QStatusBar, "StatusBar1", tr("状态栏"));
    auto* caption = new QLabel(tr("当前状态："));
    QLabel* messages = hub_.messagePanel();
    // A long message (a pack's path) never widens the window.
    messages->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    messages->setMinimumWidth(1);
    statusBar_->addWidget(caption);
    statusBar_->addWidget(messages, 1);
    caretPlace_ = label("CaretPlace");
    caretPlace_->setToolTip(tr("光标所在的行和列"));
    encoding_ = label("EncodingShown");
    encoding_->setToolTip(tr("编辑区内容的编码"));
    packState_ = label("PackState");
    // Permanent widgets sit at the right and are not covered by the bar's temporary messages.
    for (QLabel* field : {caretPlace_, encoding_, packState_}) {
        statusBar_->addPermanentWidget(field);
    }
    statusBar_->setSizeGripEnabled(true);

    connect(hub_.editor(), &QPlainTextEdit::cursorPositionChanged, this,
            &EditorStatusFeature::showCaretPlace);
    for (auto signal : {&WindowSession::recordLoaded, &WindowSession::recordSaved,
                        &WindowSession::packWritten, &WindowSession::changedRecordsChanged,
                        &WindowSession::originalChanged}) {
        connect(&hub_, signal, this, &EditorStatusFeature::showHeld);
    }
    connect(&hub_, &WindowSession::packOpened, this, &EditorStatusFeature::showHeld);
    connect(&hub_, &WindowSession::iniFileOpened, this, &EditorStatusFeature::showHeld);
    // No signal has come yet, so the fields are filled once by hand.
    showCaretPlace();
    showHeld();
}

void EditorStatusFeature::showCaretPlace() {
    const QTextCursor caret = hub_.editor()->textCursor();
    // Qt counts both from 0: a caret at the start of the third line has block 2 and position 0,
    // shown as 3 and 1. A block is a line of the text, so wrapping does not add to the count.
    caretPlace_->setText(
        tr("行 %1，列 %2").arg(caret.blockNumber() + 1).arg(caret.positionInBlock() + 1));
}

void EditorStatusFeature::showHeld() {
    const editor::EditingSession& session = hub_.session();
    // Records and unpacked INI files are both BIG5; the editor shows nothing else.
    encoding_->setText(session.record() != nullptr || session.iniFile() != nullptr
                           ? QStringLiteral("BIG5")
                           : QString());
    // Tested after the encoding is set, since that also depends on an INI file being held.
    if (!session.hasPack()) {
        packState_->setText(tr("没有打开数据包"));
        packState_->setToolTip(QString());
        return;
    }
    const QString name = QFileInfo(session.packPath()).fileName();
    const auto changed = static_cast<int>(hub_.changedRecords().size());
    // Without an original there is nothing to count against, so the name stands alone. Otherwise
    // tr puts the count in for %n first and arg adds the name after it.
    packState_->setText(hub_.settings().originalFor(session.packPath()).isEmpty()
                            ? name
                            : tr("%1（与原版不同：%n 条）", nullptr, changed).arg(name));
    packState_->setToolTip(session.packPath());
}

} // namespace velmo::shell
