// NOTES ON THE DESIGN (the save; recovery is in OpenPack.cpp)
//
// 1. A save changes records in place, never the pack's size, and only after every edit passed
//    its checks under the lock: the pack still holds the bytes the editor read, the new bytes
//    hold no U+0000 and are exactly the record's length. (They are the text's BIG5 form, made
//    once where the edit was planned: encodeText, which refuses characters BIG5 lacks.) If any
//    edit is refused, nothing is written.
// 2. Before the pack is touched, one journal for all the records is made durable: written under
//    its unfinished name, flushed, renamed into place (never over another file), its folder
//    flushed. So a journal in place is always complete. It holds the old bytes of every whole
//    4 KiB block the records touch and, per 512-byte sector, hashes of the old and the new bytes,
//    with the pack's device, inode and size.
// 2a. Recovery reads every journal a save can write: the journal has no limit of its own on the
//    number of records or the bytes it holds, only the pack's size (it is read piece by piece).
// 3. The pack is written in whole sectors of those blocks, so that at any instant every sector
//    holds its old or its new bytes; recovery relies on that to tell our writes from anyone
//    else's.
// 4. The commit point is the journal's removal. Before it, any failure puts the old blocks back
//    at once and removes the journal, so "nothing was written" is true; if putting them back
//    fails too, the journal stays and the next open restores them, and the message says so.
// 5. After it, the save stands: nothing throws any more. A failure to make the removal durable
//    (flushing the folder) is reported as a warning beside the success.
// 6. The journal lies beside the pack's canonical path, or in the state folder under the pack's
//    device and inode when the pack has other names (hard links) or its folder is not writable;
//    the state folder is used only when it is this user's, mode 0700 and not a link.
#include "Save.h"

#include "Journal.h"
#include "PackError.h"
#include "PackMessages.h"
#include "Ranges.h"
#include "Record.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <stdexcept>

namespace velmo::pack {
namespace {

using encoding::CodePage;

SaveRefusal refusal(SaveRefusal::Reason reason, const RecordPlace& place = {}) {
    SaveRefusal r{reason, {}, 0, 0, 0, place};
    return r;
}

// The refusal of text holding U+0000 before its end: the record would end there when it is read
// again. Zero bytes that close the text are the padding the last record of an inner file has in
// the game's own pack; text that keeps them reads back as it did before.
std::optional<SaveRefusal> nulRefusal(std::u16string_view text) {
    const std::size_t at = text.find(u'\0');
    if (at != std::u16string_view::npos && text.find_first_not_of(u'\0', at) != text.npos) {
        SaveRefusal r = refusal(SaveRefusal::Reason::NulCharacter);
        r.position = static_cast<std::int64_t>(at) + 1;
        return r;
    }
    return std::nullopt;
}

// The same for a record's new bytes: a zero byte before the end is U+0000 in the text (no BIG5
// character has a zero byte), at the character its bytes before it decode to.
std::optional<SaveRefusal> nulRefusalInBytes(std::string_view bytes) {
    const std::size_t at = bytes.find('\0');
    if (at != std::string_view::npos && bytes.find_first_not_of('\0', at) != bytes.npos) {
        SaveRefusal r = refusal(SaveRefusal::Reason::NulCharacter);
        r.position = static_cast<std::int64_t>(
                         encoding::decode(CodePage::Big5, bytes.substr(0, at)).size()) +
                     1;
        return r;
    }
    return std::nullopt;
}

// The refusal of a record's new bytes of the wrong length, or nothing.
std::optional<SaveRefusal> lengthRefusal(std::size_t length, std::int64_t recordLength) {
    if (static_cast<std::int64_t>(length) != recordLength) {
        SaveRefusal r = refusal(SaveRefusal::Reason::WrongLength);
        r.expectedLength = recordLength;
        r.actualLength = static_cast<std::int64_t>(length);
        return r;
    }
    return std::nullopt;
}

// What the checks make of one edit.
EditOutcome plan(Storage& pack, const RecordEdit& edit) {
    const RecordPlace& place = edit.place;
    if (place.offset < 0 || place.length < 0 || place.offset > pack.size() - place.length) {
        return {refusal(SaveRefusal::Reason::OutsidePack, place), false};
    }
    const std::string oldBytes = pack.read(place.offset, static_cast<std::size_t>(place.length));
    if (edit.expectedBytes && *edit.expectedBytes != oldBytes) {
        return {refusal(SaveRefusal::Reason::ChangedSinceLoaded, place), false};
    }
    // Bytes that are not valid BIG5 show as stand-ins; writing those back would change bytes
    // the user never touched.
    if (const auto unstable = encoding::firstUnstableByte(CodePage::Big5, shownBytes(oldBytes))) {
        SaveRefusal r = refusal(SaveRefusal::Reason::UnstableBytes, place);
        r.position = static_cast<std::int64_t>(*unstable) + 1;
        return {std::move(r), false};
    }
    if (auto refused = nulRefusalInBytes(edit.bytes)) {
        return {std::move(refused), false};
    }
    if (auto refused = lengthRefusal(edit.bytes.size(), place.length)) {
        return {std::move(refused), false};
    }
    return {std::nullopt, edit.bytes != oldBytes};
}

// The edits' indexes in the order of their places in the pack.
std::vector<std::size_t> byOffset(std::span<const RecordEdit> edits) {
    std::vector<std::size_t> order(edits.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return edits[a].place.offset < edits[b].place.offset;
    });
    return order;
}

std::vector<EditOutcome> planAll(Storage& pack, std::span<const RecordEdit> edits) {
    std::vector<EditOutcome> planned;
    planned.reserve(edits.size());
    for (const RecordEdit& edit : edits) {
        planned.push_back(plan(pack, edit));
    }
    // Every two edits that overlap are both refused. In the order of their offsets, an edit can
    // overlap only those after it that start before it ends, so each is compared with those
    // alone: a save of every record of the pack compares each with its neighbour only.
    const std::vector<std::size_t> order = byOffset(edits);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const RecordPlace& x = edits[order[i]].place;
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const RecordPlace& y = edits[order[j]].place;
            if (y.offset >= x.offset + x.length) {
                break; // and so does every edit after it
            }
            if (x.offset < y.offset + y.length) {
                for (const std::size_t n : {order[i], order[j]}) {
                    planned[n] = {refusal(SaveRefusal::Reason::Overlapping, edits[n].place), false};
                }
            }
        }
    }
    return planned;
}

