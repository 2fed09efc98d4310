/*
 * Plans record edits, checks or commits them as one transaction, and reports what became of each
 * record. PlanBuilder reads current records, and propose() compares, fits and encodes a new text,
 * adding a report and, when there is something to write, an edit; take() settles repeated ids and
 * hands the plan over, so it comes last. check() and commit() pass the edits to the pack layer and
 * map its answers back onto the plan's reports by position, which works only while Planned reports
 * and edits stay in the same order. commit() also runs a history entry alongside the save and
 * finishes it once the outcome is known.
 */
#include "Transaction.h"

#include "CodePage.h"
#include "Files.h"
#include "Fitting.h"
#include "HistoryMessages.h"
#include "PackError.h"
#include "PackMessages.h"
#include "Record.h"
#include "RecordMessages.h"

#include <algorithm>
#include <future>
#include <map>

namespace velmo::records {

bool Plan::anyRefused() const {
    return std::any_of(reports.begin(), reports.end(),
                       [](const RecordReport& r) { return r.outcome == Outcome::Refused; });
}

std::optional<FitRequest> parseFitRequest(std::string_view text) {
    std::optional<char> filler;
    // The filler is split off first, by position, so it may itself be a colon: "A::" gives key "A"
    // and filler ':'. "KEY:" has no colon in the last place but one, keeps its colon and is
    // refused below.
    if (text.size() >= 2 && text[text.size() - 2] == ':') {
        filler = text.back();
        text.remove_suffix(2);
        // Bytes above 0x7F fail this test whether char is signed (negative, so below 0x20) or
        // unsigned (above 0x7E), so one byte of a multi-byte character is not taken as a filler.
        if (*filler < 0x20 || *filler > 0x7E) {
            return std::nullopt;
        }
    }
    // Also refuses ":x", whose key is empty once the filler is cut off, and "KEY:ab", whose colon
    // is still in the text.
    if (text.empty() || text.find_first_of(":=\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    return FitRequest{encoding::fromUtf8(text), filler};
}

PlanBuilder::PlanBuilder(pack::Storage& pack) : pack_(pack) {}

// Made at the first need and then kept, so later calls of the same builder share one lookup.
RecordLookup& PlanBuilder::lookup() {
    if (!lookup_) {
        lookup_.emplace(pack_);
    }
    return *lookup_;
}

std::optional<CurrentRecord> PlanBuilder::record(const RecordId& id,
                                                 const std::u16string& nameForReport) {
    std::optional<CurrentRecord> found = peek(id);
    if (!found) {
        report(
            id, nameForReport, Outcome::Refused,
            messages::Phrase(messages::kNoRecordNumber, {id.file, std::to_string(id.number),
                                                         std::to_string(lookup().count(id.file))}));
    }
    return found;
}

std::optional<CurrentRecord> PlanBuilder::peek(const RecordId& id) {
    // The place comes from the lookup, but the bytes are read from the pack at each call. They
    // become the edit's old bytes, which the commit compares with the pack.
    const auto entry = lookup().find(id.file, id.number);
    if (!entry) {
        return std::nullopt;
    }
    return CurrentRecord{
        id, entry->name, entry->place,
        pack_.read(entry->place.offset, static_cast<std::size_t>(entry->place.length))};
}

void PlanBuilder::report(const RecordId& id, const std::u16string& name, Outcome outcome,
                         std::optional<messages::Phrase> message) {
    plan_.reports.push_back({id, name, outcome, std::move(message), std::nullopt});
}

void PlanBuilder::report(const CurrentRecord& r, Outcome outcome,
                         std::optional<messages::Phrase> message) {
    report(r.id, r.name, outcome, std::move(message));
}

namespace {

// A new text as it would be planned over a record: fitted when asked, and its BIG5 bytes; or why
// it cannot be saved there.
struct Encoded {
    std::u16string text;
    std::string bytes;
    std::optional<messages::Phrase> refusal;
};

Encoded encodedFor(const CurrentRecord& r, std::u16string text,
                   const std::optional<FitRequest>& fit) {
    // Fitting is tried only when the BIG5 length differs from the record's, so a text that already
    // has the right length is left untouched even when a fit was asked for.
    if (fit && big5Length(text) != r.place.length) {
        Fitting fitting = fitKey(text, fit->key, r.place.length, fit->filler);
        if (!fitting.fitted()) {
            return {{}, {}, messages::Phrase(messages::kFittingRefused, {*fitting.refusal})};
        }
        text = std::move(fitting.text);
    }
    // Encoding follows fitting, so the text and the bytes returned belong together and propose()
    // can store both in one edit.
    pack::EncodedText big5 = pack::encodeText(text, r.place.length);
    if (big5.refusal) {
        return {{}, {}, refusalPhrase(*big5.refusal)};
    }
    return {std::move(text), std::move(big5.bytes), std::nullopt};
}

} // namespace

std::optional<CurrentRecord> PlanBuilder::recordAsRead(const CurrentRecord& read,
                                                       std::optional<messages::Phrase> changed) {
    // Looked up by its id: bytes that are still where they were read may be another record's
    // now (another program's change in place can number the records otherwise).
    std::optional<CurrentRecord> now = record(read.id, read.name);
    if (!now) {
        return std::nullopt;
    }
    // Keeps the place and bytes the caller read and takes only the pack's current name. The
    // comparison below then decides whether that old reading still holds.
    CurrentRecord asRead = read;
    asRead.name = std::move(now->name);
    if (now->place == read.place && now->bytes == read.bytes) {
        return asRead;
    }
    const std::u16string& name = read.name.empty() ? asRead.name : read.name;
    if (changed) {
        report(read.id, name, Outcome::Refused, std::move(changed));
    } else {
        const pack::SaveRefusal refusal{
            pack::SaveRefusal::Reason::ChangedSinceLoaded, {}, 0, 0, 0, read.place};
        // Pushed directly because report() leaves saveRefusal empty; here the reason must be set,
        // so that the record looks as if the transaction itself had refused it.
        plan_.reports.push_back(
            {read.id, name, Outcome::Refused, refusalPhrase(refusal), refusal.reason});
    }
    return std::nullopt;
}

void PlanBuilder::propose(const CurrentRecord& r, std::u16string newText,
                          const std::optional<FitRequest>& fit,
                          std::optional<messages::Phrase> what) {
    // Comes before the check for unstable bytes, so a record holding such bytes is reported
    // unchanged, not refused, when its text is the same.
    if (newText == shownText(r.bytes)) {
        report(r, Outcome::Unchanged);
        return;
    }
    if (const auto unstable =
            encoding::firstUnstableByte(encoding::CodePage::Big5, pack::shownBytes(r.bytes))) {
        // The byte's index counts from 0 and the message from 1: index 4 is told as byte 5.
        report(r, Outcome::Refused,
               messages::Phrase(messages::kUnstableRecordBytes, {std::to_string(*unstable + 1)}));
        return;
    }
    Encoded planned = encodedFor(r, std::move(newText), fit);
    if (planned.refusal) {
        report(r, Outcome::Refused, std::move(planned.refusal));
        return;
    }
    // A different text can still end in the same bytes, for instance after fitting, and then there
    // is nothing to write.
    if (planned.bytes == r.bytes) {
        report(r, Outcome::Unchanged);
        return;
    }
    // The Planned report and its edit are added together. reportsWith() pairs the two by order
    // alone, so one without the other would shift the fates of the records after it.
    report(r, Outcome::Planned, std::move(what));
    plan_.edits.push_back(
        {r.id, r.name, r.place, std::move(planned.text), r.bytes, std::move(planned.bytes)});
}

// Goes through encodedFor() as propose() does, so both give the same bytes for the same input. It
// is static and adds no report.
std::optional<std::string> PlanBuilder::bytesFor(const CurrentRecord& r, std::u16string text,
                                                 const std::optional<FitRequest>& fit) {
    Encoded e = encodedFor(r, std::move(text), fit);
    if (e.refusal) {
        return std::nullopt;
    }
    return std::move(e.bytes);
}

Plan PlanBuilder::take() {
    // Counting needs a pass of its own, since the first mention of a record cannot know of a later
    // one. Unchanged and Refused reports count too: one Unchanged and one Planned report for the
    // same id both become Refused.
    std::map<RecordId, int> named;
    for (const RecordReport& r : plan_.reports) {
        ++named[r.id];
    }
    for (RecordReport& r : plan_.reports) {
        if (named[r.id] > 1) {
            r.outcome = Outcome::Refused;
            r.message = aboutRecord(messages::kNamedMoreThanOnce, r.id, r.name);
        }
    }
    // The edits go by the same count as their reports, so the Planned reports that remain still
    // match the remaining edits one to one.
    std::erase_if(plan_.edits, [&](const PlannedEdit& e) { return named[e.id] > 1; });
    return std::move(plan_);
}

Plan planFromText(pack::Storage& pack, const RecordId& id, std::u16string text,
                  const std::optional<FitRequest>& fit,
                  const std::optional<std::string>& expectedSha256) {
    PlanBuilder plan(pack);
    // When there is no such record, record() has already reported it refused, and take() returns a
    // plan with that report and no edit.
    if (const auto r = plan.record(id, {})) {
        if (expectedSha256 && sha256Hex(r->bytes) != *expectedSha256) {
            plan.report(*r, Outcome::Refused,
                        aboutRecord(messages::kNotExpectedSha256, r->id, r->name, *expectedSha256));
        } else {
            plan.propose(*r, std::move(text), fit);
        }
    }
    return plan.take();
}

std::size_t TransactionReport::count(Outcome outcome) const {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(),
                      [outcome](const RecordReport& r) { return r.outcome == outcome; }));
}

bool TransactionReport::anyRefused() const {
    return count(Outcome::Refused) > 0 || count(Outcome::Skipped) > 0;
}

namespace {

std::vector<pack::RecordEdit> recordEdits(const Plan& plan) {
    std::vector<pack::RecordEdit> edits;
    edits.reserve(plan.edits.size());
    for (const PlannedEdit& e : plan.edits) {
        edits.push_back({e.place, e.newBytes, e.oldBytes});
    }
    return edits;
}

// What became of one planned edit.
struct EditFate {
    // The default matters to commit(): when the save is never called, these fates stay Saved until
    // its last step turns them into NotSaved.
    Outcome outcome = Outcome::Saved;
    std::optional<pack::SaveRefusal> refusal;
};

EditFate fateOf(const pack::EditOutcome& o, Outcome passed) {
    return o.refusal ? EditFate{Outcome::Refused, o.refusal} : EditFate{passed, std::nullopt};
}

// The plan's reports with the Planned ones told, in order, by `fates` (one per edit).
std::vector<RecordReport> reportsWith(const Plan& plan, const std::vector<EditFate>& fates,
                                      Outcome refusedInPlan) {
    std::vector<RecordReport> reports = plan.reports;
    std::size_t edit = 0;
    for (RecordReport& r : reports) {
        if (r.outcome == Outcome::Planned) {
            // The index moves only on Planned reports. For Unchanged, Planned, Refused, Planned,
            // the second report takes fates[0] and the fourth fates[1].
            const EditFate& fate = fates[edit];
            r.outcome = fate.outcome;
            if (fate.refusal) {
                r.message = refusalPhrase(*fate.refusal);
                r.saveRefusal = fate.refusal->reason;
            } else if (fate.outcome == Outcome::NotSaved) {
                r.message = messages::Phrase(messages::kBatchNotWritten);
            }
            ++edit;
        } else if (r.outcome == Outcome::Refused) {
            // Reaches only refusals made while planning. An edit the transaction refuses is
            // handled above and stays Refused, even when the mode turns the others into Skipped.
            r.outcome = refusedInPlan;
        }
    }
    return reports;
}

// The history's records of the plan's edits that change their record.
std::vector<HistoryRecord> historyRecords(const Plan& plan) {
    std::vector<HistoryRecord> out;
    for (const PlannedEdit& e : plan.edits) {
        if (e.newBytes.size() != e.oldBytes.size() || e.newBytes == e.oldBytes) {
            continue; // of another length, refused by the save; or not changed by it
        }
        out.push_back({e.id, e.name, e.place, e.oldBytes, e.newBytes});
    }
    return out;
}

} // namespace

TransactionReport check(pack::Storage& pack, const Plan& plan, WriteMode mode) {
    std::vector<EditFate> fates;
    // Edits that pass become WouldSave even when another record is refused; check() does not turn
    // them into NotSaved as commit() does.
    for (const pack::EditOutcome& o : pack::checkRecords(pack, recordEdits(plan))) {
        fates.push_back(fateOf(o, Outcome::WouldSave));
    }
    return {reportsWith(plan, fates,
                        mode == WriteMode::SkipRefused ? Outcome::Skipped : Outcome::Refused),
            false,
            {}};
}

TransactionReport commit(pack::OpenPack& pack, const Plan& plan, const HistoryNote& note,
                         WriteMode mode, const pack::SaveHooks& hooks) {
    TransactionReport report;
    std::vector<EditFate> fates(plan.edits.size());
    // One refusal in the plan is enough to skip both the save and the history in AllOrNothing.
    // With 3 edits and 1 refused record, the report has 3 NotSaved and 1 Refused.
    bool savedNothing = mode == WriteMode::AllOrNothing && plan.anyRefused();
    if (!savedNothing && !plan.edits.empty()) {
        // The entry goes with the save (History.cpp, notes 3 and 4): pending and durable before
        // the pack is touched, kept or dropped once the save has returned. It is written while
        // the save writes its journal, and waited for before the pack's first write.
        const std::vector<HistoryRecord> entryRecords = historyRecords(plan);
        std::optional<History> history;
        std::int64_t entry = 0;
        // Declared after the history, entry and entryRecords that the task uses by reference, so
        // it is destroyed before them. The destructor of a future from std::async waits for its
        // task, so the task cannot outlive them.
        std::future<void> entering;
        if (!entryRecords.empty()) {
            entering = std::async(std::launch::async, [&] {
                history = History::open(pack, true);
                entry = history->begin(note, entryRecords);
            });
        }
        bool entered = false;
        const auto awaitEntry = [&] {
            // get() leaves the future invalid, whether it returns or throws. Later code therefore
            // reads valid() as "not yet collected" and entered as "begun successfully".
            if (entering.valid()) {
                try {
                    entering.get();
                    entered = true;
                } catch (const messages::PhraseError& e) { // a PackError too
                    // Thrown from inside the save's step hook, so a failed history entry stops the
                    // save at its journal step.
                    throw pack::PackError(
                        messages::Phrase(messages::kHistoryNotWritten, {e.phrase()}));
                }
            }
        };
        pack::SaveHooks withEntry = hooks;
        withEntry.onStep = [&](pack::SaveStep s) {
            // The entry is awaited before the caller's own hook runs, so that hook sees this step
            // only once the entry is in place.
            if (s == pack::SaveStep::JournalWritten) {
                awaitEntry();
            }
            if (hooks.onStep) {
                hooks.onStep(s);
            }
        };
        pack::TransactionResult result;
        try {
            result = pack::saveRecords(pack, recordEdits(plan), withEntry);
        } catch (...) {
            if (entering.valid()) {
                entering.wait();
            }
            try {
                // Two cases need the entry dropped: it was collected at the journal step, or the
                // save failed earlier and it is collected here. If get() throws, no entry was
                // begun and finish() is not reached.
                if (entered || (entering.valid() && (entering.get(), true))) {
                    // Before the commit point: the pack holds the old bytes (or gets them back
                    // at its next open, which then drops the entry too).
                    history->finish(entry, false);
                }
            } catch (const std::exception&) {
            }
            // Passes on the save's own exception; a failure while dropping the entry is swallowed
            // above so that it cannot replace it.
            throw;
        }
        if (entering.valid()) { // the save ended before its journal: nothing written
            try {
                entering.get();
                entered = true;
            } catch (const std::exception&) {
            }
        }
        if (entered) {
            try {
                // Keeps the entry if the save wrote and drops it otherwise. After a write, a
                // failure here becomes a warning, since the records are already saved.
                history->finish(entry, result.written);
            } catch (const messages::PhraseError& e) {
                if (result.written) {
                    result.warnings.push_back(
                        messages::Phrase(messages::kHistoryNotFinished, {e.phrase()}));
                }
            }
        }
        report.written = result.written;
        // Moved only now, after the history's warning may have been added to the result.
        report.warnings = std::move(result.warnings);
        for (std::size_t k = 0; k < result.records.size(); ++k) {
            fates[k] = fateOf(result.records[k], Outcome::Saved);
        }
        savedNothing = !result.saved();
    }
    if (savedNothing) {
        for (EditFate& fate : fates) {
            // Only fates that passed are changed, so a record refused by the transaction keeps its
            // refusal while the others become NotSaved.
            if (fate.outcome == Outcome::Saved) {
                fate.outcome = Outcome::NotSaved;
            }
        }
    }
    report.records = reportsWith(
        plan, fates, mode == WriteMode::SkipRefused ? Outcome::Skipped : Outcome::Refused);
    return report;
}

messages::Phrase aboutRecord(const messages::Message& message, const RecordId& id,
                             const std::u16string& name, const std::string& more) {
    return {message, {id.file, std::to_string(id.number), encoding::toUtf8(name), more}};
}

messages::Phrase refusalPhrase(const pack::SaveRefusal& refusal) {
    using Reason = pack::SaveRefusal::Reason;
    switch (refusal.reason) {
    case Reason::UnheldCharacters:
        return {messages::kUnheldInBig5, {encoding::describeUnheld(refusal.unheld)}};
    case Reason::WrongLength:
        // Both lengths, so the user knows how far off the text is.
        return wrongLengthPhrase(refusal.actualLength, refusal.expectedLength);
    case Reason::UnstableBytes:
        return {messages::kUnstableBytes, {std::to_string(refusal.position)}};
    case Reason::OutsidePack:
        return {messages::kOutsidePack, {pack::describePlace(refusal.place)}};
    case Reason::NulCharacter:
        return {messages::kNulInText, {std::to_string(refusal.position)}};
    case Reason::ChangedSinceLoaded:
        return {messages::kChangedSinceLoaded, {pack::describePlace(refusal.place)}};
    case Reason::Overlapping:
        return {messages::kOverlapping, {pack::describePlace(refusal.place)}};
    }
    // Reached only for a value outside the listed reasons. With no default case, a compiler can
    // warn when a new reason is not handled.
    return messages::Phrase(messages::kAsItStands, {std::string()});
}

} // namespace velmo::records
