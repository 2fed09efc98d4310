#pragma once

#include "Catalogue.h"
#include "CodePage.h"
#include "OpenPack.h"
#include "RecordIndex.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::pack {

// Why a save wrote nothing: the kind and its facts. The records layer makes the phrase for the
// user (records::refusalPhrase).
struct SaveRefusal {
    enum class Reason {
        UnheldCharacters,   // the text has characters BIG5 cannot hold (`unheld`)
        WrongLength,        // its BIG5 form is not exactly as long as the record (the lengths)
        UnstableBytes,      // the record holds bytes that would not survive decoding and encoding,
                            // the first at byte `position` (from 1)
        OutsidePack,        // the record (`place`) does not lie inside the pack
        NulCharacter,       // the text holds U+0000 at character `position` (from 1), which would
                            // end the record early
        ChangedSinceLoaded, // the pack no longer holds at `place` the bytes read there before
        Overlapping,        // the record (`place`) overlaps another record of the same save
    };
    Reason reason;
    std::vector<encoding::UnheldCharacter> unheld;
    std::int64_t expectedLength = 0; // the record's length
    std::int64_t actualLength = 0;   // the length of the text's BIG5 form
    std::int64_t position = 0;
    RecordPlace place;
};

struct RecordEdit {
    RecordPlace place;
    std::string bytes; // the record's new bytes: its text in BIG5 (encodeText), place.length long
    std::optional<std::string> expectedBytes; // the record's bytes when it was read; the save is
                                              // refused if the pack now holds other bytes there
};

struct EditOutcome {
    std::optional<SaveRefusal> refusal;
    bool changed = false; // the record's bytes differ from what the pack holds
};

struct TransactionResult {
    std::vector<EditOutcome> records;       // one per edit, in order
    bool written = false;                   // something was written and committed
    std::vector<messages::Phrase> warnings; // saved, but a step after the commit point failed
    [[nodiscard]] bool saved() const;       // no edit was refused
};

// Points of a save at which a test may stop the process.
enum class SaveStep {
    JournalWritten,    // the journal is durable; the pack not yet touched (a PackError thrown by
                       // the hook here ends the save, nothing written)
    PackPartlyWritten, // some sectors of the pack are new
    PackWritten,       // every sector is new and flushed; the journal still there
    JournalRemoved,    // the commit point: the journal is unlinked, its folder not yet flushed
    Committed,         // the removal is durable
};

struct SaveHooks {
    std::function<void(SaveStep)> onStep;
};

// A text as a record of `recordLength` bytes would hold it: its BIG5 bytes, or why it cannot be
// saved there (characters BIG5 lacks, another length, U+0000 before its end).
struct EncodedText {
    std::optional<SaveRefusal> refusal;
    std::string bytes; // when there is no refusal
};
[[nodiscard]] EncodedText encodeText(std::u16string_view text, std::int64_t recordLength);

// The same check without the bytes: a refusal, or nothing.
[[nodiscard]] std::optional<SaveRefusal> checkText(std::u16string_view text,
                                                   std::int64_t recordLength);

// What saveRecords would do, without writing (for --dry-run / --check).
[[nodiscard]] std::vector<EditOutcome> checkRecords(Storage& pack,
                                                    std::span<const RecordEdit> edits);

// All or nothing: if any edit is refused nothing is written; otherwise every changed record is
// written with its new bytes, in place, under ONE journal and ONE commit point; after any crash
// every record is old or every record is new once the pack is opened again. A PackError when the
// pack cannot be written, and then nothing was written (or, when even putting the old bytes back
// failed, the message says the pack is restored at its next open).
[[nodiscard]] TransactionResult saveRecords(OpenPack& pack, std::span<const RecordEdit> edits,
                                            const SaveHooks& hooks = {});

} // namespace velmo::pack
