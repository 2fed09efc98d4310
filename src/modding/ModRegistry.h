#pragma once

#include "Mods.h"
#include "OpenPack.h"
#include "Patch.h"
#include "Save.h"
#include "Transaction.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo::modding {

// The mods installed in one pack, in the order they were installed (see the notes atop
// ModRegistry.cpp for how it stays in agreement with the pack).
struct InstalledMod {
    std::string id;          // the stem of its files in the registry's folder
    std::string name;        // as the user named it
    std::string installedAt; // UTC, "2026-12-14T21:40:05Z"
    friend bool operator==(const InstalledMod&, const InstalledMod&) = default;
};

class ModRegistry {
public:
    // The registry of `pack` (opened and locked by the caller). With Access::ReadWrite a change
    // that a crash left pending is finished or dropped on disk; with Access::Read it is only
    // taken into account. A ModdingError when the registry cannot be read or a pending change
    // agrees with neither state of the pack.
    [[nodiscard]] static ModRegistry open(pack::OpenPack& pack, pack::Access access);

    [[nodiscard]] const std::vector<InstalledMod>& mods() const { return mods_; }
    [[nodiscard]] const InstalledMod* find(std::string_view name) const;
    // What the mod's install wrote: per record, its text before (old) and after (new).
    [[nodiscard]] std::vector<PatchRecord> effectOf(const InstalledMod& mod) const;
    // The mod's patch as it was given.
    [[nodiscard]] std::string patchOf(const InstalledMod& mod) const;
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

private:
    friend class ModTransaction;
    ModRegistry(pack::OpenPack& pack, std::filesystem::path folder)
        : pack_(&pack), folder_(std::move(folder)) {}
    pack::OpenPack* pack_;
    std::filesystem::path folder_;
    std::vector<InstalledMod> mods_;
};

// Why `name` cannot name a mod (none: it can): it must be valid UTF-8, not empty, hold no control
// characters and no "/", and not start with ".". The name in the phrase is shown with each byte
// that is no UTF-8 as U+FFFD, never raw.
[[nodiscard]] std::optional<messages::Phrase> modNameRefusal(std::string_view name);
// Whether `name` can name a mod (modNameRefusal gives none).
[[nodiscard]] bool isModName(std::string_view name);

// What an install or uninstall did.
struct ModChange {
    records::TransactionReport report;
    bool registered = false; // the registry now shows the change
};

// Merges `patch` into the pack's records and installs it under `name`: one records transaction
// and the registry with it (or, with `checkOnly`, what that would do, writing nothing). Refused
// whole when any record is (a conflict that `options` does not settle). A ModdingError for a
// name already installed, and for a mod that would write no record (every record it changes
// already holds its text: the same mod installed under another name), which is not registered.
[[nodiscard]] ModChange installMod(pack::OpenPack& pack, const std::string& name,
                                   const std::string& patchText,
                                   const std::vector<PatchRecord>& patch, const ModOptions& options,
                                   bool checkOnly, const pack::SaveHooks& hooks = {});

// Restores, key by key, what the mod `name` replaced, where the record still holds the mod's
// value; then drops it from the registry. A ModdingError when no such mod is installed.
[[nodiscard]] ModChange uninstallMod(pack::OpenPack& pack, const std::string& name,
                                     const ModOptions& options, bool checkOnly,
                                     const pack::SaveHooks& hooks = {});

} // namespace velmo::modding
