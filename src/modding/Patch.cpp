#include "Patch.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "NumberedLines.h"
#include "PackRecords.h"
#include "Ranges.h"
#include "RecordTable.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

namespace velmo::modding {
namespace {

constexpr std::string_view kRecord = "record ";
constexpr std::string_view kName = "name ";
constexpr std::string_view kOldSha = "old-sha256 ";
constexpr std::string_view kTextLine = "| ";
constexpr std::string_view kOldTextLine = "- ";
constexpr std::string_view kNoBreak = "\\ no line break";
constexpr std::string_view kZeroBytes = "\\ zero bytes ";
constexpr std::string_view kEnd = "end";

std::string_view field(NumberedLines& lines, std::string_view key) {
    if (lines.atEnd()) {
        throw lines.error(messages::kPatchEndsInBlock);
    }
    std::string_view line = lines.next();
    if (line == key.substr(0, key.size() - 1)) {
        return {}; // an empty value whose trailing space an editor took away
    }
    if (!line.starts_with(key)) {
        throw lines.error(messages::Phrase(messages::kPatchLineExpected, {std::string(key)}));
    }
    line.remove_prefix(key.size());
    return line;
}

// One text of a block as its lines give it: "| " (or "- ") lines, then perhaps "\\ no line
// break", then perhaps "\\ zero bytes N".
class BlockText {
public:
    // `padding`: the zero bytes the rest of the patch (and of the patches read with it) may
    // still carry.
    explicit BlockText(PaddingAllowance& padding) : padding_(padding) {}

    // Takes `line` when it belongs to this text; a ModdingError for a line that belongs to no
    // text once this one is closed.
    [[nodiscard]] bool take(NumberedLines& lines, std::string_view line, std::string_view prefix) {
        const bool textLine =
            line.starts_with(prefix) || line == prefix.substr(0, prefix.size() - 1);
        if (line.starts_with(kZeroBytes)) {
            if (zeros_) {
                throw lines.error(messages::kPatchEndAfterZeros);
            }
            zeros_ = records::parseRecordNumber(line.substr(kZeroBytes.size()));
            if (!zeros_ || *zeros_ == 0) {
                throw lines.error(messages::kPatchZeroCount);
            }
            // Padding is what closes an inner file's last record: a few bytes, never more than
            // the record itself; a count beyond any record is refused before anything is
            // allocated for it.
            if (*zeros_ > padding_.left) {
                throw lines.error(messages::Phrase(padding_.shared ? messages::kPatchesTooManyZeros
                                                                   : messages::kPatchTooManyZeros,
                                                   {std::to_string(kLargestPadding)}));
            }
            padding_.left -= *zeros_;
            return true;
        }
        if (line == kNoBreak) {
            if (zeros_) {
                throw lines.error(messages::kPatchEndAfterZeros);
            }
            if (noBreak_) {
                throw lines.error(messages::kPatchEndAfterNoBreak);
            }
            if (text_.empty()) {
                throw lines.error(messages::kPatchNoBreakFirst);
            }
            text_.resize(text_.size() - 2);
            noBreak_ = true;
            return true;
        }
        if (!textLine) {
            return false;
        }
        if (zeros_) {
            throw lines.error(messages::kPatchEndAfterZeros);
        }
        if (noBreak_) {
            throw lines.error(messages::kPatchEndAfterNoBreak);
        }
        // "|" alone: an empty line whose trailing space an editor took away.
        text_ += line.substr(std::min(line.size(), prefix.size()));
        text_ += "\r\n";
        taken_ = true;
        return true;
    }
    [[nodiscard]] bool empty() const { return !taken_ && !zeros_ && !noBreak_; }
    [[nodiscard]] bool hasLines() const { return taken_; }
    [[nodiscard]] std::u16string text() const {
        std::string text = text_;
        text.append(static_cast<std::size_t>(zeros_.value_or(0)), '\0');
        return encoding::fromUtf8(text);
    }

private:
    PaddingAllowance& padding_;
    std::string text_;
    bool taken_ = false;
    bool noBreak_ = false;
    std::optional<int> zeros_;
};

PatchRecord block(NumberedLines& lines, std::string_view recordLine, int version,
                  PaddingAllowance& padding) {
    PatchRecord record;
    const std::size_t space = recordLine.find(' ');
    const std::string_view numberText =
        space == std::string_view::npos ? std::string_view{} : recordLine.substr(space + 1);
    record.id.file = std::string(recordLine.substr(0, space));
    const std::optional<int> number = records::parseRecordNumber(numberText);
    if (!records::isInnerFileId(record.id.file) || !number) {
        throw lines.error(messages::kPatchRecordLine);
    }
    record.id.number = *number;
    record.name = encoding::fromUtf8(field(lines, kName));
    record.oldSha256 = std::string(field(lines, kOldSha));
    if (!isSha256Hex(record.oldSha256)) {
        throw lines.error(messages::kPatchOldSha256);
    }
    BlockText oldText(padding);
    BlockText newText(padding);
    bool inNew = version < 2;
    for (;;) {
        if (lines.atEnd()) {
            throw lines.error(messages::kPatchNoEnd);
        }
        const std::string_view line = lines.next();
        if (line == kEnd) {
            break;
        }
        // A mark line belongs to the old text only after an old text line.
        const bool oldLine = oldText.hasLines() || line.starts_with(kOldTextLine) || line == "-";
        if (!inNew && oldLine && oldText.take(lines, line, kOldTextLine)) {
            continue;
        }
        inNew = true; // past the old text
        if (!newText.take(lines, line, kTextLine)) {
            throw lines.error(messages::kPatchTextLine);
        }
    }
    record.newText = newText.text();
    if (!oldText.empty()) {
        record.oldText = oldText.text();
        const encoding::Encoded old = encoding::encode(encoding::CodePage::Big5, *record.oldText);
        if (!old.complete() || sha256Hex(old.bytes) != record.oldSha256) {
            throw lines.error(messages::kPatchOldTextSha256);
        }
    }
    return record;
}

// A patch's bytes in pieces: a line, or a block from its "record" line through its "end" line
// (or to the patch's end when it has none: the lines block() reads of it). The bytes are read
// a megabyte at a time into one buffer that holds the piece being read and what follows it.
class PatchPieces {
public:
    PatchPieces(const PatchBytes& bytes, std::int64_t offset) : bytes_(bytes), offset_(offset) {}

