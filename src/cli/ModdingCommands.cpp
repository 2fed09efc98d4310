// export-all, import-all, table, import-table, diff, apply: many records at once. Every write is
// one transaction, planned and saved under the same lock.
#include "CliMessages.h"
#include "CliSupport.h"
#include "CodePage.h"
#include "ExportFolder.h"
#include "PackError.h"
#include "Patch.h"
#include "Plans.h"
#include "RecordTable.h"
#include "Save.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

namespace velmo::cli {
namespace {

using Outcome = modding::RecordReport::Outcome;

// A table or patch may hold this many times the bytes of the inner files it stands for.
constexpr std::int64_t kInputSizeFactor = 16;

enum class WriteMode {
    Save,        // all or nothing
    DryRun,      // report what a save would do
    SkipRefused, // save what can be saved, leave the refused records
};

// Writes the plan as one transaction (or checks it) and reports every record on stdout, one
// line each ("saved", "unchanged", "refused" …, file, number, name, why), then a summary line.
// Exit 1 when any record was refused.
int carryOut(const Context& context, pack::OpenPack& pack, const modding::Plan& plan,
             WriteMode mode) {
    const std::vector<pack::RecordEdit> edits = modding::recordEdits(plan);
    const bool refused = plan.anyRefused();
    // What happened to each planned edit, in the order of the plan's edits.
    std::vector<std::string> planned(edits.size(), "saved");
    std::vector<std::string> plannedWhy(edits.size());
    bool written = false;
    bool savedNothing = refused && mode == WriteMode::Save;
    std::vector<std::string> warnings;
    if (mode == WriteMode::DryRun) {
        const std::vector<pack::EditOutcome> outcomes = pack::checkRecords(pack, edits);
        for (std::size_t k = 0; k < edits.size(); ++k) {
            planned[k] = outcomes[k].refusal ? "refused" : "would-save";
            plannedWhy[k] = outcomes[k].refusal ? outcomes[k].refusal->message : std::string();
        }
    } else if (!savedNothing && !edits.empty()) {
        pack::TransactionResult result = pack::saveRecords(pack, edits);
        written = result.written;
        warnings = std::move(result.warnings);
        if (!result.saved()) {
            savedNothing = true;
            for (std::size_t k = 0; k < edits.size(); ++k) {
                if (result.records[k].refusal) {
                    planned[k] = "refused";
                    plannedWhy[k] = result.records[k].refusal->message;
                }
            }
        }
    }
    if (savedNothing) {
        for (std::size_t k = 0; k < edits.size(); ++k) {
            if (planned[k] == "saved") {
                planned[k] = "not-saved";
                plannedWhy[k] = messages::text(messages::kBatchNotWritten);
            }
        }
    }
    if (mode != WriteMode::DryRun) {
        closeAfterSave(pack, written, warnings);
    }

    if (context.header) {
        printRow({"outcome", "file", "number", "name", "message"});
    }
    std::map<std::string, int> counts;
    std::size_t edit = 0;
    for (const modding::RecordReport& r : plan.reports) {
        std::string outcome = "unchanged";
        std::string why = r.message;
        if (r.outcome == Outcome::Planned) {
            outcome = planned[edit];
            if (!plannedWhy[edit].empty()) {
                why = plannedWhy[edit];
            }
            ++edit;
        } else if (r.outcome == Outcome::Refused) {
            outcome = mode == WriteMode::SkipRefused ? "skipped" : "refused";
        }
        ++counts[outcome];
        printRow({outcome, r.file, r.number < 0 ? std::string("-") : std::to_string(r.number),
                  encoding::toUtf8(r.name), why});
    }
    std::string summary = "total " + std::to_string(plan.reports.size()) + ":";
    for (const char* outcome :
         {"saved", "would-save", "unchanged", "refused", "skipped", "not-saved"}) {
        if (counts.contains(outcome)) {
            summary += std::string(" ") + outcome + " " + std::to_string(counts[outcome]);
        }
    }
    std::cout << summary << '\n';
    printWarnings(warnings);
    const bool anyRefused = counts.contains("refused") || counts.contains("skipped");
    return anyRefused ? kExitRefused : kExitDone;
}

WriteMode modeOf(bool dryRun) {
    return dryRun ? WriteMode::DryRun : WriteMode::Save;
}

std::int64_t innerFilesSize(const std::vector<modding::InnerFile>& files) {
    std::int64_t total = 0;
    for (const modding::InnerFile& f : files) {
        total += f.range.size;
    }
    return total;
}

struct ExportAllArgs {
    std::string pack;
    std::string folder;
};

int exportAllCommand(const Context& context, const ExportAllArgs& args) {
    const std::filesystem::path folder(args.folder);
    std::error_code error;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_empty(folder, error)) {
        throw Failure(messages::text(messages::kFolderNotEmpty, {pack::displayPath(folder)}));
    }
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const modding::ExportSummary summary = modding::exportAll(pack, folder);
    std::cout << "exported " << summary.records << " records (" << summary.bytes << " bytes) to "
              << pack::displayPath(folder) << '\n';
    return kExitDone;
}

struct ImportAllArgs {
    std::string pack;
    std::string folder;
    std::string fit;
    bool dryRun = false;
};

int importAllCommand(const Context& context, const ImportAllArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::ReadWrite);
    const modding::Plan plan = modding::planFromExport(pack, args.folder, fitOf(args.fit));
    return carryOut(context, pack, plan, modeOf(args.dryRun));
}

struct TableArgs {
    std::string pack;
    std::vector<std::string> target;
    std::string output;
};

