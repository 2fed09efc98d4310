#pragma once

#include "CodePage.h"
#include "Layout.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "Plans.h"
#include "RecordIndex.h"
#include "Transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo::editor {

// Which list a pack record was chosen from.
enum class RecordList { Items, PeriodRecords };

// A record of the pack, as it was loaded into the editor.
struct HeldRecord {
    QString packPath;
    std::uint64_t packInode = 0; // the pack file it was loaded from
    RecordList list = RecordList::Items;
    int period = 0;        // for a period record: the period (1-5) whose index named it
    std::size_t entry = 0; // its entry in that list
    pack::RecordPlace place;
    std::string bytes; // exactly the bytes the pack held there
    QString nameLine;  // the record's third line as loaded (or as saved last)

    // Its identity in the pack: entry `entry` of the item file or of period `period`'s file.
    [[nodiscard]] records::RecordId id() const;
};

// An unpacked INI file, as it was opened into the editor.
struct HeldIniFile {
    QString path;
    QByteArray bytes; // exactly the bytes the file held
    std::optional<std::size_t> unstableByte;
};

// What a save would do with the editor text.
struct SavePlan {
    enum class Kind {
        Nothing,      // the editor holds neither a record nor a file
        WriteRecord,  // write `record` over `place` in `packPath`
        WriteIniFile, // replace `iniPath`
        Refuse,       // write nothing, because of `refusal`
    };
    Kind kind = Kind::Nothing;
    QString packPath;
    records::RecordId record;
    pack::RecordPlace place;
    QString iniPath;
    QString refusal;
    bool wrongLength = false; // refused only for its length: 补齐长度 can fix it
};

// What a save of the editor text did: the write's report, as the records transaction gives it
// for the held record (for an INI file, one report numbered -1; none when nothing is held), and
// what only the editor knows.
struct SaveOutcome {
    enum class Document {
        None,    // the editor holds neither a record nor a file: there was nothing to save to
        Record,  // the held record of the pack
        IniFile, // the unpacked INI file
    };
    Document document = Document::None;
    records::TransactionReport report; // saved, or refused and why; the warnings
    bool renamedEntry = false;         // the record's list entry took the edited name
    // Saved (also when the record already held the text: then no byte was written).
    [[nodiscard]] bool saved() const {
        return !report.records.empty() && report.records.front().outcome == records::Outcome::Saved;
    }
    // Refused, nothing written, because of `reason` (ChangedSinceLoaded: the pack or file no
    // longer holds what was loaded; WrongLength: only its length, which 补齐长度 can fix).
    [[nodiscard]] bool refusedFor(pack::SaveRefusal::Reason reason) const;
};

// A write of records through the session: the transaction's report (every record of the plan
// and what became of it; reading the pack again afterwards can only add warnings), and whether
// the record the editor holds was among them and is loaded again.
struct WritesOutcome {
    records::TransactionReport report;
    bool reloadedHeld = false;
};

// 恢复原版, planned: what the write would put back, or why nothing can be written.
struct RestorePlan {
    records::Plan plan;
    QStringList records; // the records the plan writes, "item 1 青龍偃月刀", in order
    // The records refused, by name, and why (records::describe, as the window shows it); empty
    // when none is.
    QString refusal;
    // The question to ask before writing, naming the records.
    [[nodiscard]] QString question() const;
};

// The editor's document: what the editor holds and where it came from, the pack and its two
// record indexes, and where a save goes. The view shows it and forwards commands; the editor text
// itself stays in the view and comes in as an argument.
//
// Every command is a transaction: when it throws (a pack or file that cannot be read, a settings
// file that cannot be written) or refuses, the session is exactly as it was.
class EditingSession {
public:
    // Makes the pack path and the six file places permanent (the settings file); throws when it
    // cannot, and the open then fails as a whole.
    using PersistPack = std::function<void(const QString& path, const pack::PackLayout& layout)>;

    explicit EditingSession(pack::PackOptions options = {});

    void setPersistPack(PersistPack persist) { persist_ = std::move(persist); }
    // How long an operation waits for a pack that another program holds, and whom it tells
    // what it waits for.
    void setLockWait(std::chrono::milliseconds wait,
                     std::function<void(const QString&)> onWaiting = {});

    // --- State -----------------------------------------------------------------------------
    [[nodiscard]] bool hasPack() const { return !packPath_.isEmpty(); }
    [[nodiscard]] const QString& packPath() const { return packPath_; }
    [[nodiscard]] const pack::PackLayout& layout() const { return layout_; }
    [[nodiscard]] const pack::RecordIndex& itemIndex() const { return items_; }
    [[nodiscard]] const pack::RecordIndex& periodIndex() const { return periodRecords_; }
    // The period whose records the period index holds (1-5), 0 for none.
    [[nodiscard]] int period() const { return period_; }

    [[nodiscard]] const HeldRecord* record() const { return std::get_if<HeldRecord>(&held_); }
    [[nodiscard]] const HeldIniFile* iniFile() const { return std::get_if<HeldIniFile>(&held_); }
    // The held record of this session's pack as it was loaded (its identity, the name its
    // list shows, its place and bytes); nothing when the editor holds none.
    [[nodiscard]] std::optional<records::CurrentRecord> recordAsLoaded() const;
    // Records are edited with their lengths in view; an INI file is not.
    [[nodiscard]] bool packRecordMode() const { return iniFile() == nullptr; }
    // The editor text as loaded (or as saved last); empty when nothing is held.
    [[nodiscard]] const QString& textAsLoaded() const { return textAsLoaded_; }
    [[nodiscard]] bool isModified(const QString& editorText) const {
        return editorText != textAsLoaded_;
    }
    // The entry the lists should show as chosen: the held record's, while its list shows it.
    [[nodiscard]] std::optional<std::size_t> chosenItem() const;
    [[nodiscard]] std::optional<std::size_t> chosenPeriodRecord() const;
    // The identity of the held record ("item 7", "period 3 12"); nothing when none is held.
    [[nodiscard]] std::optional<records::RecordId> heldRecordId() const;

