#pragma once

#include "Storage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::pack {

// Forward search for a marker over [from, end) of a storage, through a window of large reads:
// one pass reads each byte about once, however the markers fall across reads. 256 KiB windows
// stay in the processor's cache, with room for a second pack's bytes compared with them: index
// builds and pack diffs measured faster with them than with 1 MiB windows.
class Scanner {
public:
    Scanner(Storage& storage, std::int64_t end, std::size_t windowSize = 1u << 18);
    Scanner(const Scanner&) = delete; // the window may view the scanner's own buffer
    Scanner& operator=(const Scanner&) = delete;

    // The offset of the first occurrence of `marker` that starts at or after `from` and lies
    // wholly before the end.
    [[nodiscard]] std::optional<std::int64_t> find(std::string_view marker, std::int64_t from);

    // Up to `count` bytes at `at`, but not past the end: from the window when it holds them, so
    // that a record's name costs no read of its own.
    [[nodiscard]] std::string bytesAt(std::int64_t at, std::size_t count);

private:
    [[nodiscard]] bool windowHolds(std::int64_t from, std::size_t length) const;

    Storage& storage_;
    std::int64_t end_;
    std::size_t windowSize_;
    std::unique_ptr<char[]> buffer_; // windowSize_ bytes, for a window the storage must copy
    std::string_view window_;        // the storage's bytes from windowStart_
    std::int64_t windowStart_ = 0;
};

} // namespace velmo::pack
