#include "Patch.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "ModdingError.h"
#include "NumberedLines.h"
#include "PackRecords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

namespace velmo::modding {
namespace {

constexpr std::string_view kRecord = "record ";
constexpr std::string_view kName = "name ";
constexpr std::string_view kOldSha = "old-sha256 ";
constexpr std::string_view kTextLine = "| ";
constexpr std::string_view kNoBreak = "\\ no line break";
constexpr std::string_view kZeroBytes = "\\ zero bytes ";
// The most zero bytes of padding a patch may carry after a record's text.
constexpr int kLargestPadding = 16 << 20;
constexpr std::string_view kEnd = "end";

std::string_view field(NumberedLines& lines, std::string_view key) {
    if (lines.atEnd()) {
        throw lines.error("补丁在记录块中间结束了");
    }
    std::string_view line = lines.next();
    if (line == key.substr(0, key.size() - 1)) {
        return {}; // an empty value whose trailing space an editor took away
    }
    if (!line.starts_with(key)) {
        throw lines.error("这里应是“" + std::string(key) + "…”一行");
    }
    line.remove_prefix(key.size());
    return line;
}

PatchRecord block(NumberedLines& lines, std::string_view recordLine) {
    PatchRecord record;
    const std::size_t space = recordLine.find(' ');
    const std::string_view numberText =
        space == std::string_view::npos ? std::string_view{} : recordLine.substr(space + 1);
    record.file = std::string(recordLine.substr(0, space));
    const std::optional<int> number = parseRecordNumber(numberText);
    if (!isInnerFileId(record.file) || !number) {
        throw lines.error("“record”后应是 item 或 period1 至 period5，再是从 0 起的记录编号");
    }
    record.number = *number;
    record.name = encoding::fromUtf8(field(lines, kName));
    record.oldSha256 = std::string(field(lines, kOldSha));
    if (!isSha256Hex(record.oldSha256)) {
        throw lines.error("old-sha256 应为 64 个小写十六进制数字");
    }
    std::string text;
    bool noBreak = false;
    std::optional<int> zeros;
    for (;;) {
        if (lines.atEnd()) {
            throw lines.error("记录块没有以“end”结束");
        }
        const std::string_view line = lines.next();
        if (line == kEnd) {
            break;
        }
        if (zeros) {
            throw lines.error("“\\ zero bytes”之后应是“end”");
        }
        if (line.starts_with(kZeroBytes)) {
            zeros = parseRecordNumber(line.substr(kZeroBytes.size()));
            if (!zeros || *zeros == 0) {
                throw lines.error("“\\ zero bytes”后应是零字节的个数");
            }
            // Padding is what closes an inner file's last record: a few bytes, never more than
            // the record itself; a count beyond any record is refused before anything is
            // allocated for it.
            if (*zeros > kLargestPadding) {
                throw lines.error("“\\ zero bytes”的个数太大（最多 " +
                                  std::to_string(kLargestPadding) + "）");
            }
        } else if (noBreak) {
            throw lines.error("“\\ no line break”之后应是“end”");
        } else if (line == kNoBreak) {
            if (text.empty()) {
                throw lines.error("“\\ no line break”之前没有文本行");
            }
            text.resize(text.size() - 2);
            noBreak = true;
        } else if (line.starts_with(kTextLine) || line == "|") {
            // "|" alone: an empty line whose trailing space an editor took away.
            text += line.substr(std::min(line.size(), kTextLine.size()));
            text += "\r\n";
        } else {
            throw lines.error("记录文本的每一行都应以“| ”开头");
        }
    }
    text.append(static_cast<std::size_t>(zeros.value_or(0)), '\0');
    record.newText = encoding::fromUtf8(text);
    return record;
}

// Reads exactly `buffer.size()` bytes at `offset`, or names where the pack was cut short.
void readExactly(pack::Storage& pack, std::int64_t offset, std::span<char> buffer) {
    if (pack.readSome(offset, buffer) != buffer.size()) {
        (void)pack.read(offset, buffer.size()); // the PackError naming what was cut short
        throw ModdingError("数据包在偏移 " + std::to_string(offset) + " 处被截短");
    }
}

// Whether an inner file's bytes are the same in both packs, compared chunk by chunk through two
// small buffers that stay in the processor's cache and are reused from one inner file to the next.
class ChunkComparer {
public:
    [[nodiscard]] bool same(pack::Storage& a, pack::Storage& b, const pack::FileRange& range) {
        for (std::int64_t at = range.offset; at < range.end(); at += kChunk) {
            const auto count =
                static_cast<std::size_t>(std::min<std::int64_t>(kChunk, range.end() - at));
            readExactly(a, at, std::span(a_.get(), count));
            readExactly(b, at, std::span(b_.get(), count));
            if (std::memcmp(a_.get(), b_.get(), count) != 0) {
                return false;
            }
        }
        return true;
    }

private:
    // Below the allocator's threshold for mapping fresh pages: the chunks come from the heap.
    static constexpr std::int64_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> a_ = std::make_unique_for_overwrite<char[]>(kChunk);
    std::unique_ptr<char[]> b_ = std::make_unique_for_overwrite<char[]>(kChunk);
};

// One inner file's bytes, read whole into a buffer reused from one inner file to the next and
// never cleared: zero-filling it first would cost as much as the read.
class InnerFileBuffer {
public:
    [[nodiscard]] std::string_view read(pack::Storage& pack, const pack::FileRange& range) {
        const auto size = static_cast<std::size_t>(range.size);
        if (capacity_ < size) {
            bytes_ = std::make_unique_for_overwrite<char[]>(size);
            capacity_ = size;
        }
        readExactly(pack, range.offset, std::span(bytes_.get(), size));
        return {bytes_.get(), size};
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};

// Read-only storage over bytes already read, standing at their offset in the pack, so that an
// inner file's index is built without reading the pack again.
class ViewStorage final : public pack::Storage {
public:
    ViewStorage(std::string_view bytes, std::int64_t base) : bytes_(bytes), base_(base) {}

