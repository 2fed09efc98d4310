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
#include "Schema.h"
#include "Transaction.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace velmo::cli {
namespace {

using records::Outcome;

// A table or patch may hold this many times the bytes of the inner files it stands for.
constexpr std::int64_t kInputSizeFactor = 16;

enum class WriteMode {
    Save,                  // all or nothing
    DryRun,                // report what a save would do
    SkipRefused,           // save what can be saved, leave the refused records
    DryRunSkippingRefused, // report what a save leaving the refused records would do
};

// Writes the plan as one transaction (or checks it) and reports every record on stdout, one
// line each ("saved", "unchanged", "refused" …, file, number, name, why), then a summary line.
// Exit 1 when any record was refused.
int carryOut(const Context& context, pack::OpenPack& pack, const records::Plan& plan,
             WriteMode mode, const records::HistoryNote& note) {
    records::TransactionReport report;
    if (mode == WriteMode::DryRun || mode == WriteMode::DryRunSkippingRefused) {
        report = records::check(pack, plan,
                                mode == WriteMode::DryRunSkippingRefused
                                    ? records::WriteMode::SkipRefused
                                    : records::WriteMode::AllOrNothing);
    } else {
        report = records::commit(pack, plan, note,
                                 mode == WriteMode::SkipRefused ? records::WriteMode::SkipRefused
                                                                : records::WriteMode::AllOrNothing);
        closeAfterSave(pack, report.written, report.warnings);
        context.committed = context.committed || report.written;
    }

    return printReport(context, report);
}

// A dry run only reads: the pack is opened with a shared lock, so a pack the user may only read
// can be checked, and other readers are not kept waiting.
pack::Access accessOf(bool dryRun) {
    return dryRun ? pack::Access::Read : pack::Access::ReadWrite;
}

// Has to be given the same flag as accessOf; otherwise a save could be tried on a pack opened only
// for reading.
WriteMode modeOf(bool dryRun) {
    return dryRun ? WriteMode::DryRun : WriteMode::Save;
}

// Sums the sizes the directory gives for the inner files; applyCommand derives its input limit
// from this.
std::int64_t innerFilesSize(const std::vector<records::InnerFile>& files) {
    std::int64_t total = 0;
    for (const records::InnerFile& f : files) {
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
    // A folder that does not exist yet or is empty is accepted. When its contents cannot be
    // examined, is_empty returns false and the folder is refused as if it held files, so an export
    // does not mix with them.
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_empty(folder, error)) {
        throw Failure(messages::text(messages::kFolderNotEmpty, {pack::displayPath(folder)}));
    }
    // Opened only after the folder check, so a refused folder never waits for the pack's lock.
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const modding::ExportSummary summary = modding::exportAll(pack, folder);
    std::cout << "exported " << summary.records << " records (" << summary.bytes << " bytes) to "
              << escaped(pack::displayPath(folder)) << '\n';
    return kExitDone;
}

struct ImportAllArgs {
    std::string pack;
    std::string folder;
    std::string fit;
    bool dryRun = false;
};

int importAllCommand(const Context& context, const ImportAllArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, accessOf(args.dryRun));
    const records::Plan plan = modding::planFromExport(pack, args.folder, fitOf(args.fit));
    return carryOut(context, pack, plan, modeOf(args.dryRun),
                    {records::HistoryWhat::ImportAll, args.folder});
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
    const auto file = records::innerFileNamed(records::innerFiles(pack), target.file);
    const pack::RecordIndex index = records::indexOf(pack, *file);
    // Two reads of the records: their keys first, from their bytes (a fifth of the time of a
    // decoding read), then each row written as it is read, so that neither the records nor the
    // rows are held: the table took 9 times the inner file's size in memory.
    modding::SchemaBuilder keys;
    records::SequentialReader keyReader(pack, file->range.end());
    for (std::size_t n = 0; n < index.count(); ++n) {
        const pack::RecordPlace place = index.place(n);
        keys.add(keyReader.read(place.offset, static_cast<std::size_t>(place.length)));
    }
    std::vector<std::string> columns;
    for (const modding::KeySchema& key : keys.take().keys) {
        columns.push_back(key.key);
    }
    modding::TableCsvWriter csv(columns);
    records::SequentialReader reader(pack, file->range.end());
    for (std::size_t n = 0; n < index.count(); ++n) {
        const pack::RecordPlace place = index.place(n);
        csv.add({static_cast<int>(n), index.names[n],
                 records::shownText(
                     reader.read(place.offset, static_cast<std::size_t>(place.length)))});
    }
    writeOutput(args.output, csv.take());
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
    // The table is read before the pack is locked for writing: a slow input never holds it.
    std::int64_t innerFileSize = 0;
    {
        pack::OpenPack look = openPack(context, args.pack, pack::Access::Read);
        innerFileSize = records::innerFileNamed(records::innerFiles(look), target.file)->range.size;
    }
    const std::string csv =
        readInput(tableFile, kInputSizeFactor * std::max<std::int64_t>(innerFileSize, 4096));
    const modding::RecordTable table = modding::tableFromCsv(csv);
    pack::OpenPack pack = openPack(context, args.pack, accessOf(args.dryRun));
    const records::Plan plan = modding::planFromTable(pack, target.file, table, fitOf(args.fit));
    return carryOut(context, pack, plan, modeOf(args.dryRun),
                    {records::HistoryWhat::ImportTable, tableFile});
}

