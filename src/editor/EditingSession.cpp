/*
 * Loads one pack record or one unpacked INI file into held_, and writes edited text back only over
 * the bytes that were loaded. Packs are opened through open(), which applies the lock wait and
 * collects what recovery did. Loading reads into locals and assigns members once reading has
 * succeeded, so a throw leaves the former document in place. save() asks planSave() for a decision
 * and hands it to saveRecord() or saveIniFile(); writes of several records go through applyPlan()
 * or writePack(), and readAgain() then refreshes the indexes and the held record. held_ and
 * textAsLoaded_ must change together, as must period_ and periodRecords_.
 */
#include "EditingSession.h"

#include "EditorFiles.h"
#include "LengthFitting.h"
#include "LineBreaks.h"
#include "PackError.h"
#include "Record.h"
#include "ReportPhrases.h"
#include "ReportText.h"
#include "Save.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace velmo::editor {
namespace {

// Takes the path's bytes from QFile::encodeName, so that they follow Qt's file name encoding
// rather than an assumed one.
std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Save over what was loaded, and only that:
// 1. The pack is locked for the whole of `pack`'s life, so nothing else writes between the
//    comparison and the write.
// 2. The record is written only while the pack is the same file and holds at the record's place
//    exactly the bytes the editor loaded (the records transaction compares them under that
//    lock); otherwise nothing is written and the refusal says the record changed since it was
//    loaded.
// 3. The write itself is the journalled in-place save: the pack holds the old record or the new
//    one, whenever the process stops. Past its commit point a failure is a warning, not an error.
records::TransactionReport writeRecordOverLoaded(pack::OpenPack& pack, const HeldRecord& held,
                                                 std::u16string text) {
    const records::RecordId id = held.id();
    const std::u16string name = entryNameOf(held.nameLine).toStdU16String();
    // A program that renames a new file over the pack leaves the path the same but the inode
    // different. Such a pack is refused even if it holds equal bytes at the record's place.
    if (pack.inode() != held.packInode) {
        // Another file under the pack's name: none of its bytes were loaded.
        const pack::SaveRefusal refusal{
            pack::SaveRefusal::Reason::ChangedSinceLoaded, {}, 0, 0, 0, held.place};
        records::TransactionReport changed;
        // saveRecord() takes the front of the report's records, so this early refusal has to carry
        // one too.
        changed.records.push_back(
            {id, name, records::Outcome::Refused, records::refusalPhrase(refusal), refusal.reason});
        return changed;
    }
    // Over the bytes the editor loaded, only while the pack still holds them at the place its
    // directory gives the record now: the same file may have been changed in place so that those
    // bytes are another record's.
    records::PlanBuilder builder(pack);
    // When recordAsRead() gives nothing, no edit is proposed; commit() still runs on what the
    // builder holds, so the caller gets a report either way.
    if (const auto loaded = builder.recordAsRead({id, name, held.place, held.bytes})) {
        builder.propose(*loaded, std::move(text), std::nullopt);
    }
    return records::commit(
        pack, builder.take(),
        {records::HistoryWhat::Editor, records::toString(id) + " " + encoding::toUtf8(name)});
}

} // namespace

records::RecordId HeldRecord::id() const {
    // The period counts only for a period record; for an item loadRecord() leaves it 0.
    const int number = static_cast<int>(entry);
    return list == RecordList::Items ? records::itemRecord(number)
                                     : records::periodRecord(period, number);
}

QString recordLabel(const records::RecordId& id, const std::u16string& name) {
    return fromUtf8(messages::text(records::recordPhrase(id, name)));
}

QString listedRecords(const QStringList& labels) {
    // A long list is named in part; the count says how many more there are. (lupdate takes a
    // count only as a plain expression.)
    constexpr qsizetype kNamed = 20;
    // Taking the smaller of the two sizes keeps the count from going negative: 25 labels leave 25
    // - 20 = 5 unnamed, while 12 labels leave 12 - 12 = 0 and add no last line.
    const int unnamed = static_cast<int>(labels.size() - std::min(labels.size(), kNamed));
    QString listed = labels.mid(0, kNamed).join(u'\n');
    if (unnamed > 0) {
        listed += u'\n' + QCoreApplication::translate("velmo::editor::EditingSession",
                                                      "……另外还有 %n 条", nullptr, unnamed);
    }
    return listed;
}