    [[nodiscard]] std::int64_t size() const override {
        return base_ + static_cast<std::int64_t>(bytes_.size());
    }
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer) override {
        if (offset < base_ || offset >= size()) {
            return 0;
        }
        const std::string_view part =
            bytes_.substr(static_cast<std::size_t>(offset - base_), buffer.size());
        std::copy(part.begin(), part.end(), buffer.begin());
        return part.size();
    }
    [[nodiscard]] std::optional<std::string_view> bytesInMemory(std::int64_t offset,
                                                                std::size_t count) override {
        if (offset < base_ || offset + static_cast<std::int64_t>(count) > size()) {
            return std::nullopt;
        }
        return bytes_.substr(static_cast<std::size_t>(offset - base_), count);
    }
    void write(std::int64_t, std::span<const char>) override {
        throw ModdingError("比较数据包时不应写入");
    }
    void flush() override {}

protected:
    [[nodiscard]] std::string name() const override { return "memory"; }

private:
    std::string_view bytes_;
    std::int64_t base_;
};

} // namespace

std::string writePatch(const std::vector<PatchRecord>& records) {
    std::string out = std::string(kPatchHeader) + "\n";
    for (const PatchRecord& r : records) {
        out += "\n" + std::string(kRecord) + r.file + " " + std::to_string(r.number) + "\n";
        out += std::string(kName) + encoding::toUtf8(r.name) + "\n";
        out += std::string(kOldSha) + r.oldSha256 + "\n";
        // Zero bytes can only end a record (the zero padding of an inner file's last record).
        const std::size_t firstZero = std::min(r.newText.find(u'\0'), r.newText.size());
        if (r.newText.find_first_not_of(u'\0', firstZero) != std::u16string::npos) {
            throw ModdingError("记录 " + r.file + " " + std::to_string(r.number) +
                               " 的文本中间有空字符，补丁无法记下它");
        }
        const std::string text =
            encoding::toUtf8(std::u16string_view(r.newText).substr(0, firstZero));
        std::size_t begin = 0;
        while (begin < text.size()) {
            const std::size_t br = text.find("\r\n", begin);
            const std::size_t end = br == std::string::npos ? text.size() : br;
            out += std::string(kTextLine) + text.substr(begin, end - begin) + "\n";
            if (br == std::string::npos) {
                out += std::string(kNoBreak) + "\n";
                break;
            }
            begin = br + 2;
        }
        if (firstZero < r.newText.size()) {
            out += std::string(kZeroBytes) + std::to_string(r.newText.size() - firstZero) + "\n";
        }
        out += std::string(kEnd) + "\n";
    }
    return out;
}

std::vector<PatchRecord> parsePatch(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    NumberedLines lines(text, "补丁");
    if (lines.atEnd() || lines.next() != kPatchHeader) {
        throw lines.error("不是补丁文件（第一行应为“" + std::string(kPatchHeader) + "”）");
    }
    std::vector<PatchRecord> records;
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        if (line.empty()) {
            continue;
        }
        if (!line.starts_with(kRecord)) {
            throw lines.error("这里应是“record …”，一个记录块的开头");
        }
        records.push_back(block(lines, line.substr(kRecord.size())));
    }
    return records;
}