    // The next piece, its line ends included; empty at the patch's end. It lasts until the next
    // call.
    [[nodiscard]] std::string_view next() {
        if (at_ > kRead && at_ * 2 > buffer_.size()) {
            buffer_.erase(0, at_);
            offset_ += static_cast<std::int64_t>(at_);
            at_ = 0;
        }
        if (!holds(at_)) {
            return {};
        }
        std::size_t end = lineEnd(at_);
        if (std::string_view(buffer_).substr(at_, end - at_).starts_with(kRecord)) {
            while (holds(end)) {
                const std::size_t from = end;
                end = lineEnd(from);
                std::string_view line = std::string_view(buffer_).substr(from, end - from);
                line = line.substr(0, line.ends_with('\n') ? line.size() - 1 : line.size());
                if (line == kEnd || line == "end\r") {
                    break;
                }
            }
        }
        const std::string_view piece = std::string_view(buffer_).substr(at_, end - at_);
        at_ = end;
        return piece;
    }
    // Where the next piece starts in the patch.
    [[nodiscard]] std::int64_t offset() const { return offset_ + static_cast<std::int64_t>(at_); }

private:
    // Whether the buffer holds the byte at `at`, reading on as needed.
    bool holds(std::size_t at) {
        while (at >= buffer_.size()) {
            if (!readMore()) {
                return false;
            }
        }
        return true;
    }
    // Just past the LF that ends the line starting at `from`, or the patch's end.
    std::size_t lineEnd(std::size_t from) {
        for (std::size_t searched = from;;) {
            const std::size_t lf = buffer_.find('\n', searched);
            if (lf != std::string::npos) {
                return lf + 1;
            }
            searched = buffer_.size();
            if (!readMore()) {
                return buffer_.size();
            }
        }
    }
    bool readMore() {
        if (ended_) {
            return false;
        }
        const std::size_t held = buffer_.size();
        buffer_.resize(held + kRead);
        const std::size_t n = bytes_(offset_ + static_cast<std::int64_t>(held),
                                     std::span(buffer_.data() + held, kRead));
        buffer_.resize(held + n);
        ended_ = n < kRead;
        return n > 0;
    }

