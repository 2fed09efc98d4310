/*
 * Compares the open pack with the original pack set for its path, marks the records that differ
 * and writes original bytes back on request. findChangedRecords runs after the pack is opened or
 * written and when the shown records change; it gives the differing records to the hub and keeps
 * their original bytes in originalRecords_. restoreOriginal takes its bytes from that store alone,
 * so the records must have been compared first. compareWithOriginal adds the single record it
 * reads to the same store.
 */
#include "OriginalPackFeature.h"

#include "LineBreaks.h"
#include "ModdingError.h"
#include "OriginalComparisonDialog.h"
#include "OriginalRecords.h"
#include "PackError.h"
#include "ReportText.h"
#include "SkinLayer.h"
#include "VelmoApplication.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>

namespace velmo::shell {

using Answer = ui::Prompts::Answer;
using Unsaved = WindowSession::Unsaved;

OriginalPackFeature::OriginalPackFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    QMainWindow* window = hub_.window();
    chooseAction_ = new QAction(tr("设置原版数据包(&G)…"), window);
    chooseAction_->setObjectName(QStringLiteral("Nsetoriginal"));
    compareAction_ = new QAction(themeIcon("document-compare", QStyle::SP_FileDialogBack),
                                 tr("与原版对照(&O)"), window);
    compareAction_->setObjectName(QStringLiteral("Ncompareoriginal"));
    compareAction_->setShortcut(QKeySequence(Qt::Key_F7));
    compareAction_->setIconText(tr("与原版对照"));
    restoreAction_ = new QAction(themeIcon("document-revert", QStyle::SP_BrowserReload),
                                 tr("恢复原版(&O)"), window);
    restoreAction_->setObjectName(QStringLiteral("Nrestoreoriginal"));
    connect(chooseAction_, &QAction::triggered, this, &OriginalPackFeature::chooseOriginal);
    connect(compareAction_, &QAction::triggered, this, &OriginalPackFeature::compareWithOriginal);
    // With no focused rows the list is empty, and restoreOriginal falls back on the editor's
    // record.
    connect(restoreAction_, &QAction::triggered, this,
            [this] { restoreOriginal(hub_.focusedRecords()); });
    connect(&hub_, &WindowSession::restoreRequested, this, &OriginalPackFeature::restoreOriginal);

    const auto find = [this] {
        hub_.run([this] { findChangedRecords(); });
    };
    connect(&hub_, &WindowSession::packOpened, this,
            [this, find](const QString& path, bool restored) {
                // A pack that is not a restored one is compared at once even with no original set,
                // because findChangedRecords then clears the marks and bytes left from the
                // previous pack.
                if (!restored) {
                    find();
                } else if (!hub_.settings().originalFor(path).isEmpty()) {
                    // Not before the first frame: the comparison reads both packs.
                    QTimer::singleShot(0, this, find);
                }
            });
    // The braced list compiles only while these signals share one signature.
    for (auto signal : {&WindowSession::recordSaved, &WindowSession::packWritten,
                        &WindowSession::periodChosen, &WindowSession::shownRecordsChanged}) {
        connect(&hub_, signal, this, find);
    }
}

// 文件 → 设置原版数据包: the game's original pack that this pack is compared with, remembered
// for this pack in velmo.ini.
void OriginalPackFeature::chooseOriginal() {
    hub_.run([this] {
        const QString original = hub_.askForOriginalPack();
        if (original.isEmpty()) {
            return;
        }
        std::set<records::RecordId> changed;
        try {
            // This comparison also tests the choice: it comes before anything is stored, so an
            // original that cannot be compared leaves the settings unchanged.
            changed = editor::changedRecordsAgainst(hub_.session(), original);
        } catch (const modding::ModdingError& e) {
            hub_.showError(
                tr("不能与 %1 比较：%2")
                    .arg(QDir::toNativeSeparators(original), ui::phraseText(e.phrase())));
            return;
        }
        settings::Settings& settings = hub_.settings();
        const QList<settings::Settings::Original> originals =
            settings::withOriginal(settings.Originals, hub_.session().packPath(), original);
        // The file is written first; if that throws, the settings in memory keep the old list too.
        hub_.settingsFile().writeOriginals(originals);
        settings.Originals = originals;
        // Has to follow the assignment above, since it looks the original up in the settings.
        findChangedRecords();
        emit hub_.originalChanged();
        // The count is from the first comparison, which is not limited to the shown records as the
        // one in findChangedRecords is.
        hub_.setMessage(tr("与原版不同的记录：%n 条", nullptr, static_cast<int>(changed.size())));
    });
}