void step(const SaveHooks& hooks, SaveStep s) {
    if (hooks.onStep) {
        hooks.onStep(s);
    }
}

// The journal of the changed edits, with the blocks' new bytes beside it.
struct Plan {
    Journal journal;
    std::vector<std::string> newBlocks;
};

Plan journalFor(OpenPack& pack, std::span<const RecordEdit> edits,
                const std::vector<EditOutcome>& planned) {
    Plan p;
    p.journal.packDevice = pack.device();
    p.journal.packInode = pack.inode();
    p.journal.packSize = pack.size();
    // The 4 KiB blocks each changed record touches, joined into runs.
    std::vector<Range> blocks; // first block, one past the last
    for (std::size_t n = 0; n < edits.size(); ++n) {
        if (!planned[n].changed) {
            continue;
        }
        const RecordPlace& place = edits[n].place;
        p.journal.records.push_back(place);
        blocks.emplace_back(place.offset / kJournalBlock,
                            (place.offset + place.length + kJournalBlock - 1) / kJournalBlock);
    }
    // The changed edits in the order of their offsets: each run takes those that start in it,
    // and every one of them lies inside it (the runs hold every changed record whole, and no two
    // overlap).
    std::vector<std::size_t> changed = byOffset(edits);
    std::erase_if(changed, [&](std::size_t n) { return !planned[n].changed; });
    auto next = changed.begin();
    for (const auto& [first, end] : mergedRanges(std::move(blocks))) {
        const std::int64_t offset = first * kJournalBlock;
        const std::int64_t length = std::min(end * kJournalBlock, pack.size()) - offset;
        std::string oldBytes = pack.read(offset, static_cast<std::size_t>(length));
        std::string newBytes = oldBytes;
        for (; next != changed.end() && edits[*next].place.offset < offset + length; ++next) {
            const RecordPlace& place = edits[*next].place;
            newBytes.replace(static_cast<std::size_t>(place.offset - offset),
                             edits[*next].bytes.size(), edits[*next].bytes);
        }
        p.journal.blocks.push_back(journalBlock(offset, std::move(oldBytes), newBytes));
        p.newBlocks.push_back(std::move(newBytes));
    }
    return p;
}