QString RestorePlan::question() const {
    // translate() puts the count in for %n first; arg() then puts the list in for %1, so nothing
    // in a record's name is taken for the count.
    const int count = static_cast<int>(records.size());
    return QCoreApplication::translate(
               "velmo::editor::EditingSession",
               "恢复原版会把这 %n 条记录写成原版数据包中的内容：\n%1\n"
               "恢复之后可以从历史记录撤销（编辑 → 历史记录，或 编辑 → 撤销上次保存）。要写入吗？",
               nullptr, count)
        .arg(listedRecords(records));
}

EditingSession::EditingSession(pack::PackOptions options) : options_(std::move(options)) {}

// The options are handed to each later open(), so a new wait or callback counts from the next
// opening on.
void EditingSession::setLockWait(std::chrono::milliseconds wait,
                                 std::function<void(const QString&)> onWaiting) {
    options_.lockWait = wait;
    // Cleared first, so that a call without a callback also takes away the former one. Wrapping an
    // empty function in the lambda below would throw as soon as it was called.
    options_.onWaiting = nullptr;
    if (onWaiting) {
        options_.onWaiting = [told = std::move(onWaiting)](const messages::Phrase& what) {
            told(fromUtf8(messages::text(what)));
        };
    }
}

// The pack stays locked as long as the returned object lives, which is why callers keep it in an
// inner block when they only read.
pack::OpenPack EditingSession::open(const QString& path, pack::Access access) {
    pack::OpenPack pack = pack::OpenPack::open(nativePath(path), access, options_);
    // What recovery did happened on disk, whether or not the command goes on to succeed.
    recoveries_.insert(recoveries_.end(), pack.recoveries().begin(), pack.recoveries().end());
    return pack;
}

// The name and bytes follow the last save as well as the load, since saveRecord() puts both into
// the held record. A plan made from them therefore fits what the pack holds after a save.
std::optional<records::CurrentRecord> EditingSession::recordAsLoaded() const {
    const HeldRecord* r = record();
    if (r == nullptr || r->packPath != packPath_) {
        return std::nullopt;
    }
    return records::CurrentRecord{r->id(), entryNameOf(r->nameLine).toStdU16String(), r->place,
                                  r->bytes};
}

std::optional<std::size_t> EditingSession::chosenItem() const {
    const HeldRecord* r = record();
    if (r == nullptr || r->list != RecordList::Items) {
        return std::nullopt;
    }
    return r->entry;
}

std::optional<std::size_t> EditingSession::chosenPeriodRecord() const {
    const HeldRecord* r = record();
    // choosePeriod() leaves the held record alone, so the list may show another period by now.
    // With entry 12 of period 3 held and period 4 chosen, entry 12 of the list would be a
    // different record, and nothing may be marked.
    if (r == nullptr || r->list != RecordList::PeriodRecords || r->period != period_) {
        return std::nullopt;
    }
    return r->entry;
}

// Takes the layout as given: unlike openPack() it neither looks for the directory nor calls
// persist_.
void EditingSession::restorePack(const QString& path, const pack::PackLayout& layout) {
    // Built in a local, so that a pack that cannot be opened or indexed throws before a member has
    // changed.
    pack::RecordIndex items;
    {
        pack::OpenPack pack = open(path, pack::Access::Read);
        items = pack::buildItemIndex(pack, layout.item);
    }
    packPath_ = path;
    layout_ = layout;
    items_ = std::move(items);
    periodRecords_ = {};
    period_ = 0;
    held_ = std::monostate{};
    textAsLoaded_.clear();
}

bool EditingSession::openPack(const QString& path) {
    std::optional<pack::PackLayout> layout;
    pack::RecordIndex items;
    {
        pack::OpenPack pack = open(path, pack::Access::Read);
        layout = pack::locateDirectory(pack);
        // Leaving here is before persist_ and before the members, so the former pack, its indexes
        // and the held document stay.
        if (!layout) {
            return false;
        }
        items = pack::buildItemIndex(pack, layout->item);
    }
    // Persisting stands between reading and assigning. A pack that cannot be indexed never reaches
    // persist_, and a throw from persist_ leaves the session on its former pack. The block above
    // has ended by now, so the pack is not kept locked meanwhile.
    if (persist_) {
        persist_(path, *layout);
    }
    packPath_ = path;
    layout_ = *layout;
    items_ = std::move(items);
    // What was read from the former pack goes in one step. A period index or held record left
    // behind would be used with the new pack's path and layout.
    periodRecords_ = {};
    period_ = 0;
    held_ = std::monostate{};
    textAsLoaded_.clear();
    return true;
}

