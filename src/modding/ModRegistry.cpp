// NOTES ON THE DESIGN (the registry of installed mods)
//
// 1. A pack's registry belongs to the pack file, not to its name: it is the folder "mods" in the
//    pack's own folder of the state folder, packs/DEVICE-INODE (records::packStateFolder, beside
//    the pack's history; this user's, mode 0700, made with its parents when first needed).
//    Whatever name the pack is opened by, and after a link is made or removed or the pack is
//    renamed, the same registry is found. A registry an earlier version kept beside the pack
//    (PACK.velmo-mods) or in the state folder (mods/DEVICE-INODE.velmo-mods) is read from there
//    and, by a command that writes, carried over: copied whole into "mods.carried", renamed to
//    "mods" (the commit point of the move), then removed from its old place.
// 2. The file "mods" in it (the index) is the registry: the installed mods in order, each with
//    its id, the time it was installed and its name. A mod's own files, ID.vpatch (its patch as
//    given) and ID.effect.vpatch (a version-2 patch: each record's exact text before the install
//    and after it, fill included), are written and made durable before any index names them,
//    and never change while one does.
// 3. Every change of the registry goes with ONE records::commit, the only writer of records, in
//    three steps, each durable before the next starts:
//    a. the new index is written as "mods.pending" (staged under a temporary name, renamed into
//       place), with one "expect" line per record the commit will write: the SHA-256 of its
//       bytes before and after;
//    b. records::commit writes the pack (its journal makes that all or nothing);
//    c. "mods.pending" is renamed over "mods".
//    A commit that writes nothing (refused, or failed before its commit point) removes
//    "mods.pending" and the new mod's files again.
// 4. So at any instant, after a kill anywhere: with no "mods.pending", the index agrees with the
//    pack; with one, the pack (once its own recovery has run, which opening it does) holds every
//    expected record's bytes before (the commit did not happen: the pending index is dropped) or
//    every one's bytes after (it did: the pending index becomes the index). A pending index that
//    expects nothing is taken, as its commit wrote nothing.
// 5. That reconciling happens when the registry is opened, under the pack's lock: on disk by a
//    command that writes, in memory only by one that reads. A pending index whose records hold
//    neither (the pack was changed by other means in between) is left alone and refused with a
//    message, never guessed at.
// 6. Uninstalling takes the mod's effect backwards through the same merge: each key the mod set
//    gets back the value it replaced where the record still holds the mod's value. The effect's
//    texts hold the fill as it was, so when the last mod goes every record is as before the
//    first install, byte for byte (unless a conflict was forced).
// 7. Nothing read from the folder is trusted more than a user's file: the index is parsed line
//    by line and the patches go through parsePatch.
// 8. A kill after a mod's files are written and before the pending index names them leaves them
//    unreferenced; a command that writes removes every such file (and any staged file left
//    unfinished) when it opens the registry, after settling the pending index.
#include "ModRegistry.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "File.h"
#include "Files.h"
#include "History.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "ModsMessages.h"
#include "PackError.h"
#include "PackRecords.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace velmo::modding {
namespace {

constexpr std::string_view kSuffix = ".velmo-mods";
constexpr const char* kFolder = "mods";
constexpr const char* kCarried = "mods.carried";
constexpr std::string_view kHeader = "velmo-mods 1";
constexpr const char* kIndex = "mods";
constexpr const char* kPending = "mods.pending";
constexpr std::string_view kModLine = "mod ";
constexpr std::string_view kExpectLine = "expect ";

// A record the pending change writes: its bytes' SHA-256 before and after.
struct Expectation {
    records::RecordId id;
    std::string before;
    std::string after;
};

struct Index {
    std::vector<InstalledMod> mods;
    std::vector<Expectation> expected;
};

bool isFolder(pack::SystemCalls& calls, const std::filesystem::path& path) {
    struct stat st {};
    return calls.lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(pack::SystemCalls& calls, const std::filesystem::path& path) {
    struct stat st {};
    return calls.lstat(path.c_str(), &st) == 0;
}

std::string fields(std::string_view line, std::vector<std::string_view>& out, std::size_t count) {
    // The first count - 1 fields end at a space; the last takes the rest (a name may hold spaces).
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            return "short";
        }
        out.push_back(line.substr(0, space));
        line.remove_prefix(space + 1);
    }
    out.push_back(line);
    return {};
}

