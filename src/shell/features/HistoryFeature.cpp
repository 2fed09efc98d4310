/*
 * Shows the write history of the open pack in a dock and undoes writes from it: one entry, the
 * last write, or all that follows a mark. The undoing methods each give carryOut a function that
 * makes the change, and carryOut runs it first as a check and then, once the user has agreed, as a
 * real write. A successful write is announced through packWritten, which brings the list here up
 * to date along with the other listeners. The dock and its panel are made on first need, so code
 * that touches them must allow for null or make them first.
 */
#include "HistoryFeature.h"

#include "Docks.h"
#include "HistoryMessages.h"
#include "HistoryPanel.h"
#include "ModdingError.h"
#include "ModsMessages.h"
#include "ReportText.h"
#include "VelmoApplication.h"

#include <QAction>
#include <QMainWindow>
#include <algorithm>

namespace velmo::shell {

namespace {

using Answer = ui::Prompts::Answer;
using Unsaved = WindowSession::Unsaved;
using records::HistoryEntry;
using records::Outcome;

// Used both to look the dock up in the saved window state and as its object name; the two must
// agree for the layout to be restored.
constexpr const char* kDockName = "historyDock";

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Wraps the single fact in a phrase that shows it as it stands, so that it is put into words by
// the same code as whole phrases.
QString factText(const messages::Fact& fact) {
    return ui::phraseText(messages::Phrase(messages::kAsItStands, {fact}));
}

// A record a take-back refuses, in words: its name, then each key changed since, with the value
// the write left, the pack's value now and the value before the write; other refusals as their
// phrase says them.
QString refusalText(const records::RecordReport& r) {
    const QString head = editor::recordLabel(r.id, r.name);
    if (!r.message) {
        return head;
    }
    // The merge's conflicts (modding::modRefusalPhrase): one phrase per key, its facts the key,
    // the base (what the write left), the record now and the value it would get.
    const bool keys =
        r.message->is(messages::kChangedSinceEntry) || r.message->is(messages::kModConflicts);
    // front() needs at least one fact, hence the test for empty; list() gives null when that fact
    // is not a list, and the general wording at the end is used.
    if (keys && !r.message->facts().empty()) {
        if (const messages::PhraseList* list = r.message->facts().front().list()) {
            QStringList changed;
            for (const messages::Phrase& c : list->items) {
                const std::vector<messages::Fact>& f = c.facts();
                // The four facts are read by position below; a phrase with another number of them
                // is passed over.
                if (f.size() == 4) {
                    changed << HistoryFeature::tr(
                                   "%1：这次写入后为“%2”，现在为“%3”，撤销要改回“%4”")
                                   .arg(factText(f[0]), factText(f[1]), factText(f[2]),
                                        factText(f[3]));
                }
            }
            // Two changed keys give three lines: the record's name, then one indented line for
            // each key. If no phrase had the expected form, the refusal falls through to its plain
            // wording.
            if (!changed.isEmpty()) {
                return head + QStringLiteral("\n    ") + changed.join(QStringLiteral("\n    "));
            }
        }
    }
    return head + HistoryFeature::tr("：") + ui::phraseText(*r.message);
}

// Opened for looking only: the result may be empty, and the callers test it before use. addMark
// opens the history itself, with true.
std::optional<records::History> historyOf(pack::OpenPack& pack) {
    return records::History::open(pack, false);
}

} // namespace

HistoryFeature::HistoryFeature(WindowSession& hub, const settings::Settings& stored)
    : QObject(&hub), hub_(hub) {
    QMainWindow* window = hub_.window();
    // The dock is made when it is first shown (even hidden, a dock costs the first frame); its
    // menu entry is checked while the dock is shown, as the dock's own toggle would be.
    showAction_ = new QAction(tr("历史记录(&Y)"), window);
    showAction_->setCheckable(true);
    showAction_->setObjectName(QStringLiteral("Nhistory"));
    showAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    // triggered comes from the user alone. The setChecked calls that follow the dock's state do
    // not emit it, so the dock and the entry cannot set each other off in a loop.
    connect(showAction_, &QAction::triggered, this, [this](bool shown) {
        if (!shown) {
            // There may be no dock to close yet; closing it unchecks the entry through the dock's
            // own toggle.
            if (dock_ != nullptr) {
                dock_->close();
            }
            return;
        }
        makeDock()->show(); // makes the panel the first time
        dock_->raise();
        ui::giveRoomTo(hub_.window(), dock_);
        // panel_ is set by createPanel, which show() has run by now.
        panel_->focusTimeline();
    });
    if (ui::savedStateShows(stored.WindowState, QString::fromLatin1(kDockName))) {
        // The saved state lays the window out as it was only with the panel in the dock.
        makeDock()->make();
    }

    takeBackLastAction_ = new QAction(tr("撤销上次保存(&Z)"), window);
    takeBackLastAction_->setObjectName(QStringLiteral("Ntakebacklast"));
    takeBackLastAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
    takeBackLastAction_->setToolTip(tr("撤销这个数据包最近的一次写入（先询问）"));
    connect(takeBackLastAction_, &QAction::triggered, this, &HistoryFeature::takeBackLast);

    // All three lead to refresh, which does nothing while the dock is hidden; the read is then
    // made up for when it becomes visible.
    connect(&hub_, &WindowSession::packOpened, this, &HistoryFeature::refresh);
    connect(&hub_, &WindowSession::recordSaved, this, &HistoryFeature::refresh);
    connect(&hub_, &WindowSession::packWritten, this, &HistoryFeature::refresh);
}

ui::DockMadeWhenShown* HistoryFeature::makeDock() {
    if (dock_ != nullptr) {
        return dock_;
    }
    dock_ = new ui::DockMadeWhenShown(
        tr("历史记录"), [this] { createPanel(); }, hub_.window());
    dock_->setObjectName(QString::fromLatin1(kDockName));
    dock_->setAccessibleName(tr("历史记录"));
    dock_->setToolTip(tr("这个数据包的每一次写入，可以撤销其中任何一次"));
    if (hub_.skin() != nullptr) {
        dock_->setFont(hub_.window()->font());
    }
    dock_->hide();
    // Keeps the menu entry right when the dock is closed or shown by other means than the entry,
    // such as its title bar.
    connect(dock_->toggleViewAction(), &QAction::toggled, showAction_, &QAction::setChecked);
    // Shown again, it reads the history again: velmo-pack may have written since.
    connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            refresh();
        }
    });
    hub_.placeDock(dock_);
    // The toggle reports changes only, so the state the dock has after being placed is copied
    // once.
    showAction_->setChecked(!dock_->isHidden());
    return dock_;
}