void EditingSession::choosePeriod(int k) {
    // Without a pack, or with a period out of range, the call does nothing and the former index
    // stays.
    if (!hasPack() || k < 1 || k > pack::kPeriodCount) {
        return;
    }
    pack::RecordIndex records;
    {
        pack::OpenPack pack = open(packPath_, pack::Access::Read);
        // Periods count from 1 and the layout's places from 0: period 3 is periods[2].
        records = pack::buildPeriodIndex(pack, layout_.periods[static_cast<std::size_t>(k - 1)]);
    }
    // Assigned only after the index was read, and together with its number, because loadRecord()
    // notes period_ as the period of an entry it takes from this index. The held document is not
    // touched.
    periodRecords_ = std::move(records);
    period_ = k;
}

void EditingSession::loadItem(std::size_t entry) {
    loadRecord(RecordList::Items, entry);
}

void EditingSession::loadPeriodRecord(std::size_t entry) {
    loadRecord(RecordList::PeriodRecords, entry);
}

void EditingSession::loadRecord(const records::RecordId& id) {
    // Has to come before the cast to an unsigned type: -1, the number an INI file's report
    // carries, would turn into a huge entry. A number past the end of the list is caught later, by
    // the private loadRecord().
    if (id.number < 0 || !records::isInnerFileId(id.file)) {
        return;
    }
    const auto entry = static_cast<std::size_t>(id.number);
    const int period = records::periodOf(id.file);
    if (period == 0) {
        loadItem(entry);
        return;
    }
    // An entry is only a position in the index held now, so the right period's index must be there
    // before the entry is used. When reading it throws, the record held so far stays in the
    // editor.
    if (period_ != period) {
        choosePeriod(period);
    }
    loadPeriodRecord(entry);
}

std::optional<records::RecordId> EditingSession::heldRecordId() const {
    const HeldRecord* held = record();
    return held != nullptr ? std::optional(held->id()) : std::nullopt;
}

void EditingSession::loadRecord(RecordList list, std::size_t entry) {
    const pack::RecordIndex& index = list == RecordList::Items ? items_ : periodRecords_;
    // An entry past the end of the index, or a call without a pack, leaves the held document as it
    // is. An empty index has count 0 and so takes no entry.
    if (!hasPack() || entry >= index.count()) {
        return;
    }
    // Only the record's origin and place are filled in here; readHeld() adds the inode, the bytes
    // and the name line once the pack is open.
    HeldRecord held;
    held.packPath = packPath_;
    held.list = list;
    held.period = list == RecordList::PeriodRecords ? period_ : 0;
    held.entry = entry;
    held.place = index.place(entry);
    take(std::move(held));
}

// Needs held.place to be set. The inode, bytes and text all come from the one opened pack, so they
// belong to the same state of it; a later save checks the inode and bytes against the pack.
QString EditingSession::readHeld(pack::OpenPack& pack, HeldRecord& held) {
    held.packInode = pack.inode();
    pack::LoadedRecord loaded = pack::loadRecord(pack, held.place);
    // The raw bytes are kept beside the text because a save compares bytes, not the text converted
    // for the editor.
    held.bytes = std::move(loaded.bytes);
    QString text = editorText(QString::fromStdU16String(loaded.text));
    // Lines count from 0 here, so 2 is the third line, the one with the name.
    held.nameLine = editorLine(text, 2);
    return text;
}

void EditingSession::take(HeldRecord held) {
    QString text;
    {
        pack::OpenPack pack = open(held.packPath, pack::Access::Read);
        text = readHeld(pack, held);
    }
    // Both are assigned after the read has succeeded, so the held record and the text that
    // isModified() compares with stay a pair.
    held_ = std::move(held);
    textAsLoaded_ = std::move(text);
}

void EditingSession::openIniFile(const QString& path) {
    // The file is read once, and the text is made from these same bytes, so what the editor shows
    // and what a save compares with cannot differ.
    HeldIniFile held{path, readWholeFile(path), {}};
    OpenedText opened = textOfBig5File(held.bytes);
    // Only noted: the file still opens and can be viewed, and planSave() refuses to write it back.
    held.unstableByte = opened.unstableByte;
    held_ = std::move(held);
    textAsLoaded_ = std::move(opened.text);
}

