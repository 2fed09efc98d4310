// NOTES ON THE DESIGN (recovery; the save's side is in Save.cpp)
//
// 1. A journal belongs to a file, not to a name. It lies beside the pack's canonical path (every
//    link resolved) or in the state folder under the pack's device and inode, and it records
//    the device, inode and size. A pack opened by any name finds it.
// 2. Recovery writes only what the save may have written. Before writing the journal's old
//    blocks back, every 512-byte sector of those blocks in the pack must hold its old bytes or
//    its new ones (the journal keeps a hash of the new bytes per sector). A sector holding
//    anything else means another program changed the pack since: the journal is kept aside as
//    .unapplied, the pack is not touched, and the user is told which records to check.
// 3. A journal whose checksum fails is never removed: it is kept aside as .damaged. If its
//    header still holds, the records' sectors are compared with their old and new hashes, and
//    the user is told whether a record may be partly written.
// 4. A journal is applied only from a trusted place: the pack's own folder (the journal owned
//    by this user or the pack's owner), or a state folder that is this user's, mode 0700 and not
//    a link. The journal is opened without following links and without blocking, and must be a
//    regular file.
// 5. A journal is written under its unfinished name (`.partial`) and renamed into place only once
//    it is durable, so a journal found in place is complete unless the disk damaged it. One
//    found under the unfinished name belongs to a save that never touched the pack and is
//    removed without a word. A journal whose header holds, over a pack whose every sector it
//    covers holds its old bytes, is removed too ("nothing changed"), whole or not.
// 6. A journal may be as large as the pack: it is checked and applied piece by piece.
// 7. Rolling back is idempotent (the old bytes written again, then flushed, then the journal
//    removed and its folder flushed), so a crash during recovery is recovered the next time.
#include "OpenPack.h"

#include "Journal.h"
#include "PackError.h"
#include "PackMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace velmo::pack {
namespace {

constexpr const char* kJournalSuffix = ".velmo-journal";
// The piece in which old bytes are copied from a journal back into the pack.
constexpr std::size_t kRestorePiece = 1024 * 1024;

std::string hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

messages::Phrase describe(const std::vector<RecordPlace>& records) {
    if (records.empty()) {
        return messages::kNoRecords;
    }
    messages::PhraseList list{{}, &messages::kListSeparator};
    list.items.reserve(records.size());
    for (const RecordPlace& r : records) {
        list.items.push_back(describePlace(r));
    }
    return {messages::kRecordsListed, {std::move(list)}};
}

// Where the pack's sectors under a journal's blocks stand.
struct SectorCount {
    int old = 0;
    int fresh = 0;
    int other = 0;
};

SectorCount compareSectors(Storage& pack, const Journal& journal) {
    SectorCount count;
    for (const JournalBlock& b : journal.blocks) {
        std::string now;
        for (std::size_t s = 0; s < b.sectors.size(); ++s) {
            const std::int64_t at = static_cast<std::int64_t>(s) * kSector;
            const std::int64_t inPiece = at % static_cast<std::int64_t>(kRestorePiece);
            if (inPiece == 0) {
                now = pack.readUpTo(b.offset + at, static_cast<std::size_t>(std::min<std::int64_t>(
                                                       kRestorePiece, b.length - at)));
            }
            switch (sectorState(b, s,
                                std::string_view(now).substr(
                                    std::min<std::size_t>(now.size(), inPiece), kSector))) {
            case SectorState::Old:
                ++count.old;
                break;
            case SectorState::New:
                ++count.fresh;
                break;
            case SectorState::Other:
                ++count.other;
                break;
            }
        }
    }
    return count;
}

// A free name `journal` + `suffix`, `-2`, `-3` ... for a journal kept aside.
std::filesystem::path asideName(const std::filesystem::path& journal, const std::string& suffix) {
    std::filesystem::path kept = journal;
    kept += suffix;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(kept, ignored)); ++n) {
        kept = journal;
        kept += suffix + "-" + std::to_string(n);
    }
    return kept;
}

std::filesystem::path setAside(SystemCalls& calls, const std::filesystem::path& journal,
                               const std::string& suffix) {
    const std::filesystem::path kept = asideName(journal, suffix);
    if (calls.rename(journal.c_str(), kept.c_str()) != 0) {
        throwSystemError(messages::kCannotSetAside, journal, errno);
    }
    syncDirectory(calls, journal.parent_path());
    return kept;
}

} // namespace

std::filesystem::path defaultStateDirectory() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return std::filesystem::path(state) / "velmo";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "velmo";
    }
    return std::filesystem::temp_directory_path() / ("velmo-" + std::to_string(::getuid()));
}