    static constexpr std::size_t kRead = 1 << 20;
    const PatchBytes& bytes_;
    std::string buffer_;
    std::size_t at_ = 0;  // where the next piece starts in buffer_
    std::int64_t offset_; // of buffer_'s first byte in the patch
    bool ended_ = false;
};

std::size_t linesIn(std::string_view piece) {
    return static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')) +
           (piece.empty() || piece.ends_with('\n') ? 0 : 1);
}

// The block that `piece` holds, as parsePatch reads it there: nothing for a blank line.
std::optional<PatchRecord> pieceBlock(std::string_view piece, std::size_t linesBefore, int version,
                                      PaddingAllowance& padding) {
    NumberedLines lines(piece, messages::kPatchLine, linesBefore);
    const std::string_view line = lines.next();
    if (line.empty()) {
        return std::nullopt;
    }
    if (!line.starts_with(kRecord)) {
        throw lines.error(messages::kPatchBlockExpected);
    }
    return block(lines, line.substr(kRecord.size()), version, padding);
}

// The lines of one text of a block: "| " (or "- ") lines and the marks after them.
void writeText(std::string& out, std::u16string_view text, std::string_view prefix,
               const PatchRecord& r) {
    // Zero bytes can only end a record (the zero padding of an inner file's last record).
    const std::size_t firstZero = std::min(text.find(u'\0'), text.size());
    if (text.find_first_not_of(u'\0', firstZero) != std::u16string::npos) {
        throw ModdingError(
            messages::Phrase(messages::kPatchNulInText, {r.id.file, std::to_string(r.id.number)}));
    }
    const std::string utf8 = encoding::toUtf8(text.substr(0, firstZero));
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const std::size_t br = utf8.find("\r\n", begin);
        const std::size_t end = br == std::string::npos ? utf8.size() : br;
        out += std::string(prefix) + utf8.substr(begin, end - begin) + "\n";
        if (br == std::string::npos) {
            out += std::string(kNoBreak) + "\n";
            break;
        }
        begin = br + 2;
    }
    if (firstZero < text.size()) {
        out += std::string(kZeroBytes) + std::to_string(text.size() - firstZero) + "\n";
    }
}

// Half-open ranges of pack offsets, sorted and merged by settle().
class OffsetRanges {
public:
    void add(std::int64_t begin, std::int64_t end) {
        if (begin < end) {
            ranges_.emplace_back(begin, end);
        }
    }
    void settle() { ranges_ = pack::mergedRanges(std::move(ranges_)); }
    // Whether one range holds all of [begin, end).
    [[nodiscard]] bool covers(std::int64_t begin, std::int64_t end) const {
        const auto after =
            std::upper_bound(ranges_.begin(), ranges_.end(),
                             std::pair(begin, std::numeric_limits<std::int64_t>::max()));
        return after != ranges_.begin() && std::prev(after)->second >= end;
    }
    [[nodiscard]] const std::vector<pack::Range>& ranges() const { return ranges_; }

private:
    std::vector<pack::Range> ranges_;
};

// Both packs' bytes around places where they differ.
struct DifferingRegion {
    std::int64_t offset = 0;
    std::string original;
    std::string modified;

