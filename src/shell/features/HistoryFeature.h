#pragma once

#include "History.h"
#include "TakeBack.h"
#include "WindowSession.h"

#include <QObject>
#include <functional>

class QAction;

namespace velmo::ui {
class DockMadeWhenShown;
}

namespace velmo::shell {

class HistoryPanel;

// 编辑 → 历史记录: the pack's history in a dock (the timeline of its writes, an entry's records
// and keys before and after), 撤销这次修改, 添加标记 and 回到标记; 编辑 → 撤销上次保存 takes back
// the newest write. Each take-back asks first, naming the records, and writes through the
// session (its lock wait and recovery; the indexes and the held record read again after it).
class HistoryFeature : public QObject {
    Q_OBJECT
public:
    HistoryFeature(WindowSession& hub, const settings::Settings& stored);

    [[nodiscard]] QAction* showAction() const { return showAction_; }
    [[nodiscard]] QAction* takeBackLastAction() const { return takeBackLastAction_; }

    // Takes back entry `entry` of the pack's history, once the user has agreed.
    void takeBack(const records::HistoryEntry& entry);
    // Takes back the newest entry with records.
    void takeBackLast();
    // Asks for a name and adds a mark with it.
    void addMark();
    // Takes back every entry after `mark`, once the user has agreed.
    void backToMark(const records::HistoryEntry& mark);

private:
    using Change = std::function<records::TransactionReport(
        pack::OpenPack&, records::History&, const modding::TakeBackOptions&, bool checkOnly)>;

    // The dock, made and placed in the window the first time.
    ui::DockMadeWhenShown* makeDock();
    void createPanel();
    // The timeline read again, while the dock is shown (else when it is shown next).
    void refresh();
    [[nodiscard]] std::vector<records::HistoryRecord> recordsOf(std::int64_t id);
    // Checks `change` without writing; settles what it refuses with the user (with `choices`,
    // those of the CLI's --prefer and --fit; without, it is refused whole); asks `question` with
    // the names of the records it writes; settles the editor when it holds one of `ids`; then
    // writes it. `caption` names the change in the questions and messages.
    void carryOut(const Change& change, const std::vector<records::RecordId>& ids, bool choices,
                  const QString& caption,
                  const std::function<QString(const QStringList& names)>& question);
    [[nodiscard]] std::vector<records::RecordId> recordsAfter(std::int64_t markId);

    WindowSession& hub_;
    ui::DockMadeWhenShown* dock_ = nullptr;
    HistoryPanel* panel_ = nullptr;
    QAction* showAction_ = nullptr;
    QAction* takeBackLastAction_ = nullptr;
};

} // namespace velmo::shell