struct DiffArgs {
    std::string original;
    std::string modified;
    std::string output;
};

int diffCommand(const Context& context, const DiffArgs& args) {
    // The same file by two names (or a link): nothing differs. Opening it twice would wait for
    // this command's own lock.
    std::error_code error;
    // On an error, such as a missing file, equivalent returns false; the command then goes on and
    // opening the pack reports the problem.
    if (std::filesystem::equivalent(args.original, args.modified, error)) {
        // A patch without records is still written, so the output exists and can be parsed like
        // any other.
        writeOutput(args.output, modding::writePatch({}));
        tell(messages::text(messages::kSamePack,
                            {pack::displayPath(args.original), pack::displayPath(args.modified)}));
        return kExitDone;
    }
    // Both packs stay open, each under a shared lock, until the patch is written, as diffPacks
    // reads from the two together.
    pack::OpenPack original = openPack(context, args.original, pack::Access::Read);
    pack::OpenPack modified = openPack(context, args.modified, pack::Access::Read);
    const std::vector<modding::PatchRecord> records = modding::diffPacks(original, modified);
    writeOutput(args.output, modding::writePatch(records));
    // The count goes to stderr, so a patch sent to stdout stays free of it.
    tell(messages::text(messages::kRecordsDiffer, {std::to_string(records.size())}));
    return kExitDone;
}

struct ChangedArgs {
    std::string original;
    std::string pack;
    bool json = false;
};

// The records of PACK that differ from ORIGINAL: one line each, FILE, N, NAME and the keys whose
// values differ (separated by commas).
int changedCommand(const Context& context, const ChangedArgs& args) {
    // Made an array from the start: with no differing records the output is [], where a default
    // json value would print null.
    nlohmann::json array = nlohmann::json::array();
    std::size_t count = 0;
    // The header belongs to the tab-separated form only; ahead of the JSON it would make the
    // output unparsable.
    if (context.header && !args.json) {
        printRow({"file", "number", "name", "keys"});
    }
    std::error_code error;
    // For one file under two names the comparison is skipped, since a second opening would meet
    // this command's own lock. The result is then an empty array or no rows, and a count of 0.
    if (!std::filesystem::equivalent(args.original, args.pack, error)) {
        pack::OpenPack original = openPack(context, args.original, pack::Access::Read);
        pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
        // Rows are printed as the differences are found, whereas JSON objects are gathered and
        // printed together at the end, so an error halfway leaves no partial JSON.
        modding::forEachDifferingRecord(original, pack, [&](const modding::DifferingRecord& r) {
            ++count;
            const std::vector<std::string> keys = modding::changedKeys(r.oldBytes, r.newBytes);
            if (args.json) {
                array.push_back({{"file", r.id.file},
                                 {"number", r.id.number},
                                 {"name", encoding::toUtf8(r.name)},
                                 {"keys", keys}});
                // Leaves only the callback for this record; the walk goes on with the next one.
                return;
            }
            std::string joined;
            for (const std::string& key : keys) {
                joined += (joined.empty() ? "" : ",") + key;
            }
            // An empty last field means that the bytes differ but changedKeys named no key.
            printRow({r.id.file, std::to_string(r.id.number), encoding::toUtf8(r.name), joined});
        });
    }
    if (args.json) {
        std::cout << array.dump(4) << '\n';
    }
    tell(messages::text(messages::kRecordsDiffer, {std::to_string(count)}));
    return kExitDone;
}