    [[nodiscard]] std::int64_t end() const {
        return offset + static_cast<std::int64_t>(original.size());
    }
};

// Where two packs differ in one inner file: the blocks that differ, and both packs' bytes around
// them in regions sorted and without overlaps.
class Differences {
public:
    Differences() = default;
    Differences(OffsetRanges blocks, std::vector<DifferingRegion> regions)
        : blocks_(std::move(blocks)), regions_(std::move(regions)) {
        blocks_.settle();
        std::sort(regions_.begin(), regions_.end(),
                  [](const auto& a, const auto& b) { return a.offset < b.offset; });
        std::vector<DifferingRegion> merged;
        for (DifferingRegion& region : regions_) {
            if (!merged.empty() && region.offset <= merged.back().end()) {
                DifferingRegion& last = merged.back();
                if (region.end() > last.end()) {
                    const auto tail = static_cast<std::size_t>(last.end() - region.offset);
                    last.original.append(region.original, tail);
                    last.modified.append(region.modified, tail);
                }
            } else {
                merged.push_back(std::move(region));
            }
        }
        regions_ = std::move(merged);
    }

    [[nodiscard]] const OffsetRanges& blocks() const { return blocks_; }
    // Both packs' bytes of [offset, offset + length) when one region holds them all.
    [[nodiscard]] std::optional<std::pair<std::string_view, std::string_view>>
    bytes(std::int64_t offset, std::int64_t length) const {
        const auto after = std::upper_bound(
            regions_.begin(), regions_.end(), offset,
            [](std::int64_t at, const auto& region) { return at < region.offset; });
        if (after == regions_.begin() || std::prev(after)->end() < offset + length) {
            return std::nullopt;
        }
        const DifferingRegion& region = *std::prev(after);
        const auto at = static_cast<std::size_t>(offset - region.offset);
        const auto count = static_cast<std::size_t>(length);
        return std::pair(std::string_view(region.original).substr(at, count),
                         std::string_view(region.modified).substr(at, count));
    }

private:
    OffsetRanges blocks_;
    std::vector<DifferingRegion> regions_;
};

// The original pack as a scan reads it, each read compared with the modified pack's bytes at the
// same place while both are in the processor's cache: building the original's record index is
// then the one pass over both packs. It leaves behind which bytes were compared and, around each
// small block in which the packs differ, both packs' bytes, so that the records there are
// compared without reading them again.
class ComparingStorage final : public pack::Storage {
public:
    ComparingStorage(pack::Storage& original, pack::Storage& modified)
        : original_(original), modified_(modified) {}

    [[nodiscard]] std::int64_t size() const override { return original_.size(); }
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer) override {
        const std::size_t count = original_.readSome(offset, buffer);
        if (capacity_ < count) {
            // Never cleared: zero-filling it first would cost as much as the read.
            modifiedBytes_ = std::make_unique_for_overwrite<char[]>(count);
            capacity_ = count;
        }
        const std::string_view old(buffer.data(), count);
        const std::string_view now(modifiedBytes_.get(), count);
        modified_.readExactly(offset, std::span(modifiedBytes_.get(), count));
        compared_.add(offset, offset + static_cast<std::int64_t>(count));
        if (old == now) {
            return count;
        }
        // Narrowed down in two steps, so that only a piece that differs is compared again.
        for (std::size_t piece = 0; piece < count; piece += kPiece) {
            const std::size_t pieceEnd = std::min(count, piece + kPiece);
            if (old.substr(piece, pieceEnd - piece) == now.substr(piece, pieceEnd - piece)) {
                continue;
            }
            for (std::size_t at = piece; at < pieceEnd; at += kBlock) {
                const std::size_t length = std::min(kBlock, pieceEnd - at);
                if (old.substr(at, length) != now.substr(at, length)) {
                    keepAround(offset, old, now, at, length);
                }
            }
        }
        return count;
    }
    void write(std::int64_t, std::span<const char>) override {
        throw ModdingError(messages::Phrase(messages::kNoWritesWhileComparing));
    }
    void flush() override {}

    // What was compared since the last call, and the differences found in it.
    [[nodiscard]] std::pair<OffsetRanges, Differences> take() {
        compared_.settle();
        return {std::exchange(compared_, {}),
                Differences(std::exchange(blocks_, {}), std::exchange(regions_, {}))};
    }

