#include "Plans.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "Files.h"
#include "Fitting.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "PackRecords.h"
#include "Record.h"
#include "Save.h"
#include "TextForms.h"

#include <algorithm>
#include <map>

namespace velmo::modding {
namespace {

using Outcome = RecordReport::Outcome;

// `message` about a record, its first facts the record's inner file, number and name, then
// `more`.
std::string aboutRecord(const messages::Message& message, const std::string& file, int number,
                        const std::u16string& name, const std::string& more = {}) {
    return messages::text(message, {file, std::to_string(number), encoding::toUtf8(name), more});
}

// A record of the pack as a plan looks at it: where it is and its bytes now.
struct CurrentRecord {
    std::string file;
    int number = 0;
    std::u16string name;
    pack::RecordPlace place;
    std::string bytes;
};

class PlanBuilder {
public:
    explicit PlanBuilder(pack::Storage& pack) : pack_(pack), lookup_(pack) {}

    // The record, or a refusal reported for it.
    std::optional<CurrentRecord> record(const std::string& file, int number,
                                        const std::u16string& nameForReport) {
        const auto entry = lookup_.find(file, number);
        if (!entry) {
            report(
                file, number, nameForReport, Outcome::Refused,
                messages::text(messages::kNoRecordNumber, {file, std::to_string(number),
                                                           std::to_string(lookup_.count(file))}));
            return std::nullopt;
        }
        return CurrentRecord{
            file, number, entry->name, entry->place,
            pack_.read(entry->place.offset, static_cast<std::size_t>(entry->place.length))};
    }

    void report(const std::string& file, int number, const std::u16string& name, Outcome outcome,
                std::string message = {}) {
        plan_.reports.push_back({file, number, name, outcome, std::move(message)});
    }
    void report(const CurrentRecord& r, Outcome outcome, std::string message = {}) {
        report(r.file, r.number, r.name, outcome, std::move(message));
    }

    // Plans `newText` over the record when it changes the record and can be saved there.
    // `what` goes into the report of a planned edit.
    void propose(const CurrentRecord& r, std::u16string newText,
                 const std::optional<FitRequest>& fit, std::string what = {}) {
        if (newText == shownText(r.bytes)) {
            report(r, Outcome::Unchanged);
            return;
        }
        if (const auto unstable =
                encoding::firstUnstableByte(encoding::CodePage::Big5, pack::shownBytes(r.bytes))) {
            report(r, Outcome::Refused,
                   messages::text(messages::kUnstableRecordBytes, {std::to_string(*unstable + 1)}));
            return;
        }
        if (fit && records::big5Length(newText) != r.place.length) {
            records::Fitting fitting =
                records::fitKey(newText, fit->key, r.place.length, fit->filler);
            if (!fitting.fitted()) {
                report(r, Outcome::Refused,
                       messages::text(messages::kFittingRefused, {fitting.refusal}));
                return;
            }
            newText = std::move(fitting.text);
        }
        if (const auto refusal = pack::checkText(newText, r.place.length)) {
            report(r, Outcome::Refused,
                   refusal->reason == pack::SaveRefusal::Reason::WrongLength
                       ? records::wrongLengthMessage(refusal->actualLength, refusal->expectedLength)
                       : refusal->message);
            return;
        }
        if (encoding::encode(encoding::CodePage::Big5, newText).bytes == r.bytes) {
            report(r, Outcome::Unchanged);
            return;
        }
        report(r, Outcome::Planned, std::move(what));
        plan_.edits.push_back(
            {r.file, r.number, r.name, r.place, std::move(newText), sha256Hex(r.bytes), r.bytes});
    }

    // The plan. A record that the input names more than once is refused every time: which of
    // its new texts was meant is not for the writer to guess.
    Plan take() {
        std::map<std::pair<std::string, int>, int> named;
        for (const RecordReport& r : plan_.reports) {
            ++named[{r.file, r.number}];
        }
        for (RecordReport& r : plan_.reports) {
            if (named[{r.file, r.number}] > 1) {
                r.outcome = Outcome::Refused;
                r.message = aboutRecord(messages::kNamedMoreThanOnce, r.file, r.number, r.name);
            }
        }
        std::erase_if(plan_.edits, [&](const PlannedEdit& e) {
            return named[{e.file, e.number}] > 1;
        });
        return std::move(plan_);
    }

private:
    pack::Storage& pack_;
    RecordLookup lookup_;
    Plan plan_;
};

// The whole file, or the reason it cannot be read (a FIFO or device is refused, never waited on).
std::optional<std::string> readFile(const std::filesystem::path& path, std::string& why) {
    try {
        return records::readWholeFile(path);
    } catch (const records::FileError& e) {
        why = e.what();
        return std::nullopt;
    }
}

// The record files of an export folder by the record they stand for, as "item/007 name.txt": the
// number counts, so a file the user renamed is still found.
std::map<std::pair<std::string, int>, std::vector<std::string>>
exportFiles(const std::filesystem::path& folder) {
    std::map<std::pair<std::string, int>, std::vector<std::string>> files;
    for (const std::string_view id : kInnerFileIds) {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder / std::string(id), error)) {
            const std::string name = std::string(id) + "/" + entry.path().filename().string();
            if (const auto address = parseExportFileName(name);
                address && entry.is_regular_file()) {
                files[{address->file, address->number}].push_back(name);
            }
        }
    }
    for (auto& [address, names] : files) {
        std::sort(names.begin(), names.end());
    }
    return files;
}

} // namespace

bool Plan::anyRefused() const {
    for (const RecordReport& r : reports) {
        if (r.outcome == Outcome::Refused) {
            return true;
        }
    }
    return false;
}

