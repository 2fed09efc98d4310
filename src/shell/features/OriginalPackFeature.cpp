#include "OriginalPackFeature.h"

#include "Files.h"
#include "LineBreaks.h"
#include "ModdingError.h"
#include "OriginalComparisonDialog.h"
#include "PackError.h"
#include "Patch.h"
#include "Plans.h"
#include "SkinLayer.h"
#include "VelmoApplication.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QTimer>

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
    connect(restoreAction_, &QAction::triggered, this,
            [this] { restoreOriginal(hub_.focusedRecords()); });
    connect(&hub_, &WindowSession::restoreRequested, this, &OriginalPackFeature::restoreOriginal);

    const auto find = [this] {
        hub_.run([this] { findChangedRecords(); });
    };
    connect(&hub_, &WindowSession::packOpened, this,
            [this, find](const QString& path, bool restored) {
                if (!restored) {
                    find();
                } else if (!hub_.settings().originalFor(path).isEmpty()) {
                    // Not before the first frame: the comparison reads both packs.
                    QTimer::singleShot(0, this, find);
                }
            });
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
        hub_.settingsFile().writeOriginals(originals);
        settings.Originals = originals;
        const int count = static_cast<int>(changed.size());
        hub_.setChangedRecords(std::move(changed));
        emit hub_.originalChanged();
        hub_.setMessage(tr("与原版不同的记录：%n 条", nullptr, count));
    });
}

void OriginalPackFeature::findChangedRecords() {
    editor::EditingSession& session = hub_.session();
    const QString original = hub_.settings().originalFor(session.packPath());
    if (!session.hasPack() || original.isEmpty()) {
        hub_.setChangedRecords({});
        return;
    }
    const auto cannot = [&](const QString& why) {
        hub_.setChangedRecords({});
        hub_.setMessage(
            tr("不能与原版数据包 %1 比较：%2").arg(QDir::toNativeSeparators(original), why));
    };
    try {
        hub_.setChangedRecords(editor::changedRecordsShown(session, original, hub_.shownRecords()));
    } catch (const pack::PackError& e) {
        cannot(ui::phraseText(e.phrase()));
    } catch (const messages::PhraseError& e) {
        cannot(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        cannot(QString::fromUtf8(e.what()));
    }
}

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
        hub_.session().readPack(original, [&](pack::Storage& originalPack) {
            bytes =
                originalPack.read(held->place.offset, static_cast<std::size_t>(held->place.length));
        });
        const QString originalText =
            editor::editorText(QString::fromStdU16String(records::shownText(bytes)));
        dialogs::OriginalComparisonDialog window(editor::entryNameOf(held->nameLine), originalText,
                                                 hub_.editorText(), hub_.window());
        hub_.skin()->skin(&window);
        window.exec();
    });
}

void OriginalPackFeature::restoreOriginal(std::set<records::RecordId> ids) {
    hub_.run([this, ids = std::move(ids)]() mutable {
        editor::EditingSession& session = hub_.session();
        const bool fromTable = !ids.empty();
        if (!fromTable) {
            if (const std::optional<records::RecordId> held = session.heldRecordId()) {
                ids.insert(*held);
            } else {
                hub_.showNotice(tr("编辑区里没有数据包中的记录。"));
                return;
            }
        }
        const QString original = originalPackOrNotice();
        if (original.isEmpty()) {
            return;
        }
        // Rows changed in the table would be saved over bytes that are no longer there.
        if ((fromTable ? hub_.settlePending() : hub_.settleEditor()) == Unsaved::Cancelled) {
            return;
        }
        std::vector<modding::PatchRecord> back;
        records::Plan plan;
        try {
            session.readPack(original, [&](pack::Storage& originalPack) {
                session.readPack({}, [&](pack::Storage& thisPack) {
                    modding::forEachDifferingRecord(
                        thisPack, originalPack, [&](const modding::DifferingRecord& r) {
                            if (!ids.contains(r.id)) {
                                return;
                            }
                            std::optional<std::u16string> text = modding::patchText(r.newBytes);
                            if (!text) {
                                // The window's own sentence, as it stands.
                                throw modding::ModdingError(
                                    {messages::kAsItStands,
                                     {tr("原版中的记录 %1 不是可以写回的文本")
                                          .arg(editor::recordName(r.id))
                                          .toStdString()}});
                            }
                            back.push_back({r.id.file, r.id.number, r.name,
                                            records::sha256Hex(r.oldBytes), std::move(*text),
                                            modding::patchText(r.oldBytes)});
                        });
                    if (!back.empty()) {
                        plan = modding::planFromPatch(thisPack, back);
                    }
                });
            });
        } catch (const modding::ModdingError& e) {
            hub_.showError(tr("不能恢复原版：%1").arg(ui::phraseText(e.phrase())));
            return;
        }
        if (back.empty()) {
            hub_.setMessage(ids.size() == 1 ? tr("这条记录与原版相同")
                                            : tr("所选的记录都与原版相同"));
            return;
        }
        // Nothing is written before the user has agreed, knowing which records.
        QStringList names;
        for (const modding::PatchRecord& r : back) {
            names << QString::fromStdU16String(r.name);
        }
        if (hub_.prompts().question(
                hub_.window(), tr("恢复原版"),
                tr("要把 %n 条记录恢复为原版数据包中的内容吗？\n%1\n\n它们现在的内容会被覆盖；"
                   "恢复之后可以从历史记录撤销（编辑 → 历史记录，或 编辑 → 撤销上次保存）。",
                   nullptr, static_cast<int>(back.size()))
                    .arg(names.join(QStringLiteral("、"))),
                {Answer::Yes, Answer::No}) != Answer::Yes) {
            return;
        }
        if (fromTable && session.holdsAnyOf(plan) && hub_.settleEditor() == Unsaved::Cancelled) {
            return;
        }
        const editor::WritesOutcome outcome =
            session.applyPlan(plan, {records::HistoryWhat::Restore, original.toStdString()});
        if (outcome.kind != editor::WritesOutcome::Kind::Written) {
            hub_.showError(outcome.message);
            return;
        }
        hub_.showLoadedText();
        emit hub_.packWritten();
        hub_.setMessage(fromTable
                            ? tr("已恢复原版：%n 条记录", nullptr, static_cast<int>(back.size()))
                            : tr("已恢复原版"));
        if (!outcome.warnings.isEmpty()) {
            hub_.showNotice(tr("已恢复原版，但是：") + outcome.warnings.join(u'\n'));
        }
    });
}

} // namespace velmo::shell
