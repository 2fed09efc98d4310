#include "Prompts.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace velmo::ui {

Prompts::Answer Prompts::ask(QWidget*, const QString&, const QString&) {
    return Answer::No;
}

QString DesktopPrompts::openFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString DesktopPrompts::saveFileName(QWidget* parent, const QString& filter,
                                     const QString& defaultSuffix, const QString& proposed) {
    QFileDialog dialog(parent, QString(), proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!proposed.isEmpty()) {
        dialog.selectFile(proposed);
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::optional<QFont> DesktopPrompts::font(QWidget* parent, const QFont& initial) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(chosen) : std::nullopt;
}

void DesktopPrompts::message(QWidget* parent, Icon icon, const QString& caption,
                             const QString& text) {
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information, caption,
                    text, QMessageBox::Ok, parent);
    box.exec();
}

Prompts::Answer DesktopPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

} // namespace velmo::ui
