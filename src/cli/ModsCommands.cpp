// mods install, list, uninstall, check, merge: patches merged key by key into the pack's records,
// installed and uninstalled one transaction at a time and kept in the pack's registry.
#include "CliMessages.h"
#include "CliSupport.h"
#include "CodePage.h"
#include "ModRegistry.h"
#include "ModdingError.h"
#include "Mods.h"
#include "ModsMessages.h"
#include "PackError.h"
#include "Patch.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

namespace velmo::cli {
namespace {

using modding::MergeKind;
using modding::MergePreference;

// A patch may hold this many times the bytes of the inner files it stands for.
constexpr std::int64_t kInputSizeFactor = 16;
// Patches merged without a pack: the most bytes each may hold.
constexpr std::int64_t kLargestPatch = std::int64_t{1} << 30;

// The patch files' bytes, read before the pack is locked (a slow input never holds it), each
// refused beyond `limit` bytes.
std::vector<std::string> readPatches(const std::vector<std::string>& names, std::int64_t limit) {
    // The result keeps the order of `names`, so texts[k] is the content of names[k]; the check and
    // merge commands index both lists with the same k.
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        texts.push_back(readInput(name, limit));
    }
    return texts;
}

// The most bytes a patch for the pack may hold: a few times its inner files.
std::int64_t patchLimit(const Context& context, const std::string& packPath) {
    // `look` lives for this call alone, so the pack is not held open while the caller reads the
    // patch; the commands open it again for the real work.
    pack::OpenPack look = openPack(context, packPath, pack::Access::Read);
    std::int64_t total = 0;
    for (const records::InnerFile& f : records::innerFiles(look)) {
        total += f.range.size;
    }
    // The floor of 4096 keeps the limit usable for a pack with little or nothing in its inner
    // files: a total of 100 bytes still allows 16 * 4096 = 65536, while a total of 1000000 allows
    // 16000000.
    return kInputSizeFactor * std::max<std::int64_t>(total, 4096);
}

std::vector<modding::PatchRecord> parsed(const std::string& name, const std::string& text,
                                         modding::PaddingAllowance* padding = nullptr) {
    try {
        return padding ? modding::parsePatch(text, *padding) : modding::parsePatch(text);
    } catch (const modding::ModdingError& e) {
        throw Failure(
            messages::text(messages::kInPatchFile, {inputName(name), messages::text(e.phrase())}));
    }
}

// "refused" for a record that cannot take the patch for another reason than a conflict (a text
// that does not fit it, a record that is no text), as install refuses it.
const char* kindWord(const modding::ModCheck& check) {
    if (check.refusal) {
        return "refused";
    }
    if (check.unchanged) {
        return "unchanged"; // as install reports it
    }
    switch (check.kind) {
    case MergeKind::Clean:
        return "clean";
    case MergeKind::Merged:
        return "merged";
    case MergeKind::Conflict:
        return "conflict";
    }
    return "";
}

// One line per record and patch: clean / merged / unchanged / conflict / refused, the record, the
// patch, and the conflicts with each value (or why it cannot be merged).
void printChecks(const Context& context, const std::vector<modding::ModCheck>& checks,
                 const std::vector<std::string>& names) {
    if (context.header) {
        printRow({"outcome", "file", "number", "name", "patch", "message"});
    }
    for (const modding::ModCheck& c : checks) {
        const std::string why = c.refusal ? messages::text(modding::modRefusalPhrase(*c.refusal))
                                : c.conflicts.empty()
                                    ? std::string()
                                    : messages::text(modding::conflictsPhrase(c.conflicts));
        printRow({kindWord(c), c.id.file, std::to_string(c.id.number), encoding::toUtf8(c.name),
                  names[c.patch], why});
    }
}

void ensureModName(const std::string& name) {
    if (const auto refusal = modding::modNameRefusal(name)) {
        throw UsageError(messages::text(*refusal));
    }
}

// Serves two vocabularies: install and uninstall offer mod/pack, merge offers first/last. "mod"
// and "last" both select Change, "pack" and "first" both select Current. An option left out
// arrives as an empty string and gives None, so conflicts are not settled by preference.
MergePreference preferenceOf(const std::string& prefer) {
    if (prefer == "mod" || prefer == "last") {
        return MergePreference::Change;
    }
    if (prefer == "pack" || prefer == "first") {
        return MergePreference::Current;
    }
    return MergePreference::None;
}

// The end of an install or uninstall: the pack closed, the report, and one sentence.
int finish(const Context& context, pack::OpenPack& pack, modding::ModChange& change, bool check,
           const messages::Message& done, const messages::Message& notDone,
           const std::string& name) {
    // Closing comes before the report so that warnings added while closing are still printed with
    // it. With --check there was nothing to save, so the closing step, the committed flag and the
    // final sentence are all skipped.
    if (!check) {
        closeAfterSave(pack, change.report.written, change.report.warnings);
        // The flag is or-ed so that a value already true is not reset by a change that wrote
        // nothing.
        context.committed = context.committed || change.report.written;
    }
    const int exitCode = printReport(context, change.report);
    if (!check) {
        // The sentence depends on whether the registry took the change, not on the exit code, and
        // gives the number of records whose outcome is Saved.
        const std::size_t saved = change.report.count(records::Outcome::Saved);
        tell(messages::text(change.registered ? done : notDone, {name, std::to_string(saved)}));
    }
    return exitCode;
}

// Filled from the command line by the options bound in addModsCommands. An empty name, fit or
// prefer means that the option was not given.
struct InstallArgs {
    std::string pack;
    std::string patch;
    std::string name;
    std::string fit;
    std::string prefer;
    bool check = false;
};

// Everything that can fail without the pack being writable comes first: the name, the size limit,
// reading and parsing. The pack is then opened for the change itself.
int installCommand(const Context& context, const InstallArgs& args) {
    std::string name = args.name;
    if (name.empty()) {
        // "-" is no file name to derive a mod name from, so --name is needed with it.
        if (args.patch == "-") {
            throw UsageError(messages::text(messages::kBadModName, {name}));
        }
        const std::filesystem::path file(args.patch);
        // Just the exact extension .vpatch is dropped: "mods/night.v2.vpatch" gives "night.v2",
        // while "night.json" stays "night.json". The folder is dropped in both cases.
        name = file.extension() == ".vpatch" ? file.stem().string() : file.filename().string();
    }
    ensureModName(name);
    const std::string text = readInput(args.patch, patchLimit(context, args.pack));
    const std::vector<modding::PatchRecord> patch = parsed(args.patch, text);
    pack::OpenPack pack =
        openPack(context, args.pack, args.check ? pack::Access::Read : pack::Access::ReadWrite);
    // The raw text and its parsed records are both handed over and must come from the same input.
    // With --check the pack was opened for reading, so the last argument has to agree with the
    // access chosen above.
    modding::ModChange change = modding::installMod(
        pack, name, text, patch, {fitOf(args.fit), preferenceOf(args.prefer)}, args.check);
    return finish(context, pack, change, args.check, messages::kModInstalled,
                  messages::kModNotInstalled, name);
}

// Unlike an install there is no patch file: the name alone selects what to take out.
struct UninstallArgs {
    std::string pack;
    std::string name;
    std::string fit;
    std::string prefer;
    bool check = false;
};

// No input has to be read first, so the pack is opened straight away, for reading with --check and
// for writing otherwise. finish then handles the result just as for an install.
int uninstallCommand(const Context& context, const UninstallArgs& args) {
    pack::OpenPack pack =
        openPack(context, args.pack, args.check ? pack::Access::Read : pack::Access::ReadWrite);
    modding::ModChange change = modding::uninstallMod(
        pack, args.name, {fitOf(args.fit), preferenceOf(args.prefer)}, args.check);
    return finish(context, pack, change, args.check, messages::kModUninstalled,
                  messages::kModNotUninstalled, args.name);
}

struct ListArgs {
    std::string pack;
    bool json = false;
};

int listCommand(const Context& context, const ListArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const modding::ModRegistry registry = modding::ModRegistry::open(pack, pack::Access::Read);
    nlohmann::json array = nlohmann::json::array();
    if (context.header && !args.json) {
        printRow({"name", "records", "keys", "installed"});
    }
    for (const modding::InstalledMod& mod : registry.mods()) {
        // A name an earlier version took that is no UTF-8: each such byte shown as U+FFFD.
        const std::string name = encoding::toUtf8(encoding::fromUtf8(mod.name));
        const std::vector<modding::PatchRecord> effect = registry.effectOf(mod);
        std::vector<std::string> keys;
        for (const std::u16string& key : modding::itemsSetBy(effect)) {
            keys.push_back(encoding::toUtf8(key));
        }
        if (args.json) {
            array.push_back({{"name", name},
                             {"records", effect.size()},
                             {"keys", keys},
                             {"installed", mod.installedAt}});
            continue;
        }
        std::string joined;
        for (const std::string& key : keys) {
            joined += (joined.empty() ? "" : ",") + key;
        }
        printRow({name, std::to_string(effect.size()), joined, mod.installedAt});
    }
    if (args.json) {
        std::cout << array.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    return kExitDone;
}

struct CheckArgs {
    std::string pack;
    std::vector<std::string> patches;
};

int checkCommand(const Context& context, const CheckArgs& args) {
    const std::int64_t limit = patchLimit(context, args.pack);
    // Every patch opened (standard input read) before the pack is locked; then each is read
    // block by block as it is checked, so that a patch many times a record's size is never held
    // whole.
    std::vector<std::unique_ptr<PieceInput>> inputs;
    std::vector<modding::PatchBytes> patches;
    for (const std::string& name : args.patches) {
        inputs.push_back(std::make_unique<PieceInput>(name, limit));
        patches.emplace_back(
            [input = inputs.back().get()](std::int64_t offset, std::span<char> buffer) {
                return input->readSome(offset, buffer);
            });
    }
    // Only reads: a shared lock, as every command that writes nothing.
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    // The zero bytes of all the patches held to the bound of one patch.
    modding::PaddingAllowance padding;
    std::vector<modding::ModCheck> checks;
    try {
        checks = modding::checkMods(pack, patches, padding);
    } catch (const modding::PatchReadError& e) {
        throw Failure(messages::text(messages::kInPatchFile, {inputName(args.patches[e.patch]),
                                                              messages::text(e.phrase())}));
    }
    printChecks(context, checks, args.patches);
    const bool conflict = std::any_of(checks.begin(), checks.end(),
                                      [](const auto& c) { return c.kind == MergeKind::Conflict; });
    return conflict ? kExitRefused : kExitDone;
}

struct MergeArgs {
    std::vector<std::string> patches;
    std::string output;
    std::string prefer;
};

int mergeCommand(const Context& context, const MergeArgs& args) {
    const std::vector<std::string> texts = readPatches(args.patches, kLargestPatch);
    std::vector<std::vector<modding::PatchRecord>> patches;
    // The zero bytes of all the patches held to the bound of one patch.
    modding::PaddingAllowance padding;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        patches.push_back(parsed(args.patches[k], texts[k], &padding));
    }
    std::vector<modding::ModCheck> checks;
    const auto merged = modding::mergePatches(patches, preferenceOf(args.prefer), checks);
    if (!merged) {
        std::size_t conflicts = 0;
        for (const modding::ModCheck& c : checks) {
            if (c.kind != MergeKind::Conflict) {
                continue;
            }
            ++conflicts;
            tell(messages::text(
                messages::kMergeAbout,
                {c.id.file, std::to_string(c.id.number), encoding::toUtf8(c.name),
                 inputName(args.patches[c.patch]),
                 messages::text(c.refusal ? modding::modRefusalPhrase(*c.refusal)
                                          : modding::conflictsPhrase(c.conflicts))}));
        }
        throw Failure(messages::text(messages::kPatchesConflict, {std::to_string(conflicts)}));
    }
    (void)context;
    writeOutput(args.output, modding::writePatch(*merged));
    tell(messages::text(messages::kPatchesMerged,
                        {std::to_string(patches.size()), std::to_string(merged->size())}));
    return kExitDone;
}

} // namespace