Index parseIndex(std::string_view text, const std::filesystem::path& path) {
    Index index;
    std::size_t number = 0;
    const auto bad = [&] {
        return ModdingError(messages::Phrase(messages::kModRegistryLine,
                                             {pack::displayPath(path), std::to_string(number)}));
    };
    bool header = false;
    while (!text.empty()) {
        const std::size_t br = text.find('\n');
        const std::string_view line = text.substr(0, br);
        text.remove_prefix(br == std::string_view::npos ? text.size() : br + 1);
        ++number;
        if (!header) {
            if (line != kHeader) {
                throw bad();
            }
            header = true;
            continue;
        }
        std::vector<std::string_view> f;
        if (line.starts_with(kModLine)) {
            // A name that is no UTF-8 was registered by an earlier version: it stays readable,
            // so that the mod can be uninstalled.
            const bool named = fields(line.substr(kModLine.size()), f, 3).empty();
            const auto refusal = named ? modNameRefusal(f[2]) : std::nullopt;
            if (!named || (refusal && !refusal->is(messages::kModNameNotUtf8))) {
                throw bad();
            }
            index.mods.push_back({std::string(f[0]), std::string(f[2]), std::string(f[1])});
        } else if (line.starts_with(kExpectLine)) {
            const auto n = fields(line.substr(kExpectLine.size()), f, 4).empty()
                               ? records::parseRecordNumber(f[1])
                               : std::nullopt;
            if (!n || !records::isInnerFileId(f[0]) || !isSha256Hex(std::string(f[2])) ||
                !isSha256Hex(std::string(f[3]))) {
                throw bad();
            }
            index.expected.push_back(
                {{std::string(f[0]), *n}, std::string(f[2]), std::string(f[3])});
        } else {
            throw bad();
        }
    }
    if (!header) {
        throw bad();
    }
    return index;
}

std::string indexText(const std::vector<InstalledMod>& mods,
                      const std::vector<Expectation>& expected) {
    std::string text = std::string(kHeader) + "\n";
    for (const InstalledMod& m : mods) {
        text += std::string(kModLine) + m.id + " " + m.installedAt + " " + m.name + "\n";
    }
    for (const Expectation& e : expected) {
        text += std::string(kExpectLine) + e.id.file + " " + std::to_string(e.id.number) + " " +
                e.before + " " + e.after + "\n";
    }
    return text;
}

// The records a plan writes, each with its bytes before and after (as the plan carries them).
std::vector<Expectation> expectations(const std::vector<records::PlannedEdit>& edits) {
    std::vector<Expectation> expected;
    for (const records::PlannedEdit& e : edits) {
        expected.push_back({e.id, records::sha256Hex(e.oldBytes), records::sha256Hex(e.newBytes)});
    }
    return expected;
}

enum class PackHolds { Before, After, Neither };

PackHolds whatThePackHolds(pack::Storage& pack, const std::vector<Expectation>& expected) {
    if (expected.empty()) {
        return PackHolds::After;
    }
    const records::RecordLookup lookup(pack);
    bool before = true;
    bool after = true;
    for (const Expectation& e : expected) {
        const auto entry = lookup.find(e.id.file, e.id.number);
        if (!entry) {
            return PackHolds::Neither;
        }
        const std::string sha = records::sha256Hex(
            pack.read(entry->place.offset, static_cast<std::size_t>(entry->place.length)));
        before = before && sha == e.before;
        after = after && sha == e.after;
    }
    return after ? PackHolds::After : before ? PackHolds::Before : PackHolds::Neither;
}

// The folder a registry is made in when the pack has none yet (see note 1).
std::filesystem::path makeFolder(pack::OpenPack& pack) {
    pack::SystemCalls& calls = *pack.options().calls;
    const std::filesystem::path folder = *records::packStateFolder(pack, true) / kFolder;
    if (calls.mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw ModdingError(
            messages::Phrase(messages::kCannotMakeFolder,
                             {pack::displayPath(folder), messages::SystemReason{errno}}));
    }
    pack::syncDirectory(calls, folder.parent_path());
    pack::requireOwnFolder(calls, folder);
    return folder;
}

// The registry's changes on disk, one step each (note 3).
class RegistryFiles {
public:
    RegistryFiles(pack::OpenPack& pack, std::filesystem::path folder)
        : calls_(*pack.options().calls), folder_(std::move(folder)) {}