void HistoryFeature::createPanel() {
    // The panel gets a function instead of the records themselves, so the records of an entry are
    // read from the pack only when the panel asks for that id.
    panel_ = new HistoryPanel([this](std::int64_t id) { return recordsOf(id); });
    if (hub_.skin() != nullptr) {
        // Made under the skinned window, it would take the application's font, not the window's.
        panel_->setFont(hub_.window()->font());
    }
    dock_->setWidget(panel_);
    ui::joinTabOrder(dock_, panel_);
    connect(panel_, &HistoryPanel::takeBackRequested, this, &HistoryFeature::takeBack);
    connect(panel_, &HistoryPanel::addMarkRequested, this, &HistoryFeature::addMark);
    connect(panel_, &HistoryPanel::backToMarkRequested, this, &HistoryFeature::backToMark);
}

void HistoryFeature::refresh() {
    // A null panel is tested first, because dock_ may be null as well in that case.
    if (panel_ == nullptr || dock_->isHidden()) {
        return; // read when it is shown
    }
    // Filled inside the run and handed to the panel after it. With no pack open the entries stay
    // empty, which also clears the rows of the pack shown before.
    std::vector<HistoryEntry> entries;
    QString note;
    hub_.run([&] {
        editor::EditingSession& session = hub_.session();
        if (!session.hasPack()) {
            note = tr("没有打开数据包。");
            return;
        }
        try {
            session.readPack({}, [&](pack::OpenPack& pack) {
                if (const std::optional<records::History> history = historyOf(pack)) {
                    entries = history->list();
                    if (history->changedElsewhere()) {
                        note = ui::phraseText(messages::Phrase(messages::kChangedElsewhere));
                    }
                }
            });
        } catch (const messages::PhraseError& e) {
            note = ui::phraseText(e.phrase());
        }
        // Only when nothing else was noted: an error or the missing pack explains an empty list
        // better.
        if (entries.empty() && note.isEmpty()) {
            note = tr("这个数据包还没有历史记录：每次保存、导入、应用补丁或恢复原版都会记在这里。");
        }
    });
    panel_->showEntries(entries, note);
}

// Gives an empty list when the pack has no history.
std::vector<records::HistoryRecord> HistoryFeature::recordsOf(std::int64_t id) {
    std::vector<records::HistoryRecord> out;
    hub_.run([&] {
        hub_.session().readPack({}, [&](pack::OpenPack& pack) {
            if (const std::optional<records::History> history = historyOf(pack)) {
                out = history->records(id);
            }
        });
    });
    return out;
}

