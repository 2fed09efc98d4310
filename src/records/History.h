#pragma once

#include "OpenPack.h"
#include "PackRecords.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pack's history: every committed write of records, with each record's bytes before and
// after, kept in the pack's state folder (see the notes atop History.cpp).
namespace velmo::records {

// What made a write.
enum class HistoryWhat {
    Editor,
    Table,
    Import,
    ImportAll,
    ImportTable,
    Apply,
    ModsInstall,
    ModsUninstall,
    Restore,
    Revert,
    Back,
    Update,
    Mark, // a named checkpoint: no records
};
// "editor", "import-all", "mods-install" …
[[nodiscard]] std::string_view toString(HistoryWhat what);
[[nodiscard]] std::optional<HistoryWhat> parseHistoryWhat(std::string_view text);

// What a write is, for the pack's history: every caller of records::commit says it.
struct HistoryNote {
    HistoryWhat what = HistoryWhat::Editor;
    std::string label; // UTF-8: the record's name, the file, the mod
    // mods-install: the mod it installs (its entry is never pruned while the mod is installed);
    // mods-uninstall: the mod whose install entry it lets go.
    std::string mod = {};
};

// How much history a pack keeps: the newest entries, pruned oldest first.
struct HistoryLimits {
    std::int64_t entries = 10000;
    std::int64_t bytes = std::int64_t{256} << 20;
};

// One record of an entry.
struct HistoryRecord {
    RecordId id;
    std::u16string name;
    pack::RecordPlace place;
    std::string before; // its bytes before the write
    std::string after;  // and after it
};

// One entry, as listed.
struct HistoryEntry {
    std::int64_t id = 0;
    std::string when; // UTC, "2027-01-03T08:05:09Z"
    HistoryWhat what = HistoryWhat::Editor;
    std::string label;
    std::string mod;
    bool installedMod = false; // a mod's install entry while the mod is installed
    std::vector<RecordId> records;
};

// The pack's own folder in the state folder, named by the pack file's device and inode: every
// name of the file (links, renames) finds it. Made with its parents (mode 0700) when `make`;
// nothing when it is not there and not to be made. A folder an earlier file with the same device
// and inode left (another birth time) is set aside as DEVICE-INODE.earlier-TIME first. A
// PackError when it cannot be made or is not this user's own folder.
[[nodiscard]] std::optional<std::filesystem::path> packStateFolder(pack::OpenPack& pack, bool make);
// Where that folder is, whether or not it is there.
[[nodiscard]] std::filesystem::path packStateFolderPath(const pack::OpenPack& pack);

// Makes `folder` and the folders above it that are missing, each mode 0700 and flushed into its
// parent; `top` (the state folder) and every folder made below it must be this user's own.
void makeOwnFolders(pack::SystemCalls& calls, const std::filesystem::path& top,
                    const std::filesystem::path& folder);

class HistoryStore;

// The history of one pack, opened by the caller under the pack's lock. An entry left pending by
// an interrupted write is settled against the pack as it is opened (notes 4, 5).
class History {
public:
    // Nothing when the pack has no history yet and `make` is false.
    [[nodiscard]] static std::optional<History> open(pack::OpenPack& pack, bool make);
    History(History&&) noexcept;
    History& operator=(History&&) noexcept;
    ~History();

    // Newest first; at most `limit` entries (0: all).
    [[nodiscard]] std::vector<HistoryEntry> list(std::size_t limit = 0) const;
    [[nodiscard]] std::optional<HistoryEntry> entry(std::int64_t id) const;
    [[nodiscard]] std::vector<HistoryRecord> records(std::int64_t id) const;
    // The newest mark of that name.
    [[nodiscard]] std::optional<HistoryEntry> mark(std::string_view name) const;
    // Whether the pack no longer holds what the newest entry with records wrote (another
    // program changed or replaced it since).
    [[nodiscard]] bool changedElsewhere() const;

    // A checkpoint: an entry without records. Its id.
    std::int64_t addMark(const std::string& name);
    // The pack's bounds (a setting kept with its history; HistoryLimits' defaults until set),
    // applied at once when set.
    [[nodiscard]] HistoryLimits limits() const;
    void setLimits(const HistoryLimits& limits);
    // Keeps the newest `keep` entries (an installed mod's entry always); how many went.
    std::int64_t prune(std::int64_t keep);

    // The write protocol of records::commit (notes 1–3): the entry made durable as pending,
    // then, once the pack's save returned, kept (written) or dropped.
    [[nodiscard]] std::int64_t begin(const HistoryNote& note,
                                     const std::vector<HistoryRecord>& records);
    void finish(std::int64_t id, bool written);

private:
    explicit History(std::unique_ptr<HistoryStore> store);
    std::unique_ptr<HistoryStore> store_;
};

// Now, in UTC, as the history and the mods registry write times: "2027-01-03T08:52:50Z".
[[nodiscard]] std::string nowUtc();

} // namespace velmo::records
