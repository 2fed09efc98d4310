#pragma once

#include "RecordIndex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::pack {

inline constexpr std::int64_t kJournalBlock = 4096;
inline constexpr std::int64_t kSector = 512;

// How one 512-byte sector of the pack looked before and after the save: hashes (CRC-64/XZ) of
// its old and its new bytes.
struct SectorHashes {
    std::uint64_t oldHash = 0;
    std::uint64_t newHash = 0;
    friend bool operator==(const SectorHashes&, const SectorHashes&) = default;
};

// A run of whole 4 KiB blocks of the pack (the last one may end with the pack) that the save
// rewrites: their old bytes, and per sector the hashes of the old and the new bytes.
struct JournalBlock {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::string oldBytes; // empty in a journal whose body could not be read
    std::vector<SectorHashes> sectors;
};

// The rollback journal of one save of one or more records: which file it belongs to (device,
// inode and size), the records it writes, and the blocks around them. A torn block can damage
// bytes beside a record, so whole blocks are kept.
struct Journal {
    std::uint64_t packDevice = 0;
    std::uint64_t packInode = 0;
    std::int64_t packSize = 0;
    std::vector<RecordPlace> records;
    std::vector<JournalBlock> blocks;
};

// The block run at `offset` whose bytes are `oldBytes` now and `newBytes` after the save.
[[nodiscard]] JournalBlock journalBlock(std::int64_t offset, std::string oldBytes,
                                        std::string_view newBytes);

// Where a sector of the pack stands against a journal block: `now` is what the pack holds there.
enum class SectorState { Old, New, Other };
[[nodiscard]] SectorState sectorState(const JournalBlock& block, std::size_t sector,
                                      std::string_view now);

// Where the journal that will be at `journal` is written until it is durable.
[[nodiscard]] std::filesystem::path unfinishedJournalPath(const std::filesystem::path& journal);

[[nodiscard]] std::string serializeJournal(const Journal& journal, const unsigned char nonce[16]);

// What a journal file's bytes still tell.
struct JournalReading {
    // Where the old bytes of the first block start in the file.
    std::int64_t bodyOffset = 0;
    enum class State {
        Whole,       // every checksum holds
        HeaderOnly,  // the header (file, records, blocks, sector hashes) holds; the old bytes not
        Unreadable,  // not even the header holds; `journal` has what could be read, unverified
        OlderFormat, // a whole journal of the first format (no sector hashes): `journal` has
                     // the file, the record and the block's old bytes, and no sector hashes
    };
    State state = State::Unreadable;
    Journal journal;
};
[[nodiscard]] JournalReading readJournal(std::string_view bytes);

// Reads up to `buffer.size()` bytes of a journal file from `offset`; fewer only at its end.
using JournalReader = std::function<std::size_t(std::int64_t offset, std::span<char> buffer)>;
// Reads a journal file of `size` bytes through `read` in pieces, so that a journal as large as
// the pack needs little memory: everything readJournal checks is checked, but the blocks' old
// bytes are not kept (`oldBytes` stays empty); they lie in the file from `bodyOffset` on, block
// after block, for the caller to read again when it applies them.
[[nodiscard]] JournalReading scanJournal(const JournalReader& read, std::int64_t size);
// The journal when the bytes are a complete journal whose checksums hold.
[[nodiscard]] std::optional<Journal> parseJournal(std::string_view bytes);

// CRC-64/XZ of `bytes`, continuing from `crc` (the value for the bytes before them).
[[nodiscard]] std::uint64_t crc64(std::string_view bytes, std::uint64_t crc = 0);

} // namespace velmo::pack