// Runs in the order check, choices, confirmation, unsaved text, write, report, and writes nothing
// before the user has said yes. The ids serve only to tell whether the record in the editor is
// among those affected; what is written is decided by change. With choices false, a refusal ends
// in an error at once.
void HistoryFeature::carryOut(const Change& change, const std::vector<records::RecordId>& ids,
                              bool choices, const QString& caption,
                              const std::function<QString(const QStringList&)>& question) {
    editor::EditingSession& session = hub_.session();
    // Lives outside the loop, so an answer given in one round still holds in the next and in the
    // final write.
    modding::TakeBackOptions options;
    records::TransactionReport check;
    // What it would do, written nowhere; a refusal the CLI's --prefer or --fit would settle is
    // put to the user with those choices, and checked again.
    for (;;) {
        session.readPack({}, [&](pack::OpenPack& pack) {
            // Without a history the report stays empty: nothing is refused, no names are found,
            // and the method ends with the message that there is nothing to write.
            std::optional<records::History> history = historyOf(pack);
            if (history) {
                check = change(pack, *history, options, true);
            }
        });
        if (!check.anyRefused()) {
            break;
        }
        QStringList refused;
        bool conflict = false;
        bool unfitted = false;
        for (const records::RecordReport& r : check.records) {
            if (r.outcome == Outcome::Refused) {
                refused << refusalText(r);
                conflict = conflict || (r.message && (r.message->is(messages::kChangedSinceEntry) ||
                                                      r.message->is(messages::kModConflicts)));
                unfitted = unfitted || (r.message && r.message->is(messages::kMergedTextNotFitted));
            }
        }
        QList<Answer> answers;
        // A choice is offered only while its option is unset, and every further round sets one. So
        // there are at most two questions and three checks: one for the conflict, one for the
        // length, and a refusal after both ends in the error below.
        if (choices && conflict && options.preference == modding::MergePreference::None) {
            answers << Answer::KeepPack << Answer::TakeBackAll;
        }
        if (choices && unfitted && !options.fit) {
            answers << Answer::Fit;
        }
        // Also reached when one of the refusals has a cause that no choice settles and the offered
        // options are used up.
        if (answers.isEmpty()) {
            hub_.showError(
                tr("%1：没有写入任何记录。不能撤销的记录：\n%2").arg(caption, refused.join(u'\n')));
            return;
        }
        // Each choice offered is said in words.
        QStringList ways;
        if (answers.contains(Answer::KeepPack)) {
            ways << tr("保留数据包的值：这些键保持现在的值，其余的键照常改回。")
                 << tr("也改回这些键：这些键也改回写入之前的值。");
        }
        if (answers.contains(Answer::Fit)) {
            ways << tr("补齐长度：长度不符的记录用它的填充行补齐。");
        }
        answers << Answer::Cancel;
        // Any reply other than the three choices, closing the question included, leaves without
        // writing.
        const Answer chosen =
            hub_.prompts().question(hub_.window(), caption,
                                    tr("这些记录在这次写入之后又被改过，不能直接撤销：\n%1\n\n%2")
                                        .arg(refused.join(u'\n'), ways.join(u'\n')),
                                    answers);
        if (chosen == Answer::KeepPack) {
            options.preference = modding::MergePreference::Current;
        } else if (chosen == Answer::TakeBackAll) {
            options.preference = modding::MergePreference::Change;
        } else if (chosen == Answer::Fit) {
            options.fit = true;
        } else {
            return;
        }
    }
    QStringList names;
    for (const records::RecordReport& r : check.records) {
        // Records that the check would leave unchanged are not named.
        if (r.outcome == Outcome::WouldSave) {
            names << editor::recordLabel(r.id, r.name);
        }
    }
    if (names.isEmpty()) {
        hub_.setMessage(tr("没有要写入的记录：这些记录已是写入之前的内容"));
        return;
    }
    // A question the screen can hold: the first records by name, then how many more.
    constexpr qsizetype kNamed = 15;
    // Up to 16 names are listed whole, since a line for a single further record would take the
    // same room. 17 names become 15 and a line for 2 more; 40 become 15 and a line for 25 more.
    if (names.size() > kNamed + 1) {
        const int more = static_cast<int>(names.size() - kNamed);
        names.resize(kNamed);
        names << tr("……另外 %n 条记录", nullptr, more);
    }
    if (hub_.prompts().question(hub_.window(), caption, question(names),
                                {Answer::Yes, Answer::No}) != Answer::Yes) {
        return;
    }
    // The record in the editor is written too: what the editor holds is settled first.
    const std::optional<records::RecordId> held = session.heldRecordId();
    // Asked only after the confirmation, so a user who says no is not troubled about unsaved text.
    // A held record outside the ids keeps its unsaved text untouched.
    const bool holdsOne = held && std::find(ids.begin(), ids.end(), *held) != ids.end();
    const Unsaved settled = holdsOne ? hub_.settleEditor() : Unsaved::None;
    if (settled == Unsaved::Cancelled) {
        return;
    }
    // The change is worked out afresh on the pack as it is now, with the options chosen above. It
    // can still be refused here although the check passed, so the report has to be read again.
    const editor::WritesOutcome outcome =
        session.writePack([&](pack::OpenPack& pack) -> records::TransactionReport {
            std::optional<records::History> history = historyOf(pack);
            return history ? change(pack, *history, options, false) : records::TransactionReport{};
        });
    // After a discard the editor still shows the text given up, so it is replaced even when the
    // write did not reload the record.
    if (holdsOne && (outcome.reloadedHeld || settled == Unsaved::Discarded)) {
        hub_.showLoadedText();
    }
    const editor::ReportText said = editor::reportText(outcome.report);
    // No packWritten is sent on this path, so the list is refreshed directly; what made the write
    // fail may show there.
    if (!outcome.report.written) {
        hub_.showError(tr("%1：%2").arg(caption, said.refusal()));
        refresh();
        return;
    }
    // Reaches refresh() through the connection in the constructor, so there is no call to it here.
    emit hub_.packWritten();
    const QString done = tr("%1：%2").arg(caption, said.summary);
    hub_.setMessage(done);
    if (!said.warnings.isEmpty()) {
        hub_.showNotice(said.withWarnings(done));
    }
}

