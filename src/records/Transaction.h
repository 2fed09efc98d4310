#pragma once

#include "Catalogue.h"
#include "History.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "Save.h"
#include "Storage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one way records are written: plan → check → commit → report.
//
// A command (the window's save, a patch, an import, a table, an export folder) first makes a
// Plan under the pack's lock with a PlanBuilder: the records it looks at, a report on each, and
// the edits to make, each with the bytes the record held when it was planned and its new bytes
// (the new text in BIG5, encoded once by the builder). `commit` hands every edit to
// pack::saveRecords as ONE transaction, which compares those bytes with the pack's under the same
// lock and writes all or nothing; `check` does the same without writing. Both answer with one
// TransactionReport: every record the plan looked at, in order, with its outcome.
namespace velmo::records {

// One record write a plan asks for: `newBytes` over `place`, only while the pack still holds
// `oldBytes` there (compared in the same locked operation as the write).
struct PlannedEdit {
    RecordId id;
    std::u16string name;
    pack::RecordPlace place;
    std::u16string newText; // CR LF lines, for reports and merges; what is written is newBytes
    std::string oldBytes;   // the record's bytes the plan was made from
    std::string newBytes;   // newText in BIG5, encoded once by the PlanBuilder: place.length bytes
};

// What happened, or would happen, to one record a command looked at.
enum class Outcome {
    Unchanged, // nothing to write (the message may say why)
    Planned,   // an edit of the plan, not written yet
    Refused,   // cannot be written; the message says why
    Saved,     // written by the transaction (an edit whose record already held its bytes too)
    WouldSave, // a check found that it can be written
    NotSaved,  // could be written, but another record was refused, so none was
    Skipped,   // refused, and left out of a transaction that wrote the rest
};

struct RecordReport {
    RecordId id; // number -1: a row or line that named no record
    std::u16string name;
    Outcome outcome = Outcome::Unchanged;
    std::optional<messages::Phrase> message; // for the user; none when there is nothing to say
    // Why the transaction itself refused the record, when it did.
    std::optional<pack::SaveRefusal::Reason> saveRefusal;
};

// The edits to make, all or nothing, and a report on every record looked at, in input order.
struct Plan {
    std::vector<PlannedEdit> edits; // in the order of their Planned reports
    std::vector<RecordReport> reports;
    [[nodiscard]] bool anyRefused() const;
};

// Length fitting applied to every new text whose length is not its record's (the line KEY=...).
struct FitRequest {
    std::u16string key;
    std::optional<char> filler;
};

// "KEY" or "KEY:CHAR" as a user writes it (CHAR one visible ASCII character or a space); nothing
// for anything else.
[[nodiscard]] std::optional<FitRequest> parseFitRequest(std::string_view text);

// A record of the pack as a plan looks at it: where it is and its bytes now.
struct CurrentRecord {
    RecordId id;
    std::u16string name;
    pack::RecordPlace place;
    std::string bytes;
};

// Builds a Plan record by record, with the checks every command shares.
class PlanBuilder {
public:
    explicit PlanBuilder(pack::Storage& pack);

