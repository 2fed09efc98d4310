/*
 * Finds where the records of an inner file start by scanning for text markers, and decodes their
 * names from BIG5. A probe near the front of the file picks the first search position; from there
 * each hit gives a record start, its name position, and the point where the next search resumes.
 * Items and periods share this path and differ in their rules and in how the name is located.
 * Starts are offsets in the pack, not in the inner file.
 */
#include "RecordIndex.h"

#include "CodePage.h"
#include "PackMessages.h"
#include "Scanner.h"

#include <algorithm>
#include <stdexcept>

namespace velmo::pack {
namespace {

struct ScanRules {
    std::string_view probeMarker;
    std::int64_t probeDistance; // from the inner file's start
    std::size_t probeLength;
    std::int64_t startAfterProbeHit;   // from the probe marker's first byte
    std::int64_t startWithoutProbeHit; // from the probe window's start
    std::string_view recordMarker;
    std::size_t nameLength;
    std::int64_t skipAfterName;
};

// When the probe misses, the search begins one byte before the window, at 4599 from the file's
// start.
constexpr ScanRules kItemRules{"[ITEM]", 4600, 100, 0, -1, "[ITEM]", 12, 200};
// A hit resumes 15 bytes after the marker's first byte, 4 past its end; a miss resumes at 16014
// from the file's start.
constexpr ScanRules kPeriodRules{"WISESKILL=8", 16000, 16000, 15, 14, "[", 8, 325};

// An item's second line holds a one- or two-digit number, so its name line starts one byte
// later when the byte after a one-digit value is not the line break.
constexpr std::int64_t kItemBreakAt = 18;
constexpr std::int64_t kItemNameAfterBreak = 25;
constexpr std::int64_t kItemNameOtherwise = 26;
constexpr std::int64_t kPeriodNameAt = 30;

// A name is the bytes up to the first zero byte, cut before the first line break.
std::u16string nameFrom(std::string bytes) {
    // With no zero byte, find gives npos, the largest size_t, so min keeps the full length; the
    // next line relies on the same.
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));
    bytes.resize(std::min(bytes.find_first_of("\r\n"), bytes.size()));
    return encoding::decode(encoding::CodePage::Big5, bytes);
}

// Limits a read to what is left before `end`: with 5 bytes left and 12 wanted it gives 5, and 0
// once `from` is at or past the end.
std::size_t clampedCount(std::int64_t from, std::int64_t end, std::size_t wanted) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(end - from, 0, static_cast<std::int64_t>(wanted)));
}

std::int64_t scanStart(Storage& pack, const FileRange& file, const ScanRules& rules) {
    const std::int64_t probeStart = file.offset + rules.probeDistance;
    const std::string probe =
        pack.readUpTo(probeStart, clampedCount(probeStart, file.end(), rules.probeLength));
    const std::size_t hit = probe.find(rules.probeMarker);
    return hit == std::string::npos
               ? probeStart + rules.startWithoutProbeHit
               : probeStart + static_cast<std::int64_t>(hit) + rules.startAfterProbeHit;
}

// Where the name of the record opening at `opening` starts.
std::int64_t itemNameAt(Scanner& scanner, std::int64_t opening) {
    const bool oneDigit = scanner.bytesAt(opening + kItemBreakAt, 1) == "\r";
    return opening + (oneDigit ? kItemNameAfterBreak : kItemNameOtherwise);
}

// The scanner goes unused, but buildIndex and recordName call either name locator with the same
// arguments.
std::int64_t periodNameAt(Scanner&, std::int64_t opening) {
    return opening + kPeriodNameAt;
}

template <class NameAt>
RecordIndex buildIndex(Storage& pack, const FileRange& file, const ScanRules& rules,
                       RecordNames names, NameAt nameAt) {
    RecordIndex index;
    Scanner scanner(pack, file.end());
    std::int64_t pos = scanStart(pack, file, rules);
    while (const auto opening = scanner.find(rules.recordMarker, pos)) {
        index.starts.push_back(*opening);
        // Needed even when names are not decoded, because the next search position is derived from
        // it.
        const std::int64_t nameStart = nameAt(scanner, *opening);
        const std::size_t nameLength = clampedCount(nameStart, file.end(), rules.nameLength);
        if (names == RecordNames::Decoded) {
            index.names.push_back(nameFrom(scanner.bytesAt(nameStart, nameLength)));
        }
        // Markers inside the name and the skipped bytes start no record, which matters for a
        // period's one-byte "[". An item opening at 1000 with a one-digit value has its name at
        // 1025 and resumes at 1237.
        pos = nameStart + static_cast<std::int64_t>(nameLength) + rules.skipAfterName;
    }
    // The closing entry gives the last record its end, so `starts` is never empty, even when no
    // marker was found.
    index.starts.push_back(file.end());
    return index;
}

template <class NameAt>
std::u16string recordName(Storage& pack, const FileRange& file, const ScanRules& rules,
                          std::int64_t start, NameAt nameAt) {
    Scanner scanner(pack, file.end());
    const std::int64_t nameStart = nameAt(scanner, start);
    return nameFrom(scanner.bytesAt(nameStart, rules.nameLength));
}

} // namespace

messages::Phrase describePlace(const RecordPlace& place) {
    return {messages::kPlace, {std::to_string(place.offset), std::to_string(place.length)}};
}

RecordPlace RecordIndex::place(std::size_t n) const {
    if (n >= count()) {
        throw std::out_of_range("record " + std::to_string(n) + " of " + std::to_string(count()));
    }
    // With starts 100, 400 and 900, record 1 is 500 bytes at 400.
    return {starts[n], starts[n + 1] - starts[n]};
}

RecordIndex buildItemIndex(Storage& pack, const FileRange& itemFile, RecordNames names) {
    checkRange(itemFile, pack.size(), messages::kItemFilePlace);
    return buildIndex(pack, itemFile, kItemRules, names, itemNameAt);
}

RecordIndex buildPeriodIndex(Storage& pack, const FileRange& periodFile, RecordNames names) {
    checkRange(periodFile, pack.size(), messages::kPeriodFilePlace);
    return buildIndex(pack, periodFile, kPeriodRules, names, periodNameAt);
}

// `start` is a record's opening offset as kept in `starts`, so one name can be read without
// rebuilding the index.
std::u16string itemRecordName(Storage& pack, const FileRange& itemFile, std::int64_t start) {
    return recordName(pack, itemFile, kItemRules, start, itemNameAt);
}

std::u16string periodRecordName(Storage& pack, const FileRange& periodFile, std::int64_t start) {
    return recordName(pack, periodFile, kPeriodRules, start, periodNameAt);
}

} // namespace velmo::pack