void HistoryFeature::takeBack(const HistoryEntry& entry) {
    // The entry is copied into the run: the questions take time, and a refresh may meanwhile
    // replace the entries the panel holds.
    hub_.run([this, entry] {
        if (!hub_.session().hasPack()) {
            return;
        }
        const QString caption = tr("撤销这次修改");
        // The mods window installs and uninstalls, so that the mods list stays true.
        if (entry.what == records::HistoryWhat::ModsInstall ||
            entry.what == records::HistoryWhat::ModsUninstall) {
            hub_.showNotice(tr("第 %1 条历史记录安装或卸载了模组“%2”：请在 文件 → 模组… 中卸载或"
                               "重新安装它，模组列表才会一致。")
                                .arg(QString::number(entry.id), fromUtf8(entry.mod)));
            return;
        }
        try {
            // The two functions are called before carryOut returns, so the question may refer to
            // local variables. The true offers the choices for conflicts and lengths, which
            // backToMark does not.
            carryOut(
                [id = entry.id](pack::OpenPack& pack, records::History& history,
                                const modding::TakeBackOptions& options, bool checkOnly) {
                    return modding::takeBackEntry(pack, history, id, options, checkOnly);
                },
                entry.records, true, caption,
                [&](const QStringList& names) {
                    return tr("要撤销第 %1 条历史记录（%2 %3，%4）吗？\n"
                              "下列记录将改回这次写入之前的内容：\n%5\n\n"
                              "撤销本身也记入历史记录，可以再撤销。")
                        .arg(QString::number(entry.id), HistoryPanel::whenText(entry.when),
                             HistoryPanel::whatText(entry.what), fromUtf8(entry.label),
                             names.join(u'\n'));
                });
        } catch (const messages::PhraseError& e) {
            hub_.showError(tr("%1：%2").arg(caption, ui::phraseText(e.phrase())));
        }
    });
}

// Finds the newest entry that changed records and passes it to takeBack, so the same questions and
// refusals apply as from the panel.
void HistoryFeature::takeBackLast() {
    std::optional<HistoryEntry> newest;
    hub_.run([&] {
        if (!hub_.session().hasPack()) {
            hub_.showNotice(tr("当前没有打开数据包。"));
            return;
        }
        hub_.session().readPack({}, [&](pack::OpenPack& pack) {
            if (const std::optional<records::History> history = historyOf(pack)) {
                for (const HistoryEntry& e : history->list()) {
                    // Entries without records, such as marks, cannot be taken back. With mark 9 on
                    // top of save 8, entry 8 is chosen. This relies on list() giving the newest
                    // entry first.
                    if (!e.records.empty()) {
                        newest = e;
                        break;
                    }
                }
            }
        });
        if (!newest) {
            hub_.showNotice(tr("这个数据包的历史记录中没有可以撤销的写入。"));
        }
    });
    // Called after the run has ended, as takeBack starts a run of its own.
    if (newest) {
        takeBack(*newest);
    }
}