std::optional<FitRequest> parseFitRequest(std::string_view text) {
    std::optional<char> filler;
    if (text.size() >= 2 && text[text.size() - 2] == ':') {
        filler = text.back();
        text.remove_suffix(2);
        if (*filler < 0x20 || *filler > 0x7E) {
            return std::nullopt;
        }
    }
    if (text.empty() || text.find_first_of(":=\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    return FitRequest{encoding::fromUtf8(text), filler};
}

Plan planFromExport(pack::Storage& pack, const std::filesystem::path& folder,
                    const std::optional<FitRequest>& fit) {
    std::string why;
    const auto manifestText = readFile(folder / std::string(kManifestFileName), why);
    if (!manifestText) {
        throw ModdingError(why);
    }
    const std::vector<ManifestEntry> manifest = readManifest(*manifestText);
    const auto files = exportFiles(folder);
    PlanBuilder plan(pack);
    for (const ManifestEntry& entry : manifest) {
        const auto r = plan.record(entry.address.file, entry.address.number, {});
        if (!r) {
            continue;
        }
        const auto found = files.find({entry.address.file, entry.address.number});
        if (found == files.end()) {
            plan.report(*r, Outcome::Unchanged,
                        messages::text(messages::kNoFileForRecord, {entry.fileName}));
            continue;
        }
        if (found->second.size() > 1) {
            plan.report(
                *r, Outcome::Refused,
                messages::text(messages::kSeveralFiles, {found->second[0], found->second[1]}));
            continue;
        }
        const std::string& fileName = found->second.front();
        const auto bytes = readFile(folder / std::filesystem::path(fileName), why);
        if (!bytes) {
            plan.report(*r, Outcome::Refused, why);
            continue;
        }
        records::ImportedText imported = records::importedRecordText(*bytes, fileName);
        if (!imported.taken()) {
            plan.report(*r, Outcome::Refused, imported.refusal);
            continue;
        }
        if (sha256Hex(r->bytes) != entry.sha256) {
            // A file as it was exported asks for nothing, whatever happened to the record since.
            if (sha256Hex(encoding::encode(encoding::CodePage::Big5, imported.text).bytes) ==
                entry.sha256) {
                plan.report(*r, Outcome::Unchanged, messages::text(messages::kFileAsExported));
            } else {
                plan.report(
                    *r, Outcome::Refused,
                    aboutRecord(messages::kChangedSinceExport, r->file, r->number, r->name));
            }
            continue;
        }
        plan.propose(*r, std::move(imported.text), fit);
    }
    return plan.take();
}

Plan planFromTable(pack::Storage& pack, const std::string& file, const RecordTable& table,
                   const std::optional<FitRequest>& fit) {
    PlanBuilder plan(pack);
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const std::optional<int> number = rowNumber(table, row);
        const std::u16string listedName = encoding::fromUtf8(table.rows[row].at(1));
        if (!number) {
            plan.report(file, -1, listedName, Outcome::Refused,
                        messages::text(messages::kTableRowNumber, {std::to_string(row + 2)}));
            continue;
        }
        const auto r = plan.record(file, *number, listedName);
        if (!r) {
            continue;
        }
        RowApplication applied = applyRow(table, row, shownText(r->bytes));
        if (!applied.error.empty()) {
            plan.report(
                *r, Outcome::Refused,
                messages::text(messages::kTableRow, {std::to_string(row + 2), applied.error}));
            continue;
        }
        if (!applied.changed) {
            plan.report(*r, Outcome::Unchanged);
            continue;
        }
        std::string columns;
        for (std::size_t c = 0; c < applied.changedColumns.size(); ++c) {
            columns += (c > 0 ? messages::text(messages::kColumnSeparator) : std::string()) +
                       applied.changedColumns[c];
        }
        std::string what = messages::text(messages::kChangedColumns, {columns});
        plan.propose(*r, std::move(applied.text), fit, std::move(what));
    }
    return plan.take();
}

Plan planFromText(pack::Storage& pack, const std::string& file, int number, std::u16string text,
                  const std::optional<FitRequest>& fit,
                  const std::optional<std::string>& expectedSha256) {
    PlanBuilder plan(pack);
    if (const auto r = plan.record(file, number, {})) {
        if (expectedSha256 && sha256Hex(r->bytes) != *expectedSha256) {
            plan.report(*r, Outcome::Refused,
                        aboutRecord(messages::kNotExpectedSha256, r->file, r->number, r->name,
                                    *expectedSha256));
        } else {
            plan.propose(*r, std::move(text), fit);
        }
    }
    return plan.take();
}

std::vector<pack::RecordEdit> recordEdits(const Plan& plan) {
    std::vector<pack::RecordEdit> edits;
    edits.reserve(plan.edits.size());
    for (const PlannedEdit& e : plan.edits) {
        edits.push_back({e.place, e.newText, e.oldBytes});
    }
    return edits;
}

Plan planFromPatch(pack::Storage& pack, const std::vector<PatchRecord>& patch) {
    PlanBuilder plan(pack);
    for (const PatchRecord& p : patch) {
        const auto r = plan.record(p.file, p.number, p.name);
        if (!r) {
            continue;
        }
        if (sha256Hex(r->bytes) != p.oldSha256) {
            if (encoding::encode(encoding::CodePage::Big5, p.newText).bytes == r->bytes) {
                plan.report(*r, Outcome::Unchanged, messages::text(messages::kAlreadyPatched));
            } else {
                plan.report(
                    *r, Outcome::Refused,
                    aboutRecord(messages::kNotWhatPatchExpects, r->file, r->number, r->name));
            }
            continue;
        }
        plan.propose(*r, p.newText, std::nullopt);
    }
    return plan.take();
}

} // namespace velmo::modding