// A journal file written and made durable; remove() is the save's commit point.
class JournalFile {
public:
    JournalFile(OpenPack& pack, const std::string& bytes) : calls_(*pack.options().calls) {
        // A pack with other names keeps its journal where every name finds it: in the state
        // folder under its device and inode. Otherwise beside the pack, where a different HOME
        // finds it too.
        const bool stateFirst = pack.hasOtherNames();
        std::optional<File> file =
            stateFirst ? createInStateDirectory(pack, true) : create(pack.journalBesidePack());
        if (!file) {
            file =
                stateFirst ? create(pack.journalBesidePack()) : createInStateDirectory(pack, false);
        }
        if (!file) {
            throwSystemError(messages::kCannotCreateJournal, path_, EACCES);
        }
        // Written under its unfinished name and renamed into place once durable, so that a
        // journal in place is always complete (a kill before that leaves only the unfinished
        // one, which the next open removes).
        const std::filesystem::path unfinished = unfinishedJournalPath(path_);
        try {
            file->writeAll(0, bytes);
            file->sync();
            file->close();
            if (calls_.renameNoReplace(unfinished.c_str(), path_.c_str()) != 0) {
                const int error = errno;
                if (error == EEXIST) {
                    throw PackError(
                        messages::Phrase(messages::kJournalPlaceTaken, {displayPath(path_)}));
                }
                throwSystemError(messages::kCannotPlaceJournal, path_, error);
            }
        } catch (const PackError& e) {
            calls_.unlink(unfinished.c_str()); // never applied: the pack is not touched yet
            throw PackError(messages::Phrase(messages::kPackUntouched, {e.phrase()}));
        }
        try {
            syncDirectory(calls_, path_.parent_path());
        } catch (const PackError& e) {
            calls_.unlink(path_.c_str());
            throw PackError(messages::Phrase(messages::kPackUntouched, {e.phrase()}));
        }
    }

    // Unlinks the journal: the save is committed once this returns.
    void unlink() {
        if (calls_.unlink(path_.c_str()) != 0) {
            throwSystemError(messages::kCannotRemoveJournal, path_, errno);
        }
    }

    // Makes the removal durable; the reason when that fails.
    std::optional<messages::Phrase> syncRemoval() noexcept {
        try {
            syncDirectory(calls_, path_.parent_path());
            return std::nullopt;
        } catch (const PackError& e) {
            return e.phrase();
        }
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    // The folder and the ones above it, as far as they are missing; a failure shows when the
    // folder is checked.
    void makeDirectories(const std::filesystem::path& folder) {
        std::error_code ignored;
        if (folder.empty() ||
            std::filesystem::exists(std::filesystem::symlink_status(folder, ignored))) {
            return;
        }
        makeDirectories(folder.parent_path());
        if (calls_.mkdir(folder.c_str(), 0700) == 0) {
            // A journal inside is durable only once the new folder's own entry is.
            syncDirectory(calls_, folder.parent_path());
        }
    }

    // The journal in the state folder, or nothing when that folder cannot be written (or, when
    // `quietly`, cannot be trusted: the other place is tried).
    std::optional<File> createInStateDirectory(OpenPack& pack, bool quietly) {
        const std::filesystem::path journal = pack.journalInStateDirectory();
        path_ = journal;
        try {
            // Each folder is checked before anything is made inside it.
            makeDirectories(pack.options().stateDirectory);
            requireOwnFolder(calls_, pack.options().stateDirectory);
            makeDirectories(journal.parent_path());
            requireOwnFolder(calls_, journal.parent_path());
        } catch (const PackError& e) {
            if (quietly) {
                return std::nullopt;
            }
            throw PackError(messages::Phrase(messages::kFolderNotWritable, {e.phrase()}));
        }
        return create(journal);
    }

    // The unfinished journal file for `path`, or nothing when its folder does not let us write.
    std::optional<File> create(const std::filesystem::path& path) {
        path_ = path;
        const std::filesystem::path unfinished = unfinishedJournalPath(path);
        try {
            return File::open(calls_, unfinished,
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0600,
                              messages::kTheJournal);
        } catch (const PackSystemError& e) {
            if (e.error() == EACCES || e.error() == EROFS || e.error() == EPERM) {
                return std::nullopt;
            }
            if (e.error() == EEXIST) {
                throw PackError(messages::Phrase(messages::kJournalPlaceTakenUntouched,
                                                 {displayPath(unfinished)}));
            }
            throw PackError(messages::Phrase(messages::kPackUntouched, {e.phrase()}));
        }
    }

    SystemCalls& calls_;
    std::filesystem::path path_;
};

std::string newJournal(OpenPack& pack, const Journal& journal) {
    unsigned char nonce[16];
    if (pack.options().calls->getrandom(nonce, sizeof nonce) != static_cast<int>(sizeof nonce)) {
        throwSystemError(messages::kNoRandom, pack.path(), errno);
    }
    try {
        return serializeJournal(journal, nonce);
    } catch (const std::length_error&) {
        throw PackError(messages::kTooManyRecords);
    }
}

// Puts the old blocks back after a failure before the commit point; true when the pack holds
// its old bytes again, durably.
bool rollBack(OpenPack& pack, const Journal& journal) noexcept {
    try {
        for (const JournalBlock& b : journal.blocks) {
            pack.write(b.offset, b.oldBytes);
        }
        pack.flush();
        return true;
    } catch (const PackError&) {
        return false;
    }
}

// Writes the new blocks in whole sectors: first the leading half of every block's sectors,
// then the rest.
void writeBlocks(OpenPack& pack, const Plan& plan, const SaveHooks& hooks) {
    const auto half = [](const std::string& bytes) {
        return std::min(bytes.size(),
                        static_cast<std::size_t>((bytes.size() / kSector / 2) * kSector));
    };
    for (std::size_t n = 0; n < plan.newBlocks.size(); ++n) {
        const std::string_view bytes = plan.newBlocks[n];
        pack.write(plan.journal.blocks[n].offset, bytes.substr(0, half(plan.newBlocks[n])));
    }
    step(hooks, SaveStep::PackPartlyWritten);
    for (std::size_t n = 0; n < plan.newBlocks.size(); ++n) {
        const std::size_t from = half(plan.newBlocks[n]);
        pack.write(plan.journal.blocks[n].offset + static_cast<std::int64_t>(from),
                   std::string_view(plan.newBlocks[n]).substr(from));
    }
    pack.flush();
    for (std::size_t n = 0; n < plan.newBlocks.size(); ++n) {
        const JournalBlock& b = plan.journal.blocks[n];
        if (pack.read(b.offset, static_cast<std::size_t>(b.length)) != plan.newBlocks[n]) {
            throw PackError(
                messages::Phrase(messages::kReadBackDiffers, {displayPath(pack.path())}));
        }
    }
}

// Runs a step before the journal exists; a failure says that the pack was not changed.
template <typename Step> auto untouchedOnFailure(Step work) {
    try {
        return work();
    } catch (const PackError& e) {
        throw PackError(messages::Phrase(messages::kPackUntouched, {e.phrase()}));
    }
}

} // namespace