void HistoryFeature::addMark() {
    hub_.run([this] {
        editor::EditingSession& session = hub_.session();
        if (!session.hasPack()) {
            hub_.showNotice(tr("当前没有打开数据包。"));
            return;
        }
        const std::optional<QString> typed =
            hub_.prompts().textLine(hub_.window(), tr("添加标记"), tr("标记的名称："));
        // A cancelled prompt and a name of blanks alone both end up empty here and add nothing.
        const QString name = typed.value_or(QString()).trimmed();
        if (name.isEmpty()) {
            return;
        }
        bool taken = false;
        std::int64_t id = 0;
        // A mark writes no record: the session's write lock keeps others out while it is added.
        (void)session.writePack([&](pack::OpenPack& pack) {
            std::optional<records::History> history = records::History::open(pack, true);
            // Looked up inside the write, under the same lock as the adding, so no one else can
            // take the name in between.
            taken = history->mark(name.toStdString()).has_value();
            if (!taken) {
                id = history->addMark(name.toStdString());
            }
            // An empty report, as no record changes; the outcome is told through taken and id
            // instead.
            return records::TransactionReport{};
        });
        if (taken) {
            hub_.showNotice(tr("已经有名为“%1”的标记，请换一个名称。").arg(name));
            return;
        }
        hub_.setMessage(ui::phraseText(
            messages::Phrase(messages::kMarked, {name.toStdString(), std::to_string(id)})));
        // Called directly because packWritten is not sent: the records are the same, so the other
        // listeners have nothing to read again.
        refresh();
    });
}

// Collects the records of the entries newer than the mark. A record written several times appears
// several times, which does no harm to the search in carryOut.
std::vector<records::RecordId> HistoryFeature::recordsAfter(std::int64_t markId) {
    std::vector<records::RecordId> ids;
    hub_.session().readPack({}, [&](pack::OpenPack& pack) {
        if (const std::optional<records::History> history = historyOf(pack)) {
            for (const HistoryEntry& e : history->list()) {
                // Stops at the mark itself, relying on ids that fall along the list: with entries
                // 9, 8, 7, 6 and mark 7, the records of 9 and 8 are taken.
                if (e.id <= markId) {
                    break;
                }
                ids.insert(ids.end(), e.records.begin(), e.records.end());
            }
        }
    });
    return ids;
}

void HistoryFeature::backToMark(const HistoryEntry& mark) {
    hub_.run([this, mark] {
        // Only a mark has a name to go back to; for another kind of entry the request is dropped
        // without a message.
        if (!hub_.session().hasPack() || mark.what != records::HistoryWhat::Mark) {
            return;
        }
        const QString caption = tr("回到标记");
        try {
            // Going back goes to the newest mark of a name: an older one of the same name is
            // not what it would reach.
            bool newest = true;
            hub_.session().readPack({}, [&](pack::OpenPack& pack) {
                if (const std::optional<records::History> history = historyOf(pack)) {
                    const std::optional<HistoryEntry> m = history->mark(mark.label);
                    // With marks 4 and 9 of the same name, the lookup gives 9, so a request for 4
                    // is turned down. A name that is no longer found is turned down as well.
                    newest = m && m->id == mark.id;
                }
            });
            if (!newest) {
                hub_.showError(tr("%1：之后还有一个同名的标记“%2”，请选那一个。")
                                   .arg(caption, fromUtf8(mark.label)));
                return;
            }
            // goBackTo takes the mark's name, not its id, which is why the test above has to come
            // first.
            carryOut(
                [name = mark.label](pack::OpenPack& pack, records::History& history,
                                    const modding::TakeBackOptions& options, bool checkOnly) {
                    return modding::goBackTo(pack, history, name, options, checkOnly);
                },
                recordsAfter(mark.id), false, caption,
                [&](const QStringList& names) {
                    return tr("要回到标记“%1”（%2）吗？\n"
                              "它之后的每一次写入都会撤销，作为一次写入；下列记录将改回：\n%3\n\n"
                              "这次回退本身也记入历史记录，可以再撤销。")
                        .arg(fromUtf8(mark.label), HistoryPanel::whenText(mark.when),
                             names.join(u'\n'));
                });
        } catch (const messages::PhraseError& e) {
            hub_.showError(tr("%1：%2").arg(caption, ui::phraseText(e.phrase())));
        }
    });
}

} // namespace velmo::shell
