/*
 * Puts a pack's records into a private SQLite database, one table for each inner file, so that SQL
 * can query and edit their values, and turns the edited rows into a plan. The constructor builds
 * empty tables; prepare() compiles statements while the authorizer notes which tables they touch;
 * run() loads those tables just before stepping a statement and empties them again once no
 * prepared statement needs them and none changed them. During an UPDATE the update hook collects
 * the touched rows, which changes() compares with the records' text, and planFromChanges()
 * proposes or refuses the results. The pack itself is only read here. Statements have to be
 * prepared before they run, and changes() is of use after the runs.
 */
#include "RecordSql.h"

#include "CodePage.h"
#include "DataMessages.h"
#include "Fitting.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "PackRecords.h"
#include "RecordMessages.h"
#include "RecordTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unordered_set>

namespace velmo::modding {
namespace {

// Keys of the records become column names, so a quote inside a name is doubled to keep it part of
// the name: a"b comes out as "a""b".
std::string quotedName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// SQLite tells names apart regardless of the case of ASCII letters.
std::string folded(std::string_view name) {
    std::string f(name);
    for (char& c : f) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return f;
}

// What the authorizer calls an action it refuses, as the user wrote it.
std::string actionWord(int action, const char* a) {
    // For SQLITE_TRANSACTION SQLite passes the operation itself (BEGIN, COMMIT, ROLLBACK) in `a`.
    // An empty result tells authorize() to use its general wording instead.
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
        return "CREATE INDEX";
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        return "CREATE TABLE";
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return "CREATE TRIGGER";
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
        return "CREATE VIEW";
    case SQLITE_CREATE_VTABLE:
        return "CREATE VIRTUAL TABLE";
    case SQLITE_DELETE:
        return "DELETE";
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_VTABLE:
        return "DROP";
    case SQLITE_INSERT:
        return "INSERT";
    case SQLITE_PRAGMA:
        return "PRAGMA";
    case SQLITE_TRANSACTION:
        return a != nullptr ? a : "BEGIN";
    case SQLITE_SAVEPOINT:
        return "SAVEPOINT";
    case SQLITE_ATTACH:
        return "ATTACH";
    case SQLITE_DETACH:
        return "DETACH";
    case SQLITE_ALTER_TABLE:
        return "ALTER TABLE";
    case SQLITE_REINDEX:
        return "REINDEX";
    case SQLITE_ANALYZE:
        return "ANALYZE";
    case SQLITE_UPDATE:
        return "UPDATE";
    default:
        return {};
    }
}

// The character (from 1) at byte `offset` of UTF-8 `text`.
std::size_t characterAt(std::string_view text, std::size_t offset) {
    // Counts the bytes before the offset that start a character; UTF-8 continuation bytes have the
    // form 10xxxxxx and are passed over. For a two-byte character followed by "=", offset 2 gives
    // 1 + 1 + 0 = 2. An offset past the end counts the whole text.
    std::size_t characters = 1;
    for (std::size_t k = 0; k < std::min(offset, text.size()); ++k) {
        characters += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters;
}

// Whether SQLite can make a temporary file where it makes them (SQLITE_TMPDIR, TMPDIR, /var/tmp,
// /usr/tmp, /tmp, the current folder: the first that is a folder it may write), asked of its VFS
// as a database's pager asks when its cache spills. The file is gone once closed.
bool temporaryFilesWork() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr) {
        return false;
    }
    // sqlite3_file is only the head of a larger structure whose size the VFS states in szOsFile,
    // so it is allocated by that size and not by sizeof.
    const std::unique_ptr<sqlite3_file, decltype(&sqlite3_free)> file(
        static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile)), &sqlite3_free);
    if (file == nullptr) {
        return false;
    }
    // Zeroed so that pMethods is null unless xOpen sets it, which is what the test after the open
    // depends on.
    std::memset(file.get(), 0, static_cast<std::size_t>(vfs->szOsFile));
    int flags = 0;
    const int opened = vfs->xOpen(vfs, nullptr, file.get(),
                                  SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                      SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE,
                                  &flags);
    // A VFS that set its methods wants its file closed, also when the open failed.
    if (file->pMethods != nullptr) {
        file->pMethods->xClose(file.get());
    }
    return opened == SQLITE_OK;
}

} // namespace

