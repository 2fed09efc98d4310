/*
 * Reads files whole or in pieces, replaces them with new versions, and hashes bytes. Both
 * whole-file readers rest on InputFile, the string one by lending its string as the other's
 * buffer. Both writers rest on StagedFile: its constructor writes and flushes a temporary file
 * beside the target, and commit renames that file over the target, which stays untouched until
 * then. Opening, reading, writing and renaming go through the SystemCalls the caller passes, and
 * the failures reported from them become FileErrors thrown by fail.
 */
#include "Files.h"

#include "RecordMessages.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <nettle/sha2.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo::records {
namespace {

// Closes a descriptor when it goes.
class Descriptor {
public:
    Descriptor(pack::SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            calls_.close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now; the error a deferred write reports shows here.
    [[nodiscard]] int close() {
        const int result = calls_.close(fd_);
        // Forgotten even when the close failed, so that the destructor does not close the number
        // again: by then it may belong to another open file.
        fd_ = -1;
        return result;
    }

private:
    pack::SystemCalls& calls_;
    int fd_;
};

// The data pointer is null for a kind that carries no text of its own, so it is tested before the
// text is looked at.
messages::Fact kindOf(const FileKind& what) {
    const bool plain = !what || (what->data() != nullptr && what->data()->empty());
    return plain ? messages::Fact(messages::kAFile) : *what;
}

[[noreturn]] void fail(const messages::Message& message, const FileKind& what,
                       const std::filesystem::path& path, messages::Fact reason) {
    throw FileError(messages::Phrase(message, {kindOf(what), path.string(), std::move(reason)}));
}

[[noreturn]] void failWithErrno(const messages::Message& message, const FileKind& what,
                                const std::filesystem::path& path, int error) {
    fail(message, what, path, messages::SystemReason{error});
}

// One pwrite may take only part of the bytes, so the loop goes on with the rest: of 10 bytes, a
// call that writes 4 leaves 6 to be written at offset 4.
void writeAll(pack::SystemCalls& calls, int fd, std::string_view bytes, const FileKind& what,
              const std::filesystem::path& path) {
    off_t at = 0;
    while (!bytes.empty()) {
        const ssize_t n = calls.pwrite(fd, bytes.data(), bytes.size(), at);
        if (n <= 0) {
            // A call that returns 0 sets no errno, so EIO stands in for the reason; going on
            // instead could loop forever.
            failWithErrno(messages::kCannotWrite, what, path, n < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
}

// Flushes the folder that holds `path`, so that a rename in it is durable.
void syncFolderOf(pack::SystemCalls& calls, const std::filesystem::path& path) {
    // A bare name such as "a.txt" has no parent path, and an empty path cannot be opened; its
    // folder is the current one.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const Descriptor fd(calls, calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0));
    // A failure here is not reported: the rename has already taken place.
    if (fd.get() >= 0) {
        (void)calls.fsync(fd.get());
    }
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path, const FileKind& what,
                     pack::SystemCalls& calls)
    : calls_(calls), path_(path), what_(what),
      fd_(calls.open(path.c_str(), O_RDONLY | O_NONBLOCK, 0)) {
    if (fd_ < 0) {
        failWithErrno(messages::kCannotOpen, what, path, errno);
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer is about the very file that will
    // be read. As a constructor that throws runs no destructor, each refusal below closes the
    // descriptor itself.
    if (calls.fstat(fd_, &status) != 0) {
        // Kept before the close, which may change errno.
        const int error = errno;
        calls.close(fd_);
        failWithErrno(messages::kCannotOpen, what, path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        calls.close(fd_);
        fail(messages::kCannotOpen, what, path, messages::kNotARegularFile);
    }
    size_ = status.st_size;
}

InputFile::~InputFile() {
    calls_.close(fd_);
}

// Repeats pread until the buffer is full or a call returns 0 at the file's end, so a short read in
// between is not taken for the end.
std::size_t InputFile::readSome(std::int64_t offset, std::span<char> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = calls_.pread(fd_, buffer.data() + done, buffer.size() - done,
                                       static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            failWithErrno(messages::kCannotRead, what_, path_, errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void readWholeFile(const std::filesystem::path& path, const ResizeBuffer& resize,
                   const FileKind& what, pack::SystemCalls& calls) {
    InputFile file(path, what, calls);
    std::size_t size = static_cast<std::size_t>(file.size());
    char* bytes = resize(size);
    std::size_t done = file.readSome(0, std::span(bytes, size));
    // A file that grew since its size was read: the rest is appended piece by piece.
    char more[64 * 1024];
    // Entered only when the first read filled the buffer. A file of 100 bytes that grew to 150
    // gives 50 more here, then 0, which ends the loop. A file that reports size 0 yet has content,
    // as those in /proc do, is read wholly by this loop.
    while (done == size) {
        const std::size_t n = file.readSome(static_cast<std::int64_t>(done), std::span(more));
        if (n == 0) {
            break;
        }
        size += n;
        // Growing the buffer may move it, so its start is taken anew before the copy.
        bytes = resize(size);
        std::memcpy(bytes + done, more, n);
        done += n;
    }
    // Cuts the buffer to what was read when the file shrank: a size of 100 with 80 bytes read ends
    // at 80.
    resize(done);
}

std::string readWholeFile(const std::filesystem::path& path, const FileKind& what,
                          pack::SystemCalls& calls) {
    std::string bytes;
    readWholeFile(
        path,
        [&bytes](std::size_t size) {
            bytes.resize(size);
            return bytes.data();
        },
        what, calls);
    return bytes;
}

StagedFile::StagedFile(const std::filesystem::path& path, std::string_view bytes,
                       const FileKind& what, pack::SystemCalls& calls)
    : calls_(calls), what_(what) {
    std::error_code error;
    // A link is followed, so that the file it names is replaced and the link stays.
    target_ =
        std::filesystem::is_symlink(path, error) ? std::filesystem::canonical(path, error) : path;
    // When the path cannot be looked up or resolved, it is used as given.
    if (error || target_.empty()) {
        target_ = path;
    }
    // target_ is no link (any was followed above), so lstat sees the file itself.
    struct stat existing {};
    const bool exists = calls_.lstat(target_.c_str(), &existing) == 0;
    std::random_device random;
    int fd = -1;
    // A name already taken gives EEXIST and another random one is tried, 16 at most; a different
    // error ends the attempts at once. The suffix for 0x1a2b is ".00001a2b.new". The staged file
    // shares the target's folder because a rename cannot cross file systems.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.new", static_cast<unsigned>(random()));
        staged_ = target_;
        staged_ += suffix;
        fd = calls_.open(staged_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int why = errno;
            staged_.clear();
            failWithErrno(messages::kCannotWrite, what_, target_, why);
        }
    }
    if (fd < 0) {
        staged_.clear();
        failWithErrno(messages::kCannotWrite, what_, target_, EEXIST);
    }
    // A constructor that throws runs no destructor: a version that could not be written whole is
    // removed here.
    try {
        Descriptor file(calls_, fd);
        // The mode given to open is narrowed by the umask; fchmod is not, so the old file's
        // permission bits carry over as they are.
        if (exists) {
            (void)calls_.fchmod(file.get(), existing.st_mode & 07777);
        }
        writeAll(calls_, file.get(), bytes, what_, target_);
        // The bytes are flushed before commit can rename them, so that a crash cannot leave the
        // target's name on unwritten content. If the flush fails, the close is left to the
        // descriptor's destructor, which runs before the handler below unlinks the file.
        if (calls_.fsync(file.get()) != 0 || file.close() != 0) {
            failWithErrno(messages::kCannotWrite, what_, target_, errno);
        }
    } catch (...) {
        calls_.unlink(staged_.c_str());
        throw;
    }
}

StagedFile::~StagedFile() {
    if (!committed_ && !staged_.empty()) {
        calls_.unlink(staged_.c_str());
    }
}

void StagedFile::commit() {
    if (calls_.rename(staged_.c_str(), target_.c_str()) != 0) {
        failWithErrno(messages::kCannotWrite, what_, target_, errno);
    }
    // Set only after the rename worked: if it fails, the destructor still removes the staged file.
    committed_ = true;
    syncFolderOf(calls_, target_);
}

void writeWholeFile(const std::filesystem::path& path, std::string_view bytes, const FileKind& what,
                    pack::SystemCalls& calls) {
    StagedFile(path, bytes, what, calls).commit();
}

bool replaceFileIfUnchanged(const std::filesystem::path& path, std::string_view expected,
                            std::string_view bytes, pack::SystemCalls& calls) {
    StagedFile staged(path, bytes, {}, calls);
    try {
        // Only this read is guarded: a file that is absent or unreadable counts as changed, while
        // failures to stage or commit still reach the caller. On either false return, the
        // destructor of `staged` removes the new version.
        if (readWholeFile(path, {}, calls) != expected) {
            return false;
        }
    } catch (const FileError&) {
        return false;
    }
    staged.commit();
    return true;
}

// Nettle's SHA-256 uses the processor's SHA instructions where it has them: as fast as OpenSSL's
// and several times faster than Qt's QCryptographicHash, and Nettle is a small library, cheap
// for a short-lived process to load.
std::string sha256Hex(std::string_view bytes) {
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    sha256_digest(&context, digest.size(), digest.data());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // Each byte gives two digits, the high half first: 0xAF becomes "af", and the 32 bytes
        // fill all 64 places.
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return hex;
}

} // namespace velmo::records
