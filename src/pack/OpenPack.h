#pragma once

#include "Catalogue.h"
#include "File.h"
#include "RecordIndex.h"
#include "Storage.h"
#include "SystemCalls.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::pack {

struct JournalReading;

// Where the rollback journal of a pack whose folder is not writable is kept, unless the
// caller names another folder: the user's state folder ($XDG_STATE_HOME/velmo,
// ~/.local/state/velmo, else velmo-UID in the temporary folder).
[[nodiscard]] std::filesystem::path defaultStateDirectory();

struct PackOptions {
    SystemCalls* calls = &SystemCalls::real();
    std::filesystem::path stateDirectory = defaultStateDirectory();
    // How long to wait for another editor or program to release the pack; 0 refuses at once.
    std::chrono::milliseconds lockWait{0};
    // Told once, before waiting, what the wait is for.
    std::function<void(const messages::Phrase&)> onWaiting;
};

// What opening a pack did about a save that an earlier run left unfinished.
struct Recovery {
    enum class Kind {
        RolledBack, // the records hold their old bytes again (written back, or never changed)
        NotApplied, // the journal does not fit the pack as it is now, or is not trusted; the pack
                    // is untouched and the journal kept (aside as .unapplied, or where it was)
        Damaged,    // the journal fails its checksum; kept aside as .damaged, the pack untouched;
                    // the message says whether the records may be partly written
    };
    Kind kind;
    RecordPlace record;            // the (first) record the interrupted save was writing
    std::filesystem::path journal; // where the journal is now (kept aside), or was (removed)
    messages::Phrase message;      // for the user
    std::vector<RecordPlace> records = {}; // every record of the interrupted save
};

enum class Access { Read, ReadWrite };

// Throws a PackError saying why unless `folder` is a folder itself (not a link to one), owned by
// this user and closed to everyone else (mode 0700): only such a folder may hold journals that
// are applied to a pack.
void requireOwnFolder(SystemCalls& calls, const std::filesystem::path& folder);

// A pack opened for one operation: locked against every other opener for as long as the object
// lives, and brought back to a consistent state first if an earlier save was interrupted.
class OpenPack final : public Storage {
public:
    [[nodiscard]] static OpenPack open(const std::filesystem::path& path, Access access,
                                       const PackOptions& options = {});

    [[nodiscard]] std::int64_t size() const override { return size_; }
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer) override;
    void write(std::int64_t offset, std::span<const char> bytes) override;
    void flush() override;

    [[nodiscard]] const std::vector<Recovery>& recoveries() const { return recoveries_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const PackOptions& options() const { return options_; }
    [[nodiscard]] std::uint64_t device() const { return device_; }
    [[nodiscard]] std::uint64_t inode() const { return inode_; }
    // More than one name (hard links) leads to the file.
    [[nodiscard]] bool hasOtherNames() const { return links_ > 1; }

    // The two places a journal of this pack may be, whatever name the pack was opened by:
    // beside its canonical path, or in the state folder under its device and inode.
    [[nodiscard]] std::filesystem::path journalBesidePack() const;
    [[nodiscard]] std::filesystem::path journalInStateDirectory() const;
    // The same two places for another file that belongs with the pack (its installed mods):
    // its canonical path followed by `suffix`, or `folder` in the state folder, then the pack's
    // device and inode followed by `suffix`.
    [[nodiscard]] std::filesystem::path besidePack(std::string_view suffix) const;
    [[nodiscard]] std::filesystem::path inStateDirectory(std::string_view folder,
                                                         std::string_view suffix) const;

    [[nodiscard]] messages::Phrase name() const override;

    // Ends the operation, reporting a failure to close.
    void close();

private:
    OpenPack(std::filesystem::path path, File file, Access access, const PackOptions& options);
    [[nodiscard]] bool mayNeedRecovery() const;
    void recover();
    void recoverFrom(const std::filesystem::path& journalPath, bool inStateDirectory);
    void restoreBlocks(File& journalFile, const JournalReading& reading);
    void removeUnfinishedJournal(const std::filesystem::path& journalPath,
                                 bool inStateDirectory) noexcept;
    File& writer();

    std::filesystem::path path_;
    std::filesystem::path canonical_;
    PackOptions options_;
    File file_;
    std::optional<File> recoveryWriter_; // a read operation that had to roll back a save
    Access access_;
    std::int64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::uint64_t owner_ = 0;
    std::uint64_t links_ = 1;
    std::vector<Recovery> recoveries_;
};

} // namespace velmo::pack
