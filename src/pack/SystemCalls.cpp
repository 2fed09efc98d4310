#include "SystemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

namespace velmo::pack {
namespace {

class RealSystemCalls final : public SystemCalls {
public:
    int open(const char* path, int flags, mode_t mode) override {
        return ::open(path, flags | O_CLOEXEC, mode);
    }
    int close(int fd) override { return ::close(fd); }
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
        return ::pread(fd, buffer, count, offset);
    }
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
        return ::pwrite(fd, buffer, count, offset);
    }
    int fsync(int fd) override { return ::fsync(fd); }
    int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    int unlink(const char* path) override { return ::unlink(path); }
    int rename(const char* from, const char* to) override { return std::rename(from, to); }
    int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
    int getrandom(void* buffer, std::size_t count) override {
        return static_cast<int>(::getrandom(buffer, count, 0));
    }
};

} // namespace

SystemCalls& SystemCalls::real() {
    static RealSystemCalls calls;
    return calls;
}

} // namespace velmo::pack
