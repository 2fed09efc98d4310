#pragma once

#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace velmo::pack {

// The system calls the pack and the records' files make, behind one seam so that tests can make any
// of them fail. Each has the POSIX contract: -1 and errno on failure. The real ones retry a call
// that a signal interrupted (EINTR), so no caller needs to.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
    virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
    virtual int fsync(int fd) = 0;
    virtual int fstat(int fd, struct stat* status) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int lstat(const char* path, struct stat* status) = 0;
    virtual int flock(int fd, int operation) = 0;
    // fcntl with a record lock command (F_OFD_SETLK, F_OFD_GETLK, F_GETLK).
    virtual int fcntlLock(int fd, int command, struct flock* lock) = 0;
    virtual int unlink(const char* path) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    // rename that fails with EEXIST instead of replacing a file already at `to`.
    virtual int renameNoReplace(const char* from, const char* to) = 0;
    virtual int mkdir(const char* path, mode_t mode) = 0;
    // The same inside the folder open as `folder`: `name` is taken from there, so that nothing
    // done to the path leading to the folder after it was opened can send the call elsewhere.
    virtual int openAt(int folder, const char* name, int flags, mode_t mode) = 0;
    virtual int mkdirAt(int folder, const char* name, mode_t mode) = 0;
    virtual int renameAt(int folder, const char* from, const char* to) = 0;
    virtual int unlinkAt(int folder, const char* name) = 0;
    virtual int getrandom(void* buffer, std::size_t count) = 0;

    // The operating system itself.
    [[nodiscard]] static SystemCalls& real();
};

} // namespace velmo::pack
