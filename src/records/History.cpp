// NOTES ON THE DESIGN (the pack's history)
//
// 1. The history belongs to the pack FILE: it is kept in the pack's own folder in the state
//    folder, packs/DEVICE-INODE (this user's, mode 0700, made with its parents when first
//    needed), as history.sqlite. A hard link made or removed, or a rename, keeps device and inode,
//    so every name finds the same history; a copy is another file and starts its own. The mods
//    registry lives in the same folder (modding/ModRegistry.cpp, note 1).
// 2. The store is SQLite (Debian's libsqlite3, write-ahead log): an entry and its records are
//    one SQLite transaction, listing 10,000 entries is one indexed query, and the bounds are
//    sums over a column. The records' bytes sit in a table of their own, so that listing never
//    reads them (bench/HistoryBench.cpp measures both).
// 3. Every write of records (records::commit, the only writer) enters the history in three
//    steps, each durable before the next begins:
//    a. the entry, with every record's place and bytes before and after, is inserted as
//       pending, in a transaction synced to disk (synchronous FULL), on a thread of its own
//       while the save writes its journal (the two flushes overlap); the save waits for it at
//       SaveStep::JournalWritten, before the pack's first write, and a failure there ends the
//       save with nothing written;
//    b. pack::saveRecords writes the pack, all or nothing, its commit point the removal of its
//       journal;
//    c. the entry is kept (pending cleared, the bounds applied) when the save wrote, removed when
//       it wrote nothing. This step need not be synced: a pending entry is settled by note 4.
// 4. So after a kill at any point, a pending entry is settled when the history is next opened,
//    under the pack's lock and after the pack's own recovery: if any of its records holds the
//    bytes the entry wrote (which differ from its bytes before), the save happened and the entry
//    is kept; otherwise it did not and the entry goes. The history holds an entry exactly when
//    the pack holds its records.
// 5. Settling happens whatever the pack was opened for: the history is state of ours, not the
//    pack, and no writer can run beside a reader of the pack.
// 6. Bounded: the newest HistoryLimits::entries entries and HistoryLimits::bytes bytes (records'
//    bytes before and after) are kept, the oldest pruned first, except the entry of a mod that
//    is installed (a mods-uninstall entry lets go of its mod's install entry). The bounds are a
//    setting kept in the database (History::setLimits); its totals are kept by triggers, so that
//    a write checks them without reading the entries.
// 7. Another program's change is not guessed at: when the pack no longer holds what the newest
//    entry wrote, changedElsewhere() says so; every entry stays readable.
// 8. The log (write-ahead) is folded into the database by the checkpoints of later writes, every
//    64 pages, never at close: closing would flush twice and remove files the next command makes
//    again, more than the whole one-record save costs (bench/HistoryBench.cpp).
#include "History.h"

#include "CodePage.h"
#include "Files.h"
#include "HistoryMessages.h"
#include "PackError.h"
#include "PackMessages.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

namespace velmo::records {
namespace {

constexpr std::string_view kWhatNames[] = {
    "editor",         "table",   "import", "import-all", "import-table", "apply", "mods-install",
    "mods-uninstall", "restore", "revert", "back",       "update",       "mark"};

std::string hexNumber(std::uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
    return text;
}

} // namespace

std::string_view toString(HistoryWhat what) {
    return kWhatNames[static_cast<std::size_t>(what)];
}

std::optional<HistoryWhat> parseHistoryWhat(std::string_view text) {
    for (std::size_t k = 0; k < std::size(kWhatNames); ++k) {
        if (kWhatNames[k] == text) {
            return static_cast<HistoryWhat>(k);
        }
    }
    return std::nullopt;
}

void makeOwnFolders(pack::SystemCalls& calls, const std::filesystem::path& top,
                    const std::filesystem::path& folder) {
    struct stat st {};
    if (calls.lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            pack::throwSystemError(messages::kCannotCheckStateFolder, folder, errno);
        }
        if (folder.has_parent_path() && folder.parent_path() != folder) {
            makeOwnFolders(calls, top, folder.parent_path());
        }
        if (calls.mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            pack::throwSystemError(messages::kCannotMakeStateFolder, folder, errno);
        }
        pack::syncDirectory(calls, folder.parent_path());
    }
    // Only the state folder and what is below it must be ours: the folders above it (a home,
    // ~/.local) are the user's as they are.
    const std::string inside = folder.lexically_relative(top).string();
    if (!inside.empty() && !inside.starts_with("..")) {
        pack::requireOwnFolder(calls, folder);
    }
}

