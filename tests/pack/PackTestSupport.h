/*
 * Gives the pack tests their scaffolding: throwaway folders, file reads and writes that go round
 * SystemCalls, system calls a test can make fail, and child processes that die or hold locks.
 * InterceptedCalls asks its hook before each call but close and goes on to real() only when the
 * hook returns 0, so a call failed this way leaves the disk untouched. A test that kills a process
 * runs it through inChild() and reads the wait status with killed(). LockHolder finishes its
 * constructor only once another process holds the lock.
 */
#pragma once

#include "FixturePack.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the six X's, so it needs a writable string; the
        // folder it makes is open to its owner only.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // file_size() throws when the file is missing, so a caller never mistakes a missing file for
    // an empty one.
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The files below `folder`, as paths relative to it, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With an error_code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        // is_directory() follows links, so the second test is what lets a link to a folder into
        // the list. Real folders are left out, and an empty one leaves no trace.
        if (!e.is_directory(ignored) || e.is_symlink(ignored)) {
            names.push_back(std::filesystem::relative(e.path(), folder).string());
        }
    }
    // Directory order is unspecified; sorting lets tests compare the list with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string readFileBytes(const std::filesystem::path& path, std::int64_t offset,
                                 std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A read that runs past the end returns what there was: 8 bytes asked for at offset 6 of a
    // 10-byte file give 4.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

inline void writeFileBytes(const std::filesystem::path& path, std::int64_t offset,
                           const std::string& bytes) {
    // Opening for both input and output keeps the rest of the file and does not create a missing
    // one.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The real system calls, except that a test may intercept any of them.
class InterceptedCalls : public velmo::pack::SystemCalls {
public:
    // Called before each call by name ("open", "pwrite", "fsync" ...) with the path and the
    // open flags where there are some; returning an errno value fails the call with it, 0 lets
    // it through.
    std::function<int(const char* call, const char* path, int flags)> intercept =
        [](const char*, const char*, int) {
            return 0;
        };

    int open(const char* path, int flags, mode_t mode) override {
        return fail("open", path, flags) ? -1 : real().open(path, flags, mode);
    }
    // Closing cannot be made to fail, so descriptors are given back even in a test that fails
    // everything else.
    int close(int fd) override { return real().close(fd); }
    ssize_t pread(int fd, void* b, std::size_t n, off_t o) override {
        // Calls by descriptor hand the hook a null path, so a hook must check the call's name
        // before it uses the path.
        return fail("pread", nullptr) ? -1 : real().pread(fd, b, n, o);
    }
    ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
        return fail("pwrite", nullptr) ? -1 : real().pwrite(fd, b, n, o);
    }
    int fsync(int fd) override { return fail("fsync", nullptr) ? -1 : real().fsync(fd); }
    int fstat(int fd, struct stat* st) override {
        return fail("fstat", nullptr) ? -1 : real().fstat(fd, st);
    }
    int fchmod(int fd, mode_t mode) override {
        return fail("fchmod", nullptr) ? -1 : real().fchmod(fd, mode);
    }
    int lstat(const char* path, struct stat* st) override {
        return fail("lstat", path) ? -1 : real().lstat(path, st);
    }
    int flock(int fd, int op) override {
        return fail("flock", nullptr) ? -1 : real().flock(fd, op);
    }
    int fcntlLock(int fd, int command, struct flock* lock) override {
        return fail("fcntl", nullptr) ? -1 : real().fcntlLock(fd, command, lock);
    }
    int unlink(const char* path) override {
        return fail("unlink", path) ? -1 : real().unlink(path);
    }
    int rename(const char* from, const char* to) override {
        return fail("rename", from) ? -1 : real().rename(from, to);
    }
    int renameNoReplace(const char* from, const char* to) override {
        // Reported as "rename" too, with the old name only; a hook cannot tell the two renames
        // apart.
        return fail("rename", from) ? -1 : real().renameNoReplace(from, to);
    }
    int mkdir(const char* path, mode_t mode) override {
        return fail("mkdir", path) ? -1 : real().mkdir(path, mode);
    }
    int getrandom(void* b, std::size_t n) override {
        return fail("getrandom", nullptr) ? -1 : real().getrandom(b, n);
    }
    // Seen by the same names as the calls by path; `path` is the name inside the folder.
    int openAt(int folder, const char* name, int flags, mode_t mode) override {
        return fail("open", name, flags) ? -1 : real().openAt(folder, name, flags, mode);
    }
    int mkdirAt(int folder, const char* name, mode_t mode) override {
        return fail("mkdir", name) ? -1 : real().mkdirAt(folder, name, mode);
    }
    int renameAt(int folder, const char* from, const char* to) override {
        return fail("rename", from) ? -1 : real().renameAt(folder, from, to);
    }
    int unlinkAt(int folder, const char* name) override {
        return fail("unlink", name) ? -1 : real().unlinkAt(folder, name);
    }

private:
    bool fail(const char* call, const char* path, int flags = 0) {
        if (const int error = intercept(call, path, flags); error != 0) {
            // Set after the hook has returned, so nothing the hook does can overwrite the errno
            // the caller will read.
            errno = error;
            return true;
        }
        return false;
    }
};

// Runs `body` in a child process; the child's wait status (exit 3 when `body` threw).
inline int inChild(const std::function<void()>& body) {
    // The child leaves through _exit, which skips destructors and exit handlers; otherwise its
    // copy of a TempDir could delete the folder the parent still uses. A gtest failure recorded in
    // the child does not reach the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

inline bool killed(int status) {
    // WTERMSIG means something only after WIFSIGNALED, so the order matters. A child that exited
    // by itself, even with 3, counts as not killed.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Another process holding a lock on a file until the object goes (or release()): a flock, as
// other editors take, or a POSIX fcntl write lock, as other programs take.
class LockHolder {
public:
    enum class Kind { Flock, SharedFlock, Posix }; // SharedFlock: as another reader does
    LockHolder(const std::filesystem::path& file, Kind kind) {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("pipe");
        }
        // A POSIX lock belongs to a process and never conflicts with that process's own locks, so
        // the holder has to be another one.
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(file.c_str(), O_RDWR);
            // Zeroed start and length with SEEK_SET cover the whole file, however far it grows.
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            const bool locked = kind == Kind::Flock         ? ::flock(fd, LOCK_EX) == 0
                                : kind == Kind::SharedFlock ? ::flock(fd, LOCK_SH) == 0
                                                            : ::fcntl(fd, F_SETLK, &range) == 0;
            (void)!::write(ready[1], locked ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        // Starts as a refusal, so a read that brings nothing is not taken for a lock. The read
        // itself blocks until the child has tried.
        char c = 'n';
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (c != 'y') {
            throw std::runtime_error("the lock holder could not lock");
        }
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The kernel drops the locks when the child dies, and waiting for it means they are gone on
    // return.
    void release() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            // Makes a second call do nothing, so the destructor can follow an explicit release()
            // without signalling a pid that may belong to another process by then.
            pid_ = -1;
        }
    }
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace testsupport