void EditingSession::reload() {
    if (const HeldIniFile* file = iniFile()) {
        // The path is copied because openIniFile() takes it by reference and replaces held_, where
        // the original lives.
        openIniFile(QString(file->path));
    } else if (const HeldRecord* r = record()) {
        // take() receives its own copy of the record, so replacing held_ does no harm. It reads at
        // the place noted when the record was loaded and takes the inode anew, so that a later
        // save is compared with the pack as it is now.
        take(*r);
    }
}

// Judges the text alone and opens neither pack nor file. Whether the record or file has changed on
// disk is found out only during the write, so a plan to write can still end in a refusal.
SavePlan EditingSession::planSave(const QString& editorText) const {
    SavePlan plan;
    if (const HeldRecord* r = record()) {
        // The record is written in place, so the text as it would be stored is checked against the
        // length of the place it came from.
        if (const auto refusal =
                pack::checkText(storedText(editorText).toStdU16String(), r->place.length)) {
            plan.kind = SavePlan::Kind::Refuse;
            plan.refusal = fromUtf8(messages::text(records::refusalPhrase(*refusal)));
            plan.wrongLength = refusal->reason == pack::SaveRefusal::Reason::WrongLength;
            return plan;
        }
        plan.kind = SavePlan::Kind::WriteRecord;
        plan.packPath = r->packPath;
        plan.record = r->id();
        plan.place = r->place;
    } else if (const HeldIniFile* file = iniFile()) {
        if (file->unstableByte) {
            // Bytes that are not valid BIG5 show as stand-ins; writing those back would change
            // bytes the user never touched.
            plan.kind = SavePlan::Kind::Refuse;
            // The offset counts from 0 and the message from 1: offset 0 is told as byte 1.
            plan.refusal = QCoreApplication::translate(
                               "velmo::editor::EditingSession",
                               "文件 %1 在第 %2 个字节处含有不是有效BIG5的字节，写回会改变它们，"
                               "因此没有保存。可以用“以BIG5保存到文件”另存一份。")
                               .arg(QDir::toNativeSeparators(file->path))
                               .arg(*file->unstableByte + 1);
            return plan;
        }
        // Encoded here only to learn whether BIG5 can hold the text; the bytes themselves are made
        // again in saveIniFile(). Both calls must keep the same arguments, or the check would be
        // about other bytes than those written.
        const FileBytes big5 =
            fileBytes(editorText, encoding::CodePage::Big5, LineEnds::AfterEveryLine);
        if (!big5.refusal.isEmpty()) {
            plan.kind = SavePlan::Kind::Refuse;
            plan.refusal = big5.refusal;
            return plan;
        }
        plan.kind = SavePlan::Kind::WriteIniFile;
        plan.iniPath = file->path;
    }
    // With nothing held no branch above was taken, and the kind is still Nothing.
    return plan;
}

namespace {

// A save's report of one document: the held record, or an INI file (numbered -1), and what
// became of it.
records::TransactionReport reportOf(records::RecordReport r) {
    records::TransactionReport report;
    report.written = r.outcome == records::Outcome::Saved;
    report.records.push_back(std::move(r));
    return report;
}

// An empty `why` gives no message at all instead of an empty one, as for a saved file.
records::RecordReport iniFileReport(records::Outcome outcome, const QString& why = {},
                                    std::optional<pack::SaveRefusal::Reason> reason = {}) {
    return {{std::string(), -1},
            {},
            outcome,
            why.isEmpty() ? std::nullopt : std::optional(asItStands(why)),
            reason};
}

} // namespace

// A save concerns one document, so the front report is the one that counts. The check for
// emptiness comes first because an outcome made by default has no reports.
bool SaveOutcome::refusedFor(pack::SaveRefusal::Reason reason) const {
    return !saved() && !report.records.empty() && report.records.front().saveRefusal == reason;
}