std::vector<PatchRecord> diffPacks(pack::Storage& original, pack::Storage& modified) {
    const std::vector<InnerFile> files = innerFiles(original);
    const std::vector<InnerFile> modifiedFiles = innerFiles(modified);
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!(files[f].range == modifiedFiles[f].range)) {
            throw ModdingError("两个数据包中 " + files[f].id +
                               " 的位置或大小不同，无法逐条比较记录");
        }
    }
    // An inner file whose bytes are the same in both packs needs no index: a mod leaves most of
    // them untouched. One that differs is read whole from both packs, and the original's index
    // is built over the bytes already read. Peak memory: two inner files (a few MB), whatever
    // the pack's size.
    ChunkComparer comparer;
    InnerFileBuffer oldFile;
    InnerFileBuffer newFile;
    std::vector<PatchRecord> records;
    for (const InnerFile& file : files) {
        if (comparer.same(original, modified, file.range)) {
            continue;
        }
        const std::string_view oldBytes = oldFile.read(original, file.range);
        const std::string_view newBytes = newFile.read(modified, file.range);
        ViewStorage oldView(oldBytes, file.range.offset);
        const pack::RecordIndex index = indexOf(oldView, file);
        for (std::size_t n = 0; n < index.count(); ++n) {
            const pack::RecordPlace place = index.place(n);
            const auto at = static_cast<std::size_t>(place.offset - file.range.offset);
            const auto length = static_cast<std::size_t>(place.length);
            const std::string_view oldRecord = oldBytes.substr(at, length);
            const std::string_view newRecord = newBytes.substr(at, length);
            if (oldRecord == newRecord) {
                continue;
            }
            // Text, then perhaps the zero bytes that pad an inner file's last record.
            const std::size_t firstZero = std::min(newRecord.find('\0'), newRecord.size());
            const std::string_view text = newRecord.substr(0, firstZero);
            if (newRecord.find_first_not_of('\0', firstZero) != std::string_view::npos ||
                !encoding::isTextAsShown(text) ||
                !encoding::survivesRoundTrip(encoding::CodePage::Big5, text)) {
                throw ModdingError("记录 " + file.id + " " + std::to_string(n) + "（" +
                                   encoding::toUtf8(index.names[n]) +
                                   "）的新内容中间有空字节，或有单独的回车或换行，或不是有效的"
                                   "BIG5，补丁无法准确记下它");
            }
            std::u16string newText = encoding::decode(encoding::CodePage::Big5, text);
            newText.append(newRecord.size() - firstZero, u'\0');
            records.push_back({file.id, static_cast<int>(n), index.names[n], sha256Hex(oldRecord),
                               std::move(newText)});
        }
    }
    return records;
}

} // namespace velmo::modding
