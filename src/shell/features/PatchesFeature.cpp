/*
 * Connects two menu actions to two one-pass commands, each run whole inside hub_.run and left
 * early at the first refusal or cancelled dialog. Applying goes from a chosen file to a plan, a
 * preview, the settling of the editor and then the write, so leaving before applyPlan changes no
 * record. Exporting compares the open pack with an original and writes the resulting text to a
 * file, leaving the pack's records alone. Neither command keeps state between runs: the pack, the
 * settings and the prompts are all reached through the hub.
 */
#include "PatchesFeature.h"

#include "EditorFiles.h"
#include "FileDialogScope.h"
#include "ModdingError.h"
#include "PatchPreviewDialog.h"
#include "ReportText.h"
#include "SkinLayer.h"
#include "VelmoApplication.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

namespace velmo::shell {

// The hub is the QObject parent and the window owns both actions, so nothing here is deleted by
// hand.
PatchesFeature::PatchesFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    applyAction_ = new QAction(tr("应用补丁(&P)…"), hub_.window());
    applyAction_->setObjectName(QStringLiteral("Napplypatch"));
    exportAction_ = new QAction(tr("导出补丁(&E)…"), hub_.window());
    exportAction_->setObjectName(QStringLiteral("Nexportpatch"));
    connect(applyAction_, &QAction::triggered, this, &PatchesFeature::applyPatch);
    connect(exportAction_, &QAction::triggered, this, &PatchesFeature::exportPatch);
}

void PatchesFeature::applyPatch() {
    hub_.run([this] {
        editor::EditingSession& session = hub_.session();
        if (!session.hasPack()) {
            hub_.showNotice(tr("当前没有打开数据包，请先打开要应用补丁的数据包。"));
            return;
        }
        hub_.startDialogsInOpenFolder();
        // Needs a name: an unnamed temporary would be destroyed at the end of this statement,
        // before the dialog opens.
        const dialogs::FileDialogScope titled(hub_.prompts(), {}, tr("选择要应用的补丁"));
        const QString path = hub_.prompts().openFileName(hub_.window(), tr("Velmo补丁 (*.vpatch)"));
        if (path.isEmpty()) {
            return;
        }
        // Declared outside the try because the preview, the check on the held record and the write
        // all use it.
        records::Plan plan;
        try {
            plan = editor::planPatchFile(session, path);
        } catch (const modding::ModdingError& e) {
            hub_.showError(tr("补丁 %1 不能使用：%2")
                               .arg(QDir::toNativeSeparators(path), ui::phraseText(e.phrase())));
            return;
        } catch (const editor::FileError& e) {
            hub_.showError(ui::phraseText(e.phrase()));
            return;
        }
        {
            // The inner block destroys the dialog before the editor is settled and the records are
            // written.
            dialogs::PatchPreviewDialog preview(path, plan, hub_.window());
            hub_.skin()->skin(&preview);
            if (preview.exec() != QDialog::Accepted) {
                return;
            }
        }
        // The record in the editor is written by the patch: what the editor holds is settled
        // first, and loaded again afterwards.
        if (session.holdsAnyOf(plan) && hub_.settleEditor() == WindowSession::Unsaved::Cancelled) {
            return;
        }
        const editor::WritesOutcome outcome = session.applyPlan(
            plan, {records::HistoryWhat::Apply, QFileInfo(path).fileName().toStdString()});
        const editor::ReportText said = editor::reportText(outcome.report);
        // A refusal leaves before the reload and packWritten, so listeners hear only of patches
        // that went in.
        if (outcome.report.anyRefused()) {
            hub_.showError(tr("补丁没有应用：%1").arg(said.refusal()));
            return;
        }
        if (outcome.reloadedHeld) {
            hub_.showLoadedText();
        }
        // Comes after the reload, so directly connected slots find the editor already showing the
        // patched text.
        emit hub_.packWritten();
        const QString done = tr("补丁应用成功：%1").arg(said.summary);
        hub_.setMessage(done);
        // Warnings don't undo the success: the status text stays short and the notice repeats it
        // with them.
        if (!said.warnings.isEmpty()) {
            hub_.showNotice(said.withWarnings(done));
        }
    });
}

void PatchesFeature::exportPatch() {
    hub_.run([this] {
        // The original set for this pack (文件 → 设置原版数据包) when there is one.
        QString original = hub_.session().hasPack()
                               ? hub_.settings().originalFor(hub_.session().packPath())
                               : QString();
        // A remembered original whose file has gone counts as none set, and the user is asked
        // again.
        if (original.isEmpty() || !QFileInfo::exists(original)) {
            original = hub_.askForOriginalPack();
        }
        if (original.isEmpty()) {
            return;
        }
        editor::PatchText patch;
        try {
            patch = editor::patchAgainst(hub_.session(), original);
        } catch (const modding::ModdingError& e) {
            hub_.showError(tr("不能导出补丁：%1").arg(ui::phraseText(e.phrase())));
            return;
        }
        // Checked before the save dialog, so nobody picks a name for an empty patch.
        if (patch.records == 0) {
            hub_.showNotice(tr("这个数据包的记录与 %1 的相同，没有可以导出的补丁。")
                                .arg(QDir::toNativeSeparators(original)));
            return;
        }
        hub_.startDialogsInOpenFolder();
        const dialogs::FileDialogScope titled(hub_.prompts(), {}, tr("导出补丁"));
        // Named after the pack it is made from: "game.pak" gives "game.vpatch".
        const QString proposed =
            QFileInfo(hub_.session().packPath()).completeBaseName() + QStringLiteral(".vpatch");
        // Only the last suffix is replaced: "game.v2.pak" proposes "game.v2.vpatch".
        const QString path = hub_.prompts().saveFileName(hub_.window(), tr("Velmo补丁 (*.vpatch)"),
                                                         QStringLiteral("vpatch"), proposed);
        if (path.isEmpty()) {
            return;
        }
        try {
            editor::writeWholeFile(path, QByteArray::fromStdString(patch.text));
        } catch (const editor::FileError& e) {
            hub_.showError(ui::phraseText(e.phrase()));
            return;
        }
        // tr takes the number for %n as an int, hence the cast.
        hub_.setMessage(tr("补丁导出成功：%n 条记录", nullptr, static_cast<int>(patch.records)));
    });
}

} // namespace velmo::shell
