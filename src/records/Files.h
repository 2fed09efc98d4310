#pragma once

#include "Catalogue.h"
#include "SystemCalls.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmo::records {

// Every system call below goes through `calls`, the seam tests use to make any of them fail.

// A file that cannot be read or written; the phrase names the file and the reason.
class FileError : public messages::PhraseError {
public:
    using messages::PhraseError::PhraseError;
};

// What the refusals call a file: a name the caller gives (data) or a catalogue entry; none, or
// empty data, is a plain "file".
using FileKind = std::optional<messages::Fact>;

// The whole file. Opened without blocking and refused unless it is a regular file, so that a FIFO
// or a device never hangs the caller. `what` names the kind of file in the message; empty, it is
// a plain "file".
[[nodiscard]] std::string readWholeFile(const std::filesystem::path& path,
                                        const FileKind& what = {},
                                        pack::SystemCalls& calls = pack::SystemCalls::real());

// A regular file read piece by piece, opened as readWholeFile opens it (without blocking, refused
// unless it is a regular file), its failures FileErrors as readWholeFile's.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path, const FileKind& what = {},
                       pack::SystemCalls& calls = pack::SystemCalls::real());
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Its size when it was opened.
    [[nodiscard]] std::int64_t size() const { return size_; }
    // Up to `buffer.size()` bytes at `offset`; fewer only where the file ends.
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer);

private:
    pack::SystemCalls& calls_;
    std::filesystem::path path_;
    FileKind what_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// The same into a buffer of the caller's: `resize(n)` makes the buffer n bytes long, keeping its
// first bytes, and gives where its bytes start. The file is read straight into it at its size
// (no second copy: a 100 MB file costs one pass over fresh memory).
using ResizeBuffer = std::function<char*(std::size_t size)>;
void readWholeFile(const std::filesystem::path& path, const ResizeBuffer& resize,
                   const FileKind& what = {}, pack::SystemCalls& calls = pack::SystemCalls::real());

// A new version of a file, written beside it under a temporary name; commit() puts it in place
// (the old version stays whole until then), and a version never committed is removed. A link
// at `path` is followed: its target is replaced. The new file keeps an existing file's mode.
class StagedFile {
public:
    StagedFile(const std::filesystem::path& path, std::string_view bytes, const FileKind& what = {},
               pack::SystemCalls& calls = pack::SystemCalls::real());
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Renames the new version into place and makes that durable.
    void commit();

private:
    pack::SystemCalls& calls_;
    std::filesystem::path target_;
    std::filesystem::path staged_;
    FileKind what_;
    bool committed_ = false;
};

// Replaces the file whole, or leaves it as it was: a FileError names the file and the reason.
void writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    const FileKind& what = {},
                    pack::SystemCalls& calls = pack::SystemCalls::real());

// Replaces the file whole only while it still holds `expected`; false (and nothing written) when
// it holds anything else. The comparison is made after the new bytes are staged, right before
// they replace the file.
[[nodiscard]] bool replaceFileIfUnchanged(const std::filesystem::path& path,
                                          std::string_view expected, std::string_view bytes,
                                          pack::SystemCalls& calls = pack::SystemCalls::real());

// The SHA-256 of `bytes` as 64 lower-case hex digits: how modding files and patches name a
// record's bytes.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);

} // namespace velmo::records