    [[nodiscard]] messages::Phrase name() const override { return messages::kTheOriginalPack; }

private:
    // Marks the block [at, at + length) of the read at `offset` as differing and keeps both
    // packs' bytes around it.
    void keepAround(std::int64_t offset, std::string_view old, std::string_view now, std::size_t at,
                    std::size_t length) {
        blocks_.add(offset + static_cast<std::int64_t>(at),
                    offset + static_cast<std::int64_t>(at + length));
        const std::size_t begin = at - std::min(at, kMargin);
        const std::size_t end = std::min(old.size(), at + length + kMargin);
        if (!regions_.empty() &&
            regions_.back().end() >= offset + static_cast<std::int64_t>(begin)) {
            // The last region reaches into this one: it grows by what lies beyond it.
            DifferingRegion& last = regions_.back();
            const auto from = static_cast<std::size_t>(last.end() - offset);
            if (end > from) {
                last.original.append(old.substr(from, end - from));
                last.modified.append(now.substr(from, end - from));
            }
        } else {
            regions_.push_back({offset + static_cast<std::int64_t>(begin),
                                std::string(old.substr(begin, end - begin)),
                                std::string(now.substr(begin, end - begin))});
        }
    }

    // A changed byte marks its 512-byte block; the 2 KiB on either side are kept with it, which
    // holds the records around it whole unless they are unusually long.
    static constexpr std::size_t kPiece = 16 * 1024;
    static constexpr std::size_t kBlock = 512;
    static constexpr std::size_t kMargin = 2048;
    pack::Storage& original_;
    pack::Storage& modified_;
    std::unique_ptr<char[]> modifiedBytes_;
    std::size_t capacity_ = 0;
    OffsetRanges compared_;
    OffsetRanges blocks_;
    std::vector<DifferingRegion> regions_;
};

// The numbers of the records that may differ, in order: those that meet a difference, or every
// record when the scan did not read them all.
std::vector<std::size_t> recordsToCompare(const pack::RecordIndex& index,
                                          const OffsetRanges& compared,
                                          const Differences& differences) {
    std::vector<std::size_t> numbers;
    if (index.count() == 0) {
        return numbers;
    }
    if (!compared.covers(index.starts.front(), index.starts.back())) {
        numbers.resize(index.count());
        std::iota(numbers.begin(), numbers.end(), std::size_t{0});
        return numbers;
    }
    for (const auto& [begin, end] : differences.blocks().ranges()) {
        // The record that holds the block's first byte, then each that starts before its end.
        auto n = static_cast<std::size_t>(
            std::upper_bound(index.starts.begin(), index.starts.end(), begin) -
            index.starts.begin());
        n = n == 0 ? 0 : n - 1;
        for (; n < index.count() && index.starts[n] < end; ++n) {
            if (numbers.empty() || numbers.back() < n) {
                numbers.push_back(n);
            }
        }
    }
    return numbers;
}

} // namespace

std::optional<std::u16string> patchText(std::string_view recordBytes) {
    const std::size_t firstZero = std::min(recordBytes.find('\0'), recordBytes.size());
    const std::string_view text = recordBytes.substr(0, firstZero);
    if (recordBytes.find_first_not_of('\0', firstZero) != std::string_view::npos ||
        !encoding::isTextAsShown(text)) {
        return std::nullopt;
    }
    std::optional<std::u16string> decoded = encoding::decodeExactly(encoding::CodePage::Big5, text);
    if (decoded) {
        decoded->append(recordBytes.size() - firstZero, u'\0');
    }
    return decoded;
}

std::string writePatch(const std::vector<PatchRecord>& records) {
    std::string out = std::string(kPatchHeader) + "\n";
    for (const PatchRecord& r : records) {
        out += "\n" + std::string(kRecord) + r.id.file + " " + std::to_string(r.id.number) + "\n";
        out += std::string(kName) + encoding::toUtf8(r.name) + "\n";
        out += std::string(kOldSha) + r.oldSha256 + "\n";
        if (r.oldText) {
            writeText(out, *r.oldText, kOldTextLine, r);
        }
        writeText(out, r.newText, kTextLine, r);
        out += std::string(kEnd) + "\n";
    }
    return out;
}

std::vector<PatchRecord> parsePatch(std::string_view text) {
    PaddingAllowance padding;
    padding.shared = false;
    return parsePatch(text, padding);
}

