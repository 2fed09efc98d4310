#pragma once

#include "File.h"
#include "RecordIndex.h"
#include "Storage.h"
#include "SystemCalls.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo::pack {

// Where the rollback journal of a pack whose folder is not writable is kept, unless the
// caller names another folder: the user's state folder.
[[nodiscard]] std::filesystem::path defaultStateDirectory();

struct PackOptions {
    SystemCalls* calls = &SystemCalls::real();
    std::filesystem::path stateDirectory = defaultStateDirectory();
};

// What opening a pack did about a save that an earlier run left unfinished.
struct Recovery {
    enum class Kind {
        RolledBack,       // the record's old bytes were written back
        DiscardedCorrupt, // the journal was incomplete, so the pack had not been touched
        NotApplied,       // the journal belongs to another state of the pack; kept aside
    };
    Kind kind;
    RecordPlace record;            // the record the interrupted save was writing
    std::filesystem::path journal; // for NotApplied: where the journal was kept
    std::string message;           // for the user
};

enum class Access { Read, ReadWrite };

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
    [[nodiscard]] std::uint64_t inode() const { return inode_; }

    // The two places a journal of this pack may be: beside it, or in the state folder.
    [[nodiscard]] std::filesystem::path journalBesidePack() const;
    [[nodiscard]] std::filesystem::path journalInStateDirectory() const;

    // Ends the operation, reporting a failure to close.
    void close();

protected:
    [[nodiscard]] std::string name() const override;

private:
    OpenPack(std::filesystem::path path, File file, Access access, const PackOptions& options);
    void recover();
    File& writer();

    std::filesystem::path path_;
    PackOptions options_;
    File file_;
    std::optional<File> recoveryWriter_; // a read operation that had to roll back a save
    Access access_;
    std::int64_t size_ = 0;
    std::uint64_t inode_ = 0;
    std::vector<Recovery> recoveries_;
};

} // namespace velmo::pack
