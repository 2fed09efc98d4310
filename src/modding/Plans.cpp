#include "Plans.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "Files.h"
#include "Fitting.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "PackError.h"
#include "Record.h"
#include "TextForms.h"

#include <algorithm>
#include <map>

namespace velmo::modding {
namespace {

using records::Outcome;
using records::PlanBuilder;
using records::RecordId;

// The whole file, or the reason it cannot be read (a FIFO or device is refused, never waited on).
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::optional<messages::Phrase>& why) {
    try {
        return records::readWholeFile(path);
    } catch (const records::FileError& e) {
        why = e.phrase();
        return std::nullopt;
    }
}

// The record files of an export folder by the record they stand for, as "item/007 name.txt": the
// number counts, so a file the user renamed is still found. Only what lies inside the folder
// counts: a subfolder that is a link, or that cannot be listed, refuses the whole import (a
// ModdingError); a record file that is a link is kept aside in `links`, to be refused.
struct ExportFiles {
    std::map<RecordId, std::vector<std::string>> files;
    std::map<RecordId, std::string> links;
};

ExportFiles exportFiles(const std::filesystem::path& folder) {
    ExportFiles found;
    for (const std::string_view id : records::kInnerFileIds) {
        const std::filesystem::path sub = folder / std::string(id);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(sub, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            continue; // no files for that inner file: its records stay as they are
        }
        if (status.type() != std::filesystem::file_type::directory) {
            throw ModdingError(
                {messages::kCannotListFolder,
                 {std::string(id),
                  error ? messages::Fact(error.message())
                        : messages::Phrase(messages::kLinkInExport, {pack::displayPath(sub)})}});
        }
        std::filesystem::directory_iterator entries(sub, error);
        for (; !error && entries != std::filesystem::directory_iterator();
             entries.increment(error)) {
            const std::filesystem::directory_entry& entry = *entries;
            const std::string name = std::string(id) + "/" + entry.path().filename().string();
            const auto address = parseExportFileName(name);
            if (!address) {
                continue;
            }
            const RecordId record{address->file, address->number};
            std::error_code typeError;
            if (entry.is_symlink(typeError)) {
                found.links.emplace(record, name);
            } else if (entry.is_regular_file(typeError)) {
                found.files[record].push_back(name);
            }
        }
        if (error) {
            throw ModdingError(
                messages::Phrase(messages::kCannotListFolder, {std::string(id), error.message()}));
        }
    }
    for (auto& [address, names] : found.files) {
        std::sort(names.begin(), names.end());
    }
    return found;
}

// Whether the record already holds `text`, as an import with `fit` would write it.
bool holdsText(const records::CurrentRecord& r, std::u16string text,
               const std::optional<FitRequest>& fit) {
    return PlanBuilder::bytesFor(r, std::move(text), fit) == r.bytes;
}

} // namespace

Plan planFromExport(pack::Storage& pack, const std::filesystem::path& folder,
                    const std::optional<FitRequest>& fit) {
    std::optional<messages::Phrase> why;
    const auto manifestText = readFile(folder / std::string(kManifestFileName), why);
    if (!manifestText) {
        throw ModdingError(*why);
    }
    const std::vector<ManifestEntry> manifest = readManifest(*manifestText);
    ExportFiles files = exportFiles(folder);
    PlanBuilder plan(pack);
    for (const ManifestEntry& entry : manifest) {
        const RecordId& id = entry.id;
        const auto link = files.links.find(id);
        const auto found = files.files.find(id);
        const auto r = plan.record(id, {});
        if (link != files.links.end()) {
            const std::string name = link->second;
            files.links.erase(link);
            files.files.erase(id);
            if (r) {
                plan.report(*r, Outcome::Refused,
                            messages::Phrase(messages::kLinkInExport, {name}));
            }
            continue;
        }
        if (!r) {
            files.files.erase(id);
            continue;
        }
        if (found == files.files.end()) {
            plan.report(*r, Outcome::Unchanged,
                        messages::Phrase(messages::kNoFileForRecord, {entry.fileName}));
            continue;
        }
        if (found->second.size() > 1) {
            plan.report(
                *r, Outcome::Refused,
                messages::Phrase(messages::kSeveralFiles, {found->second[0], found->second[1]}));
            files.files.erase(found);
            continue;
        }
        const std::string fileName = found->second.front();
        files.files.erase(found);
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
            // A file as it was exported asks for nothing, whatever happened to the record since;
            // nor does a file whose text the record already holds (an import done before).
            const auto asExported = PlanBuilder::bytesFor(*r, imported.text, std::nullopt);
            if (asExported && sha256Hex(*asExported) == entry.sha256) {
                plan.report(*r, Outcome::Unchanged, messages::Phrase(messages::kFileAsExported));
            } else if (holdsText(*r, imported.text, fit)) {
                plan.report(*r, Outcome::Unchanged, messages::Phrase(messages::kRecordHoldsFile));
            } else {
                plan.report(*r, Outcome::Refused,
                            records::aboutRecord(messages::kChangedSinceExport, r->id, r->name));
            }
            continue;
        }
        plan.propose(*r, std::move(imported.text), fit);
    }
    // A record file the manifest does not name: which record, and which version of it, the file
    // was made from is unknown, so it is not imported; but it is not passed over in silence.
    std::map<RecordId, std::string> strays = std::move(files.links);
    for (const auto& [id, names] : files.files) {
        strays.emplace(id, names.front());
    }
    for (const auto& [id, name] : strays) {
        if (const auto r = plan.record(id, {})) {
            plan.report(*r, Outcome::Refused, messages::Phrase(messages::kNotInManifest, {name}));
        }
    }
    return plan.take();
}