// Writes a number in the width its key uses, padding with zeros after the sign. The width counts
// the minus sign: -5 at width 3 wants two digits and gives "-05", 7 gives "007". A longer number
// is left whole, so 1234 at width 3 stays "1234"; without a width nothing is padded.
std::string integerText(std::int64_t n, std::optional<int> width) {
    const bool negative = n < 0;
    // Negated as an unsigned number, because the smallest 64-bit value has no positive counterpart
    // in std::int64_t and negating it there would overflow.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digits = std::to_string(magnitude);
    const std::size_t wanted =
        width ? static_cast<std::size_t>(std::max(*width - (negative ? 1 : 0), 0)) : 0;
    if (digits.size() < wanted) {
        digits.insert(0, wanted - digits.size(), '0');
    }
    return (negative ? "-" : "") + digits;
}

void RecordDatabase::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

RecordDatabase::RecordDatabase(pack::Storage& pack, PackSchema schema)
    : schema_(std::move(schema)) {
    // A private database on disk (a temporary file that SQLite removes when it closes, in
    // TMPDIR or /var/tmp) instead of one in memory: the pages beyond its 16 MB cache live in the
    // file, so that a statement over the five periods holds that cache rather than every record
    // of the five files (a SELECT * FROM periods of a 64,000-record pack: 66 MB instead of
    // 187 MB at its peak). 64 KiB pages keep the file's reads and writes few, which makes it as
    // fast as memory was; the rollback journal stays in memory, as a memory database keeps it.
    // Where SQLite finds no folder to write its temporary files in, the database, its sorts and
    // its statement journals are all in memory: the statements need more memory there, and run.
    const bool onDisk = temporaryFilesWork();
    // An empty file name is SQLite's way to ask for a private temporary database on disk.
    const int opened =
        sqlite3_open_v2(onDisk ? "" : ":memory:", &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a connection even when the open fails, so the reason is read from
    // it before it is closed; closing a null connection does nothing.
    if (opened != SQLITE_OK) {
        const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
        sqlite3_close(db_);
        throw ModdingError({messages::kSqlCannotStart, {why}});
    }
    try {
        // No extension is ever loaded, no statement may make SQLite write past its own memory,
        // and no function of a schema runs: the database is made here, and statements only read
        // and change values.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
        // The page size takes effect only while the database is still empty, so this comes before
        // create(). A negative cache size is counted in KiB: 16384 KiB are 16 MiB.
        execute("PRAGMA page_size=65536; PRAGMA journal_mode=MEMORY; PRAGMA cache_size=-16384");
        if (!onDisk) {
            execute("PRAGMA temp_store=MEMORY");
        }
        // The tables and the view are made before the authorizer is installed, since it refuses
        // CREATE TABLE and CREATE VIEW.
        create(pack);
        sqlite3_set_authorizer(db_, &RecordDatabase::authorize, this);
        sqlite3_update_hook(
            db_,
            [](void* self, int operation, const char* db, const char* table, sqlite3_int64 rowid) {
                updated(self, operation, db, table, rowid);
            },
            this);
    } catch (...) {
        // A constructor that throws does not get its destructor run, so the connection is closed
        // here.
        sqlite3_close(db_);
        throw;
    }
}

// Statements handed out by prepare() have to be destroyed first: sqlite3_close refuses to close a
// connection that still has unfinalized statements.
RecordDatabase::~RecordDatabase() {
    sqlite3_close(db_);
}

void RecordDatabase::execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw ModdingError({messages::kSqlCannotStart, {sqlite3_errmsg(db_)}});
    }
}

