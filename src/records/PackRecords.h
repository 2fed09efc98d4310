#pragma once

#include "Layout.h"
#include "RecordIndex.h"
#include "Storage.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::records {

// One of the six inner files whose records Velmo edits: "item", "period1" … "period5".
struct InnerFile {
    std::string id;
    pack::FileRange range;
    bool isItem = false;
};

// The inner files' ids in pack order: "item", "period1" … "period5".
inline constexpr std::array<std::string_view, 1 + pack::kPeriodCount> kInnerFileIds{
    "item", "period1", "period2", "period3", "period4", "period5"};
[[nodiscard]] bool isInnerFileId(std::string_view id);
// A record's identity: its inner file and its number there (from 0). Read and written one way
// wherever a person sees it: "item 7", "period 3 12".
struct RecordId {
    // A constructor rather than aggregate initialisation: GCC 12 at -O3 takes the string of a
    // braced temporary RecordId for uninitialised when the temporary is destroyed
    // (-Wmaybe-uninitialized in basic_string::_M_dispose, a false positive).
    RecordId() = default;
    RecordId(std::string fileName, int recordNumber)
        : file(std::move(fileName)), number(recordNumber) {}

    std::string file; // "item", "period1" … "period5"
    int number = 0;
    auto operator<=>(const RecordId&) const = default;
};
[[nodiscard]] std::string toString(const RecordId& id);
// The id of item record `number`, and of record `number` of period `period` (1-5).
[[nodiscard]] RecordId itemRecord(int number);
[[nodiscard]] RecordId periodRecord(int period, int number);
// The id of the inner file of period `period` (1-5): "period1" … "period5".
[[nodiscard]] std::string periodFileId(int period);
// The period (1-5) whose inner file `fileId` names; 0 for the item file or any other id.
[[nodiscard]] int periodOf(std::string_view fileId);
// "item N" or "period K N" (words separated by one space); nothing for anything else.
[[nodiscard]] std::optional<RecordId> parseRecordId(std::string_view text);

// A record number as export folders, tables and patches write it: decimal digits only, from 0.
[[nodiscard]] std::optional<int> parseRecordNumber(std::string_view digits);
// A record's text as the editor shows it: its bytes up to the first zero byte, decoded from BIG5,
// every line break CR LF.
[[nodiscard]] std::u16string shownText(std::string_view recordBytes);

// The six inner files of the pack, the item file first; a PackError when the pack has no
// directory.
[[nodiscard]] std::vector<InnerFile> innerFiles(pack::Storage& pack);
// The same from a directory already located.
[[nodiscard]] std::vector<InnerFile> innerFiles(const pack::PackLayout& layout);
// The inner file `id` names; nothing for an id that names none.
[[nodiscard]] std::optional<InnerFile> innerFileNamed(const std::vector<InnerFile>& files,
                                                      std::string_view id);
[[nodiscard]] pack::RecordIndex indexOf(pack::Storage& pack, const InnerFile& file,
                                        pack::RecordNames names = pack::RecordNames::Decoded);
// The name of the record of `file` that opens at `start`.
[[nodiscard]] std::u16string recordNameAt(pack::Storage& pack, const InnerFile& file,
                                          std::int64_t start);

// Reads ranges in increasing order through one large window, so that a walk over an inner file's
// records costs a few large reads instead of one small read per record. Peak memory: the window.
class SequentialReader {
public:
    SequentialReader(pack::Storage& pack, std::int64_t end, std::size_t windowSize = 1u << 20);
    // Exactly `count` bytes at `offset` (a PackError when the pack is cut short); the view lasts
    // until the next call.
    [[nodiscard]] std::string_view read(std::int64_t offset, std::size_t count);

private:
    pack::Storage& pack_;
    std::int64_t end_;
    std::size_t windowSize_;
    std::string window_; // its first windowLength_ bytes hold the pack's bytes at windowStart_
    std::int64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

// One record with its bytes in the pack. Record numbers count from 0 in each inner file.
struct PackRecord {
    RecordId id;
    std::u16string name;
    pack::RecordPlace place;
    std::string bytes;
};

// Visits every record of the item file and the five period files in pack order, loading one
// record at a time: only the six indexes and one record are held at any moment.
void forEachRecord(pack::Storage& pack, const std::function<void(const PackRecord&)>& visit);

// The records of a pack by inner file and number, for plans that touch a few of them: an inner
// file is indexed when one of its records is first looked up, and a record's name is read when
// it is looked up.
class RecordLookup {
public:
    explicit RecordLookup(pack::Storage& pack);

    struct Entry {
        std::u16string name;
        pack::RecordPlace place;
    };
    // Nothing when the inner file or the number names no record.
    [[nodiscard]] std::optional<Entry> find(std::string_view file, int number) const;
    [[nodiscard]] std::size_t count(std::string_view file) const;

private:
    struct IndexedFile {
        InnerFile file;
        std::optional<pack::RecordIndex> index;
    };
    // The inner file `file` names, indexed; nothing for an id that names none.
    [[nodiscard]] const IndexedFile* indexed(std::string_view file) const;

    pack::Storage& pack_;
    mutable std::vector<IndexedFile> files_;
};

} // namespace velmo::records
