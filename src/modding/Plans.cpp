#include "Plans.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "Files.h"
#include "Fitting.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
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
    for (const std::string_view id : records::kInnerFileIds) {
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
        const auto r = plan.record(RecordId{entry.address.file, entry.address.number}, {});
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
                plan.report(*r, Outcome::Refused,
                            records::aboutRecord(messages::kChangedSinceExport, r->id, r->name));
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
            plan.report(RecordId{file, -1}, listedName, Outcome::Refused,
                        messages::text(messages::kTableRowNumber, {std::to_string(row + 2)}));
            continue;
        }
        const auto r = plan.record(RecordId{file, *number}, listedName);
        if (!r) {
            continue;
        }
        RowApplication applied = applyRow(table, row, records::shownText(r->bytes));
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

Plan planFromPatch(pack::Storage& pack, const std::vector<PatchRecord>& patch) {
    PlanBuilder plan(pack);
    for (const PatchRecord& p : patch) {
        const auto r = plan.record(RecordId{p.file, p.number}, p.name);
        if (!r) {
            continue;
        }
        if (sha256Hex(r->bytes) != p.oldSha256) {
            if (encoding::encode(encoding::CodePage::Big5, p.newText).bytes == r->bytes) {
                plan.report(*r, Outcome::Unchanged, messages::text(messages::kAlreadyPatched));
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

} // namespace velmo::modding