// Makes an empty table for every inner file: number, name, then a column for each key of the
// file's schema. The order matters, because insertRows() and changes() work out parameter and
// column positions from it. Ends with the view that joins the periods.
void RecordDatabase::create(pack::Storage& pack) {
    for (records::InnerFile& file : records::innerFiles(pack)) {
        const FileSchema& group = schema_.of(file.id);
        Table table{std::move(file), {}, {}, {}, {}, 0, false, false};
        std::unordered_set<std::string> taken{"number", "name"};
        std::string create = "CREATE TABLE " + quotedName(table.file.id) +
                             "(\"number\" INTEGER PRIMARY KEY, \"name\" TEXT";
        for (const KeySchema& key : group.keys) {
            std::string name = key.key;
            // SQLite would take a key such as NAME for a second "name" column, so it gets a prefix
            // until it is free: NAME becomes key_NAME. The prefix is repeated if that name is
            // taken too.
            while (taken.contains(folded(name))) {
                name = "key_" + name;
            }
            taken.insert(folded(name));
            create +=
                ", " + quotedName(name) + (key.type == KeyType::Integer ? " INTEGER" : " TEXT");
            // The column points at its key inside schema_, so schema_ must not be changed or
            // replaced while the tables exist.
            table.columns.push_back({std::move(name), &key});
        }
        execute((create + ")").c_str());
        tables_.push_back(std::move(table));
    }
    // Expands to SELECT 1 AS period, * FROM period1 UNION ALL SELECT 2 AS period, * FROM period2
    // and so on. UNION ALL needs the same number of columns from every part, so the period tables
    // must agree in their columns.
    std::string view = "CREATE VIEW periods AS ";
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        view += std::string(k > 1 ? " UNION ALL " : "") + "SELECT " + std::to_string(k) +
                " AS period, * FROM period" + std::to_string(k);
    }
    execute(view.c_str());
}

// Bit t of `tables` stands for tables_[t], as authorize() sets it in marked_. Tables already
// loaded are skipped, which also keeps the values that earlier UPDATE statements gave them.
void RecordDatabase::load(pack::Storage& pack, unsigned tables) {
    // While this is set the authorizer lets everything through; BEGIN and the INSERT that fills a
    // table would be refused otherwise.
    loading_ = true;
    execute("BEGIN");
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        if ((tables >> t & 1u) != 0 && !tables_[t].loaded) {
            fill(pack, tables_[t]);
            tables_[t].loaded = true;
        }
    }
    execute("COMMIT");
    loading_ = false;
}

// Empties a table so that its rows take no room while other statements run. With `loaded` cleared,
// a statement prepared later makes load() read the records from the pack again.
void RecordDatabase::release(Table& table) {
    if (!table.texts.empty()) {
        return; // the texts it was given are not the pack's: they stay for every statement
    }
    loading_ = true;
    execute(("DELETE FROM " + quotedName(table.file.id)).c_str());
    loading_ = false;
    table.loaded = false;
    table.names = {};
    table.places = {};
}

// Fills a table from the pack, with the record's number as the row's number. insertRows() asks for
// the texts once each in rising order, so places[n] ends up belonging to record n and the reader
// moves forward through the file.
void RecordDatabase::fill(pack::Storage& pack, Table& table) {
    pack::RecordIndex index = records::indexOf(pack, table.file);
    records::SequentialReader reader(pack, table.file.range.end());
    insertRows(
        table, index.count(),
        [&](std::size_t n) {
            const pack::RecordPlace place = index.place(n);
            table.places.push_back(place);
            return records::shownText(
                reader.read(place.offset, static_cast<std::size_t>(place.length)));
        },
        index.names);
    // Moved only now, because insertRows() reads the names by reference while it runs.
    table.names = std::move(index.names);
}

// Fills a table from texts the caller holds instead of the pack; a row's number is its position in
// `records`. The kept texts mark the table as such: release() then leaves it alone and changes()
// compares with them. A file that is already loaded, or that no table has, is left as it is.
void RecordDatabase::load(std::string_view file, const std::vector<TableRecord>& records) {
    for (Table& table : tables_) {
        if (table.file.id != file || table.loaded) {
            continue;
        }
        std::vector<std::u16string> names;
        names.reserve(records.size());
        for (const TableRecord& r : records) {
            names.push_back(r.name);
            table.texts.push_back(r.text);
        }
        loading_ = true;
        execute("BEGIN");
        insertRows(
            table, records.size(), [&](std::size_t n) { return records[n].text; }, names);
        execute("COMMIT");
        loading_ = false;
        table.names = std::move(names);
        table.loaded = true;
    }
}