void addModsCommands(CLI::App& app, Context& context) {
    using messages::text;
    CLI::App* mods = app.add_subcommand("mods", text(messages::kModsCommand));
    mods->require_subcommand(1, 1);
    const auto fallThrough = [&](CLI::App* c) {
        c->fallthrough();
        c->group(text(messages::kHelpCommands));
    };
    fallThrough(addCommand<InstallArgs>(
        *mods, context, installCommand, "install", text(messages::kModsInstallCommand),
        [](CLI::App& c, InstallArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("MOD", args.patch, text(messages::kModArgument))->required();
            c.add_option("--name", args.name, text(messages::kModNameOption));
            addFitOption(c, args.fit);
            c.add_option("--prefer", args.prefer, text(messages::kPreferModOption))
                ->check(oneOf("--prefer", {"mod", "pack"}));
            c.add_flag("--check", args.check, text(messages::kCheckFlag));
        }));
    fallThrough(addCommand<ListArgs>(
        *mods, context, listCommand, "list", text(messages::kModsListCommand),
        [](CLI::App& c, ListArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_flag("--json", args.json, text(messages::kJsonFlag));
        }));
    fallThrough(addCommand<UninstallArgs>(
        *mods, context, uninstallCommand, "uninstall", text(messages::kModsUninstallCommand),
        [](CLI::App& c, UninstallArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("NAME", args.name, text(messages::kModNameArgument))->required();
            addFitOption(c, args.fit);
            c.add_option("--prefer", args.prefer, text(messages::kPreferModOption))
                ->check(oneOf("--prefer", {"mod", "pack"}));
            c.add_flag("--check", args.check, text(messages::kCheckFlag));
        }));
    fallThrough(addCommand<CheckArgs>(
        *mods, context, checkCommand, "check", text(messages::kModsCheckCommand),
        [](CLI::App& c, CheckArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("PATCH", args.patches, text(messages::kModsArgument))->required();
        }));
    fallThrough(addCommand<MergeArgs>(
        *mods, context, mergeCommand, "merge", text(messages::kModsMergeCommand),
        [](CLI::App& c, MergeArgs& args) {
            c.add_option("PATCH", args.patches, text(messages::kModsArgument))
                ->required()
                ->expected(2, CLI::detail::expected_max_vector_size);
            c.add_option("-o,--output", args.output, text(messages::kMergedOutput))->required();
            c.add_option("--prefer", args.prefer, text(messages::kPreferPatchOption))
                ->check(oneOf("--prefer", {"first", "last"}));
        }));
    for (CLI::App* command : mods->get_subcommands({})) {
        command->get_help_ptr()->group(text(messages::kHelpOptions));
    }
}

} // namespace velmo::cli
