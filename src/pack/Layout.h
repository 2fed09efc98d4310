#pragma once

#include "Catalogue.h"
#include "Storage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::pack {

// The pack's directory lies somewhere after this offset; the scan for it starts here.
inline constexpr std::int64_t kDirectoryScanStart = 116393713;
// A name in the directory beside the item file's entry; the scan looks for it.
inline constexpr std::string_view kDirectoryMarker = "Velmo.ini";
inline constexpr int kPeriodCount = 5;

// Where an inner file lies in the pack.
struct FileRange {
    std::int64_t offset = 0;
    std::int64_t size = 0;

    [[nodiscard]] std::int64_t end() const { return offset + size; }
    friend bool operator==(const FileRange&, const FileRange&) = default;
};

// The six inner files the editor works on.
struct PackLayout {
    FileRange item;
    std::array<FileRange, kPeriodCount> periods; // periods[0] is period 1
    friend bool operator==(const PackLayout&, const PackLayout&) = default;
};

// Finds the directory: the first "Velmo.ini" at or after kDirectoryScanStart, and the six
// (size, offset) pairs at fixed distances from it. Nothing when the pack has no such name.
// A PackError when the directory is cut short or gives a range outside the pack.
[[nodiscard]] std::optional<PackLayout> locateDirectory(Storage& pack);

// Offsets and sizes are signed 32-bit numbers, and may come from a settings file a user edits:
// a PackError (naming `what`) unless the range is one the pack really holds.
void checkRange(const FileRange& range, std::int64_t packSize, const messages::Phrase& what);

// The Chinese name of each period, in order.
// The period's name (1-based), in the language of the message it is shown in.
[[nodiscard]] const messages::Message& periodName(int period);

} // namespace velmo::pack
