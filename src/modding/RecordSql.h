#pragma once

#include "PackRecords.h"
#include "RecordTable.h"
#include "Schema.h"
#include "Storage.h"
#include "Transaction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmo::modding {

// The records of a pack as SQL tables, in a private SQLite database (a temporary file past its
// page cache, or memory where SQLite may write no temporary file): `item`, `period1` …
// `period5`, and the view `periods` (the five with a column `period`, 1 to 5). Columns: `number`
// (the record's number), `name` (as the record list shows it), then one column per key of the
// file group (item; the five periods together) in order of first appearance, NULL where a
// record lacks the key. A key whose name equals an earlier column's in any case (the game's
// `NAME` beside `name`) is the column `key_NAME`. The keys the group's schema calls integer have
// INTEGER affinity and hold numbers, the others TEXT.
//
// Only SELECT and UPDATE of key columns run: an authorizer refuses everything else while a
// statement is prepared (INSERT, DELETE, CREATE, ATTACH, PRAGMA, transactions, load_extension,
// changing `number` or `name`), and extension loading is off. What UPDATEs change stays in the
// database until `changes` turns it into the records' new texts.
class RecordDatabase {
public:
    // The tables of `pack`'s inner files, without their records yet; `schema` is the pack's own.
    RecordDatabase(pack::Storage& pack, PackSchema schema);
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    // Every statement of `sql` (one or more, separated by ";"), prepared and not run. A
    // ModdingError for one that does not parse (SQLite's message and the character it is at) or
    // that is refused; `number` names the statements in it (1 for the first argument).
    [[nodiscard]] std::vector<Statement> prepare(std::string_view sql, int number);

    // A value of a row, as SQLite holds it.
    struct Value {
        enum class Type { Null, Integer, Real, Text };
        Type type = Type::Null;
        std::int64_t integer = 0;
        double real = 0;
        std::string text; // UTF-8; also the form of numbers in text output
    };
    // Receives the rows of a statement.
    class Rows {
    public:
        virtual ~Rows() = default;
        virtual void columns(const std::vector<std::string>& names) = 0;
        virtual void row(const std::vector<Value>& values) = 0;
        virtual void end() = 0;
    };
    // Loads the table of `file` ("item", "period1" …) from these records' texts instead of the
    // pack (a table view's rows, with their changes not yet saved), before the statements run.
    // `changes` then starts from these texts, and the records it names have no place or bytes.
    void load(std::string_view file, const std::vector<TableRecord>& records);
    // The columns of the table of `file` as statements name them: "number", "name", then the
    // key columns ("FORCE", "key_NAME", "KEY#2"); none for a file the pack does not have.
    [[nodiscard]] std::vector<std::string> columnNames(std::string_view file) const;
    // Whether a statement prepared and not run yet reads or changes a table not loaded yet
    // (run then reads the pack).
    [[nodiscard]] bool needsLoad() const;

    // Runs one prepared statement; the rows it gives (a SELECT's) go to `rows`. A ModdingError
    // when SQLite fails it. The records of the tables it reads or changes are loaded from `pack`
    // (the pack the database was made from) first, and afterwards the records of the tables no
    // statement still to run reads, and none changed, are let go: a call of several statements
    // holds at any time the records its statement at hand needs and those UPDATEs changed.
    void run(Statement& statement, int number, Rows& rows, pack::Storage& pack);
    // True when `statement` may change values (an UPDATE), false for a query.
    [[nodiscard]] static bool changesValues(Statement& statement);

    // One value an UPDATE changed in a record.
    struct KeyChange {
        std::string key; // the table's column: "FORCE", "NAME#2"
        std::u16string oldValue;
        std::u16string newValue;
    };
    // A record some UPDATE touched: its bytes now, the values that changed and its new text made
    // from them by the table's rule (modding::applyRow), or why it cannot be.
    struct RecordChange {
        records::CurrentRecord record;
        std::vector<KeyChange> keys;
        std::u16string newText;
        std::optional<messages::Phrase> refusal;
    };
    // The records the UPDATEs touched, in pack order, with what changed in each (a record only
    // touched by an UPDATE that changed nothing has no keys). Reads their bytes from `pack`, the
    // pack the database was made from.
    [[nodiscard]] std::vector<RecordChange> changes(pack::Storage& pack);

private:
    struct Column {
        std::string sqlName; // "FORCE", "key_NAME"
        const KeySchema* key = nullptr;
    };
    struct Table {
        records::InnerFile file;     // "item", "period1" …
        std::vector<Column> columns; // the key columns, after number and name
        std::vector<std::u16string> names;
        std::vector<pack::RecordPlace> places;
        std::vector<std::u16string> texts; // when loaded from texts, not from the pack: kept
        std::size_t pending = 0;           // statements prepared and not run that read or change it
        bool changed = false;              // an UPDATE changes it: kept for changes()
        bool loaded = false;
    };

    void execute(const char* sql);
    void create(pack::Storage& pack);
    void fill(pack::Storage& pack, Table& table);
    // The tables whose bits are set in `tables`.
    void load(pack::Storage& pack, unsigned tables);
    void release(Table& table);
    // Inserts `count` records, the text of record n given by `textOf(n)`, named `names[n]`.
    void insertRows(Table& table, std::size_t count,
                    const std::function<std::u16string(std::size_t)>& textOf,
                    const std::vector<std::u16string>& names);
    static int authorize(void* self, int action, const char* a, const char* b, const char* db,
                         const char* trigger);
    static void updated(void* self, int operation, const char* db, const char* table,
                        std::int64_t rowid);
    [[nodiscard]] Value valueOf(sqlite3_stmt* statement, int column) const;

    PackSchema schema_; // the columns point into it
    sqlite3* db_ = nullptr;
    std::vector<Table> tables_;
    std::set<std::pair<std::size_t, std::int64_t>> touched_; // (table, number)
    // What the authorizer refused while a statement was prepared, and whether it updates.
    std::optional<messages::Phrase> refused_;
    bool updates_ = false;
    int statementNumber_ = 0;
    bool loading_ = false;
    unsigned marked_ = 0; // the tables the statement being prepared reads or changes, as bits
    std::map<const sqlite3_stmt*, unsigned> tablesOf_; // of each statement prepared
};

// The plan of the records `changes` names: each record's new text, fitted by its filler line
// when `fit` (records::fillerLine) and its length is not the record's, proposed over the bytes
// the database was made from; a record refused by `changes` is refused here. Refusals name the
// record.
[[nodiscard]] records::Plan
planFromChanges(pack::Storage& pack, const std::vector<RecordDatabase::RecordChange>& changes,
                bool fit);

// "007" for 7 in a key zero-padded to three characters; "-07" for -7.
[[nodiscard]] std::string integerText(std::int64_t n, std::optional<int> width);

} // namespace velmo::modding