    // The record, or nothing when the inner file has no such record (then reported refused).
    [[nodiscard]] std::optional<CurrentRecord> record(const RecordId& id,
                                                      const std::u16string& nameForReport);
    // The same without a report: for a look at the records before the plan is made.
    [[nodiscard]] std::optional<CurrentRecord> peek(const RecordId& id);
    // The record as the caller read it earlier (`read`: its place and bytes then), when the
    // pack's directory still gives its id that place and the pack still holds those bytes there:
    // the plan is made over them, and the commit compares them again under its lock. Otherwise
    // nothing, and the record is reported refused with `changed`, or by default as the commit's
    // comparison refuses it (ChangedSinceLoaded); a record the inner file no longer has is
    // reported as record() reports it. A refusal names the record as `read` does, or as the pack
    // does when `read` has no name; the record returned has the name the pack gives it.
    [[nodiscard]] std::optional<CurrentRecord>
    recordAsRead(const CurrentRecord& read, std::optional<messages::Phrase> changed = {});
    void report(const RecordId& id, const std::u16string& name, Outcome outcome,
                std::optional<messages::Phrase> message = {});
    void report(const CurrentRecord& r, Outcome outcome,
                std::optional<messages::Phrase> message = {});
    // Plans `newText` over the record when it changes the record and can be saved there (after
    // fitting its length, when asked); otherwise reports it unchanged or refused. `what` goes
    // into the report of a planned edit, which carries the text's BIG5 bytes.
    void propose(const CurrentRecord& r, std::u16string newText,
                 const std::optional<FitRequest>& fit, std::optional<messages::Phrase> what = {});
    // The bytes propose() would plan `text` as over the record (fitted when asked), or nothing
    // when they cannot be saved there: for a look at whether the record holds them already.
    [[nodiscard]] static std::optional<std::string>
    bytesFor(const CurrentRecord& r, std::u16string text, const std::optional<FitRequest>& fit);
    // The plan. A record that the input names more than once is refused every time: which of
    // its new texts was meant is not for the writer to guess.
    [[nodiscard]] Plan take();

private:
    // The pack's directory, read when a record is first looked up (a plan of records its caller
    // looked up itself, such as velmo-pack sql's, needs none).
    [[nodiscard]] RecordLookup& lookup();

    pack::Storage& pack_;
    std::optional<RecordLookup> lookup_;
    Plan plan_;
};

// One record's new text, as a single import brings it (CR LF lines). When `expectedSha256` is
// given, refused unless the record's bytes now have that SHA-256.
[[nodiscard]] Plan planFromText(pack::Storage& pack, const RecordId& id, std::u16string text,
                                const std::optional<FitRequest>& fit = {},
                                const std::optional<std::string>& expectedSha256 = {});

// Every record a plan looked at, and what became of it.
struct TransactionReport {
    std::vector<RecordReport> records;      // the plan's reports, in order, with their outcomes now
    bool written = false;                   // something was written and committed
    std::vector<messages::Phrase> warnings; // written, but a step after the commit point failed
    [[nodiscard]] std::size_t count(Outcome outcome) const;
    // Some record was refused or skipped.
    [[nodiscard]] bool anyRefused() const;
};

enum class WriteMode {
    AllOrNothing, // a refused record anywhere and nothing is written
    SkipRefused,  // the records refused while planning are left out; the rest is written
};

// What `commit` would do in `mode`, without writing (for --dry-run / --check): Planned becomes
// WouldSave or Refused, and with SkipRefused a record refused while planning becomes Skipped.
[[nodiscard]] TransactionReport check(pack::Storage& pack, const Plan& plan,
                                      WriteMode mode = WriteMode::AllOrNothing);

// The transaction: writes the plan's edits as ONE pack::saveRecords call on `pack` (locked for
// writing since the plan was made), each over the bytes it was planned from. Planned becomes
// Saved, or — when anything is refused, now or while planning (unless SkipRefused) — Refused or
// NotSaved, and then nothing is written. A PackError
// when the pack cannot be written; then nothing was written (pack::saveRecords tells the rest).
// What it writes enters the pack's history as one entry described by `note`, written with the
// transaction (History.cpp, note 3): a history that cannot be written refuses the write.
[[nodiscard]] TransactionReport commit(pack::OpenPack& pack, const Plan& plan,
                                       const HistoryNote& note,
                                       WriteMode mode = WriteMode::AllOrNothing,
                                       const pack::SaveHooks& hooks = {});

// `message` about a record, its first facts the record's inner file, number and name, then
// `more`.
[[nodiscard]] messages::Phrase aboutRecord(const messages::Message& message, const RecordId& id,
                                           const std::u16string& name,
                                           const std::string& more = {});

// A save's refusal as a phrase for the user.
[[nodiscard]] messages::Phrase refusalPhrase(const pack::SaveRefusal& refusal);

} // namespace velmo::records
