#include "Scanner.h"

#include <algorithm>

namespace velmo::pack {
namespace {
constexpr std::int64_t kPage = 4096;
} // namespace

Scanner::Scanner(Storage& storage, std::int64_t end, std::size_t windowSize)
    : storage_(storage), end_(std::min(end, storage.size())), windowSize_(windowSize) {}

bool Scanner::windowHolds(std::int64_t from, std::size_t length) const {
    return from >= windowStart_ && from + static_cast<std::int64_t>(length) <=
                                       windowStart_ + static_cast<std::int64_t>(window_.size());
}

std::string Scanner::bytesAt(std::int64_t at, std::size_t count) {
    count = static_cast<std::size_t>(
        std::clamp<std::int64_t>(end_ - at, 0, static_cast<std::int64_t>(count)));
    if (windowHolds(at, count)) {
        return std::string(window_.substr(static_cast<std::size_t>(at - windowStart_), count));
    }
    return storage_.readUpTo(at, count);
}

std::optional<std::int64_t> Scanner::find(std::string_view marker, std::int64_t from) {
    const auto m = static_cast<std::int64_t>(marker.size());
    std::int64_t pos = std::max<std::int64_t>(from, 0);
    while (pos + m <= end_) {
        if (!windowHolds(pos, marker.size())) {
            if (const auto held =
                    storage_.bytesInMemory(pos, static_cast<std::size_t>(end_ - pos))) {
                window_ = *held; // the rest of the range, without a copy
                windowStart_ = pos;
            } else {
                // Reads start on a page boundary, which the kernel copies fastest.
                std::int64_t start = pos / kPage * kPage;
                if (pos - start + m > static_cast<std::int64_t>(windowSize_)) {
                    start = pos;
                }
                const auto count = static_cast<std::size_t>(
                    std::min<std::int64_t>(end_ - start, static_cast<std::int64_t>(windowSize_)));
                // The buffer is reused, and never cleared: zero-filling it would cost as much as
                // the read.
                if (!buffer_) {
                    buffer_ = std::make_unique_for_overwrite<char[]>(windowSize_);
                }
                window_ = std::string_view(
                    buffer_.get(), storage_.readSome(start, std::span(buffer_.get(), count)));
                windowStart_ = start;
            }
            if (!windowHolds(pos, marker.size())) {
                return std::nullopt; // the storage ended early
            }
        }
        const std::size_t hit = window_.find(marker, static_cast<std::size_t>(pos - windowStart_));
        if (hit != std::string_view::npos) {
            return windowStart_ + static_cast<std::int64_t>(hit);
        }
        // Go on where a marker could still start: it may straddle the window's end.
        pos = windowStart_ + static_cast<std::int64_t>(window_.size()) - (m - 1);
        if (windowStart_ + static_cast<std::int64_t>(window_.size()) >= end_) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace velmo::pack
