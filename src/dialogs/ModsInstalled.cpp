// The installed mods' page of the mods window: the list, install, uninstall and the ways out of
// a refused one, check, and the report of each.
#include "EditorFiles.h"
#include "FileDialogScope.h"
#include "ModRegistry.h"
#include "ModdingError.h"
#include "ModsDialog.h"
#include "ModsMessages.h"
#include "PackError.h"
#include "Patch.h"
#include "RecordLabels.h"
#include "ReportText.h"
#include "VelmoApplication.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

namespace velmo::dialogs {
namespace {

using records::Outcome;

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// The name a mod file is installed under, as `velmo-pack mods install` gives it: the file's name
// without ".vpatch".
QString modNameOf(const QString& path) {
    // Only the exact lower-case suffix is taken off, and only the last one: "a.b.vpatch" gives
    // "a.b", while "a.txt" and "a.VPATCH" keep their whole file name.
    const QFileInfo file(path);
    return file.suffix() == QStringLiteral("vpatch") ? file.completeBaseName() : file.fileName();
}

// "2026-12-14T21:40:05Z" as the user reads times: in the local zone and the locale's form.
QString shownTime(const std::string& utc) {
    // The trailing "Z" makes Qt parse the time as UTC, which the conversion to local time relies
    // on. Text that doesn't parse is shown as it was stored.
    const QDateTime at = QDateTime::fromString(fromUtf8(utc), Qt::ISODate);
    return at.isValid() ? QLocale().toString(at.toLocalTime(), QLocale::ShortFormat)
                        : fromUtf8(utc);
}

} // namespace

// Rebuilds the table from the registry rather than patching single rows, so it can be called after
// any install, uninstall or check. The report of the last action stays in place unless no pack is
// open.
void ModsDialog::showInstalled() {
    installedList_->setRowCount(0);
    const bool hasPack = session_.hasPack();
    installButton_->setEnabled(hasPack);
    checkButton_->setEnabled(hasPack);
    // Stays disabled until the rows are in; it is enabled again below only when there is a mod to
    // choose.
    uninstallButton_->setEnabled(false);
    if (!hasPack) {
        reportView_->setPlainText(tr("当前没有打开数据包，请先打开要安装模组的数据包。"));
        emptyNote_->setText(tr("当前没有打开数据包。请先在主窗口中打开要安装模组的数据包。"));
        showListOrNote();
        return;
    }
    // A registry that can't be read ends in an error message from run, and the lines after it
    // still execute with the rows added so far.
    run([this] {
        session_.readPack({}, [this](pack::OpenPack& pack) {
            const modding::ModRegistry registry =
                modding::ModRegistry::open(pack, pack::Access::Read);
            for (const modding::InstalledMod& mod : registry.mods()) {
                // The mod's effect gives two columns: its size is the number of records, and the
                // keys set in those records are joined with commas.
                const std::vector<modding::PatchRecord> effect = registry.effectOf(mod);
                QStringList keys;
                for (const std::u16string& key : modding::itemsSetBy(effect)) {
                    keys.append(QString::fromStdU16String(key));
                }
                const int row = installedList_->rowCount();
                installedList_->insertRow(row);
                // The order of the cells is the order of the columns. Column 0 has to stay the
                // bare mod name, because uninstallChosen reads it back as the name to uninstall.
                const QStringList cells{fromUtf8(mod.name), QString::number(effect.size()),
                                        keys.join(u','), shownTime(mod.installedAt)};
                for (int column = 0; column < cells.size(); ++column) {
                    installedList_->setItem(row, column, new QTableWidgetItem(cells[column]));
                }
                // The cell shows a short local time; the tooltip keeps the time exactly as the
                // registry holds it.
                installedList_->item(row, 3)->setToolTip(fromUtf8(mod.installedAt));
            }
        });
    });
    installedList_->resizeColumnsToContents();
    if (installedList_->rowCount() > 0) {
        // The last row is the mod installed last, so the uninstall button acts on that one unless
        // the user picks another.
        installedList_->setCurrentCell(installedList_->rowCount() - 1, 0);
        uninstallButton_->setEnabled(true);
    }
    emptyNote_->setText(tr("还没有安装模组。\n\n要安装一个，点“安装…”选择它的 .vpatch 补丁文件，"
                           "或者把补丁文件拖到这个窗口上。"));
    showListOrNote();
}

// Goes by the table's row count, so it has to be called after the rows have been filled in or
// cleared.
void ModsDialog::showListOrNote() {
    listOrNote_->setCurrentWidget(
        installedList_->rowCount() > 0 ? static_cast<QWidget*>(installedList_) : emptyNote_);
}

// Reads and parses the patch before anything touches the pack. Each failure is shown to the user
// here, so callers only need to stop on nullopt.
std::optional<ModsDialog::PatchFile> ModsDialog::readPatchFile(const QString& path) {
    try {
        const QByteArray bytes = editor::readWholeFile(path);
        // The text is kept beside the parsed records because installMod is given both.
        PatchFile file{path, QFileInfo(path).fileName(), bytes.toStdString(), {}};
        file.records = modding::parsePatch(file.text);
        return file;
    } catch (const modding::ModdingError& e) {
        showError(tr("补丁 %1 不能使用：%2")
                      .arg(QDir::toNativeSeparators(path), ui::phraseText(e.phrase())));
    } catch (const pack::PackError& e) {
        showError(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

void ModsDialog::chooseAndInstall() {
    QString path;
    {
        const FileDialogScope scope(prompts_, {}, tr("选择要安装的模组补丁"));
        path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
    }
    if (!path.isEmpty()) {
        installFile(path);
    }
}

void ModsDialog::installFile(const QString& path) {
    if (const auto file = readPatchFile(path)) {
        if (install(modNameOf(path), file->text, file->records, false)) {
            offerConflictsPage(path);
        }
    }
}

void ModsDialog::chooseAndCheck() {
    QString path;
    {
        const FileDialogScope scope(prompts_, {}, tr("选择要检查的补丁"));
        path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
    }
    if (!path.isEmpty()) {
        checkFile(path);
    }
}

// Takes the same way as installFile, but with checkOnly set, so a conflict found by a mere check
// also leads to the offer of the conflicts page.
void ModsDialog::checkFile(const QString& path) {
    if (const auto file = readPatchFile(path)) {
        if (install(modNameOf(path), file->text, file->records, true)) {
            offerConflictsPage(path);
        }
    }
}

// Goes through up to three stages: a trial or a write inside run, a fresh list, and, after a
// refusal, a second look at the pack to tell conflicts from other reasons. The result is true only
// for a refusal with conflicts; success, cancelling and errors all give false.
bool ModsDialog::install(const QString& name, const std::string& text,
                         const std::vector<modding::PatchRecord>& patch, bool checkOnly, bool ask) {
    if (!session_.hasPack()) {
        return false;
    }
    const std::string modName = name.toStdString();
    // The name comes from a file name, which can hold anything, so it is checked before the pack
    // is read or written.
    if (!modding::isModName(modName)) {
        showError(fromUtf8(messages::text(messages::kBadModName, {modName})));
        return false;
    }
    // Stays false when the user cancels or when run catches an exception, so neither is taken for
    // a refusal below.
    bool refused = false;
    run([&] {
        if (checkOnly) {
            modding::ModChange change;
            session_.readPack({}, [&](pack::OpenPack& pack) {
                // The last argument makes this a trial: the report tells what would happen and
                // nothing is written.
                change = modding::installMod(pack, modName, text, patch, {}, true);
            });
            refused = change.report.anyRefused();
            // Quiet, because a refusal is shown once further down, either by the offer of the
            // conflicts page or by showError.
            tell(refused ? fromUtf8(messages::text(messages::kModNotInstalled, {modName}))
                         : tr("检查：可以安装模组“%1”，没有写入任何内容").arg(name),
                 change.report, refused, true);
            return;
        }
        // The editor's content is settled before the trial and the write, so both see the pack
        // with those changes in it. Without a callback there is nothing to settle.
        if (settleEditor_ && !settleEditor_()) {
            return;
        }
        // The trial uses the same arguments as the write that follows, apart from the last one, so
        // the question names the records that this install would write.
        if (ask && !agreed(tr("安装模组“%1”").arg(name), modName, messages::kModNotInstalled,
                           [&](pack::OpenPack& pack) {
                               return modding::installMod(pack, modName, text, patch, {}, true);
                           })) {
            return;
        }
        // Quiet for the same reason as the check: the text waits in refusal_ until it is known
        // which message fits.
        refused = !writeMod(
            [&](pack::OpenPack& pack) {
                return modding::installMod(pack, modName, text, patch, {}, false);
            },
            modName, messages::kModInstalled, messages::kModNotInstalled, true);
    });
    showInstalled();
    if (!refused) {
        return false;
    }
    // Refused for conflicts (a key that a change since holds another value of), or for another
    // reason, which the report says.
    bool conflicts = false;
    // The patch is compared with the pack as it is now, and one conflicting record is enough. If
    // this read fails, conflicts stays false and the refusal is shown as a plain error.
    run([&] {
        session_.readPack({}, [&](pack::OpenPack& pack) {
            for (const modding::ModCheck& c : modding::checkMods(pack, {patch})) {
                conflicts = conflicts || c.kind == modding::MergeKind::Conflict;
            }
        });
    });
    // With conflicts nothing is shown here, since the caller puts the same refusal text into its
    // offer.
    if (!conflicts) {
        showError(refusal_);
    }
    return conflicts;
}

void ModsDialog::installDropped(const QString& path) {
    if (const auto file = readPatchFile(path)) {
        if (install(modNameOf(path), file->text, file->records, false, true)) {
            offerConflictsPage(path);
        }
    }
}

// Runs the trial, then either reports its refusal or asks the user. Exceptions pass through to the
// caller, so it has to be called inside run.
bool ModsDialog::agreed(const QString& change, const std::string& name,
                        const messages::Message& notDone,
                        const std::function<modding::ModChange(pack::OpenPack&)>& check) {
    modding::ModChange checked;
    session_.readPack({}, [&](pack::OpenPack& pack) { checked = check(pack); });
    // A refused trial is told at once with a message box, and the user is not asked about a change
    // that can't be made.
    if (checked.report.anyRefused()) {
        tell(fromUtf8(messages::text(notDone, {name})), checked.report, true);
        return false;
    }
    QStringList written;
    for (const records::RecordReport& r : checked.report.records) {
        // Records the change would leave as they are don't appear in the question.
        if (r.outcome == Outcome::WouldSave) {
            written.append(recordLabel(r.id, r.name));
        }
    }
    const int count = static_cast<int>(written.size()); // lupdate takes a plain count only
    // Both strings go into one arg call, which fills the places in a single pass, so a "%2" inside
    // a mod's name isn't replaced in turn.
    const QString question =
        count == 0
            ? tr("%1不会改动数据包中的任何记录，只会改动已安装模组的登记。要继续吗？").arg(change)
            : tr("%1会写入数据包中的这 %n 条记录：\n%2\n要继续吗？", nullptr, count)
                  .arg(change, editor::listedRecords(written));
    return prompts_.question(this, tr("模组"), question,
                             {ui::Prompts::Answer::Yes, ui::Prompts::Answer::No}) ==
           ui::Prompts::Answer::Yes;
}

// Uses the refusal text left by the tell of the install or check just done, so no other report may
// come between the two.
void ModsDialog::offerConflictsPage(const QString& path) {
    const QString text = refusal_ + QStringLiteral("\n\n") +
                         tr("这个补丁的一些键和数据包中现在的值冲突（之前的模组或编辑改过它们）。"
                            "在“冲突”页可以逐个键选择要用的值，再安装合并后的补丁。");
    // Only the one offered button, index 0, goes on; any other answer leaves the page and the
    // patch list alone.
    if (prompts_.choose(this, tr("模组没有安装"), text, {tr("在“冲突”页中解决(&O)")}) != 0) {
        return;
    }
    // The conflicts page has to stay the second tab for this index to hold.
    pages_->setCurrentIndex(1);
    // A patch already in the list isn't added a second time, for instance when the user tries the
    // same install again.
    const QString name = QFileInfo(path).fileName();
    const bool listed = std::any_of(patches_.begin(), patches_.end(),
                                    [&name](const PatchFile& p) { return p.name == name; });
    if (!listed) {
        addPatch(path);
    }
    // The first record with a conflict, its keys shown to choose from.
    for (int row = 0; row < conflicts_->rowCount(); ++row) {
        if (conflicts_->conflictAt(row)) {
            conflictsTable_->setCurrentIndex(conflicts_->index(row, 0));
            break;
        }
    }
    conflictsTable_->setFocus();
}

namespace {

// A key of a record that the mod set and that holds another value now.
struct HeldKey {
    records::RecordId id;
    std::u16string name;
    modding::MergeConflict conflict;
    std::string heldBy; // the later mod whose value it is; empty when none is
};

// What stands in the way of uninstalling `mod`: each key it set that holds another value now,
// and whose value that is.
std::vector<HeldKey> heldKeys(pack::OpenPack& pack, const modding::ModRegistry& registry,
                              const modding::InstalledMod& mod) {
    std::vector<HeldKey> held;
    const std::vector<modding::ModCheck> checks =
        modding::checkMods(pack, {modding::reversed(registry.effectOf(mod))});
    const auto& mods = registry.mods();
    // The mod must come from this same registry: the loop below steps to after + 1, which is valid
    // only when the mod is found.
    const auto after = std::find(mods.begin(), mods.end(), mod);
    for (const modding::ModCheck& c : checks) {
        for (const modding::MergeConflict& conflict : c.conflicts) {
            HeldKey key{c.id, c.name, conflict, {}};
            // The latest mod after it that set this key to the value it holds now.
            for (auto later = mods.end(); later != after + 1 && later != mods.begin();) {
                --later;
                for (const modding::PatchRecord& block : registry.effectOf(*later)) {
                    if (block.id == c.id &&
                        modding::itemValue(block.newText, conflict.item) == conflict.current) {
                        key.heldBy = later->name;
                    }
                }
                if (!key.heldBy.empty()) {
                    break;
                }
            }
            held.push_back(std::move(key));
        }
    }
    return held;
}

} // namespace

// Looks for held keys first. With none, it asks and uninstalls; otherwise it lists them and lets
// the user choose a way out. The list is read again at the end whatever the outcome, as several
// mods may be gone by then.
void ModsDialog::uninstallChosen() {
    const int row = installedList_->currentRow();
    if (row < 0 || installedList_->item(row, 0) == nullptr) {
        return;
    }
    const std::string name = installedList_->item(row, 0)->text().toStdString();
    run([&] {
        // Settling comes before the held keys are read, because saving what the editor holds can
        // itself change a key the mod set.
        if (settleEditor_ && !settleEditor_()) {
            return;
        }
        // Filled during the read and used after it, so the pack isn't being read while the user
        // thinks about the dialog.
        std::vector<HeldKey> held;
        std::vector<std::string> installed; // in the order they were installed
        session_.readPack({}, [&](pack::OpenPack& pack) {
            const modding::ModRegistry registry =
                modding::ModRegistry::open(pack, pack::Access::Read);
            if (const modding::InstalledMod* mod = registry.find(name)) {
                held = heldKeys(pack, registry, *mod);
            }
            for (const modding::InstalledMod& m : registry.mods()) {
                installed.push_back(m.name);
            }
        });
        // No key is in the way, so a plain uninstall is tried out, confirmed and then written.
        if (held.empty()) {
            if (agreed(tr("卸载模组“%1”").arg(fromUtf8(name)), name, messages::kModNotUninstalled,
                       [&](pack::OpenPack& pack) {
                           return modding::uninstallMod(pack, name, {}, true);
                       })) {
                (void)uninstall(name, {});
            }
            return;
        }
        // Say whose value each key holds now, and offer the ways out.
        const QString noValue = fromUtf8(messages::text(messages::kNoValue));
        const auto shown = [&noValue](const std::optional<std::u16string>& value) {
            return value ? QString::fromStdU16String(*value) : noValue;
        };
        // The conflict comes from the reversed patch, so changed is shown as the original value
        // and base as the one this mod set. The seven strings go into one arg call, so a "%" in a
        // value is left alone.
        QStringList lines{
            tr("模组“%1”改过的这些键，现在的值已经不是它设的值，卸载不能把它们恢复为原来的值：")
                .arg(fromUtf8(name))};
        std::vector<std::string> later;
        for (const HeldKey& key : held) {
            const QString whose = key.heldBy.empty() ? tr("不是任何模组的值，是之后改过的")
                                                     : tr("模组“%1”的值").arg(fromUtf8(key.heldBy));
            lines.append(tr("%1：%2 现在是“%3”（%4）；原来是“%5”，“%6”设为“%7”")
                             .arg(recordLabel(key.id, key.name),
                                  QString::fromStdU16String(key.conflict.item),
                                  shown(key.conflict.current), whose, shown(key.conflict.changed),
                                  fromUtf8(name), shown(key.conflict.base)));
            // One mod may hold several of the keys but is to be uninstalled once.
            if (!key.heldBy.empty() &&
                std::find(later.begin(), later.end(), key.heldBy) == later.end()) {
                later.push_back(key.heldBy);
            }
        }
        QStringList choices{tr("卸载，这些键保留数据包中现在的值(&K)")};
        QStringList laterNames;
        for (const std::string& m : later) {
            laterNames.append(tr("“%1”").arg(fromUtf8(m)));
        }
        // Offered only when a later mod holds a key. Values changed outside the mods can't be
        // taken back by uninstalling, so then keeping them is the only choice and case 1 can't be
        // reached from a button.
        if (!later.empty()) {
            choices.append(
                tr("先卸载%1，再卸载“%2”(&F)").arg(laterNames.join(tr("、")), fromUtf8(name)));
        }
        switch (prompts_.choose(this, tr("卸载模组"), lines.join(u'\n'), choices)) {
        // Conflicting keys keep the pack's current value, while the mod's other changes are still
        // taken back.
        case 0:
            (void)uninstall(name, {std::nullopt, modding::MergePreference::Current});
            break;
        case 1: {
            // The later ones, the latest first: each takes back its own values.
            const auto placeOf = [&installed](const std::string& m) {
                return std::find(installed.begin(), installed.end(), m) - installed.begin();
            };
            // A higher place means installed later. If B and C hold keys of A, the order is C, B
            // and then A, so each mod is taken off before the ones it was installed over.
            std::sort(later.begin(), later.end(), [&](const std::string& a, const std::string& b) {
                return placeOf(a) > placeOf(b);
            });
            // The report keeps what each of them did.
            QStringList reports;
            for (const std::string& m : later) {
                const bool done = uninstall(m, {});
                // Each uninstall replaces the text of the report view, so it is collected before
                // the next one starts.
                reports.append(reportView_->toPlainText());
                // Stops at the first mod that can't be uninstalled. Those before it were separate
                // transactions and stay uninstalled, and the joined report shows how far it got.
                if (!done) {
                    reportView_->setPlainText(reports.join(QStringLiteral("\n\n")));
                    return;
                }
            }
            (void)uninstall(name, {});
            reports.append(reportView_->toPlainText());
            reportView_->setPlainText(reports.join(QStringLiteral("\n\n")));
            break;
        }
        default:
            break;
        }
    });
    showInstalled();
}

// The caller has to settle the editor and get the user's agreement first; this writes straight
// away. It isn't quiet, so a refusal is both reported and shown in a message box.
bool ModsDialog::uninstall(const std::string& name, const modding::ModOptions& options) {
    return writeMod(
        [&](pack::OpenPack& pack) { return modding::uninstallMod(pack, name, options, false); },
        name, messages::kModUninstalled, messages::kModNotUninstalled);
}

// One install or uninstall under the session's write lock; its report in the window, and the
// main window told when the pack was written.
bool ModsDialog::writeMod(const std::function<modding::ModChange(pack::OpenPack&)>& change,
                          const std::string& name, const messages::Message& done,
                          const messages::Message& notDone, bool quiet) {
    // Kept outside the callback because the session gets only the report back, while whether the
    // mod's registration changed is needed afterwards.
    modding::ModChange made;
    const editor::WritesOutcome outcome = session_.writePack([&](pack::OpenPack& pack) {
        made = change(pack);
        return made.report;
    });
    const std::string saved = std::to_string(made.report.count(Outcome::Saved));
    // The report as the window shows it: the mod's sentence, then what reading the pack again
    // after the write may have added to the transaction's warnings.
    tell(fromUtf8(messages::text(made.registered ? done : notDone, {name, saved})), outcome.report,
         !made.registered, quiet);
    // Either sign is enough: a change may touch only the registration and no record, and listeners
    // still have to hear of it.
    if (made.registered || made.report.written) {
        emit packWritten(outcome);
    }
    return made.registered;
}

// Puts the summary, one line per record and the warnings into the report view, replacing what was
// there.
void ModsDialog::tell(const QString& summary, const records::TransactionReport& report,
                      bool refused, bool quiet) {
    const editor::ReportText said = editor::reportText(report);
    QStringList lines{summary};
    for (const records::RecordReport& r : report.records) {
        QString line = recordLabel(r.id, r.name) + tr("：") + outcomeText(r.outcome);
        if (r.message) {
            line += tr("——") + ui::phraseText(*r.message);
        }
        lines.append(line);
    }
    lines.append(said.warnings);
    reportView_->setPlainText(lines.join(u'\n'));
    // Cleared on every report, so a refusal from an earlier action can't turn up in a later
    // message. It is set even when quiet, since install and offerConflictsPage read it afterwards.
    refusal_.clear();
    if (refused) {
        refusal_ = summary + u'\n' + said.refusal();
        if (!quiet) {
            showError(refusal_);
        }
    }
}

QString ModsDialog::outcomeText(Outcome outcome) {
    // There is no default case, so a compiler can warn when an outcome is added without words for
    // it. The empty string at the end only covers values outside the enumeration.
    switch (outcome) {
    case Outcome::Unchanged:
        return tr("未改变");
    case Outcome::Planned:
        return tr("将写入");
    case Outcome::Refused:
        return tr("拒绝");
    case Outcome::Saved:
        return tr("已写入");
    case Outcome::WouldSave:
        return tr("可以写入");
    case Outcome::NotSaved:
        return tr("未写入");
    case Outcome::Skipped:
        return tr("跳过");
    }
    return {};
}

} // namespace velmo::dialogs