void requireOwnFolder(SystemCalls& calls, const std::filesystem::path& folder) {
    struct stat st {};
    if (calls.lstat(folder.c_str(), &st) != 0) {
        throwSystemError(messages::kCannotCheckStateFolder, folder, errno);
    }
    std::optional<messages::Phrase> wrong;
    if (S_ISLNK(st.st_mode)) {
        wrong = messages::kIsALink;
    } else if (!S_ISDIR(st.st_mode)) {
        wrong = messages::kIsNotAFolder;
    } else if (st.st_uid != ::geteuid()) {
        wrong = messages::Phrase(messages::kBelongsToUser, {std::to_string(st.st_uid)});
    } else if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        wrong = messages::Phrase(messages::kModeIsNot0700, {mode});
    }
    if (wrong) {
        throw PackError(
            messages::Phrase(messages::kUntrustedStateFolder, {displayPath(folder), *wrong}));
    }
}

OpenPack OpenPack::open(const std::filesystem::path& path, Access access,
                        const PackOptions& options) {
    // Never blocks: a FIFO or device opens at once and is refused as not a regular file.
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK;
    File file = File::open(*options.calls, path, flags, 0, messages::kThePack);
    (void)file.requireRegular();
    file.lock(access == Access::ReadWrite ? File::LockMode::Write : File::LockMode::Read,
              options.lockWait, options.onWaiting);
    OpenPack pack(path, std::move(file), access, options);
    // Readers share the lock; a reader that finds a journal (or what may be one) takes it whole
    // before it rolls back, so that no other reader sees the pack halfway restored. No writer
    // can have begun a journal meanwhile: it needs the lock whole too.
    if (access == Access::Read && pack.mayNeedRecovery()) {
        pack.file_.lockExclusively(options.lockWait, options.onWaiting);
    }
    pack.recover();
    return pack;
}

OpenPack::OpenPack(std::filesystem::path path, File file, Access access, const PackOptions& options)
    : path_(std::move(path)), options_(options), file_(std::move(file)), access_(access) {
    const struct stat st = file_.requireRegular();
    size_ = st.st_size;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    owner_ = st.st_uid;
    links_ = st.st_nlink;
    std::error_code error;
    canonical_ = std::filesystem::canonical(path_, error);
    struct stat named {};
    if (!error && options_.calls->lstat(canonical_.c_str(), &named) != 0) {
        throwSystemError(messages::kCannotStatPack, canonical_, errno);
    }
    if (error || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
        throw PackError(messages::Phrase(messages::kMovedWhileOpening, {displayPath(path_)}));
    }
}

std::size_t OpenPack::readSome(std::int64_t offset, std::span<char> buffer) {
    if (offset < 0) {
        throw PackError(messages::Phrase(messages::kNegativeOffset,
                                         {displayPath(path_), std::to_string(offset)}));
    }
    return file_.readSome(offset, buffer);
}

void OpenPack::write(std::int64_t offset, std::span<const char> bytes) {
    // The pack is never resized: a write reaching past its end is a fault of the caller.
    if (offset < 0 || offset + static_cast<std::int64_t>(bytes.size()) > size_) {
        throw PackError(messages::Phrase(
            messages::kWriteOutsidePack,
            {displayPath(path_), std::to_string(offset), std::to_string(bytes.size())}));
    }
    writer().writeAll(offset, bytes);
}

void OpenPack::flush() {
    writer().sync();
}

File& OpenPack::writer() {
    if (access_ == Access::ReadWrite) {
        return file_;
    }
    if (!recoveryWriter_) {
        // Still under the lock this object holds through its first descriptor.
        try {
            File w =
                File::open(*options_.calls, canonical_, O_RDWR | O_NONBLOCK, 0, messages::kThePack);
            const struct stat st = w.requireRegular();
            if (st.st_dev != device_ || st.st_ino != inode_) {
                throw PackError(
                    messages::Phrase(messages::kMovedWhileRecovering, {displayPath(path_)}));
            }
            recoveryWriter_.emplace(std::move(w));
        } catch (const PackError& e) {
            throw PackError(messages::Phrase(messages::kCannotWriteToRecover, {e.phrase()}));
        }
    }
    return *recoveryWriter_;
}

std::filesystem::path OpenPack::journalBesidePack() const {
    return besidePack(kJournalSuffix);
}

std::filesystem::path OpenPack::journalInStateDirectory() const {
    return inStateDirectory("journals", kJournalSuffix);
}

std::filesystem::path OpenPack::besidePack(std::string_view suffix) const {
    std::filesystem::path p = canonical_;
    p += std::string(suffix);
    return p;
}

