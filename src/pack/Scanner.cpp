#include "Scanner.h"

#include <algorithm>

namespace velmo::pack {

Scanner::Scanner(Storage& storage, std::int64_t end, std::size_t windowSize)
    : storage_(storage), end_(std::min(end, storage.size())), windowSize_(windowSize) {}

bool Scanner::windowHolds(std::int64_t from, std::size_t length) const {
    return from >= windowStart_ && from + static_cast<std::int64_t>(length) <=
                                       windowStart_ + static_cast<std::int64_t>(window_.size());
}

std::optional<std::int64_t> Scanner::find(std::string_view marker, std::int64_t from) {
    const auto m = static_cast<std::int64_t>(marker.size());
    std::int64_t pos = std::max<std::int64_t>(from, 0);
    while (pos + m <= end_) {
        if (!windowHolds(pos, marker.size())) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(end_ - pos, static_cast<std::int64_t>(windowSize_)));
            window_ = storage_.readUpTo(pos, count);
            windowStart_ = pos;
            if (!windowHolds(pos, marker.size())) {
                return std::nullopt; // the storage ended early
            }
        }
        const std::string_view view(window_);
        const std::size_t hit = view.find(marker, static_cast<std::size_t>(pos - windowStart_));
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