Plan planFromTable(pack::Storage& pack, const std::string& file, const RecordTable& table,
                   const std::optional<FitRequest>& fit) {
    PlanBuilder plan(pack);
    // First a look at every record the rows name, so that columns none of them has as a key
    // refuse the whole table before a row is planned (a table made for another inner file, or a
    // header of made-up columns, is no edit of these records).
    std::vector<std::optional<records::CurrentRecord>> rowRecords(table.rows.size());
    std::vector<std::u16string> texts;
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        if (const std::optional<int> number = rowNumber(table, row)) {
            rowRecords[row] = plan.peek(RecordId{file, *number});
            if (rowRecords[row]) {
                texts.push_back(records::shownText(rowRecords[row]->bytes));
            }
        }
    }
    if (const std::vector<std::string> unknown = unknownColumns(table, texts); !unknown.empty()) {
        constexpr std::size_t kNamed = 5;
        throw ModdingError({messages::kTableColumnsNoKey,
                            {columnNames(unknown, kNamed), std::to_string(unknown.size()), file}});
    }
    texts.clear();
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const std::optional<int> number = rowNumber(table, row);
        const std::u16string listedName = encoding::fromUtf8(table.rows[row].at(1));
        if (!number) {
            plan.report(RecordId{file, -1}, listedName, Outcome::Refused,
                        messages::Phrase(messages::kTableRowNumber, {std::to_string(row + 2)}));
            continue;
        }
        // Reported refused when the look above found no such record.
        const auto r = rowRecords[row] ? std::move(rowRecords[row])
                                       : plan.record(RecordId{file, *number}, listedName);
        if (!r) {
            continue;
        }
        RowApplication applied = applyRow(table, row, records::shownText(r->bytes));
        if (applied.error) {
            plan.report(
                *r, Outcome::Refused,
                messages::Phrase(messages::kTableRow, {std::to_string(row + 2), *applied.error}));
            continue;
        }
        if (!applied.changed) {
            plan.report(*r, Outcome::Unchanged);
            continue;
        }
        plan.propose(
            *r, std::move(applied.text), fit,
            messages::Phrase(messages::kChangedColumns, {columnNames(applied.changedColumns)}));
    }
    return plan.take();
}

Plan planFromPatch(pack::Storage& pack, const std::vector<PatchRecord>& patch) {
    PlanBuilder plan(pack);
    for (const PatchRecord& p : patch) {
        const auto r = plan.record(p.id, p.name);
        if (!r) {
            continue;
        }
        if (sha256Hex(r->bytes) != p.oldSha256) {
            if (holdsText(*r, p.newText, std::nullopt)) {
                plan.report(*r, Outcome::Unchanged, messages::Phrase(messages::kAlreadyPatched));
            } else {
                plan.report(*r, Outcome::Refused,
                            records::aboutRecord(messages::kNotWhatPatchExpects, r->id, r->name));
            }
            continue;
        }
        plan.propose(*r, p.newText, std::nullopt);
    }
    return plan.take();
}

Plan planRestore(pack::Storage& pack, const std::vector<RecordToRestore>& records) {
    PlanBuilder plan(pack);
    for (const RecordToRestore& r : records) {
        // Named as the user saw it: another program may have renamed it since.
        std::u16string name = r.read.name;
        if (const auto seen = name.empty() ? plan.peek(r.read.id) : std::nullopt) {
            name = seen->name;
        }
        const auto current = plan.recordAsRead(
            r.read, records::aboutRecord(messages::kChangedSinceRead, r.read.id, name));
        if (!current) {
            continue;
        }
        std::optional<std::u16string> text = patchText(r.originalBytes);
        if (!text || r.originalBytes.size() != current->bytes.size()) {
            plan.report(r.read.id, name, Outcome::Refused,
                        records::aboutRecord(messages::kOriginalNotText, r.read.id, name));
            continue;
        }
        plan.propose(*current, std::move(*text), std::nullopt);
    }
    return plan.take();
}

} // namespace velmo::modding
