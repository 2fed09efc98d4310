/*
 * Runs the mods window over the open pack. The window calls back to have the editor settled and
 * signals its writes, on which the editor is refreshed and the hub's packWritten is passed on.
 */
#include "ModsFeature.h"

#include "ModsDialog.h"
#include "SkinLayer.h"

#include <QAction>
#include <QMainWindow>

namespace velmo::shell {

ModsFeature::ModsFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    showAction_ = new QAction(tr("模组(&M)…"), hub_.window());
    showAction_->setObjectName(QStringLiteral("Nmods"));
    connect(showAction_, &QAction::triggered, this, &ModsFeature::showMods);
}

void ModsFeature::showMods() {
    hub_.run([this] {
        editor::EditingSession& session = hub_.session();
        if (!session.hasPack()) {
            hub_.showNotice(tr("当前没有打开数据包，请先打开要安装模组的数据包。"));
            return;
        }
        // The dialog lives on the stack, and exec() blocks until it closes, so both callbacks run
        // within its lifetime.
        dialogs::ModsDialog mods(session, hub_.prompts(), hub_.window());
        hub_.skin()->skin(&mods);
        // A mod writes records: an edited record is settled first, and loaded again afterwards.
        mods.setSettleEditor([this] {
            if (hub_.session().record() == nullptr) {
                return true;
            }
            const WindowSession::Unsaved settled = hub_.settleEditor();
            // After a discard the editor would still show the dropped edits, so the loaded text is
            // put back.
            if (settled == WindowSession::Unsaved::Discarded) {
                hub_.showLoadedText();
            }
            return settled != WindowSession::Unsaved::Cancelled;
        });
        connect(&mods, &dialogs::ModsDialog::packWritten, this,
                [this](const editor::WritesOutcome& outcome) {
                    // If the held record was not reloaded, the editor's text is left alone.
                    if (outcome.reloadedHeld) {
                        hub_.showLoadedText();
                    }
                    emit hub_.packWritten();
                });
        mods.exec();
    });
}

} // namespace velmo::shell
