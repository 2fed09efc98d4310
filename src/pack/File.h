#pragma once

#include "Catalogue.h"
#include "SystemCalls.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace velmo::pack {

// An open file descriptor, closed when the object goes; every failure is a PackError naming the
// file and the system's reason.
class File {
public:
    // `what` is the caller's word for the file in its refusals (messages::kThePack, kTheJournal).
    static File open(SystemCalls& calls, const std::filesystem::path& path, int flags, mode_t mode,
                     messages::Phrase what);
    // Nothing when the file does not exist; a PackError for any other failure.
    static std::optional<File> openIfExists(SystemCalls& calls, const std::filesystem::path& path,
                                            int flags, messages::Phrase what);
    // `name` inside the folder open as `folder` (see SystemCalls::openAt); the message names
    // the folder's path and the name.
    static File openAt(const File& folder, const std::string& name, int flags, mode_t mode,
                       messages::Phrase what);
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    ~File();

    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer);
    void writeAll(std::int64_t offset, std::span<const char> bytes);
    void sync();
    [[nodiscard]] struct stat status();
    // Throws a PackError unless the descriptor is a regular file (not a FIFO, device or folder).
    struct stat requireRegular();
    // Locks the file: a flock (what other editors take) and an OFD record lock over the whole
    // file (which programs using POSIX fcntl locks see). `Write` takes both exclusively and
    // keeps every other opener out; `Read` takes both shared, so that readers do not exclude
    // one another but a writer waits for them. While another holds a lock in the way, tries
    // again until `wait` has passed, telling `onWaiting` once what it waits for; then a
    // PackLockedError naming the file and, when the system tells, the holder.
    enum class LockMode { Read, Write };
    void lock(LockMode mode, std::chrono::milliseconds wait,
              const std::function<void(const messages::Phrase&)>& onWaiting);
    // Turns a Read lock's flock exclusive (the record lock stays a read lock: the descriptor may
    // be read-only), so that no other reader or writer runs beside a rollback.
    void lockExclusively(std::chrono::milliseconds wait,
                         const std::function<void(const messages::Phrase&)>& onWaiting);
    // On a folder: makes the folder `name` inside it, unless it is there already (then
    // nothing; whether it is a folder shows when it is opened); renames and removes a name
    // inside it (removing one that is not there does nothing). Failures name the path.
    void makeFolder(const std::string& name, const messages::Phrase& what);
    void renameInside(const std::string& from, const std::string& to, const messages::Phrase& what);
    void removeInside(const std::string& name, const messages::Phrase& what);
    // Closes now, reporting a failure (a deferred write error shows up here on some systems).
    void close();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const messages::Phrase& what() const { return what_; }

private:
    File(SystemCalls& calls, std::filesystem::path path, int fd, messages::Phrase what);
    void waitForLock(std::chrono::milliseconds wait,
                     const std::function<void(const messages::Phrase&)>& onWaiting,
                     const std::function<bool()>& tryLock);

    SystemCalls* calls_;
    std::filesystem::path path_;
    int fd_;
    messages::Phrase what_;
};

// Makes a directory entry change (a file created or removed) in `directory` durable; an empty
// path is the current folder.
void syncDirectory(SystemCalls& calls, const std::filesystem::path& directory);

} // namespace velmo::pack