std::filesystem::path packStateFolderPath(const pack::OpenPack& pack) {
    return pack.options().stateDirectory / "packs" /
           (hexNumber(pack.device()) + "-" + hexNumber(pack.inode()));
}

namespace {

constexpr const char* kIdentity = "identity";

// What tells this pack file from a later file given the same device and inode (one removed, the
// other made): its birth time where the file system keeps one, else its size (a save never
// changes it).
std::string identityOf(const pack::OpenPack& pack) {
    struct statx stx {};
    if (::statx(AT_FDCWD, pack.path().c_str(), 0, STATX_INO | STATX_BTIME, &stx) == 0 &&
        stx.stx_ino == pack.inode() && (stx.stx_mask & STATX_BTIME) != 0) {
        return "born " + std::to_string(stx.stx_btime.tv_sec) + "." +
               std::to_string(stx.stx_btime.tv_nsec) + "\n";
    }
    return "size " + std::to_string(pack.size()) + "\n";
}

} // namespace

std::optional<std::filesystem::path> packStateFolder(pack::OpenPack& pack, bool make) {
    pack::SystemCalls& calls = *pack.options().calls;
    const std::filesystem::path& top = pack.options().stateDirectory;
    const std::filesystem::path folder = packStateFolderPath(pack);
    const std::string identity = identityOf(pack);
    struct stat st {};
    if (calls.lstat(folder.c_str(), &st) == 0) {
        pack::requireOwnFolder(calls, top);
        pack::requireOwnFolder(calls, folder);
        std::string kept;
        try {
            kept = readWholeFile(folder / kIdentity, messages::kTheHistory, calls);
        } catch (const FileError&) {
            kept = identity; // made before it had one: taken as this pack's
        }
        if (kept == identity) {
            return folder;
        }
        // The folder of an earlier file that had this device and inode: set aside, readable.
        const std::string stem = folder.string() + ".earlier-" + std::to_string(std::time(nullptr));
        for (int n = 1;; ++n) {
            const std::filesystem::path aside = n == 1 ? stem : stem + "-" + std::to_string(n);
            if (calls.renameNoReplace(folder.c_str(), aside.c_str()) == 0) {
                break;
            }
            if (errno != EEXIST || n == 1000) {
                pack::throwSystemError(messages::kCannotMakeStateFolder, aside, errno);
            }
        }
        pack::syncDirectory(calls, folder.parent_path());
    }
    if (!make) {
        return std::nullopt;
    }
    makeOwnFolders(calls, top, folder);
    StagedFile(folder / kIdentity, identity, messages::kTheHistory, calls).commit();
    return folder;
}

