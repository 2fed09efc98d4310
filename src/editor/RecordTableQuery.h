#pragma once

#include "RecordSql.h"
#include "RecordTableModel.h"
#include "Schema.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::editor {

class EditingSession;

// A key's schema in words, for the table's column headings: "整数 1–100，补零为 6 位",
// "3 个值之一：刀、剑、枪", "文字，最长 24 字节".
[[nodiscard]] QString keySchemaText(const modding::KeySchema& key);
// What a value breaks of its key's schema, in words: "不是整数", "不在 1–100 之内" …
[[nodiscard]] QString brokenRuleText(const modding::KeySchema& key, modding::Rule rule);

// SQL over the rows of a record table as they are now, cell changes not yet saved included: the
// table's file is an SQL table of velmo-pack sql (modding::RecordDatabase) made from the rows'
// texts, the pack's other files are read when a statement reads them. A condition keeps rows
// (the table's condition field); an UPDATE shows what it would change in which cells
// (批量修改), by the database's own rule for a changed cell, and changes nothing.
class RecordTableQuery {
public:
    // `schema` gives the pack's own (the columns' affinity, as velmo-pack sql gives them), asked
    // for when the rows' database is first made, not before.
    using PackSchemaSource = std::function<const modding::PackSchema&()>;
    RecordTableQuery(EditingSession& session, const RecordTableModel& model,
                     PackSchemaSource schema);
    ~RecordTableQuery();
    RecordTableQuery(const RecordTableQuery&) = delete;
    RecordTableQuery& operator=(const RecordTableQuery&) = delete;

    // The rows have changed: the next condition reads them again.
    void rowsChanged() { filterDatabase_.reset(); }

    // The columns a condition names, as it names them: "number", "name", the keys ("FORCE",
    // "key_NAME" for the key NAME beside the list's name, "\"KEY#2\"" quoted where SQL needs it).
    [[nodiscard]] QStringList columnNames();

    // The rows (by the model's row) for which `condition`, an SQL WHERE over the table's file,
    // holds; `error` says why the condition cannot run (SQLite's message, the character of the
    // condition it is at), and then `rows` is empty.
    struct Filter {
        std::vector<bool> rows;
        QString error;
    };
    [[nodiscard]] Filter rowsWhere(const QString& condition);

    // What `UPDATE file SET assignments WHERE condition` would put into the cells.
    struct CellChange {
        int row = 0;
        int column = 0;
        QString key;
        QString before;
        QString after;
        qint64 byteDifference = 0; // the value's BIG5 bytes after minus before
        QString warning;           // what the new value breaks of its key's schema, in words
    };
    struct Batch {
        std::vector<CellChange> cells;
        std::vector<int> unfitRows;                   // rows whose text would not fit its record
        std::vector<std::pair<int, QString>> refused; // rows that cannot take the change, and why
        QString error;                                // the statement cannot run, and why
    };
    // Each new value is checked against its key in `checks` (a warning, never a refusal).
    [[nodiscard]] Batch preview(const QString& assignments, const QString& condition,
                                const modding::FileSchema& checks);

private:
    [[nodiscard]] std::unique_ptr<modding::RecordDatabase> database();
    // Runs what needs loading from the pack, then `statement`.
    void run(modding::RecordDatabase& db, modding::RecordDatabase::Statement& statement,
             modding::RecordDatabase::Rows& rows);

    EditingSession& session_;
    const RecordTableModel& model_;
    PackSchemaSource schema_;
    std::unique_ptr<modding::RecordDatabase> filterDatabase_;
};

} // namespace velmo::editor