std::vector<PatchRecord> parsePatch(std::string_view text, PaddingAllowance& padding) {
    std::vector<PatchRecord> records;
    forEachPatchBlock(
        [text](std::int64_t offset, std::span<char> buffer) {
            const std::string_view part =
                text.substr(std::min(text.size(), static_cast<std::size_t>(offset)), buffer.size());
            std::copy(part.begin(), part.end(), buffer.begin());
            return part.size();
        },
        padding,
        [&](PatchRecord&& record, const PatchBlockPlace&) {
            records.push_back(std::move(record));
        });
    return records;
}

void forEachPatchBlock(const PatchBytes& bytes, PaddingAllowance& padding,
                       const std::function<void(PatchRecord&&, const PatchBlockPlace&)>& visit) {
    PatchPieces pieces(bytes, 0);
    std::string_view first = pieces.next();
    std::size_t linesBefore = linesIn(first);
    if (first.starts_with("\xEF\xBB\xBF")) {
        first.remove_prefix(3);
    }
    NumberedLines lines(first, messages::kPatchLine);
    const std::string_view header = lines.atEnd() ? std::string_view{} : lines.next();
    if (header != kPatchHeader && header != kPatchHeaderVersion1) {
        throw lines.error(messages::Phrase(messages::kNotAPatch, {std::string(kPatchHeader)}));
    }
    const int version = header == kPatchHeader ? 2 : 1;
    for (;;) {
        const PatchBlockPlace place{pieces.offset(), linesBefore, version};
        const std::string_view piece = pieces.next();
        if (piece.empty()) {
            break;
        }
        if (std::optional<PatchRecord> record = pieceBlock(piece, linesBefore, version, padding)) {
            visit(std::move(*record), place);
        }
        linesBefore += linesIn(piece);
    }
}

PatchRecord readPatchBlock(const PatchBytes& bytes, const PatchBlockPlace& place) {
    PatchPieces pieces(bytes, place.offset);
    PaddingAllowance padding;
    padding.shared = false;
    std::optional<PatchRecord> record =
        pieceBlock(pieces.next(), place.linesBefore, place.version, padding);
    if (!record) {
        throw NumberedLines("", messages::kPatchLine, place.linesBefore + 1)
            .error(messages::kPatchBlockExpected);
    }
    return std::move(*record);
}

void forEachDifferingRecord(pack::Storage& original, pack::Storage& modified,
                            const std::function<void(const DifferingRecord&)>& visit) {
    const std::vector<records::InnerFile> files = records::innerFiles(original);
    const std::vector<records::InnerFile> modifiedFiles = records::innerFiles(modified);
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!(files[f].range == modifiedFiles[f].range)) {
            throw ModdingError(messages::Phrase(messages::kPacksDiffer, {files[f].id}));
        }
    }
    // One pass over both packs: the original's record index is built through a storage that
    // compares every byte it reads with the modified pack's and keeps both packs' bytes around
    // each difference. Only the records there are compared whole (a record the scan did not read
    // whole, or longer than what was kept, is read again from both packs). Names are read for
    // the differing records only. Peak memory: the scan's window, its copy from the modified
    // pack and the bytes around the differences, whatever the pack's size.
    ComparingStorage comparing(original, modified);
    for (const records::InnerFile& file : files) {
        const pack::RecordIndex index =
            records::indexOf(comparing, file, pack::RecordNames::Skipped);
        const auto [compared, differences] = comparing.take();
        for (const std::size_t n : recordsToCompare(index, compared, differences)) {
            const pack::RecordPlace place = index.place(n);
            std::string oldCopy;
            std::string newCopy;
            auto [oldRecord, newRecord] =
                differences.bytes(place.offset, place.length)
                    .value_or(std::pair<std::string_view, std::string_view>{});
            if (oldRecord.size() != static_cast<std::size_t>(place.length)) {
                oldCopy = original.read(place.offset, static_cast<std::size_t>(place.length));
                newCopy = modified.read(place.offset, static_cast<std::size_t>(place.length));
                oldRecord = oldCopy;
                newRecord = newCopy;
            }
            if (oldRecord == newRecord) {
                continue;
            }
            // A record's name lies within its bytes: the scan passes the name before it looks for
            // the next record.
            pack::MemoryStorage oldView(std::string(oldRecord), place.offset);
            const std::u16string name = records::recordNameAt(oldView, file, place.offset);
            visit({records::RecordId{file.id, static_cast<int>(n)}, name, oldRecord, newRecord});
        }
    }
}

