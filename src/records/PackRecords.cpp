/*
 * Turns record ids into text and back, and reaches a pack's records by inner file and number.
 * Everything starts from the located directory: `innerFiles` pairs each id with its range,
 * `indexOf` builds the index of one range, and an index entry gives a record's offset and length.
 * `forEachRecord` walks these in order, reading bytes through a `SequentialReader`, while
 * `RecordLookup` keeps its indexes and fills them on demand. The order of `kInnerFileIds` is
 * shared knowledge: a period's number is its position there.
 */
#include "PackRecords.h"

#include "CodePage.h"
#include "PackError.h"
#include "Record.h"
#include "RecordMessages.h"

#include <algorithm>
#include <charconv>

namespace velmo::records {

bool isInnerFileId(std::string_view id) {
    return std::find(kInnerFileIds.begin(), kInnerFileIds.end(), id) != kInnerFileIds.end();
}

std::optional<int> parseRecordNumber(std::string_view digits) {
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The empty test must come before `front()`. The minus test is needed because `from_chars`
    // would take "-0" as 0; a number too large for int sets `error`, and trailing characters as in
    // "7x" leave `end` short. Leading zeros pass: "007" gives 7.
    if (digits.empty() || digits.front() == '-' || error != std::errc() ||
        end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return n;
}

std::string toString(const RecordId& id) {
    if (id.file.starts_with("period")) {
        // Skips the six letters of "period", so {"period3", 12} becomes "period 3 12", which
        // `parseRecordId` reads back.
        return "period " + id.file.substr(6) + ' ' + std::to_string(id.number);
    }
    return id.file + ' ' + std::to_string(id.number);
}

RecordId itemRecord(int number) {
    return RecordId{std::string(kInnerFileIds[0]), number};
}

RecordId periodRecord(int period, int number) {
    return RecordId{periodFileId(period), number};
}

std::string periodFileId(int period) {
    // The item file holds position 0, so the period indexes the array without an offset. `at`
    // throws for 6 or for a negative number, but 0 would yield "item".
    return std::string(kInnerFileIds.at(static_cast<std::size_t>(period)));
}

int periodOf(std::string_view fileId) {
    for (std::size_t k = 1; k < kInnerFileIds.size(); ++k) {
        if (kInnerFileIds[k] == fileId) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

std::optional<RecordId> parseRecordId(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t space = text.find(' ', start);
        // On the last word `space` is npos and the count is huge, which `substr` cuts to the rest
        // of the text. Two spaces in a row give an empty word, so "item  7" has three words and is
        // refused.
        words.push_back(text.substr(start, space - start));
        if (space == std::string_view::npos) {
            break;
        }
        start = space + 1;
    }
    std::string file;
    if (words.size() == 2 && words[0] == "item") {
        file = "item";
    } else if (words.size() == 3 && words[0] == "period") {
        const std::optional<int> k = parseRecordNumber(words[1]);
        if (!k || *k < 1 || *k > pack::kPeriodCount) {
            return std::nullopt;
        }
        // Built from the parsed number, so "period 03 1" also names "period3".
        file = "period" + std::to_string(*k);
    } else {
        return std::nullopt;
    }
    const std::optional<int> number = parseRecordNumber(words.back());
    if (!number) {
        return std::nullopt;
    }
    return RecordId{std::move(file), *number};
}

std::u16string shownText(std::string_view recordBytes) {
    // Straight from BIG5 to Unicode, as the editor loads a record.
    return encoding::decode(encoding::CodePage::Big5, pack::shownBytes(recordBytes));
}

std::vector<InnerFile> innerFiles(pack::Storage& pack) {
    const std::optional<pack::PackLayout> layout = pack::locateDirectory(pack);
    if (!layout) {
        throw pack::PackError(messages::kNoDirectory);
    }
    return innerFiles(*layout);
}

std::vector<InnerFile> innerFiles(const pack::PackLayout& layout) {
    std::vector<InnerFile> files{{std::string(kInnerFileIds[0]), layout.item, true}};
    for (int k = 0; k < pack::kPeriodCount; ++k) {
        files.push_back({std::string(kInnerFileIds[k + 1]), layout.periods[k], false});
    }
    return files;
}

std::optional<InnerFile> innerFileNamed(const std::vector<InnerFile>& files, std::string_view id) {
    for (const InnerFile& f : files) {
        if (f.id == id) {
            // A copy, so the result does not depend on the list's lifetime.
            return f;
        }
    }
    return std::nullopt;
}

pack::RecordIndex indexOf(pack::Storage& pack, const InnerFile& file, pack::RecordNames names) {
    return file.isItem ? pack::buildItemIndex(pack, file.range, names)
                       : pack::buildPeriodIndex(pack, file.range, names);
}

std::u16string recordNameAt(pack::Storage& pack, const InnerFile& file, std::int64_t start) {
    return file.isItem ? pack::itemRecordName(pack, file.range, start)
                       : pack::periodRecordName(pack, file.range, start);
}

SequentialReader::SequentialReader(pack::Storage& pack, std::int64_t end, std::size_t windowSize)
    : pack_(pack), end_(end), windowSize_(windowSize) {}

std::string_view SequentialReader::read(std::int64_t offset, std::size_t count) {
    const auto length = static_cast<std::int64_t>(count);
    // A range partly past the window reloads it from `offset`: with 1,048,576 bytes held from 0,
    // 100 bytes at 1,048,500 end at 1,048,600 and do not fit.
    if (offset < windowStart_ ||
        offset + length > windowStart_ + static_cast<std::int64_t>(windowLength_)) {
        // Reads ahead up to the window size but not past `end_`; a record longer than the window
        // still gets its full length.
        const auto wanted = static_cast<std::size_t>(std::max(
            length, std::min<std::int64_t>(static_cast<std::int64_t>(windowSize_), end_ - offset)));
        // The window's buffer is reused: growing it is the only time it is cleared.
        if (window_.size() < wanted) {
            window_.resize(wanted);
        }
        windowStart_ = offset;
        windowLength_ = pack_.readSome(offset, std::span(window_.data(), wanted));
        if (windowLength_ < count) {
            // Emptied first, so that if `readExactly` throws, the window does not claim bytes it
            // lacks.
            windowLength_ = 0;
            pack_.readExactly(offset, std::span(window_.data(), count)); // names what is missing
            windowLength_ = count;
        }
    }
    return std::string_view(window_).substr(static_cast<std::size_t>(offset - windowStart_), count);
}

void forEachRecord(pack::Storage& pack, const std::function<void(const PackRecord&)>& visit) {
    for (const InnerFile& file : innerFiles(pack)) {
        // Names are decoded by default here, and `index.names[n]` below relies on it.
        const pack::RecordIndex index = indexOf(pack, file);
        SequentialReader reader(pack, file.range.end());
        for (std::size_t n = 0; n < index.count(); ++n) {
            const pack::RecordPlace place = index.place(n);
            PackRecord record{
                {file.id, static_cast<int>(n)},
                index.names[n],
                place,
                std::string(reader.read(place.offset, static_cast<std::size_t>(place.length)))};
            visit(record);
        }
    }
}

RecordLookup::RecordLookup(pack::Storage& pack) : pack_(pack) {
    for (InnerFile& file : innerFiles(pack)) {
        files_.push_back({std::move(file), std::nullopt});
    }
}

const RecordLookup::IndexedFile* RecordLookup::indexed(std::string_view file) const {
    for (IndexedFile& f : files_) {
        if (f.file.id == file) {
            if (!f.index) {
                // Filled from a const method through the mutable `files_`, with no lock: threads
                // sharing a lookup must take turns. The returned pointer stays good because
                // `files_` does not grow after construction.
                f.index = indexOf(pack_, f.file, pack::RecordNames::Skipped);
            }
            return &f;
        }
    }
    return nullptr;
}

std::optional<RecordLookup::Entry> RecordLookup::find(std::string_view file, int number) const {
    const IndexedFile* f = indexed(file);
    // The sign is tested before the cast, which would turn -1 into a huge number. With 10 records,
    // 0 to 9 pass.
    if (!f || number < 0 || static_cast<std::size_t>(number) >= f->index->count()) {
        return std::nullopt;
    }
    const pack::RecordPlace place = f->index->place(static_cast<std::size_t>(number));
    return Entry{recordNameAt(pack_, f->file, place.offset), place};
}

std::size_t RecordLookup::count(std::string_view file) const {
    const IndexedFile* f = indexed(file);
    // An unknown id and an inner file without records both give 0; a first call for a known id
    // builds its index.
    return f ? f->index->count() : 0;
}

} // namespace velmo::records
