#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmo::pack {

// A half-open range [first, second) of offsets (bytes or blocks).
using Range = std::pair<std::int64_t, std::int64_t>;

// The ranges sorted, with every two that overlap or touch joined into one.
[[nodiscard]] inline std::vector<Range> mergedRanges(std::vector<Range> ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

} // namespace velmo::pack