// The names in the order a SELECT * gives them, with the prefixed form where a key's own name was
// taken. A file without a table gives an empty list.
std::vector<std::string> RecordDatabase::columnNames(std::string_view file) const {
    std::vector<std::string> names;
    for (const Table& table : tables_) {
        if (table.file.id == file) {
            names = {"number", "name"};
            for (const Column& column : table.columns) {
                names.push_back(column.sqlName);
            }
        }
    }
    return names;
}

// True while a prepared statement that has not run yet touches a table whose records are not
// loaded, so that the next runs will have to read the pack.
bool RecordDatabase::needsLoad() const {
    return std::any_of(tables_.begin(), tables_.end(),
                       [](const Table& t) { return t.pending > 0 && !t.loaded; });
}

// Inserts `count` rows through one prepared statement. Parameter 1 is the number, 2 the name, and
// table.columns[c] has parameter c + 3. Keys are matched to columns the first time they turn up,
// so later records only look the parameter up.
void RecordDatabase::insertRows(Table& table, std::size_t count,
                                const std::function<std::u16string(std::size_t)>& textOf,
                                const std::vector<std::u16string>& names) {
    std::string insert = "INSERT INTO " + quotedName(table.file.id) + " VALUES(?,?";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        insert += ",?";
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw ModdingError({messages::kSqlCannotStart, {sqlite3_errmsg(db_)}});
    }
    const Statement statement(raw);

    // The columns of this file's records by the order they come in, matched to the group's keys
    // once each.
    KeyColumns columns;
    std::vector<int> parameterOf; // by column of `columns`; -1 for a key the group lacks
    std::string utf8;
    for (std::size_t n = 0; n < count; ++n) {
        const std::u16string text = textOf(n);
        sqlite3_bind_int64(raw, 1, static_cast<sqlite3_int64>(n));
        utf8 = encoding::toUtf8(names[n]);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since this buffer is reused for the next
        // row and the value strings below end with their line.
        sqlite3_bind_text(raw, 2, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        columns.startRecord();
        forEachKeyLine(text, [&](const KeyLine& line) {
            const std::size_t column = columns.column(line.key);
            // A column number equal to the size means a key not met before; its parameter is found
            // once and appended, which keeps parameterOf in step with `columns`.
            if (column == parameterOf.size()) {
                int parameter = -1;
                for (std::size_t c = 0; c < table.columns.size(); ++c) {
                    // Compared with the key itself and not with sqlName, so the key NAME finds the
                    // column called key_NAME.
                    if (table.columns[c].key->key == columns.names()[column]) {
                        parameter = static_cast<int>(c) + 3;
                    }
                }
                parameterOf.push_back(parameter);
            }
            const int parameter = parameterOf[column];
            if (parameter < 0) {
                return;
            }
            const std::u16string_view value =
                std::u16string_view(text).substr(line.begin, line.end - line.begin);
            // A value of an integer key that integerValue() finds no number in is bound as text
            // below, so it is not lost.
            if (table.columns[static_cast<std::size_t>(parameter - 3)].key->type ==
                KeyType::Integer) {
                if (const std::optional<std::int64_t> number = integerValue(value)) {
                    sqlite3_bind_int64(raw, parameter, *number);
                    return;
                }
            }
            const std::string v = encoding::toUtf8(value);
            sqlite3_bind_text(raw, parameter, v.data(), static_cast<int>(v.size()),
                              SQLITE_TRANSIENT);
        });
        if (sqlite3_step(raw) != SQLITE_DONE) {
            throw ModdingError({messages::kSqlCannotStart, {sqlite3_errmsg(db_)}});
        }
        sqlite3_reset(raw);
        // Resetting a statement keeps its bindings. Without this, a key the next record lacks
        // would get the previous record's value; unbound it is NULL, which changes() reads as a
        // key the record does not have.
        sqlite3_clear_bindings(raw);
    }
}

