#pragma once

#include "Catalogue.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmo::pack {

// The bytes the scans, loads and saves work on: a pack file, or memory in tests.
class Storage {
public:
    virtual ~Storage() = default;

    [[nodiscard]] virtual std::int64_t size() const = 0;
    // Reads up to `buffer.size()` bytes at `offset`; fewer only where the storage ends.
    [[nodiscard]] virtual std::size_t readSome(std::int64_t offset, std::span<char> buffer) = 0;
    virtual void write(std::int64_t offset, std::span<const char> bytes) = 0;
    // Makes every write so far durable.
    virtual void flush() = 0;

    // Exactly `count` bytes at `offset`, or a PackError naming what was cut short.
    [[nodiscard]] std::string read(std::int64_t offset, std::size_t count);
    // Exactly `buffer.size()` bytes at `offset` into `buffer`, or that PackError.
    void readExactly(std::int64_t offset, std::span<char> buffer);
    // Up to `count` bytes at `offset`.
    [[nodiscard]] std::string readUpTo(std::int64_t offset, std::size_t count);
    // Exactly the `count` bytes at `offset` when the storage holds them in memory, so that a scan
    // reads them where they are instead of copying them; nothing otherwise. The view lasts until
    // the storage changes.
    [[nodiscard]] virtual std::optional<std::string_view> bytesInMemory(std::int64_t offset,
                                                                        std::size_t count) {
        (void)offset;
        (void)count;
        return std::nullopt;
    }

    // What refusals about the storage call it ("the pack <path>").
    [[nodiscard]] virtual messages::Phrase name() const = 0;
};

// Storage held in memory. Bytes below `base` read as zeros, so that a small image can stand at
// the far offsets a real pack uses.
class MemoryStorage final : public Storage {
public:
    explicit MemoryStorage(std::string bytes, std::int64_t base = 0);

    [[nodiscard]] std::int64_t size() const override;
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer) override;
    void write(std::int64_t offset, std::span<const char> bytes) override;
    void flush() override {}
    [[nodiscard]] std::optional<std::string_view> bytesInMemory(std::int64_t offset,
                                                                std::size_t count) override;

    [[nodiscard]] const std::string& bytes() const { return bytes_; }
    [[nodiscard]] messages::Phrase name() const override;

private:
    std::string bytes_;
    std::int64_t base_;
};

} // namespace velmo::pack