// The SQLite database of one pack's history. Each call's failure is a FileError naming the
// history and SQLite's reason.
class HistoryStore {
public:
    HistoryStore(pack::OpenPack& pack, const std::filesystem::path& path,
                 const HistoryLimits& limits)
        : pack_(pack), path_(path), limits_(limits) {
        struct stat st {};
        logExisted_ = pack.options().calls->lstat((path.string() + "-wal").c_str(), &st) == 0;
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                           SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        db_ = db;
        if (rc != SQLITE_OK) {
            fail();
        }
        // The log is folded into the database by the checkpoints of later writes, never at
        // close: a close then costs no flushes (bench/HistoryBench.cpp).
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
        // A short log: a first connection reads all of it to build its index.
        exec("PRAGMA wal_autocheckpoint=64");
        if (intOf("PRAGMA user_version") < 1) {
            exec("PRAGMA journal_mode=WAL"); // kept in the database from then on
            exec("BEGIN IMMEDIATE");
            if (intOf("PRAGMA user_version") < 1) {
                exec("CREATE TABLE entries(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "pending INTEGER NOT NULL, at TEXT NOT NULL, what TEXT NOT NULL, "
                     "label TEXT NOT NULL, mod TEXT NOT NULL, installed INTEGER NOT NULL, "
                     "bytes INTEGER NOT NULL)");
                exec("CREATE TABLE records(entry INTEGER NOT NULL, seq INTEGER NOT NULL, "
                     "file TEXT NOT NULL, number INTEGER NOT NULL, name TEXT NOT NULL, "
                     "offset INTEGER NOT NULL, length INTEGER NOT NULL, "
                     "PRIMARY KEY(entry, seq)) WITHOUT ROWID");
                exec("CREATE TABLE contents(entry INTEGER NOT NULL, seq INTEGER NOT NULL, "
                     "before BLOB NOT NULL, after BLOB NOT NULL, PRIMARY KEY(entry, seq))");
                exec("CREATE INDEX entries_pending ON entries(pending) WHERE pending = 1");
                exec("CREATE TABLE settings(name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
                // The kept entries' count and bytes, kept by the database itself, so that a
                // write checks the bounds without reading every entry.
                exec("CREATE TABLE totals(entries INTEGER NOT NULL, bytes INTEGER NOT NULL)");
                exec("INSERT INTO totals VALUES(0, 0)");
                exec("CREATE TRIGGER entry_kept AFTER UPDATE OF pending ON entries "
                     "WHEN OLD.pending = 1 AND NEW.pending = 0 BEGIN UPDATE totals SET "
                     "entries = entries + 1, bytes = bytes + NEW.bytes; END");
                exec("CREATE TRIGGER entry_added AFTER INSERT ON entries WHEN NEW.pending = 0 "
                     "BEGIN UPDATE totals SET entries = entries + 1, bytes = bytes + NEW.bytes; "
                     "END");
                exec("CREATE TRIGGER entry_removed AFTER DELETE ON entries WHEN OLD.pending = 0 "
                     "BEGIN UPDATE totals SET entries = entries - 1, bytes = bytes - OLD.bytes; "
                     "END");
                exec("PRAGMA user_version = 1");
            }
            exec("COMMIT");
        }
        Statement s(*this, "SELECT name, value FROM settings");
        while (s.step()) {
            (s.text(0) == "entries" ? limits_.entries : limits_.bytes) = s.integer(1);
        }
    }

    void setLimits(const HistoryLimits& limits) {
        Transaction t(*this);
        Statement s(*this, "INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)");
        s.bind(1, std::string_view("entries")).bind(2, limits.entries).run();
        s.reset();
        s.bind(1, std::string_view("bytes")).bind(2, limits.bytes).run();
        (void)applyBounds(limits.entries, limits.bytes);
        t.commit();
        limits_ = limits;
    }
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;
    ~HistoryStore() { sqlite3_close_v2(db_); }

    // One prepared statement, finalized when it goes.
    class Statement {
    public:
        Statement(HistoryStore& store, const char* sql) : store_(store) {
            if (sqlite3_prepare_v2(store.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
                store.fail();
            }
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement() { sqlite3_finalize(stmt_); }

        Statement& bind(int k, std::int64_t value) {
            check(sqlite3_bind_int64(stmt_, k, value));
            return *this;
        }
        Statement& bind(int k, std::string_view text) {
            check(sqlite3_bind_text(stmt_, k, text.data(), static_cast<int>(text.size()),
                                    SQLITE_STATIC));
            return *this;
        }
        Statement& bindBlob(int k, std::string_view bytes) {
            check(sqlite3_bind_blob(stmt_, k, bytes.empty() ? "" : bytes.data(),
                                    static_cast<int>(bytes.size()), SQLITE_STATIC));
            return *this;
        }
        // True while there is a row.
        bool step() {
            const int rc = sqlite3_step(stmt_);
            if (rc == SQLITE_ROW) {
                return true;
            }
            if (rc != SQLITE_DONE) {
                store_.fail();
            }
            return false;
        }
        void run() {
            while (step()) {
            }
            sqlite3_reset(stmt_);
        }
        void reset() {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        [[nodiscard]] std::int64_t integer(int k) const { return sqlite3_column_int64(stmt_, k); }
        [[nodiscard]] std::string text(int k) const {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, k));
            return t == nullptr
                       ? std::string()
                       : std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, k)));
        }

