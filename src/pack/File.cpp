#include "File.h"

#include "PackError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace velmo::pack {

File File::open(SystemCalls& calls, const std::filesystem::path& path, int flags, mode_t mode,
                std::string what) {
    int fd;
    do {
        fd = calls.open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throwSystemError("无法打开" + what, path, errno);
    }
    return File(calls, path, fd, std::move(what));
}

std::optional<File> File::openIfExists(SystemCalls& calls, const std::filesystem::path& path,
                                       int flags, std::string what) {
    int fd;
    do {
        fd = calls.open(path.c_str(), flags, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) {
        return std::nullopt;
    }
    if (fd < 0) {
        throwSystemError("无法打开" + what, path, errno);
    }
    return File(calls, path, fd, std::move(what));
}

File::File(SystemCalls& calls, std::filesystem::path path, int fd, std::string what)
    : calls_(&calls), path_(std::move(path)), fd_(fd), what_(std::move(what)) {}

File::File(File&& other) noexcept
    : calls_(other.calls_), path_(std::move(other.path_)), fd_(other.fd_),
      what_(std::move(other.what_)) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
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

File::~File() {
    if (fd_ >= 0) {
        calls_->close(fd_);
    }
}

std::size_t File::readSome(std::int64_t offset, std::span<char> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n =
            calls_->pread(fd_, buffer.data() + done, buffer.size() - done,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throwSystemError("读取" + what_ + "失败", path_, errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::writeAll(std::int64_t offset, std::span<const char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            calls_->pwrite(fd_, bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throwSystemError("写入" + what_ + "失败", path_, n < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::sync() {
    if (calls_->fsync(fd_) != 0) {
        throwSystemError("无法把" + what_ + "写入磁盘", path_, errno);
    }
}

struct stat File::status() {
    struct stat st {};
    if (calls_->fstat(fd_, &st) != 0) {
        throwSystemError("无法读取" + what_ + "的信息", path_, errno);
    }
    return st;
}

void File::lockExclusive() {
    if (calls_->flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            throw PackLockedError(what_ + " " + displayPath(path_) +
                                  " 正被另一个编辑器使用，请先在那里关闭它");
        }
        throwSystemError("无法锁定" + what_, path_, errno);
    }
}

void File::close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && calls_->close(fd) != 0) {
        throwSystemError("关闭" + what_ + "失败", path_, errno);
    }
}

void syncDirectory(SystemCalls& calls, const std::filesystem::path& directory) {
    File dir = File::open(calls, directory, O_RDONLY | O_DIRECTORY, 0, "文件夹");
    dir.sync();
}

} // namespace velmo::pack