SaveOutcome EditingSession::save(const QString& editorText) {
    // Planned anew from this very text, so a plan the caller asked for earlier, perhaps for
    // another text, has no say in what is written.
    const SavePlan plan = planSave(editorText);
    switch (plan.kind) {
    case SavePlan::Kind::Nothing:
        return {SaveOutcome::Document::None,
                reportOf(iniFileReport(records::Outcome::Refused,
                                       QCoreApplication::translate(
                                           "velmo::editor::EditingSession",
                                           "编辑区里没有载入记录或INI文件，没有可以保存的地方。"))),
                false};
    case SavePlan::Kind::Refuse:
        // A refused record is reported under its own identity and name. Only a wrong length goes
        // along as a reason that refusedFor() can ask for; other refusals from the plan are told
        // in the message alone.
        if (const std::optional<records::CurrentRecord> held = recordAsLoaded()) {
            return {
                SaveOutcome::Document::Record,
                reportOf({held->id, held->name, records::Outcome::Refused, asItStands(plan.refusal),
                          plan.wrongLength ? std::optional(pack::SaveRefusal::Reason::WrongLength)
                                           : std::nullopt}),
                false};
        }
        return {record() != nullptr ? SaveOutcome::Document::Record
                                    : SaveOutcome::Document::IniFile,
                reportOf(iniFileReport(records::Outcome::Refused, plan.refusal)), false};
    case SavePlan::Kind::WriteRecord:
        return saveRecord(editorText);
    case SavePlan::Kind::WriteIniFile:
        return saveIniFile(editorText);
    }
    return {};
}

SaveOutcome EditingSession::saveRecord(const QString& editorText) {
    // Worked on as a copy: held_ is replaced only at the end, after the write has succeeded.
    HeldRecord held = *record();
    // Opened for writing before the comparison and kept until the bytes are read back, so no other
    // program can write between these steps.
    pack::OpenPack pack = open(held.packPath, pack::Access::ReadWrite);
    SaveOutcome outcome{SaveOutcome::Document::Record,
                        writeRecordOverLoaded(pack, held, storedText(editorText).toStdU16String()),
                        false};
    // The report names the record as the editor holds it.
    records::RecordReport& r = outcome.report.records.front();
    if (const std::optional<records::CurrentRecord> loaded = recordAsLoaded()) {
        r.id = loaded->id;
        r.name = loaded->name;
    }
    // A text the record holds already, over the bytes the editor loaded, is saved as it stands.
    if (r.outcome == records::Outcome::Unchanged) {
        r.outcome = records::Outcome::Saved;
    }
    if (r.outcome != records::Outcome::Saved) {
        // Only this refusal is reworded, to name the pack; the others keep the transaction's own
        // message.
        if (r.saveRefusal == pack::SaveRefusal::Reason::ChangedSinceLoaded) {
            r.message = asItStands(
                QCoreApplication::translate(
                    "velmo::editor::EditingSession",
                    "数据包 %1 中的这条记录在载入之后已被改动（也许是另一个程序写入的），"
                    "编辑的内容没有保存。")
                    .arg(QDir::toNativeSeparators(held.packPath)));
        }
        // held_ and textAsLoaded_ are still the old ones here, so the user's text goes on counting
        // as modified.
        return outcome;
    }
    // The record is saved for good from here on: what still fails is told, not thrown.
    try {
        // The next save is compared with these bytes. If the ones from before this save were kept,
        // the editor would take its own write for a change by another program. Closing stands
        // inside the try as well, since it may fail after the record is already written.
        held.bytes = pack.read(held.place.offset, static_cast<std::size_t>(held.place.length));
        pack.close();
    } catch (const pack::PackError& e) {
        outcome.report.warnings.push_back(e.phrase());
    }

    const QString nameLine = editorLine(editorText, 2);
    if (nameLine != held.nameLine) {
        // Picks the index whose list shows the record: the items, or the period's index while that
        // period is still chosen. With a record of period 3 held and period 4 shown, no index is
        // touched, as the entry number would hit a stranger's name.
        pack::RecordIndex* index = held.list == RecordList::Items ? &items_
                                   : held.period == period_       ? &periodRecords_
                                                                  : nullptr;
        if (index != nullptr && held.entry < index->count()) {
            // One name is replaced in place, which spares reading the whole index again; the
            // record's place is the same after an in-place save.
            index->names[held.entry] = entryNameOf(nameLine).toStdU16String();
            outcome.renamedEntry = true;
        }
        held.nameLine = nameLine;
    }
    // From here on the edited text is the loaded one, so isModified() is false for it, also when
    // the read back above only left a warning.
    held_ = std::move(held);
    textAsLoaded_ = editorText;
    return outcome;
}

