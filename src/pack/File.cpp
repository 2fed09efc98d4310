/*
 * Wraps a file descriptor in an owning, movable object and turns failed system calls into
 * exceptions that name the file and its role. The static functions open a descriptor, the other
 * methods work on it, and the destructor or close() gives it back. System calls go through the
 * SystemCalls object passed at opening; File keeps only a pointer to it, so it must outlive the
 * File. Reads and writes take explicit offsets and share no file position. Both locking methods go
 * through waitForLock, which repeats an attempt that does not block until it succeeds or time runs
 * out.
 */
#include "File.h"

#include "PackError.h"
#include "PackMessages.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace velmo::pack {

File File::open(SystemCalls& calls, const std::filesystem::path& path, int flags, mode_t mode,
                messages::Phrase what) {
    const int fd = calls.open(path.c_str(), flags, mode);
    if (fd < 0) {
        throwSystemError(messages::Phrase(messages::kCannotOpenA, {what}), path, errno);
    }
    return File(calls, path, fd, std::move(what));
}

// Only ENOENT gives an empty result; other failures, such as missing permission, still throw. The
// mode is 0, so this is meant for flags without O_CREAT.
std::optional<File> File::openIfExists(SystemCalls& calls, const std::filesystem::path& path,
                                       int flags, messages::Phrase what) {
    const int fd = calls.open(path.c_str(), flags, 0);
    if (fd < 0 && errno == ENOENT) {
        return std::nullopt;
    }
    if (fd < 0) {
        throwSystemError(messages::Phrase(messages::kCannotOpenA, {what}), path, errno);
    }
    return File(calls, path, fd, std::move(what));
}

// The open is relative to the folder's descriptor, so it reaches the folder that was opened even
// if its path has since been renamed. The joined path serves messages and the new File's path_.
File File::openAt(const File& folder, const std::string& name, int flags, mode_t mode,
                  messages::Phrase what) {
    const std::filesystem::path path = folder.path_ / name;
    const int fd = folder.calls_->openAt(folder.fd_, name.c_str(), flags, mode);
    if (fd < 0) {
        throwSystemError(messages::Phrase(messages::kCannotOpenA, {what}), path, errno);
    }
    return File(*folder.calls_, path, fd, std::move(what));
}

void File::makeFolder(const std::string& name, const messages::Phrase& what) {
    // An existing entry is accepted, and EEXIST does not tell whether it is a folder. The
    // process's umask reduces the 0777.
    if (calls_->mkdirAt(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
        throwSystemError(messages::Phrase(messages::kCannotCreateA, {what}), path_ / name, errno);
    }
}

// Both names are relative to this folder. An existing file called `to` is replaced; an error
// message names the target, not the source.
void File::renameInside(const std::string& from, const std::string& to,
                        const messages::Phrase& what) {
    if (calls_->renameAt(fd_, from.c_str(), to.c_str()) != 0) {
        throwSystemError(messages::Phrase(messages::kCannotRenameA, {what}), path_ / to, errno);
    }
}

void File::removeInside(const std::string& name, const messages::Phrase& what) {
    // A name that is already gone counts as removed, so the call can be repeated.
    if (calls_->unlinkAt(fd_, name.c_str()) != 0 && errno != ENOENT) {
        throwSystemError(messages::Phrase(messages::kCannotRemoveA, {what}), path_ / name, errno);
    }
}

File::File(SystemCalls& calls, std::filesystem::path path, int fd, messages::Phrase what)
    : calls_(&calls), path_(std::move(path)), fd_(fd), what_(std::move(what)) {}

File::File(File&& other) noexcept
    : calls_(other.calls_), path_(std::move(other.path_)), fd_(other.fd_),
      what_(std::move(other.what_)) {
    // -1 marks a File that owns nothing; without it both objects would close the same descriptor.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    // Without this check, a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            calls_->close(fd_);
        }
        calls_ = other.calls_;
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        what_ = std::move(other.what_);
        other.fd_ = -1;
    }
    return *this;
}

// A failed close goes unreported here, as a destructor should not throw; call close() first where
// the result matters.
File::~File() {
    if (fd_ >= 0) {
        calls_->close(fd_);
    }
}

