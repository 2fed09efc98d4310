/*
 * Builds strict and lenient reads on the one virtual call readSome, and supplies a storage that
 * lives in a string. A short count from readSome becomes a PackError in readExactly and read, but
 * merely a shorter string in readUpTo. The in-memory storage counts offsets from its base and
 * never grows: its end stays where the constructor put it, and a write has to land wholly on bytes
 * it holds.
 */
#include "Storage.h"

#include "PackError.h"
#include "PackMessages.h"

#include <algorithm>
#include <cstring>

namespace velmo::pack {

void Storage::readExactly(std::int64_t offset, std::span<char> buffer) {
    const std::size_t got = readSome(offset, buffer);
    if (got != buffer.size()) {
        throw PackError(messages::Phrase(
            messages::kShortRead,
            {name(), std::to_string(offset), std::to_string(buffer.size()), std::to_string(got)}));
    }
}

std::string Storage::read(std::int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    readExactly(offset, bytes);
    return bytes;
}

std::string Storage::readUpTo(std::int64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    bytes.resize(readSome(offset, bytes));
    return bytes;
}

MemoryStorage::MemoryStorage(std::string bytes, std::int64_t base)
    : bytes_(std::move(bytes)), base_(base) {}

std::int64_t MemoryStorage::size() const {
    return base_ + static_cast<std::int64_t>(bytes_.size());
}

std::size_t MemoryStorage::readSome(std::int64_t offset, std::span<char> buffer) {
    if (offset < 0 || offset >= size()) {
        return 0;
    }
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::int64_t>(size() - offset, buffer.size()));
    // The part of the range below the base is zeroed and the rest copied. With base 100 and 10
    // bytes held, reading 8 at offset 95 gives count 8 and zeros 5, then 3 bytes from the start of
    // bytes_.
    const auto zeros = static_cast<std::size_t>(
        std::clamp<std::int64_t>(base_ - offset, 0, static_cast<std::int64_t>(count)));
    std::memset(buffer.data(), 0, zeros);
    if (count > zeros) {
        std::memcpy(buffer.data() + zeros,
                    bytes_.data() + (offset + static_cast<std::int64_t>(zeros) - base_),
                    count - zeros);
    }
    return count;
}

std::optional<std::string_view> MemoryStorage::bytesInMemory(std::int64_t offset,
                                                             std::size_t count) {
    // The zeros below the base are not held.
    if (offset < base_ || offset + static_cast<std::int64_t>(count) > size()) {
        return std::nullopt;
    }
    return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - base_), count);
}

messages::Phrase MemoryStorage::name() const {
    return messages::kTheMemory;
}

void MemoryStorage::write(std::int64_t offset, std::span<const char> bytes) {
    // Tested before anything is copied, so a refused write changes nothing. The zeros below the
    // base can be read but not written.
    if (offset < base_ || offset + static_cast<std::int64_t>(bytes.size()) > size()) {
        throw PackError(messages::Phrase(messages::kWriteOutsideMemory,
                                         {std::to_string(offset), std::to_string(bytes.size())}));
    }
    std::memcpy(bytes_.data() + (offset - base_), bytes.data(), bytes.size());
}

} // namespace velmo::pack