    void write(const std::string& name, std::string_view bytes) {
        // A link in the registry's folder is never followed: nothing is written outside it.
        struct stat st {};
        if (calls_.lstat((folder_ / name).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            throw ModdingError(messages::Phrase(
                messages::kCannotUpdateRegistry,
                {pack::displayPath(folder_ / name), messages::SystemReason{EEXIST}}));
        }
        records::StagedFile file(folder_ / name, bytes, messages::kTheModRegistry, calls_);
        file.commit();
    }
    // The pending index becomes the index.
    void complete() {
        const std::filesystem::path pending = folder_ / kPending;
        if (calls_.rename(pending.c_str(), (folder_ / kIndex).c_str()) != 0) {
            throw ModdingError(messages::Phrase(
                messages::kCannotUpdateRegistry,
                {pack::displayPath(folder_ / kIndex), messages::SystemReason{errno}}));
        }
        pack::syncDirectory(calls_, folder_);
    }
    // Removes files, as far as they are there; never throws.
    void remove(std::initializer_list<std::string> names) noexcept {
        bool removed = false;
        for (const std::string& name : names) {
            removed = calls_.unlink((folder_ / name).c_str()) == 0 || removed;
        }
        if (removed) {
            try {
                pack::syncDirectory(calls_, folder_);
            } catch (const std::exception&) {
                // what is left is found and put right at the next open (note 4)
            }
        }
    }

private:
    pack::SystemCalls& calls_;
    std::filesystem::path folder_;
};

// The registry an earlier version kept for the pack, when there is one (note 1).
std::optional<std::filesystem::path> earlierFolder(pack::OpenPack& pack) {
    pack::SystemCalls& calls = *pack.options().calls;
    const std::filesystem::path beside = pack.besidePack(kSuffix);
    if (isFolder(calls, beside)) {
        return beside;
    }
    const std::filesystem::path inState = pack.inStateDirectory("mods", kSuffix);
    if (isFolder(calls, inState)) {
        pack::requireOwnFolder(calls, inState);
        return inState;
    }
    return std::nullopt;
}

bool isStaged(const std::string& name) {
    return name.ends_with(".new");
}

// The files of a registry folder (no links, no folders).
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error)) {
        if (e.is_regular_file(error) && !e.is_symlink(error)) {
            names.push_back(e.path().filename().string());
        }
    }
    return names;
}

// Copies an earlier registry whole into the pack's own folder and removes it from its old
// place (note 1); the new folder.
std::filesystem::path carryOver(pack::OpenPack& pack, const std::filesystem::path& earlier) {
    pack::SystemCalls& calls = *pack.options().calls;
    const std::filesystem::path state = *records::packStateFolder(pack, true);
    const std::filesystem::path carried = state / kCarried;
    const std::filesystem::path folder = state / kFolder;
    if (isFolder(calls, carried)) { // a copy a kill left unfinished
        for (const std::string& name : filesIn(carried)) {
            calls.unlink((carried / name).c_str());
        }
        std::error_code ignored;
        std::filesystem::remove(carried, ignored);
    }
    if (calls.mkdir(carried.c_str(), 0700) != 0) {
        throw ModdingError(
            messages::Phrase(messages::kCannotMakeFolder,
                             {pack::displayPath(carried), messages::SystemReason{errno}}));
    }
    const std::vector<std::string> names = filesIn(earlier);
    for (const std::string& name : names) {
        if (!isStaged(name)) {
            records::StagedFile file(
                carried / name,
                records::readWholeFile(earlier / name, messages::kTheModRegistry, calls),
                messages::kTheModRegistry, calls);
            file.commit();
        }
    }
    if (calls.rename(carried.c_str(), folder.c_str()) != 0) {
        throw ModdingError(
            messages::Phrase(messages::kCannotUpdateRegistry,
                             {pack::displayPath(folder), messages::SystemReason{errno}}));
    }
    pack::syncDirectory(calls, state);
    // The copy stands; what is left in the old place is only a stale copy.
    for (const std::string& name : names) {
        calls.unlink((earlier / name).c_str());
    }
    std::error_code ignored;
    std::filesystem::remove(earlier, ignored);
    try {
        pack::syncDirectory(calls, earlier.parent_path());
    } catch (const pack::PackError&) {
    }
    return folder;
}