bool TransactionResult::saved() const {
    return std::none_of(records.begin(), records.end(),
                        [](const EditOutcome& r) { return r.refusal.has_value(); });
}

EncodedText encodeText(std::u16string_view text, std::int64_t recordLength) {
    if (auto refused = nulRefusal(text)) {
        return {std::move(refused), {}};
    }
    encoding::Encoded big5 = encoding::encode(CodePage::Big5, text);
    if (!big5.complete()) {
        SaveRefusal r = refusal(SaveRefusal::Reason::UnheldCharacters);
        r.unheld = std::move(big5.unheld);
        return {std::move(r), {}};
    }
    if (auto refused = lengthRefusal(big5.bytes.size(), recordLength)) {
        return {std::move(refused), {}};
    }
    return {std::nullopt, std::move(big5.bytes)};
}

std::optional<SaveRefusal> checkText(std::u16string_view text, std::int64_t recordLength) {
    return encodeText(text, recordLength).refusal;
}

std::vector<EditOutcome> checkRecords(Storage& pack, std::span<const RecordEdit> edits) {
    return planAll(pack, edits);
}

TransactionResult saveRecords(OpenPack& pack, std::span<const RecordEdit> edits,
                              const SaveHooks& hooks) {
    TransactionResult result;
    result.records = untouchedOnFailure([&] { return planAll(pack, edits); });
    const std::vector<EditOutcome>& planned = result.records;
    if (!result.saved() || std::none_of(planned.begin(), planned.end(),
                                        [](const EditOutcome& p) { return p.changed; })) {
        return result;
    }

    const Plan plan = untouchedOnFailure([&] { return journalFor(pack, edits, planned); });
    JournalFile journal(pack, newJournal(pack, plan.journal));

    try {
        // A caller's step that fails here (the pack's history not written) ends the save with
        // the pack untouched: the journal goes as after any failure before the commit point.
        step(hooks, SaveStep::JournalWritten);
        writeBlocks(pack, plan, hooks);
        step(hooks, SaveStep::PackWritten);
        journal.unlink();
    } catch (const PackError& e) {
        if (rollBack(pack, plan.journal)) {
            // Left behind only if removing it fails again; it then matches the old bytes and
            // the next open removes it without writing.
            try {
                journal.unlink();
                (void)journal.syncRemoval();
            } catch (const PackError&) {
            }
            throw PackError(messages::Phrase(messages::kSaveNotDone, {e.phrase()}));
        }
        throw PackRestorePendingError(
            messages::Phrase(messages::kRestorePending, {e.phrase(), displayPath(journal.path())}));
    }
    step(hooks, SaveStep::JournalRemoved);
    result.written = true;
    if (const auto failed = journal.syncRemoval()) {
        result.warnings.push_back(messages::Phrase(messages::kRemovalNotDurable, {*failed}));
    }
    step(hooks, SaveStep::Committed);
    return result;
}

} // namespace velmo::pack
