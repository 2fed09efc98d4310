#pragma once

#include "PackRecords.h"
#include "Storage.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::modding {

// A shareable patch (.vpatch): UTF-8 text, LF line ends (CR LF read too), made to read well in a
// diff viewer and to be merged by hand. A header line, then one block per record. Version 2
// (what diffPacks' callers write) carries the record's old text too:
//
//   velmo-patch 2
//
//   record item 7
//   name 青龍偃月刀
//   old-sha256 3f5a…(64 hex digits of the record's bytes before the change)
//   - [ITEM]
//   - SEQUENCE=8
//   - NAME=青龍刀
//   - REMARK=--------
//   | [ITEM]
//   | SEQUENCE=8
//   | NAME=青龍偃月刀
//   | REMARK=------
//   end
//
// Every "- " line is one line of the old record text, every "| " line one of the new, each
// followed by its CR LF; the line "\ no line break" right after a text's last line says that
// its last line has none, and a line "\ zero bytes N" after that text that N zero bytes follow
// it (the padding at the end of an inner file's last record). A text line is always prefixed,
// so nothing in a record can pass for a block line. Blank lines may stand between blocks; the
// name is for people (the inner file and number count). The old text must have the SHA-256 of
// old-sha256 in BIG5; a block may lack it (a record whose old bytes are no text).
//
// Version 1 is the same without the "- " lines: it applies to a record that holds the old bytes
// exactly, but cannot be merged into a record that has changed since.
inline constexpr std::string_view kPatchHeader = "velmo-patch 2";
inline constexpr std::string_view kPatchHeaderVersion1 = "velmo-patch 1";

// One block of a patch: the record it changes, and its texts.
struct PatchRecord {
    records::RecordId id;
    std::u16string name;
    std::string oldSha256;  // of the record's bytes in the original pack
    std::u16string newText; // CR LF lines (then perhaps U+0000s): the new bytes once in BIG5
    std::optional<std::u16string> oldText = {}; // the same for the old bytes; none in version 1
    friend bool operator==(const PatchRecord&, const PatchRecord&) = default;
};

// The record's bytes as a patch carries them: the text decoded exactly from BIG5, then the zero
// bytes that pad it; nothing for bytes that are not that (a zero byte within the text, a lone CR
// or LF, bytes that are not valid BIG5).
[[nodiscard]] std::optional<std::u16string> patchText(std::string_view recordBytes);

// The most zero bytes of padding a patch may carry after its records' texts, all together: only
// the last record of each inner file has padding, a few bytes of it. A bound on the whole patch,
// not on each block, keeps what a small patch can make the reader allocate small; patches read
// together (to be merged or checked) share one such bound.
inline constexpr int kLargestPadding = 16 << 20;
struct PaddingAllowance {
    int left = kLargestPadding;
    bool shared = true; // for the patches read with one allowance, not one patch alone
};

// Version 2. A ModdingError when a record's text holds U+0000 anywhere but at its end.
[[nodiscard]] std::string writePatch(const std::vector<PatchRecord>& records);
// Either version. A ModdingError naming the line of the patch for anything that is not part of a
// patch.
[[nodiscard]] std::vector<PatchRecord> parsePatch(std::string_view text);
// The same for one of several patches read together: their zero bytes, all of them, are held to
// `padding` (a ModdingError beyond it, before anything is allocated for them).
[[nodiscard]] std::vector<PatchRecord> parsePatch(std::string_view text, PaddingAllowance& padding);

// A patch's bytes read a piece at a time: up to `buffer.size()` bytes at `offset`, fewer only
// where the patch ends.
using PatchBytes = std::function<std::size_t(std::int64_t offset, std::span<char> buffer)>;

// Where a block stands in its patch, to read it again (readPatchBlock).
struct PatchBlockPlace {
    std::int64_t offset = 0;     // of its "record" line
    std::size_t linesBefore = 0; // the patch's lines before it
    int version = 2;
};

// The patch's blocks in order, each handed to `visit` as parsePatch reads it (the same
// ModdingErrors, about the same lines) with its place; only one block's lines are held at a time,
// so that a patch far larger than any record is read in the memory of one record.
void forEachPatchBlock(const PatchBytes& bytes, PaddingAllowance& padding,
                       const std::function<void(PatchRecord&&, const PatchBlockPlace&)>& visit);

// The block at `place` read again (a ModdingError when the patch no longer holds it there).
[[nodiscard]] PatchRecord readPatchBlock(const PatchBytes& bytes, const PatchBlockPlace& place);

// The records whose bytes differ between the two packs, in pack order, addressed by the original's
// indexes (an in-place edit never moves a record). Reads each record of both packs once, holding
// one record of each at a time. A ModdingError when the packs' directories differ, or when a
// changed record's new bytes are not text that a patch can carry exactly (a zero byte before the
// end padding, a lone CR or LF, bytes that are not valid BIG5). Old bytes that are not such text
// leave the block without its old text.
[[nodiscard]] std::vector<PatchRecord> diffPacks(pack::Storage& original, pack::Storage& modified);

// A record whose bytes differ between two packs: its identity and name (in the original), and
// both packs' bytes of it.
struct DifferingRecord {
    records::RecordId id;
    std::u16string name;
    std::string_view oldBytes;
    std::string_view newBytes;
};
// Visits the records whose bytes differ between the two packs, in pack order, reading each pack
// once (as diffPacks does, which is made of it). A ModdingError when the directories differ.
void forEachDifferingRecord(pack::Storage& original, pack::Storage& modified,
                            const std::function<void(const DifferingRecord&)>& visit);

// The records of `file` whose bytes differ between the two packs, by number, found through
// `index` (the places of its records in `modified`, as an editor that shows them already holds
// it): both packs' bytes of the inner file are compared in blocks, and a difference marks the
// record whose bytes it lies in; bytes before the first record belong to none. Reads each pack's
// inner file once and keeps one block of each. A ModdingError when the original's directory
// places the inner file elsewhere.
[[nodiscard]] std::vector<std::size_t> differingRecordsIn(pack::Storage& original,
                                                          pack::Storage& modified,
                                                          const records::InnerFile& file,
                                                          const pack::RecordIndex& index);

// The keys (as table columns name them: "KEY", "KEY#2" for a repeated key's second line) whose
// values differ between a record's two versions, a key only one of them has included, in the
// order the table would show them (a key only one version has counts unless its value is
// empty). Empty when only lines without a key, or padding, differ.
[[nodiscard]] std::vector<std::string> changedKeys(std::string_view oldBytes,
                                                   std::string_view newBytes);

} // namespace velmo::modding