    private:
        void check(int rc) {
            if (rc != SQLITE_OK) {
                store_.fail();
            }
        }
        HistoryStore& store_;
        sqlite3_stmt* stmt_ = nullptr;
    };

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail();
        }
    }
    std::int64_t intOf(const char* sql) {
        Statement s(*this, sql);
        return s.step() ? s.integer(0) : 0;
    }

    [[noreturn]] void fail(int error) {
        throw FileError(
            messages::Phrase(messages::kHistoryFileFailed,
                             {messages::Phrase(messages::kTheHistory), pack::displayPath(path_),
                              messages::SystemReason{error}}));
    }

    [[noreturn]] void fail() {
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        throw FileError(
            messages::Phrase(messages::kHistoryFailed, {messages::Phrase(messages::kTheHistory),
                                                        pack::displayPath(path_) + ": " + reason}));
    }

    // A transaction rolled back unless committed.
    class Transaction {
    public:
        explicit Transaction(HistoryStore& store) : store_(store) { store.exec("BEGIN IMMEDIATE"); }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction() {
            if (!done_) {
                sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        void commit() {
            store_.exec("COMMIT");
            done_ = true;
        }

    private:
        HistoryStore& store_;
        bool done_ = false;
    };

    // Makes what was committed durable: the log's data flushed through a descriptor of our own
    // (a flush is of the file, whichever descriptor wrote it), and its folder too when the log
    // is new. SQLite would flush the folder at every first commit of a connection as well: the
    // log is kept between commands (note 8), so that flush is a wasted one on the save's path.
    void flushLog() {
        pack::SystemCalls& calls = *pack_.options().calls;
        const std::filesystem::path log = path_.string() + "-wal";
        const int fd = calls.open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
        if (fd < 0) {
            fail(errno);
        }
        const int flushed = calls.fsync(fd);
        const int error = errno;
        calls.close(fd);
        if (flushed != 0) {
            fail(error);
        }
        if (!logExisted_) {
            pack::syncDirectory(calls, path_.parent_path());
            logExisted_ = true;
        }
    }

    void setSynced(bool synced) {
        exec(synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    }

    std::vector<HistoryRecord> records(std::int64_t id) {
        std::vector<HistoryRecord> out;
        Statement s(*this, "SELECT r.file, r.number, r.name, r.offset, r.length, c.before, c.after "
                           "FROM records r JOIN contents c ON c.entry = r.entry AND c.seq = r.seq "
                           "WHERE r.entry = ? ORDER BY r.seq");
        s.bind(1, id);
        while (s.step()) {
            out.push_back({{s.text(0), static_cast<int>(s.integer(1))},
                           encoding::fromUtf8(s.text(2)),
                           {s.integer(3), s.integer(4)},
                           s.text(5),
                           s.text(6)});
        }
        return out;
    }

    // Whether the pack holds at the record's place the bytes `bytes`.
    bool packHolds(const pack::RecordPlace& place, const std::string& bytes) {
        if (place.offset < 0 || place.length < 0 || place.offset > pack_.size() - place.length ||
            static_cast<std::int64_t>(bytes.size()) != place.length) {
            return false;
        }
        return pack_.read(place.offset, static_cast<std::size_t>(place.length)) == bytes;
    }

    // Note 4: every pending entry kept or removed by what the pack holds.
    void settlePending() {
        std::vector<std::int64_t> pending;
        {
            Statement s(*this, "SELECT id FROM entries WHERE pending = 1 ORDER BY id");
            while (s.step()) {
                pending.push_back(s.integer(0));
            }
        }
        for (const std::int64_t id : pending) {
            bool written = false;
            for (const HistoryRecord& r : records(id)) {
                written = written || (r.after != r.before && packHolds(r.place, r.after));
            }
            finish(id, written);
        }
    }

    void remove(std::int64_t id) {
        for (const char* sql :
             {"DELETE FROM contents WHERE entry = ?", "DELETE FROM records WHERE entry = ?",
              "DELETE FROM entries WHERE id = ?"}) {
            Statement s(*this, sql);
            s.bind(1, id).run();
        }
    }

    // Note 6: the oldest entries beyond the bounds go, an installed mod's never. Reads only the
    // entries it removes.
    std::int64_t applyBounds(std::int64_t entries, std::int64_t bytes) {
        std::int64_t extraEntries = 0;
        std::int64_t extraBytes = 0;
        {
            Statement s(*this, "SELECT entries, bytes FROM totals");
            if (!s.step()) {
                return 0;
            }
            extraEntries = s.integer(0) - entries;
            extraBytes = s.integer(1) - bytes;
        }
        std::vector<std::int64_t> gone;
        {
            Statement s(*this, "SELECT id, bytes FROM entries WHERE pending = 0 AND installed = 0 "
                               "ORDER BY id");
            while ((extraEntries > 0 || extraBytes > 0) && s.step()) {
                gone.push_back(s.integer(0));
                --extraEntries;
                extraBytes -= s.integer(1);
            }
        }
        for (const std::int64_t id : gone) {
            remove(id);
        }
        return static_cast<std::int64_t>(gone.size());
    }

    void finish(std::int64_t id, bool written) {
        Transaction t(*this);
        if (!written) {
            remove(id);
        } else {
            std::string what;
            std::string mod;
            {
                Statement s(*this, "SELECT what, mod FROM entries WHERE id = ?");
                s.bind(1, id);
                if (s.step()) {
                    what = s.text(0);
                    mod = s.text(1);
                }
            }
            Statement keep(*this, "UPDATE entries SET pending = 0 WHERE id = ?");
            keep.bind(1, id).run();
            if (what == toString(HistoryWhat::ModsUninstall)) {
                Statement release(*this, "UPDATE entries SET installed = 0 WHERE what = ? AND "
                                         "mod = ? AND installed = 1");
                release.bind(1, toString(HistoryWhat::ModsInstall)).bind(2, mod).run();
            }
            (void)applyBounds(limits_.entries, limits_.bytes);
        }
        t.commit();
    }

    std::int64_t insert(const HistoryNote& note, const std::vector<HistoryRecord>& records,
                        bool pending) {
        Transaction t(*this);
        std::int64_t bytes = static_cast<std::int64_t>(note.label.size());
        for (const HistoryRecord& r : records) {
            bytes += static_cast<std::int64_t>(r.before.size() + r.after.size());
        }
        Statement entry(*this, "INSERT INTO entries(pending, at, what, label, mod, installed, "
                               "bytes) VALUES(?, ?, ?, ?, ?, ?, ?)");
        const std::string when = nowUtc();
        entry.bind(1, pending ? 1 : 0)
            .bind(2, when)
            .bind(3, toString(note.what))
            .bind(4, note.label)
            .bind(5, note.mod)
            .bind(6, note.what == HistoryWhat::ModsInstall ? 1 : 0)
            .bind(7, bytes)
            .run();
        const std::int64_t id = sqlite3_last_insert_rowid(db_);
        Statement record(*this, "INSERT INTO records(entry, seq, file, number, name, offset, "
                                "length) VALUES(?, ?, ?, ?, ?, ?, ?)");
        Statement content(*this,
                          "INSERT INTO contents(entry, seq, before, after) VALUES(?, ?, ?, ?)");
        std::int64_t seq = 0;
        for (const HistoryRecord& r : records) {
            const std::string name = encoding::toUtf8(r.name);
            record.bind(1, id)
                .bind(2, seq)
                .bind(3, r.id.file)
                .bind(4, r.id.number)
                .bind(5, name)
                .bind(6, r.place.offset)
                .bind(7, r.place.length)
                .run();
            record.reset();
            content.bind(1, id).bind(2, seq).bindBlob(3, r.before).bindBlob(4, r.after).run();
            content.reset();
            ++seq;
        }
        t.commit();
        return id;
    }

    std::vector<HistoryEntry> list(const char* where, std::int64_t bound, std::size_t limit) {
        std::vector<HistoryEntry> out;
        const std::string sql =
            std::string("SELECT id, at, what, label, mod, installed FROM entries WHERE pending = "
                        "0 AND ") +
            where + " ORDER BY id DESC LIMIT ?";
        Statement s(*this, sql.c_str());
        s.bind(1, bound).bind(2, limit == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(limit));
        while (s.step()) {
            out.push_back({s.integer(0),
                           s.text(1),
                           parseHistoryWhat(s.text(2)).value_or(HistoryWhat::Update),
                           s.text(3),
                           s.text(4),
                           s.integer(5) != 0,
                           {}});
        }
        if (out.empty()) {
            return out;
        }
        // Every entry's records in one pass, newest entry first, as the list is.
        Statement r(*this, "SELECT entry, file, number FROM records WHERE entry BETWEEN ? AND ? "
                           "ORDER BY entry DESC, seq");
        r.bind(1, out.back().id).bind(2, out.front().id);
        std::size_t at = 0;
        while (r.step()) {
            const std::int64_t entry = r.integer(0);
            while (at < out.size() && out[at].id > entry) {
                ++at;
            }
            if (at < out.size() && out[at].id == entry) {
                out[at].records.push_back({r.text(1), static_cast<int>(r.integer(2))});
            }
        }
        return out;
    }

    pack::OpenPack& pack_;
    std::filesystem::path path_;
    HistoryLimits limits_;
    bool logExisted_ = false;
    sqlite3* db_ = nullptr;
};

History::History(std::unique_ptr<HistoryStore> store) : store_(std::move(store)) {}
History::History(History&&) noexcept = default;
History& History::operator=(History&&) noexcept = default;
History::~History() = default;

std::optional<History> History::open(pack::OpenPack& pack, bool make) {
    const std::optional<std::filesystem::path> folder = packStateFolder(pack, make);
    if (!folder) {
        return std::nullopt;
    }
    const std::filesystem::path path = *folder / "history.sqlite";
    struct stat st {};
    if (!make && pack.options().calls->lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    History history(std::make_unique<HistoryStore>(pack, path, HistoryLimits{}));
    history.store_->settlePending();
    return history;
}

std::vector<HistoryEntry> History::list(std::size_t limit) const {
    return store_->list("id > ?", 0, limit);
}

std::optional<HistoryEntry> History::entry(std::int64_t id) const {
    std::vector<HistoryEntry> found = store_->list("id = ?", id, 1);
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<HistoryRecord> History::records(std::int64_t id) const {
    return store_->records(id);
}

std::optional<HistoryEntry> History::mark(std::string_view name) const {
    HistoryStore::Statement s(*store_, "SELECT id FROM entries WHERE pending = 0 AND what = ? "
                                       "AND label = ? ORDER BY id DESC LIMIT 1");
    s.bind(1, toString(HistoryWhat::Mark)).bind(2, name);
    if (!s.step()) {
        return std::nullopt;
    }
    return entry(s.integer(0));
}

bool History::changedElsewhere() const {
    HistoryStore::Statement s(*store_, "SELECT e.id FROM entries e WHERE e.pending = 0 AND "
                                       "EXISTS (SELECT 1 FROM records r WHERE r.entry = e.id) "
                                       "ORDER BY e.id DESC LIMIT 1");
    if (!s.step()) {
        return false;
    }
    for (const HistoryRecord& r : store_->records(s.integer(0))) {
        if (!store_->packHolds(r.place, r.after)) {
            return true;
        }
    }
    return false;
}

std::int64_t History::addMark(const std::string& name) {
    store_->setSynced(true);
    return store_->insert({HistoryWhat::Mark, name}, {}, false);
}

HistoryLimits History::limits() const {
    return store_->limits_;
}

void History::setLimits(const HistoryLimits& limits) {
    store_->setLimits(limits);
}

std::int64_t History::prune(std::int64_t keep) {
    HistoryStore::Transaction t(*store_);
    const std::int64_t gone = store_->applyBounds(keep, std::numeric_limits<std::int64_t>::max());
    t.commit();
    return gone;
}

std::int64_t History::begin(const HistoryNote& note, const std::vector<HistoryRecord>& records) {
    store_->setSynced(false);
    const std::int64_t id = store_->insert(note, records, true);
    store_->flushLog();
    return id;
}

void History::finish(std::int64_t id, bool written) {
    store_->setSynced(false);
    store_->finish(id, written);
}

std::string nowUtc() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace velmo::records
