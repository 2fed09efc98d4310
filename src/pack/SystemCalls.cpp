/*
 * Passes the calls of the interface on to the operating system, through one shared object that
 * real() hands out. Those wrapped in retried are repeated after a signal; the others are made
 * once. Results and errno reach the caller as the system left them, except in renameNoReplace,
 * which has a fallback of its own and can set EEXIST itself.
 */
#include "SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::pack {
namespace {

// The one place a call interrupted by a signal is made again.
template <typename Call> auto retried(Call call) {
    // Only a negative result with EINTR repeats the call. A pwrite cut short after some bytes
    // returns their number instead, so nothing is sent twice here and the caller has to go on from
    // that point.
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) {
            return result;
        }
    }
}

class RealSystemCalls final : public SystemCalls {
public:
    int open(const char* path, int flags, mode_t mode) override {
        // O_CLOEXEC is added whatever flags the caller passes, so that the descriptor is not
        // inherited by a program started later.
        return retried([&] { return ::open(path, flags | O_CLOEXEC, mode); });
    }
    // Never retried: on Linux the descriptor is gone even when close reports EINTR.
    int close(int fd) override { return ::close(fd); }
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
        return retried([&] { return ::pread(fd, buffer, count, offset); });
    }
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
        return retried([&] { return ::pwrite(fd, buffer, count, offset); });
    }
    int fsync(int fd) override {
        return retried([&] { return ::fsync(fd); });
    }
    int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
    int flock(int fd, int operation) override {
        return retried([&] { return ::flock(fd, operation); });
    }
    int fcntlLock(int fd, int command, struct flock* lock) override {
        return retried([&] { return ::fcntl(fd, command, lock); });
    }
    int unlink(const char* path) override { return ::unlink(path); }
    int rename(const char* from, const char* to) override { return std::rename(from, to); }
    int renameNoReplace(const char* from, const char* to) override {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
            return 0;
        }
        // These two errors can mean that the flag is not supported. Anything else, EEXIST
        // included, is the real answer and goes back with errno untouched.
        if (errno != EINVAL && errno != ENOSYS) {
            return -1;
        }
        // A file system without RENAME_NOREPLACE: the caller holds the pack's lock, so only a
        // program that ignores it could put a file at `to` between the check and the rename.
        struct stat existing {};
        // lstat does not follow links, so a link at `to` counts as existing even when it points
        // nowhere.
        if (::lstat(to, &existing) == 0) {
            errno = EEXIST;
            return -1;
        }
        return std::rename(from, to);
    }
    int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
    int openAt(int folder, const char* name, int flags, mode_t mode) override {
        return retried([&] { return ::openat(folder, name, flags | O_CLOEXEC, mode); });
    }
    int mkdirAt(int folder, const char* name, mode_t mode) override {
        return ::mkdirat(folder, name, mode);
    }
    int renameAt(int folder, const char* from, const char* to) override {
        return ::renameat(folder, from, folder, to);
    }
    int unlinkAt(int folder, const char* name) override { return ::unlinkat(folder, name, 0); }
    // The result can be smaller than `count`, so a caller has to compare the two before using the
    // buffer.
    int getrandom(void* buffer, std::size_t count) override {
        return static_cast<int>(retried([&] { return ::getrandom(buffer, count, 0); }));
    }
};

} // namespace

SystemCalls& SystemCalls::real() {
    // Built on first use, and only once even when several threads get here together.
    static RealSystemCalls calls;
    return calls;
}

} // namespace velmo::pack