struct ApplyArgs {
    std::string pack;
    std::string patch;
    bool check = false;
    bool skipMismatched = false;
};

int applyCommand(const Context& context, const ApplyArgs& args) {
    // The patch is read before the pack is locked for writing: a slow input never holds it.
    std::int64_t innerSize = 0;
    {
        pack::OpenPack look = openPack(context, args.pack, pack::Access::Read);
        innerSize = innerFilesSize(records::innerFiles(look));
    }
    const std::string text =
        readInput(args.patch, kInputSizeFactor * std::max<std::int64_t>(innerSize, 4096));
    const std::vector<modding::PatchRecord> patch = modding::parsePatch(text);
    pack::OpenPack pack = openPack(context, args.pack, accessOf(args.check));
    const records::Plan plan = modding::planFromPatch(pack, patch);
    return carryOut(
        context, pack, plan,
        args.check ? (args.skipMismatched ? WriteMode::DryRunSkippingRefused : WriteMode::DryRun)
        : args.skipMismatched ? WriteMode::SkipRefused
                              : WriteMode::Save,
        {records::HistoryWhat::Apply, args.patch});
}

} // namespace

void addModdingCommands(CLI::App& app, Context& context) {
    using messages::text;
    addCommand<ExportAllArgs>(
        app, context, exportAllCommand, "export-all", text(messages::kExportAllCommand),
        [](CLI::App& c, ExportAllArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("DIR", args.folder, text(messages::kNewFolderArgument))->required();
        });
    addCommand<ImportAllArgs>(
        app, context, importAllCommand, "import-all", text(messages::kImportAllCommand),
        [](CLI::App& c, ImportAllArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("DIR", args.folder, text(messages::kExportFolderArgument))->required();
            addFitOption(c, args.fit);
            c.add_flag("-n,--dry-run", args.dryRun, text(messages::kDryRunFlag));
        });
    addCommand<TableArgs>(
        app, context, tableCommand, "table", text(messages::kTableCommand),
        [](CLI::App& c, TableArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("FILE", args.target, text(messages::kInnerFileArgument))->required();
            c.add_option("-o,--output", args.output, text(messages::kTableOutput));
        });
    addCommand<ImportTableArgs>(
        app, context, importTableCommand, "import-table", text(messages::kImportTableCommand),
        [](CLI::App& c, ImportTableArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("FILE", args.target, text(messages::kTableArgument))->required();
            addFitOption(c, args.fit);
            c.add_flag("-n,--dry-run", args.dryRun, text(messages::kDryRunFlag));
        });
    addCommand<DiffArgs>(
        app, context, diffCommand, "diff", text(messages::kDiffCommand),
        [](CLI::App& c, DiffArgs& args) {
            c.add_option("ORIGINAL", args.original, text(messages::kOriginalArgument))->required();
            c.add_option("MODIFIED", args.modified, text(messages::kModifiedArgument))->required();
            c.add_option("-o,--output", args.output, text(messages::kPatchOutput));
        });
    addCommand<ChangedArgs>(
        app, context, changedCommand, "changed", text(messages::kChangedCommand),
        [](CLI::App& c, ChangedArgs& args) {
            c.add_option("ORIGINAL", args.original, text(messages::kOriginalArgument))->required();
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_flag("--json", args.json, text(messages::kJsonFlag));
        });
    addCommand<ApplyArgs>(
        app, context, applyCommand, "apply", text(messages::kApplyCommand),
        [](CLI::App& c, ApplyArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("PATCH", args.patch, text(messages::kPatchArgument))->required();
            c.add_flag("--check", args.check, text(messages::kCheckFlag));
            c.add_flag("--skip-mismatched", args.skipMismatched,
                       text(messages::kSkipMismatchedFlag));
        });
}

} // namespace velmo::cli