std::filesystem::path OpenPack::inStateDirectory(std::string_view folder,
                                                 std::string_view suffix) const {
    return options_.stateDirectory / std::string(folder) /
           (hex(device_) + "-" + hex(inode_) + std::string(suffix));
}

messages::Phrase OpenPack::name() const {
    return {messages::kPackNamed, {displayPath(path_)}};
}

void OpenPack::close() {
    if (recoveryWriter_) {
        recoveryWriter_->close();
    }
    file_.close();
}

bool OpenPack::mayNeedRecovery() const {
    for (const std::filesystem::path& journal : {journalBesidePack(), journalInStateDirectory()}) {
        for (const std::filesystem::path& p : {journal, unfinishedJournalPath(journal)}) {
            struct stat st {};
            if (options_.calls->lstat(p.c_str(), &st) == 0 ||
                (errno != ENOENT && errno != ENOTDIR)) {
                return true;
            }
        }
    }
    return false;
}

void OpenPack::recover() {
    removeUnfinishedJournal(journalBesidePack(), false);
    recoverFrom(journalBesidePack(), false);
    removeUnfinishedJournal(journalInStateDirectory(), true);
    recoverFrom(journalInStateDirectory(), true);
}

void OpenPack::recoverFrom(const std::filesystem::path& journalPath, bool inStateDirectory) {
    SystemCalls& calls = *options_.calls;
    const std::string shown = displayPath(journalPath);
    const auto notApplied = [&](std::filesystem::path where, std::vector<RecordPlace> records,
                                messages::Phrase message) {
        const RecordPlace first = records.empty() ? RecordPlace{} : records.front();
        recoveries_.push_back({Recovery::Kind::NotApplied, first, std::move(where),
                               std::move(message), std::move(records)});
    };

    struct stat entry {};
    bool seen = true;
    if (calls.lstat(journalPath.c_str(), &entry) != 0) {
        const int error = errno;
        seen = false;
        if (error == ENOENT || error == ENOTDIR) {
            return;
        }
        // A state folder another user made and closed must not keep the pack from opening:
        // the check below says whose it is.
        if (!inStateDirectory || error != EACCES) {
            throwSystemError(messages::kCannotCheckJournal, journalPath, error);
        }
    }
    if (inStateDirectory) {
        try {
            requireOwnFolder(calls, options_.stateDirectory);
            requireOwnFolder(calls, journalPath.parent_path());
        } catch (const PackError& e) {
            notApplied(journalPath, {},
                       messages::Phrase(seen ? messages::kJournalFoundUnused
                                             : messages::kJournalPlaceUnreadable,
                                        {shown, e.phrase()}));
            return;
        }
    }
    std::optional<File> journalFile;
    try {
        journalFile = File::openIfExists(calls, journalPath, O_RDONLY | O_NONBLOCK | O_NOFOLLOW,
                                         messages::kTheJournal);
    } catch (const PackSystemError& e) {
        if (e.error() != ELOOP) {
            throw;
        }
    }
    if (!journalFile) {
        if (S_ISLNK(entry.st_mode)) {
            notApplied(journalPath, {}, messages::Phrase(messages::kJournalIsALink, {shown}));
        }
        return;
    }
    const struct stat st = journalFile->status();
    if (!S_ISREG(st.st_mode)) {
        notApplied(journalPath, {}, messages::Phrase(messages::kJournalNotRegular, {shown}));
        return;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != owner_) {
        notApplied(
            journalPath, {},
            messages::Phrase(messages::kJournalOfOtherUser, {shown, std::to_string(st.st_uid)}));
        return;
    }
    const JournalReading reading =
        scanJournal([&](std::int64_t offset,
                        std::span<char> buffer) { return journalFile->readSome(offset, buffer); },
                    st.st_size);
    const Journal& journal = reading.journal;
    const bool ofThisPack =
        journal.packDevice == device_ && journal.packInode == inode_ && journal.packSize == size_;

    if (reading.state == JournalReading::State::OlderFormat) {
        // Without sector hashes there is no telling our writes from anyone else's.
        const std::filesystem::path kept = setAside(calls, journalPath, ".unapplied");
        notApplied(kept, journal.records,
                   messages::Phrase(messages::kJournalOlderFormat,
                                    {shown, describe(journal.records), displayPath(kept)}));
        return;
    }
    const bool headerHolds = reading.state == JournalReading::State::Whole ||
                             reading.state == JournalReading::State::HeaderOnly;
    const SectorCount count =
        headerHolds && ofThisPack ? compareSectors(*this, journal) : SectorCount{};
    // Every sector the save would write still holds its old bytes: there is nothing to restore,
    // whether or not the journal is whole, so it goes without alarm.
    const bool packUntouched = headerHolds && ofThisPack && count.fresh == 0 && count.other == 0;

    if (reading.state != JournalReading::State::Whole && !packUntouched) {
        const std::filesystem::path kept = setAside(calls, journalPath, ".damaged");
        // What the journal still tells of the records the interrupted save wrote.
        const messages::Phrase records = describe(journal.records);
        const messages::Phrase tells = [&]() -> messages::Phrase {
            if (reading.state == JournalReading::State::Unreadable) {
                if (journal.records.empty()) {
                    return messages::kDamagedNamesNothing;
                }
                return {messages::kDamagedNamesUnverified, {records}};
            }
            if (!ofThisPack) {
                return {messages::kDamagedOtherPack, {records}};
            }
            if (count.other == 0 && count.old == 0) {
                return {messages::kDamagedAllNew, {records}};
            }
            return {messages::kDamagedTorn, {records}};
        }();
        recoveries_.push_back(
            {Recovery::Kind::Damaged,
             journal.records.empty() ? RecordPlace{} : journal.records.front(), kept,
             messages::Phrase(messages::kJournalDamaged, {shown, displayPath(kept), tells}),
             journal.records});
        return;
    }

    if (!ofThisPack || count.other > 0) {
        const std::filesystem::path kept = setAside(calls, journalPath, ".unapplied");
        notApplied(
            kept, journal.records,
            messages::Phrase(messages::kJournalUnapplied,
                             {shown, describe(journal.records),
                              ofThisPack ? messages::kChangedByAnother : messages::kOtherFileOrSize,
                              displayPath(kept)}));
        return;
    }

    if (count.fresh > 0) {
        restoreBlocks(*journalFile, reading);
    }
    journalFile.reset();
    if (calls.unlink(journalPath.c_str()) != 0) {
        throwSystemError(messages::kRestoredButJournalStays, journalPath, errno);
    }
    syncDirectory(calls, journalPath.parent_path());
    recoveries_.push_back(
        {Recovery::Kind::RolledBack,
         journal.records.empty() ? RecordPlace{} : journal.records.front(), journalPath,
         messages::Phrase(count.fresh > 0 ? messages::kRolledBack : messages::kNeverWritten,
                          {describe(journal.records)}),
         journal.records});
}

