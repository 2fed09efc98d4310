/*
 * Shows the program's questions and messages as modal Qt dialogs and hands the user's reply back
 * as a plain value. Each method blocks until its dialog closes, so a caller can use the result on
 * its next line. The file dialogs start from the folder and title kept in the base class, which
 * therefore have to be set before the call. Cancelling has its own form in each kind of reply: an
 * empty name, an empty optional, Answer::Cancel or -1. Where a box has buttons of its own, the
 * reply is found from the button clicked and not from its role, because several buttons share one
 * role.
 */
#include "Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHash>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace velmo::ui {

namespace {

// A folder that has since been removed, or a path that names a file, also falls back to the home
// folder.
QString folderOrHome(const QString& folder) {
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
}

} // namespace

QString DesktopPrompts::openFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, fileDialogTitle(), folderOrHome(startFolder()),
                                        filter);
}

QString DesktopPrompts::saveFileName(QWidget* parent, const QString& filter,
                                     const QString& defaultSuffix, const QString& proposed) {
    const QString folder = folderOrHome(startFolder());
    // A relative name is joined to the folder: "/packs" and "new.pak" start the dialog at
    // "/packs/new.pak". An absolute `proposed` is kept as it is, and the start folder is then
    // ignored.
    QFileDialog dialog(parent, fileDialogTitle(),
                       proposed.isEmpty() ? folder : QDir(folder).absoluteFilePath(proposed),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without a suffix. The static getSaveFileName() has no parameter for
    // this, hence the dialog object.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!proposed.isEmpty()) {
        dialog.selectFile(proposed);
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::optional<QFont> DesktopPrompts::font(QWidget* parent, const QFont& initial) {
    bool ok = false;
    // On cancel getFont() returns `initial`, so only `ok` tells a cancelled dialog from one where
    // the same font was confirmed.
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

void DesktopPrompts::message(QWidget* parent, Icon icon, const QString& caption,
                             const QString& text) {
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information, caption,
                    text, QMessageBox::Ok, parent);
    box.exec();
}

Prompts::Answer DesktopPrompts::question(QWidget* parent, const QString& caption,
                                         const QString& text, const QList<Answer>& answers) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    // Save, Reload, Fit, KeepPack and TakeBackAll all have AcceptRole, so the role of the clicked
    // button would not identify the answer.
    QHash<QAbstractButton*, Answer> byButton;
    for (const Answer answer : answers) {
        QAbstractButton* b = nullptr;
        switch (answer) {
        case Answer::Save:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "保存(&S)"),
                              QMessageBox::AcceptRole);
            break;
        case Answer::Discard:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "放弃(&D)"),
                              QMessageBox::DestructiveRole);
            break;
        case Answer::Cancel:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "取消(&C)"),
                              QMessageBox::RejectRole);
            // Makes Esc and closing the box count as a click on this button.
            box.setEscapeButton(b);
            break;
        case Answer::Reload:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "重新读取"),
                              QMessageBox::AcceptRole);
            break;
        case Answer::Fit:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "补齐长度"),
                              QMessageBox::AcceptRole);
            box.setDefaultButton(static_cast<QPushButton*>(b));
            break;
        case Answer::KeepPack:
            b = box.addButton(
                QCoreApplication::translate("velmo::ui::Prompts", "保留数据包的值(&K)"),
                QMessageBox::AcceptRole);
            break;
        case Answer::TakeBackAll:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "也改回这些键(&A)"),
                              QMessageBox::AcceptRole);
            break;
        case Answer::Yes:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "是"),
                              QMessageBox::YesRole);
            break;
        case Answer::No:
            b = box.addButton(QCoreApplication::translate("velmo::ui::Prompts", "否"),
                              QMessageBox::NoRole);
            // Enter, Esc and closing the box all answer No, so that Yes takes a deliberate choice.
            // If `answers` holds both Cancel and No, the later one in the list becomes the escape
            // button.
            box.setDefaultButton(static_cast<QPushButton*>(b));
            box.setEscapeButton(b);
            break;
        }
        byButton.insert(b, answer);
    }
    box.exec();
    // A click that matches no entry, or no click at all, reads as Cancel.
    return byButton.value(box.clickedButton(), Answer::Cancel);
}

int DesktopPrompts::choose(QWidget* parent, const QString& caption, const QString& text,
                           const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices) {
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    }
    QAbstractButton* cancel = box.addButton(
        QCoreApplication::translate("velmo::ui::Prompts", "取消"), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    // first() must not be called on an empty list; with no choices the box offers only the cancel
    // button.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    }
    box.exec();
    // Buttons were appended in the order of `choices`, so the position is the index of the choice:
    // the second button gives 1. The cancel button was never put in the list, so indexOf() gives
    // -1 for it.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

std::optional<QString> DesktopPrompts::textLine(QWidget* parent, const QString& caption,
                                                const QString& label) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, label, QLineEdit::Normal, QString(), &ok);
    // An empty line that was confirmed is a value; only cancelling gives nothing.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

} // namespace velmo::ui