// Called by SQLite while it compiles a statement, once for each thing the statement would do. The
// findings go into marked_, updates_ and refused_, which prepare() clears before and reads after
// compiling. A denial makes the compilation fail, so a refused statement does not get to run.
int RecordDatabase::authorize(void* selfPointer, int action, const char* a, const char* b,
                              const char*, const char*) {
    auto* self = static_cast<RecordDatabase*>(selfPointer);
    if (self->loading_) {
        return SQLITE_OK; // the database's own rows going in
    }
    const std::string number = std::to_string(self->statementNumber_);
    // Creating or dropping anything writes SQLite's own tables first; the statement is refused
    // by its own action right after, by name. Nothing else may write them (SQLITE_DBCONFIG_
    // DEFENSIVE), and `prepare` refuses a statement that writes without an UPDATE of values.
    if ((action == SQLITE_INSERT || action == SQLITE_DELETE || action == SQLITE_UPDATE) &&
        a != nullptr && std::string_view(a).starts_with("sqlite_")) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_READ:
        // A table a statement reads (through the view too) has its records loaded.
        for (std::size_t t = 0; t < self->tables_.size(); ++t) {
            if (a != nullptr && self->tables_[t].file.id == a) {
                // The masks have one bit per table, so there can be no more tables than an
                // unsigned has bits.
                self->marked_ |= 1u << t;
            }
        }
        return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // For a function SQLite passes the name in the second argument; the first is null.
        if (b != nullptr && folded(b) == "load_extension") {
            self->refused_ = messages::Phrase(messages::kSqlRefused, {number, "load_extension"});
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    case SQLITE_UPDATE:
        for (std::size_t t = 0; t < self->tables_.size(); ++t) {
            if (a == nullptr || self->tables_[t].file.id != a) {
                continue;
            }
            // These two columns say which record a row stands for. They are not keys of its text
            // that changes() could write back, so setting them gets a message of its own.
            if (b != nullptr && (folded(b) == "number" || folded(b) == "name")) {
                self->refused_ = messages::Phrase(messages::kSqlFixedColumn, {number, b});
                return SQLITE_DENY;
            }
            self->updates_ = true;
            self->marked_ |= 1u << t;
            return SQLITE_OK;
        }
        // The target is none of the record tables.
        self->refused_ = messages::Phrase(messages::kSqlRefused,
                                          {number, "UPDATE " + std::string(a != nullptr ? a : "")});
        return SQLITE_DENY;
    default:
        break;
    }
    const std::string word = actionWord(action, a);
    self->refused_ = word.empty() ? messages::Phrase(messages::kSqlRefused,
                                                     {number, messages::kSqlThisStatement})
                                  : messages::Phrase(messages::kSqlRefused, {number, word});
    return SQLITE_DENY;
}

// Called by SQLite for each row an UPDATE writes, also when the new value equals the old one. So a
// touched row is only a candidate, and changes() decides by comparing.
void RecordDatabase::updated(void* selfPointer, int operation, const char*, const char* table,
                             std::int64_t rowid) {
    auto* self = static_cast<RecordDatabase*>(selfPointer);
    if (operation != SQLITE_UPDATE) {
        return; // the rows that load() puts in
    }
    for (std::size_t t = 0; t < self->tables_.size(); ++t) {
        if (self->tables_[t].file.id == table) {
            self->touched_.emplace(t, rowid);
        }
    }
}