// Copies every block's old bytes from the journal file back into the pack, piece by piece, each
// sector checked against the hash the journal's header holds for it, then flushes the pack.
void OpenPack::restoreBlocks(File& journalFile, const JournalReading& reading) {
    File& out = writer();
    std::int64_t at = reading.bodyOffset;
    std::string piece;
    for (const JournalBlock& b : reading.journal.blocks) {
        for (std::int64_t done = 0; done < b.length;) {
            piece.resize(
                static_cast<std::size_t>(std::min<std::int64_t>(kRestorePiece, b.length - done)));
            const bool whole = journalFile.readSome(at + done, piece) == piece.size();
            for (std::size_t s = 0; whole && s * kSector < piece.size(); ++s) {
                const auto first = static_cast<std::size_t>(done / kSector);
                if (crc64(std::string_view(piece).substr(s * kSector, kSector)) !=
                    b.sectors[first + s].oldHash) {
                    piece.clear();
                }
            }
            if (!whole || piece.empty()) {
                throw PackError(messages::Phrase(messages::kJournalChangedWhileRestoring,
                                                 {displayPath(journalFile.path())}));
            }
            out.writeAll(b.offset + done, piece);
            done += static_cast<std::int64_t>(piece.size());
        }
        at += b.length;
    }
    out.sync();
}

// A journal is written under another name and renamed into place once it is durable; one left
// under that name belongs to a save that was stopped before it touched the pack.
void OpenPack::removeUnfinishedJournal(const std::filesystem::path& journalPath,
                                       bool inStateDirectory) noexcept {
    SystemCalls& calls = *options_.calls;
    const std::filesystem::path unfinished = unfinishedJournalPath(journalPath);
    try {
        struct stat st {};
        if (calls.lstat(unfinished.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (st.st_uid != ::geteuid() && st.st_uid != owner_)) {
            return;
        }
        if (inStateDirectory) {
            requireOwnFolder(calls, options_.stateDirectory);
            requireOwnFolder(calls, journalPath.parent_path());
        }
        if (calls.unlink(unfinished.c_str()) == 0) {
            syncDirectory(calls, unfinished.parent_path());
        }
    } catch (const PackError&) {
        // Left where it is: the next save that needs the name says what is in the way.
    }
}

} // namespace velmo::pack