// Removes the mods' files no index names and staged files left unfinished (note 8).
void removeUnreferenced(pack::SystemCalls& calls, const std::filesystem::path& folder,
                        const std::vector<InstalledMod>& named) {
    bool removed = false;
    for (const std::string& name : filesIn(folder)) {
        const bool modFile = name.ends_with(".vpatch");
        const bool referenced = std::any_of(named.begin(), named.end(), [&](const InstalledMod& m) {
            return name == m.id + ".vpatch" || name == m.id + ".effect.vpatch";
        });
        if ((modFile && !referenced) || isStaged(name)) {
            removed = calls.unlink((folder / name).c_str()) == 0 || removed;
        }
    }
    if (removed) {
        pack::syncDirectory(calls, folder);
    }
}

std::string nextId(const std::vector<InstalledMod>& mods) {
    int largest = 0;
    for (const InstalledMod& m : mods) {
        largest = std::max(largest, records::parseRecordNumber(m.id).value_or(0));
    }
    char id[16];
    std::snprintf(id, sizeof id, "%04d", largest + 1);
    return id;
}

// One registry change with the records transaction that goes with it (note 3).
ModChange commitWithRegistry(pack::OpenPack& pack, const ModRegistry& registry, const ModPlan& plan,
                             const std::vector<InstalledMod>& mods,
                             const std::vector<std::pair<std::string, std::string>>& newFiles,
                             const std::vector<std::string>& filesAfter,
                             const records::HistoryNote& note, const pack::SaveHooks& hooks) {
    ModChange change;
    if (plan.plan.anyRefused()) {
        change.report = records::commit(pack, plan.plan, note); // refused: writes nothing
        return change;
    }
    const std::filesystem::path folder =
        isFolder(*pack.options().calls, registry.folder()) ? registry.folder() : makeFolder(pack);
    RegistryFiles files(pack, folder);
    for (const auto& [name, bytes] : newFiles) {
        files.write(name, bytes);
    }
    files.write(kPending, indexText(mods, expectations(plan.plan.edits)));
    const auto undo = [&] {
        files.remove({kPending});
        for (const auto& [name, bytes] : newFiles) {
            files.remove({name});
        }
    };
    try {
        change.report =
            records::commit(pack, plan.plan, note, records::WriteMode::AllOrNothing, hooks);
    } catch (...) {
        undo();
        throw;
    }
    if (change.report.anyRefused() || change.report.count(records::Outcome::NotSaved) > 0) {
        undo();
        return change;
    }
    try {
        files.complete();
        change.registered = true;
    } catch (const messages::PhraseError& e) { // a PackError too
        change.report.warnings.push_back(
            messages::Phrase(messages::kModRegistryNotUpdated, {e.phrase()}));
        return change;
    } catch (const std::exception& e) {
        change.report.warnings.push_back(
            messages::Phrase(messages::kModRegistryNotUpdated, {e.what()}));
        return change;
    }
    for (const std::string& name : filesAfter) {
        files.remove({name});
    }
    return change;
}

} // namespace

std::optional<messages::Phrase> modNameRefusal(std::string_view name) {
    // The name decoded and encoded again: equal exactly when every byte was UTF-8 (a byte that
    // is not comes back as U+FFFD).
    const std::string shown = encoding::toUtf8(encoding::fromUtf8(name));
    if (shown != name) {
        return messages::Phrase(messages::kModNameNotUtf8, {shown});
    }
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
        std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return messages::Phrase(messages::kBadModName, {std::string(name)});
    }
    return std::nullopt;
}

bool isModName(std::string_view name) {
    return !modNameRefusal(name);
}

