#pragma once

#include "OpenPack.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmo::pack {

// The rollback journal of one save: the old bytes of the whole 4 KiB blocks around the record
// (a torn block can damage bytes beside the record), with where they belong and which pack they
// belong to, under a checksum that also covers a random nonce.
struct Journal {
    std::int64_t packSize = 0;
    std::uint64_t packInode = 0;
    std::uint64_t packFingerprint = 0;
    RecordPlace record;
    std::int64_t blockOffset = 0;
    std::string oldBytes;
};

inline constexpr std::int64_t kJournalBlock = 4096;

// The journal a save of `record` needs, read from the pack as it is now.
[[nodiscard]] Journal journalFor(Storage& pack, std::uint64_t inode, const RecordPlace& record);

// A digest of the start of the pack that leaves out the journal's blocks, to tell a journal's
// own pack from another file of the same size.
[[nodiscard]] std::uint64_t packFingerprint(Storage& pack, std::int64_t skipFrom,
                                            std::int64_t skipLength);

[[nodiscard]] std::string serializeJournal(const Journal& journal, const unsigned char nonce[16]);
// Nothing when the bytes are not a complete journal whose checksum holds.
[[nodiscard]] std::optional<Journal> parseJournal(std::string_view bytes);

[[nodiscard]] std::uint64_t crc64(std::string_view bytes, std::uint64_t crc = 0);

} // namespace velmo::pack