std::vector<std::size_t> differingRecordsIn(pack::Storage& original, pack::Storage& modified,
                                            const records::InnerFile& file,
                                            const pack::RecordIndex& index) {
    const std::optional<records::InnerFile> there =
        records::innerFileNamed(records::innerFiles(original), file.id);
    if (!there || !(there->range == file.range)) {
        throw ModdingError(messages::Phrase(messages::kPacksDiffer, {file.id}));
    }
    std::vector<std::size_t> differing;
    if (index.count() == 0) {
        return differing;
    }
    // Blocks of 256 KiB (both stay in the cache) are compared with memcmp a page at a time;
    // only a page that differs is searched for its first differing byte, and the comparison goes on
    // from the end of the record that byte lies in.
    constexpr std::size_t kBlock = std::size_t{1} << 18;
    constexpr std::size_t kPage = 4096;
    const auto oldBlock = std::make_unique_for_overwrite<char[]>(kBlock);
    const auto newBlock = std::make_unique_for_overwrite<char[]>(kBlock);
    const std::int64_t end = index.starts.back();
    std::int64_t at = index.starts.front();
    while (at < end) {
        const auto count =
            static_cast<std::size_t>(std::min(static_cast<std::int64_t>(kBlock), end - at));
        original.readExactly(at, std::span(oldBlock.get(), count));
        modified.readExactly(at, std::span(newBlock.get(), count));
        std::size_t from = 0;
        while (from < count) {
            const std::size_t length = std::min(kPage, count - from);
            const char* oldPage = oldBlock.get() + from;
            const char* newPage = newBlock.get() + from;
            if (std::memcmp(oldPage, newPage, length) == 0) {
                from += length;
                continue;
            }
            std::size_t line = 0;
            while (line + 64 < length && std::memcmp(oldPage + line, newPage + line, 64) == 0) {
                line += 64;
            }
            const std::int64_t offset =
                at + static_cast<std::int64_t>(from + line) +
                (std::mismatch(oldPage + line, oldPage + length, newPage + line).first -
                 (oldPage + line));
            const auto record = static_cast<std::size_t>(
                std::upper_bound(index.starts.begin(), index.starts.end(), offset) -
                index.starts.begin() - 1);
            differing.push_back(record);
            from = static_cast<std::size_t>(index.starts[record + 1] - at);
        }
        at += static_cast<std::int64_t>(from);
    }
    return differing;
}

std::vector<PatchRecord> diffPacks(pack::Storage& original, pack::Storage& modified) {
    std::vector<PatchRecord> records;
    forEachDifferingRecord(original, modified, [&](const DifferingRecord& r) {
        // Text, then perhaps the zero bytes that pad an inner file's last record.
        std::optional<std::u16string> newText = patchText(r.newBytes);
        if (!newText) {
            throw ModdingError(messages::Phrase(
                messages::kPatchCannotCarry,
                {r.id.file, std::to_string(r.id.number), encoding::toUtf8(r.name)}));
        }
        records.push_back(
            {r.id, r.name, sha256Hex(r.oldBytes), std::move(*newText), patchText(r.oldBytes)});
    });
    return records;
}

std::vector<std::string> changedKeys(std::string_view oldBytes, std::string_view newBytes) {
    const RecordTable table =
        tableOf({{0, {}, records::shownText(oldBytes)}, {1, {}, records::shownText(newBytes)}});
    std::vector<std::string> keys;
    for (std::size_t c = 2; c < table.columns.size(); ++c) {
        if (table.rows[0][c] != table.rows[1][c]) {
            keys.push_back(table.columns[c]);
        }
    }
    return keys;
}

} // namespace velmo::modding
