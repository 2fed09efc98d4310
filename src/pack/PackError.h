#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace velmo::pack {

// Any failure to read, write or make sense of a pack. The message is complete as it stands: it
// names the file (native separators) and, for a failed system call, the system's reason.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A system call failed; `error()` is its errno value.
class PackSystemError : public PackError {
public:
    PackSystemError(const std::string& message, int error) : PackError(message), error_(error) {}
    [[nodiscard]] int error() const { return error_; }

private:
    int error_;
};

// The pack is held by another editor (or another operation of this one).
class PackLockedError : public PackError {
public:
    using PackError::PackError;
};

// A save failed before its commit point and even putting the old bytes back failed: the journal
// is kept, and the next open of the pack restores the records.
class PackRestorePendingError : public PackError {
public:
    using PackError::PackError;
};

[[nodiscard]] std::string displayPath(const std::filesystem::path& path);

// "<what> <file>：<system reason>" for the errno value `error`.
[[noreturn]] void throwSystemError(const std::string& what, const std::filesystem::path& path,
                                   int error);

} // namespace velmo::pack