// Compiles the statements of `sql` one after another without running them; `next` is moved by
// SQLite to the text after the statement just compiled. All of them count as `number` in messages.
std::vector<RecordDatabase::Statement> RecordDatabase::prepare(std::string_view sql, int number) {
    std::vector<Statement> statements;
    const char* begin = sql.data();
    const char* end = sql.data() + sql.size();
    const char* next = begin;
    while (next < end) {
        const char* at = next;
        // The authorizer writes these during the compilation below, so they are cleared for each
        // statement; otherwise one UPDATE would make the statements after it look like updates
        // too.
        refused_.reset();
        updates_ = false;
        marked_ = 0;
        statementNumber_ = number;
        sqlite3_stmt* raw = nullptr;
        const int prepared =
            sqlite3_prepare_v3(db_, at, static_cast<int>(end - at), 0, &raw, &next);
        Statement statement(raw);
        // Looked at before SQLite's own result, which for a denied action would say no more than
        // that it was not authorized.
        if (refused_) {
            throw ModdingError(*refused_);
        }
        if (prepared != SQLITE_OK) {
            // Counted in bytes from `at`, not from the start of the text, and negative when the
            // error belongs to no place. For a second statement that starts at byte 20 of ASCII
            // text, offset 7 is byte 27, reported as character 28.
            const int offset = sqlite3_error_offset(db_);
            if (offset < 0) {
                throw ModdingError(
                    {messages::kSqlFailed, {std::to_string(number), sqlite3_errmsg(db_)}});
            }
            throw ModdingError(
                {messages::kSqlSyntax,
                 {std::to_string(number),
                  std::to_string(characterAt(sql, static_cast<std::size_t>(at - begin + offset))),
                  sqlite3_errmsg(db_)}});
        }
        if (!statement) {
            continue; // only white space or a comment
        }
        // A statement that writes without an UPDATE of the records' values (VACUUM, say) is no
        // statement of this database either.
        if (sqlite3_stmt_readonly(statement.get()) == 0 && !updates_) {
            throw ModdingError(
                {messages::kSqlRefused, {std::to_string(number), messages::kSqlThisStatement}});
        }
        // Kept by the statement's address, for run() to know which tables to load.
        tablesOf_[statement.get()] = marked_;
        for (std::size_t t = 0; t < tables_.size(); ++t) {
            if ((marked_ >> t & 1u) != 0) {
                ++tables_[t].pending;
                // Set for all tables the statement marked, also those an UPDATE merely reads, and
                // already before it runs. Such a table keeps its rows until changes() has looked
                // at them.
                tables_[t].changed = tables_[t].changed || updates_;
            }
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}

// prepare() let a writing statement through only if it updates record values, so not being
// read-only is enough to tell.
bool RecordDatabase::changesValues(Statement& statement) {
    return sqlite3_stmt_readonly(statement.get()) == 0;
}

// Reads a column of the current row. Text and blobs both come back as text, and a null pointer
// from SQLite as an empty string. The length is asked for after the text, because fetching the
// text may convert the value and change its size.
RecordDatabase::Value RecordDatabase::valueOf(sqlite3_stmt* statement, int column) const {
    Value v;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return v;
    case SQLITE_INTEGER:
        v.type = Value::Type::Integer;
        v.integer = sqlite3_column_int64(statement, column);
        v.text = std::to_string(v.integer);
        return v;
    case SQLITE_FLOAT:
        v.type = Value::Type::Real;
        v.real = sqlite3_column_double(statement, column);
        break;
    default:
        v.type = Value::Type::Text;
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    v.text.assign(text != nullptr ? text : "",
                  static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    return v;
}

// Runs a statement from prepare() and hands its result to `rows`: the column names, the rows, then
// the end. A statement without result columns, such as a plain UPDATE, reports nothing there.
// Meant to be called once per statement, since every call counts the tables' pending statements
// down.
void RecordDatabase::run(Statement& statement, int number, Rows& rows, pack::Storage& pack) {
    sqlite3_stmt* s = statement.get();
    const unsigned tables = tablesOf_.at(s);
    load(pack, tables);
    const int count = sqlite3_column_count(s);
    if (count > 0) {
        std::vector<std::string> names;
        for (int c = 0; c < count; ++c) {
            names.emplace_back(sqlite3_column_name(s, c));
        }
        rows.columns(names);
    }
    std::vector<Value> values(static_cast<std::size_t>(count));
    int stepped = 0;
    while ((stepped = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < count; ++c) {
            // The same vector is refilled for the next row.
            values[static_cast<std::size_t>(c)] = valueOf(s, c);
        }
        rows.row(values);
    }
    if (stepped != SQLITE_DONE) {
        throw ModdingError({messages::kSqlFailed, {std::to_string(number), sqlite3_errmsg(db_)}});
    }
    if (count > 0) {
        rows.end();
    }
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        Table& table = tables_[t];
        // The order of the tests matters: the count goes down only for tables this statement
        // marked. At zero no prepared statement is waiting for the table, and an unchanged one can
        // be emptied; a changed one stays for changes().
        if ((tables >> t & 1u) != 0 && --table.pending == 0 && !table.changed) {
            release(table);
        }
    }
}

// Compares each touched row with the text of its record and gives the differing keys, the new text
// or a refusal. A row whose values came out as they were still gives an entry, with no keys, which
// planFromChanges() reports as unchanged.
std::vector<RecordDatabase::RecordChange> RecordDatabase::changes(pack::Storage& pack) {
    // The queries below are the database's own: the authorizer lets SELECT through.
    std::vector<RecordChange> changes;
    // One query for each table, compiled at its first touched row and reused for the others.
    std::map<std::size_t, Statement> rowQuery;
    for (const auto& [t, number] : touched_) {
        const Table& table = tables_[t];
        Statement& query = rowQuery[t];
        if (!query) {
            sqlite3_stmt* raw = nullptr;
            const std::string sql =
                "SELECT * FROM " + quotedName(table.file.id) + " WHERE number=?";
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
                throw ModdingError({messages::kSqlCannotStart, {sqlite3_errmsg(db_)}});
            }
            query.reset(raw);
        }
        // Needed before binding again: SQLite does not accept new bindings on a statement that has
        // been stepped and not reset.
        sqlite3_reset(query.get());
        sqlite3_bind_int64(query.get(), 1, number);
        // The names and places are looked up by this number, so a row that is gone or lies outside
        // them is passed over.
        if (sqlite3_step(query.get()) != SQLITE_ROW || number < 0 ||
            static_cast<std::size_t>(number) >= table.names.size()) {
            continue;
        }
        const auto n = static_cast<std::size_t>(number);
        const bool fromText = !table.texts.empty();
        // A record that came from the caller's texts has no place or bytes in the pack, so both
        // stay empty.
        const pack::RecordPlace place = fromText ? pack::RecordPlace{} : table.places[n];
        RecordChange change{
            {records::RecordId{table.file.id, static_cast<int>(number)}, table.names[n], place,
             fromText ? std::string()
                      : pack.read(place.offset, static_cast<std::size_t>(place.length))},
            {},
            {},
            std::nullopt};
        const std::u16string text =
            fromText ? table.texts[n] : records::shownText(change.record.bytes);
        // The values the record holds now, by column.
        std::map<std::string, std::u16string, std::less<>> held;
        const std::vector<std::string> names = keyColumns(text);
        std::size_t line = 0;
        // keyColumns() names the key lines in order, a repeated key's second line as KEY#2, so
        // counting the lines pairs each name with its value.
        forEachKeyLine(text, [&](const KeyLine& l) {
            held.emplace(names[line++], text.substr(l.begin, l.end - l.begin));
        });

        // The edit is put as a table of one row that starts with number and name and gains a
        // column for each changed value. applyRow() can then change the text just as it does for
        // an imported table.
        RecordTable edit{{std::string(kNumberColumn), std::string(kNameColumn)},
                         {{std::to_string(number), encoding::toUtf8(table.names[n])}}};
        for (std::size_t c = 0; c < table.columns.size() && !change.refusal; ++c) {
            const KeySchema& key = *table.columns[c].key;
            // The first two result columns are number and name, so the keys begin at 2.
            const Value v = valueOf(query.get(), static_cast<int>(c) + 2);
            const auto old = held.find(key.key);
            // NULL stands for a key the record lacks, which is no change if it lacked it before.
            // For a key it does have, NULL is refused, since it is no value that could be written.
            if (v.type == Value::Type::Null) {
                if (old != held.end()) {
                    change.refusal = messages::Phrase(messages::kSqlSetNull, {key.key});
                }
                continue;
            }
            std::string newValue = v.text;
            if (key.type == KeyType::Integer && v.type != Value::Type::Text) {
                std::int64_t whole = v.integer;
                if (v.type == Value::Type::Real) {
                    constexpr double kBeyond = 9223372036854775808.0; // 2^63
                    // A whole real such as 3.0 is taken as 3, while 3.5 is refused. The second
                    // test also stops infinities and numbers of 2^63 or more in size, whose
                    // conversion to a 64-bit integer would be undefined.
                    if (v.real != std::floor(v.real) || !(std::abs(v.real) < kBeyond)) {
                        change.refusal =
                            messages::Phrase(messages::kSqlNotWhole, {key.key, v.text});
                        continue;
                    }
                    whole = static_cast<std::int64_t>(v.real);
                }
                // Compared as numbers, so that a record which writes the same number in another
                // form keeps its own form and does not count as changed.
                if (old != held.end() && integerValue(old->second) == whole) {
                    continue;
                }
                newValue = integerText(whole, key.width);
            }
            if (old != held.end() && encoding::toUtf8(old->second) == newValue) {
                continue;
            }
            edit.columns.push_back(key.key);
            edit.rows[0].push_back(newValue);
            // The old value is left empty when the record did not have the key.
            change.keys.push_back({key.key, old != held.end() ? old->second : std::u16string(),
                                   encoding::fromUtf8(newValue)});
        }
        if (!change.refusal && !change.keys.empty()) {
            RowApplication applied = applyRow(edit, 0, text);
            if (applied.error) {
                change.refusal = std::move(applied.error);
            } else {
                change.newText = std::move(applied.text);
            }
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// Makes a plan of the changes from changes(): refusals and unchanged records are reported, the
// rest proposed. With `fit`, a text that no longer has the record's length gets its filler line
// adjusted first; without it the text is proposed as it is.
records::Plan planFromChanges(pack::Storage& pack,
                              const std::vector<RecordDatabase::RecordChange>& changes, bool fit) {
    records::PlanBuilder plan(pack);
    for (const RecordDatabase::RecordChange& c : changes) {
        if (c.refusal) {
            plan.report(c.record, records::Outcome::Refused, *c.refusal);
            continue;
        }
        if (c.keys.empty()) {
            plan.report(c.record, records::Outcome::Unchanged);
            continue;
        }
        std::u16string text = c.newText;
        const std::int64_t length = c.record.place.length;
        // A text that already has the right length in BIG5 keeps its filler line untouched.
        if (fit && records::big5Length(text) != length) {
            // Without a filler line nothing can take up the difference, so the record is refused
            // with both lengths named.
            const std::optional<std::size_t> line = records::fillerLine(text);
            if (!line) {
                plan.report(
                    c.record, records::Outcome::Refused,
                    messages::Phrase(messages::kFittingRefused,
                                     {messages::Phrase(messages::kSqlNoFillerLine,
                                                       {records::wrongLengthPhrase(
                                                           records::big5Length(text), length)})}));
                continue;
            }
            records::Fitting fitting = records::fitLine(text, *line, length);
            if (!fitting.fitted()) {
                plan.report(c.record, records::Outcome::Refused,
                            messages::Phrase(messages::kFittingRefused, {*fitting.refusal}));
                continue;
            }
            text = std::move(fitting.text);
        }
        std::vector<std::string> keys;
        for (const RecordDatabase::KeyChange& k : c.keys) {
            keys.push_back(k.key);
        }
        // No fit request is passed on, because any fitting was done above.
        plan.propose(c.record, std::move(text), std::nullopt,
                     messages::Phrase(messages::kChangedColumns, {columnNames(keys)}));
    }
    return plan.take();
}

} // namespace velmo::modding