ModRegistry ModRegistry::open(pack::OpenPack& pack, pack::Access access) {
    pack::SystemCalls& calls = *pack.options().calls;
    // Checks the folders above, and sets aside the folder of an earlier file with this inode.
    const bool stateFolder = records::packStateFolder(pack, false).has_value();
    std::filesystem::path folder = records::packStateFolderPath(pack) / kFolder;
    if (stateFolder && isFolder(calls, folder)) {
        pack::requireOwnFolder(calls, folder);
    } else if (const auto earlier = earlierFolder(pack)) {
        folder = access == pack::Access::ReadWrite ? carryOver(pack, *earlier) : *earlier;
    }
    ModRegistry registry(pack, folder);
    const auto sweep = [&](const std::vector<InstalledMod>& named) {
        if (access == pack::Access::ReadWrite) {
            removeUnreferenced(calls, folder, named);
        }
    };
    const messages::Fact what(messages::kTheModRegistry);
    const std::filesystem::path index = folder / kIndex;
    const std::filesystem::path pending = folder / kPending;
    if (isFile(calls, index)) {
        registry.mods_ = parseIndex(records::readWholeFile(index, what, calls), index).mods;
    }
    if (!isFile(calls, pending)) {
        sweep(registry.mods_);
        return registry;
    }
    const Index next = parseIndex(records::readWholeFile(pending, what, calls), pending);
    RegistryFiles files(pack, folder);
    switch (whatThePackHolds(pack, next.expected)) {
    case PackHolds::After:
        registry.mods_ = next.mods;
        if (access == pack::Access::ReadWrite) {
            files.complete();
        }
        break;
    case PackHolds::Before:
        if (access == pack::Access::ReadWrite) {
            files.remove({kPending});
            for (const InstalledMod& m : next.mods) {
                if (!registry.find(m.name)) {
                    files.remove({m.id + ".vpatch", m.id + ".effect.vpatch"});
                }
            }
        }
        break;
    case PackHolds::Neither:
        throw ModdingError(
            messages::Phrase(messages::kModRegistryDisagrees, {pack::displayPath(pending)}));
    }
    sweep(registry.mods_);
    return registry;
}

const InstalledMod* ModRegistry::find(std::string_view name) const {
    const auto at = std::find_if(mods_.begin(), mods_.end(),
                                 [&](const InstalledMod& m) { return m.name == name; });
    return at == mods_.end() ? nullptr : &*at;
}

std::vector<PatchRecord> ModRegistry::effectOf(const InstalledMod& mod) const {
    return parsePatch(records::readWholeFile(folder_ / (mod.id + ".effect.vpatch"),
                                             messages::kTheModRegistry, *pack_->options().calls));
}

std::string ModRegistry::patchOf(const InstalledMod& mod) const {
    return records::readWholeFile(folder_ / (mod.id + ".vpatch"), messages::kTheModRegistry,
                                  *pack_->options().calls);
}

ModChange installMod(pack::OpenPack& pack, const std::string& name, const std::string& patchText,
                     const std::vector<PatchRecord>& patch, const ModOptions& options,
                     bool checkOnly, const pack::SaveHooks& hooks) {
    if (auto refusal = modNameRefusal(name)) {
        throw ModdingError(std::move(*refusal));
    }
    const ModRegistry registry =
        ModRegistry::open(pack, checkOnly ? pack::Access::Read : pack::Access::ReadWrite);
    if (registry.find(name)) {
        throw ModdingError(messages::Phrase(messages::kModNameTaken, {name}));
    }
    const ModPlan plan = planMod(pack, patch, options);
    if (!plan.plan.anyRefused() && plan.plan.edits.empty()) {
        // Registered, it would list no record, and its uninstall would take nothing back
        // (the same mod under a second name, or one whose every change the pack holds already).
        throw ModdingError(messages::Phrase(messages::kModChangesNothing, {name}));
    }
    if (checkOnly) {
        return {records::check(pack, plan.plan), false};
    }
    std::vector<InstalledMod> mods = registry.mods();
    const std::string id = nextId(mods);
    mods.push_back({id, name, records::nowUtc()});
    return commitWithRegistry(
        pack, registry, plan, mods,
        {{id + ".vpatch", patchText}, {id + ".effect.vpatch", writePatch(plan.effect)}}, {},
        {records::HistoryWhat::ModsInstall, name, name}, hooks);
}

ModChange uninstallMod(pack::OpenPack& pack, const std::string& name, const ModOptions& options,
                       bool checkOnly, const pack::SaveHooks& hooks) {
    const ModRegistry registry =
        ModRegistry::open(pack, checkOnly ? pack::Access::Read : pack::Access::ReadWrite);
    const InstalledMod* mod = registry.find(name);
    if (!mod) {
        throw ModdingError(messages::Phrase(messages::kNoSuchMod, {name}));
    }
    const ModPlan plan = planMod(pack, reversed(registry.effectOf(*mod)), options);
    if (checkOnly) {
        return {records::check(pack, plan.plan), false};
    }
    std::vector<InstalledMod> mods = registry.mods();
    std::erase(mods, *mod);
    const std::string id = mod->id;
    return commitWithRegistry(pack, registry, plan, mods, {},
                              {id + ".vpatch", id + ".effect.vpatch"},
                              {records::HistoryWhat::ModsUninstall, name, name}, hooks);
}

} // namespace velmo::modding