int tableCommand(const Context& context, const TableArgs& args) {
    const Target target = parseTarget(args.target);
    if (target.used != args.target.size()) {
        throw UsageError(messages::text(messages::kInnerFileOnly, {"table"}));
    }
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const auto file = modding::innerFileNamed(modding::innerFiles(pack), target.file);
    const pack::RecordIndex index = modding::indexOf(pack, *file);
    modding::SequentialReader reader(pack, file->range.end());
    std::vector<modding::TableRecord> records;
    for (std::size_t n = 0; n < index.count(); ++n) {
        const pack::RecordPlace place = index.place(n);
        records.push_back({static_cast<int>(n), index.names[n],
                           modding::shownText(
                               reader.read(place.offset, static_cast<std::size_t>(place.length)))});
    }
    writeOutput(args.output, modding::tableCsv(modding::tableOf(records)));
    return kExitDone;
}

struct ImportTableArgs {
    std::string pack;
    std::vector<std::string> target; // item FILE | period K FILE
    std::string fit;
    bool dryRun = false;
};

int importTableCommand(const Context& context, const ImportTableArgs& args) {
    const Target target = parseTarget(args.target);
    if (args.target.size() != target.used + 1) {
        throw UsageError(messages::text(messages::kImportTableArguments));
    }
    const std::string& tableFile = args.target[target.used];
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::ReadWrite);
    const auto file = modding::innerFileNamed(modding::innerFiles(pack), target.file);
    const std::string csv =
        readInput(tableFile, kInputSizeFactor * std::max<std::int64_t>(file->range.size, 4096));
    const modding::RecordTable table = modding::tableFromCsv(csv);
    const modding::Plan plan = modding::planFromTable(pack, target.file, table, fitOf(args.fit));
    return carryOut(context, pack, plan, modeOf(args.dryRun));
}

struct DiffArgs {
    std::string original;
    std::string modified;
    std::string output;
};

int diffCommand(const Context& context, const DiffArgs& args) {
    pack::OpenPack original = openPack(context, args.original, pack::Access::Read);
    pack::OpenPack modified = openPack(context, args.modified, pack::Access::Read);
    const std::vector<modding::PatchRecord> records = modding::diffPacks(original, modified);
    writeOutput(args.output, modding::writePatch(records));
    std::cerr << "velmo-pack: "
              << messages::text(messages::kRecordsDiffer, {std::to_string(records.size())}) << '\n';
    return kExitDone;
}

struct ApplyArgs {
    std::string pack;
    std::string patch;
    bool check = false;
    bool skipMismatched = false;
};

int applyCommand(const Context& context, const ApplyArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::ReadWrite);
    const std::string text = readInput(
        args.patch,
        kInputSizeFactor * std::max<std::int64_t>(innerFilesSize(modding::innerFiles(pack)), 4096));
    const modding::Plan plan = modding::planFromPatch(pack, modding::parsePatch(text));
    return carryOut(context, pack, plan,
                    args.check            ? WriteMode::DryRun
                    : args.skipMismatched ? WriteMode::SkipRefused
                                          : WriteMode::Save);
}

} // namespace

void addModdingCommands(CLI::App& app, Context& context) {
    using messages::text;
    {
        const auto [c, args] = addCommand<ExportAllArgs>(
            app, context, exportAllCommand, "export-all", text(messages::kExportAllCommand));
        c->add_option("PACK", args->pack, text(messages::kPackArgument))->required();
        c->add_option("DIR", args->folder, text(messages::kNewFolderArgument))->required();
    }
    {
        const auto [c, args] = addCommand<ImportAllArgs>(
            app, context, importAllCommand, "import-all", text(messages::kImportAllCommand));
        c->footer(text(messages::kReportHelp));
        c->add_option("PACK", args->pack, text(messages::kPackArgument))->required();
        c->add_option("DIR", args->folder, text(messages::kExportFolderArgument))->required();
        addFitOption(*c, args->fit);
        c->add_flag("-n,--dry-run", args->dryRun, text(messages::kDryRunFlag));
    }
    {
        const auto [c, args] = addCommand<TableArgs>(app, context, tableCommand, "table",
                                                     text(messages::kTableCommand));
        c->add_option("PACK", args->pack, text(messages::kPackArgument))->required();
        c->add_option("FILE", args->target, text(messages::kInnerFileArgument))->required();
        c->add_option("-o,--output", args->output, text(messages::kTableOutput));
    }
    {
        const auto [c, args] = addCommand<ImportTableArgs>(
            app, context, importTableCommand, "import-table", text(messages::kImportTableCommand));
        c->footer(text(messages::kReportHelp));
        c->add_option("PACK", args->pack, text(messages::kPackArgument))->required();
        c->add_option("FILE", args->target, text(messages::kTableArgument))->required();
        addFitOption(*c, args->fit);
        c->add_flag("-n,--dry-run", args->dryRun, text(messages::kDryRunFlag));
    }
    {
        const auto [c, args] =
            addCommand<DiffArgs>(app, context, diffCommand, "diff", text(messages::kDiffCommand));
        c->add_option("ORIGINAL", args->original, text(messages::kOriginalArgument))->required();
        c->add_option("MODIFIED", args->modified, text(messages::kModifiedArgument))->required();
        c->add_option("-o,--output", args->output, text(messages::kPatchOutput));
    }
    {
        const auto [c, args] = addCommand<ApplyArgs>(app, context, applyCommand, "apply",
                                                     text(messages::kApplyCommand));
        c->footer(text(messages::kReportHelp));
        c->add_option("PACK", args->pack, text(messages::kPackArgument))->required();
        c->add_option("PATCH", args->patch, text(messages::kPatchArgument))->required();
        c->add_flag("--check", args->check, text(messages::kCheckFlag));
        c->add_flag("--skip-mismatched", args->skipMismatched, text(messages::kSkipMismatchedFlag));
    }
}

} // namespace velmo::cli