    // --- Commands --------------------------------------------------------------------------
    // The pack used last, with the places the settings file remembers: builds its item index.
    void restorePack(const QString& path, const pack::PackLayout& layout);
    // Finds the pack's directory, builds its item index and makes both permanent; then
    // everything that belonged to the former pack is gone. False, and nothing changed, when the
    // pack has no directory.
    [[nodiscard]] bool openPack(const QString& path);
    // Builds the record index of period `k` (1-5), replacing the former one.
    void choosePeriod(int k);
    void loadItem(std::size_t entry);
    void loadPeriodRecord(std::size_t entry);
    // Loads the record `id` names, building its period's index first when another period's is
    // held; nothing for an id of no inner file.
    void loadRecord(const records::RecordId& id);
    void openIniFile(const QString& path);
    // Loads what the editor holds again from the pack or the file.
    void reload();

    [[nodiscard]] SavePlan planSave(const QString& editorText) const;
    // Writes the editor text where the plan says, only over the bytes that were loaded.
    [[nodiscard]] SaveOutcome save(const QString& editorText);

    // Whether one of the plan's edits lies over the record the editor holds.
    [[nodiscard]] bool holdsAnyOf(const records::Plan& plan) const;
    // Writes the plan's edits through the records transaction, all or nothing: each record only
    // while the pack holds the bytes it was planned against (compared under the pack's lock), and
    // a mismatch or refusal anywhere writes nothing. Afterwards the indexes are read again (names
    // may have changed) and a held record among the edits is loaded again, so the editor never
    // holds stale bytes. `note` says what the write is, for the pack's history. Without a pack
    // nothing is written and the report has no records.
    [[nodiscard]] WritesOutcome applyPlan(const records::Plan& plan,
                                          const records::HistoryNote& note);
    // 恢复原版: plans `records` back to the original's bytes given with them, each only over the
    // bytes given as read (modding::planRestore), under the pack's read lock; applyPlan writes
    // the plan once the user agrees.
    [[nodiscard]] RestorePlan planRestore(const std::vector<modding::RecordToRestore>& records);
    // Lets `write` change this session's pack under a write lock (with the session's lock wait
    // and recovery) through a records transaction of its own, such as a mod's install; its
    // report is the outcome's. When it wrote records, the indexes are read again and a record of
    // the pack held in the editor is loaded again: what the editor held must have been settled
    // first.
    [[nodiscard]] WritesOutcome
    writePack(const std::function<records::TransactionReport(pack::OpenPack&)>& write);
    // Lets `read` look at a pack (this session's when `path` is empty) under a read lock, with
    // the session's lock wait and recovery.
    void readPack(const QString& path, const std::function<void(pack::OpenPack&)>& read);

    // What opening the pack did about interrupted saves, for the user; each told once.
    [[nodiscard]] std::vector<QString> takeRecoveryNotices();

private:
    [[nodiscard]] pack::OpenPack open(const QString& path, pack::Access access);
    void loadRecord(RecordList list, std::size_t entry);
    // After a write: reads the indexes again from a fresh look at the pack (`pack` closed first)
    // and, with `heldToo`, the held record; a failure only warns (in the outcome's report).
    void readAgain(pack::OpenPack& pack, bool heldToo, WritesOutcome& outcome);
    // Reads the record `held` names and makes it what the editor holds.
    void take(HeldRecord held);
    // Reads the record `held` names from `pack`; its text as the editor shows it.
    [[nodiscard]] static QString readHeld(pack::OpenPack& pack, HeldRecord& held);
    [[nodiscard]] SaveOutcome saveRecord(const QString& editorText);
    [[nodiscard]] SaveOutcome saveIniFile(const QString& editorText);

    pack::PackOptions options_;
    PersistPack persist_;
    QString packPath_;
    pack::PackLayout layout_;
    pack::RecordIndex items_;
    pack::RecordIndex periodRecords_;
    int period_ = 0;
    std::variant<std::monostate, HeldRecord, HeldIniFile> held_;
    QString textAsLoaded_;
    std::vector<pack::Recovery> recoveries_;
};

// "物品 1 青龍偃月刀", "黄巾之乱 0 張角": a record as the windows name it.
[[nodiscard]] QString recordLabel(const records::RecordId& id, const std::u16string& name);
// Records' labels one a line, as a question names them: at most 20, then how many more.
[[nodiscard]] QString listedRecords(const QStringList& labels);

// The byte length of editor text as a record holds it (BIG5, CR LF), and the characters BIG5
// cannot hold, as positions in the editor text.
struct RecordLength {
    qsizetype bytes = 0;
    std::vector<encoding::UnheldCharacter> unheld;
};
[[nodiscard]] RecordLength recordLength(const QString& editorText);

// The name an edited name line gives a record's list entry: the line after its five-byte key.
[[nodiscard]] QString entryNameOf(const QString& nameLine);

// The Chinese name of period `k` (1-5).
[[nodiscard]] QString periodName(int k);
// The name the user reads for an inner file ("item", "period1" …): 物品, or the period's name.
[[nodiscard]] QString innerFileName(std::string_view fileId);
// A record as the user reads it: its inner file's name and its number ("物品 7", "黄巾之乱 12").
[[nodiscard]] QString recordName(const records::RecordId& id);

} // namespace velmo::editor