void OriginalPackFeature::findChangedRecords() {
    editor::EditingSession& session = hub_.session();
    const QString original = hub_.settings().originalFor(session.packPath());
    // Cleared before the early return, so that a later restore cannot take bytes that belong to
    // another pack or another original.
    originalRecords_.clear();
    if (!session.hasPack() || original.isEmpty()) {
        hub_.setChangedRecords({});
        return;
    }
    // Drops the bytes and the marks together, so neither outlives a failed comparison. The failure
    // becomes a message here and is not thrown on to the caller.
    const auto cannot = [&](const QString& why) {
        originalRecords_.clear();
        hub_.setChangedRecords({});
        hub_.setMessage(
            tr("不能与原版数据包 %1 比较：%2").arg(QDir::toNativeSeparators(original), why));
    };
    try {
        editor::ShownComparison comparison =
            editor::changedRecordsShown(session, original, hub_.shownRecords());
        originalRecords_ = std::move(comparison.originals);
        hub_.setChangedRecords(std::move(comparison.changed));
    } catch (const messages::PhraseError& e) { // a PackError too
        cannot(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        cannot(QString::fromUtf8(e.what()));
    }
}

// An empty result means the user has already been told, so callers just return.
QString OriginalPackFeature::originalPackOrNotice() {
    const QString original = hub_.settings().originalFor(hub_.session().packPath());
    if (original.isEmpty()) {
        hub_.showNotice(tr("还没有为这个数据包设置原版数据包（文件 → 设置原版数据包…）。"));
    }
    return original;
}

void OriginalPackFeature::compareWithOriginal() {
    hub_.run([this] {
        const editor::HeldRecord* held = hub_.session().record();
        if (held == nullptr) {
            hub_.showNotice(tr("编辑区里没有数据包中的记录。"));
            return;
        }
        const QString original = originalPackOrNotice();
        if (original.isEmpty()) {
            return;
        }
        std::string bytes;
        // The original is read at the offset and length the held record has in the open pack. The
        // callback copies the bytes out, so they can be used once readPack has returned.
        hub_.session().readPack(original, [&](pack::Storage& originalPack) {
            bytes =
                originalPack.read(held->place.offset, static_cast<std::size_t>(held->place.length));
        });
        // Remembered by record id, so that this record can be restored even when the comparison of
        // the shown records did not supply its bytes.
        if (const auto shown = hub_.session().recordAsLoaded()) {
            originalRecords_.remember(shown->id, bytes);
        }
        const QString originalText =
            editor::editorText(QString::fromStdU16String(records::shownText(bytes)));
        dialogs::OriginalComparisonDialog window(editor::entryNameOf(held->nameLine), originalText,
                                                 hub_.editorText(), hub_.window());
        hub_.skin()->skin(&window);
        window.exec();
    });
}

void OriginalPackFeature::restoreOriginal(std::vector<records::CurrentRecord> rows) {
    hub_.run([this, rows = std::move(rows)]() mutable {
        editor::EditingSession& session = hub_.session();
        // Fixed now because the editor's record is added to `rows` further down, after which the
        // list is no longer empty in either case.
        const bool fromTable = !rows.empty();
        const std::optional<records::CurrentRecord> held = session.recordAsLoaded();
        if (!fromTable && !held) {
            hub_.showNotice(tr("编辑区里没有数据包中的记录。"));
            return;
        }
        const QString original = originalPackOrNotice();
        if (original.isEmpty()) {
            return;
        }
        // Rows changed in the table, or the editor's record among the rows, would be saved over
        // bytes that are no longer there.
        const bool heldAmongRows =
            fromTable && held && std::ranges::any_of(rows, [&](const records::CurrentRecord& r) {
                return r.id == held->id;
            });
        const Unsaved settled = fromTable ? hub_.settlePending() : hub_.settleEditor();
        if (settled == Unsaved::Cancelled) {
            return;
        }
        // Decides what became of the editor's text. Rows that include the held record need a
        // second question, for the editor; rows without it leave the editor alone and give None;
        // with no rows, the first answer already was the editor's and is used again, so the user
        // is not asked twice.
        const Unsaved editorSettled = heldAmongRows ? hub_.settleEditor()
                                      : fromTable   ? Unsaved::None
                                                    : settled;
        if (editorSettled == Unsaved::Cancelled) {
            return;
        }
        // Settling may have saved the table's rows or the editor's record: the restore goes over
        // the bytes they hold now, not over those they held before (which would be refused as
        // another program's change).
        for (records::CurrentRecord& r : rows) {
            r = hub_.recordAsViewed(r);
        }
        // Read again only after a save; after any other answer `held`, taken before settling,
        // still stands.
        const std::optional<records::CurrentRecord> saved =
            editorSettled == Unsaved::Saved ? session.recordAsLoaded() : std::nullopt;
        // The row of the record just saved is replaced with the session's own copy, whatever
        // recordAsViewed returned for it above.
        if (saved) {
            for (records::CurrentRecord& r : rows) {
                if (r.id == saved->id) {
                    r = *saved;
                }
            }
        }
        if (!fromTable) {
            // In the editor's case `rows` was empty until here, so the loops above did nothing and
            // the plan covers this one record.
            rows.push_back(saved ? *saved : *held);
        }
        // There is one answer for all the rows: without it the whole restore stops, and no part of
        // the selection is written.
        const auto back = originalRecords_.toRestore(rows);
        if (!back) {
            hub_.showError(tr("不能恢复原版：还没有与原版数据包 %1 比较过这些记录（或比较失败），"
                              "没有写入任何记录。可以先用“与原版对照”查看原版中的内容。")
                               .arg(QDir::toNativeSeparators(original)));
            return;
        }
        const editor::RestorePlan restore = session.planRestore(*back);
        if (!restore.refusal.isEmpty()) {
            hub_.showError(tr("不能恢复原版：%1").arg(restore.refusal));
            return;
        }
        // No edits means there is nothing to put back, so the user gets a message in place of a
        // question.
        if (restore.plan.edits.empty()) {
            hub_.setMessage(rows.size() == 1 ? tr("这条记录与原版相同")
                                             : tr("所选的记录都与原版相同"));
            return;
        }
        // Nothing is written before the user has agreed, knowing which records.
        if (hub_.prompts().question(hub_.window(), tr("恢复原版"), restore.question(),
                                    {Answer::Yes, Answer::No}) != Answer::Yes) {
            return;
        }
        // The write is labelled as a restore and carries the original pack's path.
        const editor::WritesOutcome outcome = session.applyPlan(
            restore.plan, {records::HistoryWhat::Restore, original.toStdString()});
        const editor::ReportText said = editor::reportText(outcome.report);
        // A refusal returns before the editor is refreshed or packWritten is sent, as either would
        // present the restore as done.
        if (outcome.report.anyRefused()) {
            hub_.showError(tr("不能恢复原版：%1").arg(said.refusal()));
            return;
        }
        hub_.showLoadedText();
        // This runs findChangedRecords again through the constructor's connection, bringing marks
        // and stored bytes up to date. That may set a message of its own on failure, and the one
        // below then replaces it.
        emit hub_.packWritten();
        // The number is that of the planned edits, not of the rows chosen: if five rows are
        // selected and the plan holds three edits, it says three.
        hub_.setMessage(fromTable ? tr("已恢复原版：%n 条记录", nullptr,
                                       static_cast<int>(restore.plan.edits.size()))
                                  : tr("已恢复原版"));
        if (!said.warnings.isEmpty()) {
            hub_.showNotice(said.withWarnings(tr("已恢复原版")));
        }
    });
}

} // namespace velmo::shell