// Repeats short reads until the buffer is full or the file ends, so a count below the buffer's
// size means end of file. From offset 4 of a 10-byte file into 8 bytes, pread gives 6, then 0, and
// the result is 6.
std::size_t File::readSome(std::int64_t offset, std::span<char> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n =
            calls_->pread(fd_, buffer.data() + done, buffer.size() - done,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            throwSystemError(messages::Phrase(messages::kCannotReadA, {what_}), path_, errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Continues after short writes. When it throws, part of the bytes may already be in the file.
void File::writeAll(std::int64_t offset, std::span<const char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            calls_->pwrite(fd_, bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        // A write of 0 bytes would repeat forever and sets no errno, so it is reported as EIO.
        if (n <= 0) {
            throwSystemError(messages::Phrase(messages::kCannotWriteA, {what_}), path_,
                             n < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::sync() {
    if (calls_->fsync(fd_) != 0) {
        throwSystemError(messages::Phrase(messages::kCannotSyncA, {what_}), path_, errno);
    }
}

struct stat File::status() {
    struct stat st {};
    if (calls_->fstat(fd_, &st) != 0) {
        throwSystemError(messages::Phrase(messages::kCannotStatA, {what_}), path_, errno);
    }
    return st;
}

// Examines the open descriptor, not the path, so the answer holds for the very file that is read
// later. Whatever is neither a pipe nor a folder is reported as a device.
struct stat File::requireRegular() {
    const struct stat st = status();
    if (!S_ISREG(st.st_mode)) {
        throw PackError(messages::Phrase(messages::kNotRegular,
                                         {what_, displayPath(path_),
                                          S_ISFIFO(st.st_mode)  ? messages::kIsAPipe
                                          : S_ISDIR(st.st_mode) ? messages::kIsAFolder
                                                                : messages::kIsADevice}));
    }
    return st;
}

namespace {

// POSIX lets fcntl report a conflicting lock as EAGAIN or EACCES, so both mean "try again" and not
// failure.
bool heldByAnother(int error) {
    return error == EWOULDBLOCK || error == EAGAIN || error == EACCES;
}

} // namespace

// Takes two locks, because on Linux flock and fcntl locks on a local file do not see each other,
// and other programs may use either. A write lock needs a descriptor open for writing, a read lock
// one open for reading.
void File::lock(LockMode mode, std::chrono::milliseconds wait,
                const std::function<void(const messages::Phrase&)>& onWaiting) {
    const bool writing = mode == LockMode::Write;
    waitForLock(wait, onWaiting, [&] {
        // Zeroed start and length cover the whole file, including what is appended later; OFD
        // calls also require l_pid to be 0.
        struct flock range {};
        range.l_type = static_cast<short>(writing ? F_WRLCK : F_RDLCK);
        range.l_whence = SEEK_SET;
        if (calls_->flock(fd_, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                throwSystemError(messages::Phrase(messages::kCannotLockA, {what_}), path_, errno);
            }
            return false;
        }
        if (calls_->fcntlLock(fd_, F_OFD_SETLK, &range) != 0) {
            if (!heldByAnother(errno)) {
                throwSystemError(messages::Phrase(messages::kCannotLockA, {what_}), path_, errno);
            }
            // The flock stays held here; the next attempt asks for it again on the same
            // descriptor, which succeeds.
            return false;
        }
        return true;
    });
}

// Uses flock alone, so it excludes other flock users, lock() included, but not programs that take
// only fcntl locks. Unlike an fcntl write lock, it also works on a descriptor opened for reading.
void File::lockExclusively(std::chrono::milliseconds wait,
                           const std::function<void(const messages::Phrase&)>& onWaiting) {
    waitForLock(wait, onWaiting, [&] {
        if (calls_->flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                throwSystemError(messages::Phrase(messages::kCannotLockA, {what_}), path_, errno);
            }
            return false;
        }
        return true;
    });
}

// Tries at least once, even with a wait of 0. With 120 ms and a lock that stays held, it tries at
// about 0, 50, 100 and 120 ms and then throws PackLockedError.
void File::waitForLock(std::chrono::milliseconds wait,
                       const std::function<void(const messages::Phrase&)>& onWaiting,
                       const std::function<bool()>& tryLock) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    while (!tryLock()) {
        // Who holds it: a program's POSIX lock tells its process; flock and OFD locks do not.
        messages::Fact holder = "";
        struct flock probe {};
        // Probing as a writer makes shared locks show up too, since they conflict with a write
        // lock.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (calls_->fcntlLock(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK &&
            probe.l_pid > 0) {
            holder = messages::Phrase(messages::kLockHolder, {std::to_string(probe.l_pid)});
        }
        const messages::Phrase heldBy(messages::kInUse, {what_, displayPath(path_), holder});
        if (std::chrono::steady_clock::now() >= deadline) {
            throw PackLockedError(messages::Phrase(messages::kCloseItThere, {heldBy}));
        }
        if (!told && onWaiting) {
            // Sent at most once per wait. Seconds are rounded up, so 1500 ms is announced as 2 and
            // 1000 ms as 1.
            onWaiting(messages::Phrase(messages::kWaitingFor,
                                       {heldBy, std::to_string((wait.count() + 999) / 1000)}));
        }
        told = true;
        // The last sleep is cut to the time left, so that the final attempt falls at the deadline
        // and not up to 50 ms after it.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(50), deadline - std::chrono::steady_clock::now()));
    }
}

void File::close() {
    const int fd = fd_;
    // Cleared before the call, so that the destructor does not close the number again when this
    // throws; by then it may belong to another file. A second close() does nothing.
    fd_ = -1;
    if (fd >= 0 && calls_->close(fd) != 0) {
        throwSystemError(messages::Phrase(messages::kCannotCloseA, {what_}), path_, errno);
    }
}

// Flushes the folder's entries, which an fsync of a file alone need not do after a create or
// rename. An empty path, as parent_path() gives for a bare file name, stands for the current
// folder.
void syncDirectory(SystemCalls& calls, const std::filesystem::path& directory) {
    File dir = File::open(calls, directory.empty() ? std::filesystem::path(".") : directory,
                          O_RDONLY | O_DIRECTORY, 0, messages::kTheFolder);
    dir.sync();
}

} // namespace velmo::pack