SaveOutcome EditingSession::saveIniFile(const QString& editorText) {
    HeldIniFile held = *iniFile();
    // The refusal is not looked at here. save() gets this far only after planSave() encoded the
    // same text in the same way without one, so a new caller would have to plan first.
    const FileBytes big5 =
        fileBytes(editorText, encoding::CodePage::Big5, LineEnds::AfterEveryLine);
    // The bytes from the opening are handed along for the comparison. On a refusal held_ keeps
    // them, so trying again is still measured against what was opened.
    if (!replaceFileIfUnchanged(held.path, held.bytes, big5.bytes)) {
        return {SaveOutcome::Document::IniFile,
                reportOf(iniFileReport(
                    records::Outcome::Refused,
                    QCoreApplication::translate(
                        "velmo::editor::EditingSession",
                        "文件 %1 在打开之后已被改动（或已不存在），编辑的内容没有保存。")
                        .arg(QDir::toNativeSeparators(held.path)),
                    pack::SaveRefusal::Reason::ChangedSinceLoaded)),
                false};
    }
    // The bytes just written become the basis of the next comparison; with the old ones a second
    // save would be refused as a change from outside.
    held.bytes = big5.bytes;
    held_ = std::move(held);
    textAsLoaded_ = editorText;
    return {SaveOutcome::Document::IniFile, reportOf(iniFileReport(records::Outcome::Saved)),
            false};
}

bool EditingSession::holdsAnyOf(const records::Plan& plan) const {
    const HeldRecord* r = record();
    if (r == nullptr || r->packPath != packPath_) {
        return false;
    }
    // Compares byte ranges, not identities, and the end of a range is not part of it. A held
    // record at 100 with length 50 covers 100 to 149: an edit at 149 overlaps it, since 149 < 150,
    // and one at 150 does not.
    return std::any_of(plan.edits.begin(), plan.edits.end(), [r](const records::PlannedEdit& e) {
        return e.place.offset < r->place.offset + r->place.length &&
               r->place.offset < e.place.offset + e.place.length;
    });
}

// Several records over what they were planned against, and only that:
// 1. The pack is locked for writing from the comparison to the commit, so nothing else writes
//    in between.
// 2. The records transaction compares every record's bytes under that lock with the bytes the
//    plan was made from; one mismatch or refusal and nothing is written.
// 3. The pack holds every record old or every record new, whenever the process stops.
// 4. Past the commit point, reading the indexes and the held record again can only warn.
WritesOutcome EditingSession::applyPlan(const records::Plan& plan,
                                        const records::HistoryNote& note) {
    WritesOutcome outcome;
    if (!hasPack()) {
        return outcome;
    }
    const bool heldAmongWrites = holdsAnyOf(plan);
    pack::OpenPack pack = open(packPath_, pack::Access::ReadWrite);
    outcome.report = records::commit(pack, plan, note);
    // After a refusal nothing was written, so the indexes and the held record still match the pack
    // and need no reading.
    if (!outcome.report.anyRefused()) {
        readAgain(pack, heldAmongWrites, outcome);
    }
    return outcome;
}

RestorePlan EditingSession::planRestore(const std::vector<modding::RecordToRestore>& records) {
    RestorePlan restore;
    // The empty path means this session's pack. Its read lock ends with this call, so the pack may
    // change while the user is being asked; applyPlan() compares the bytes again for that reason.
    readPack({}, [&](pack::OpenPack& pack) { restore.plan = modding::planRestore(pack, records); });
    for (const records::PlannedEdit& e : restore.plan.edits) {
        restore.records.append(recordLabel(e.id, e.name));
    }
    if (restore.plan.anyRefused()) {
        // The plan's reports are passed on as those of a transaction that wrote nothing, so the
        // refusal is worded like one from a write.
        restore.refusal = reportText({restore.plan.reports, false, {}}).refusal();
    }
    return restore;
}

void EditingSession::readAgain(pack::OpenPack& pack, bool heldToo, WritesOutcome& outcome) {
    // The write is done by now, so a PackError here must not look like a failed write: it becomes
    // a warning in the outcome.
    try {
        // The write access is given up before the pack is opened a second time for reading.
        pack.close();
        pack::OpenPack fresh = open(packPath_, pack::Access::Read);
        pack::RecordIndex items = pack::buildItemIndex(fresh, layout_.item);
        // With no period chosen there is no place to read, and the index is carried over as it is.
        pack::RecordIndex periodRecords =
            period_ > 0 ? pack::buildPeriodIndex(
                              fresh, layout_.periods[static_cast<std::size_t>(period_ - 1)])
                        : periodRecords_;
        std::optional<HeldRecord> held;
        QString text;
        if (heldToo) {
            // Callers pass heldToo only when a record is held, so record() is not null here. The
            // copy keeps held_ intact if reading fails.
            held = *record();
            text = readHeld(fresh, *held);
        }
        // Assigned only after all reading is done: a failure halfway keeps the former indexes,
        // record and text together, and reloadedHeld stays false.
        items_ = std::move(items);
        periodRecords_ = std::move(periodRecords);
        if (held) {
            held_ = std::move(*held);
            textAsLoaded_ = std::move(text);
            outcome.reloadedHeld = true;
        }
    } catch (const pack::PackError& e) {
        outcome.report.warnings.push_back(e.phrase());
    }
}

WritesOutcome
EditingSession::writePack(const std::function<records::TransactionReport(pack::OpenPack&)>& write) {
    WritesOutcome outcome;
    if (!hasPack()) {
        return outcome;
    }
    pack::OpenPack pack = open(packPath_, pack::Access::ReadWrite);
    outcome.report = write(pack);
    if (outcome.report.written) {
        const HeldRecord* r = record();
        // What `write` changed is not known here, unlike in applyPlan(), so a held record of this
        // pack is read again whether or not it was among the records written.
        readAgain(pack, r != nullptr && r->packPath == packPath_, outcome);
    }
    return outcome;
}

void EditingSession::readPack(const QString& path,
                              const std::function<void(pack::OpenPack&)>& read) {
    // The pack lives only until this function returns, so `read` must not keep a reference to it.
    pack::OpenPack pack = open(path.isEmpty() ? packPath_ : path, pack::Access::Read);
    read(pack);
}

std::vector<QString> EditingSession::takeRecoveryNotices() {
    std::vector<QString> notices;
    for (const pack::Recovery& r : recoveries_) {
        QString text = fromUtf8(messages::text(r.message));
        for (const pack::RecordIndex* index : {&items_, &periodRecords_}) {
            for (std::size_t n = 0; n < index->count(); ++n) {
                // The name is looked up by where the record starts, in the indexes held now. A
                // record of a period that is not chosen finds no match there, and its notice goes
                // without a name.
                if (index->starts[n] == r.record.offset) {
                    text +=
                        QCoreApplication::translate("velmo::editor::EditingSession", "（记录“%1”）")
                            .arg(QString::fromStdU16String(index->names[n]));
                }
            }
        }
        notices.push_back(text);
    }
    // Cleared once the notices are made, so that the next call does not tell them again.
    recoveries_.clear();
    return notices;
}

RecordLength recordLength(const QString& editorText) {
    encoding::Encoded big5 = storedBytes(editorText, encoding::CodePage::Big5, LineEnds::AsShown);
    return {static_cast<qsizetype>(big5.bytes.size()), std::move(big5.unheld)};
}

QString entryNameOf(const QString& nameLine) {
    // The first characters that make up the line's five-byte key ("NAME=").
    int bytes = 0;
    int chars = 0;
    // Counts a character below 0x80 as one byte and any other as two. For "NAME=張角" five
    // characters make five bytes, and "張角" is left. In "NAME張角" the count goes from 4 to 6, so the
    // wide character is dropped whole and "角" is left. A line shorter than the key gives an empty
    // name.
    while (chars < nameLine.size() && bytes < 5) {
        bytes += nameLine[chars].unicode() < 0x80 ? 1 : 2;
        ++chars;
    }
    return nameLine.mid(chars);
}

QString periodName(int k) {
    return QString::fromStdString(messages::text(pack::periodName(k)));
}

QString innerFileName(std::string_view fileId) {
    return fromUtf8(messages::text(records::innerFilePhrase(fileId)));
}

QString recordName(const records::RecordId& id) {
    return fromUtf8(messages::text(records::recordPhrase(id)));
}

} // namespace velmo::editor
