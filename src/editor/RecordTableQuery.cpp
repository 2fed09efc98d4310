/*
 * Runs SQL conditions and assignments over the table model's current record texts, unsaved edits
 * included, and words key rules and database errors for the user. database() numbers the records
 * it loads by model row, so numbers coming back from a query or a change index the model directly.
 * columnNames() and rowsWhere() share one database built on first use, while preview() builds its
 * own because its UPDATE alters the contents. Neither writes to the model: rowsWhere() returns a
 * flag per row, and preview() returns the cells that would change.
 */
#include "RecordTableQuery.h"

#include "CodePage.h"
#include "DataMessages.h"
#include "EditingSession.h"
#include "Fitting.h"
#include "ModdingError.h"
#include "PackRecords.h"
#include "Storage.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>

namespace velmo::editor {
namespace {

QString qstring(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString qstring(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QString range(const modding::KeySchema& key) {
    // For a minimum of 0 and a maximum of 255 this gives "0–255".
    return QStringLiteral("%1–%2").arg(key.min).arg(key.max);
}

// The first few of a choice's values: enough to recognise it in a tool tip.
QString someValues(const modding::KeySchema& key) {
    constexpr std::size_t kShown = 5;
    QStringList values;
    for (std::size_t k = 0; k < std::min(kShown, key.values.size()); ++k) {
        // A long value (a run of filler) is cut short: the tip names the values, it does not
        // spell them out.
        constexpr qsizetype kLongest = 12;
        const QString value = qstring(key.values[k]);
        values.append(value.size() > kLongest ? value.left(kLongest) + QStringLiteral("…") : value);
    }
    // This second ellipsis marks left-out values, unlike the one inside a shortened value: with
    // seven values, five are shown and then "…".
    return values.join(QCoreApplication::translate("velmo::editor::RecordTableQuery", "、")) +
           (key.values.size() > kShown
                ? QCoreApplication::translate("velmo::editor::RecordTableQuery", "…")
                : QString());
}

// The prefix a condition is put after, and how many characters of it SQLite counts.
const QString kSelectPrefix = QStringLiteral("SELECT number FROM \"%1\" WHERE (");

// A refusal of the database in words; a position SQLite gives is counted in the user's text,
// which starts after `prefixCharacters` characters of the statement.
QString errorText(const messages::Phrase& phrase, qsizetype prefixCharacters) {
    const std::vector<messages::Fact>& facts = phrase.facts();
    if (phrase.is(messages::kSqlSyntax) && facts.size() == 3 && facts[1].data() != nullptr &&
        facts[2].data() != nullptr) {
        // For the file "item" the prefix of rowsWhere() has 33 characters, so a database position
        // of 35 is shown as 2. A position inside the prefix would come out below 1 and is raised
        // to 1.
        const qsizetype at =
            QString::fromStdString(*facts[1].data()).toLongLong() - prefixCharacters;
        // The database's message goes in last, so a "%1" inside it is not taken for a placeholder
        // by a later arg().
        return QCoreApplication::translate("velmo::editor::RecordTableQuery", "第 %1 个字符处：%2")
            .arg(std::max<qsizetype>(at, 1))
            .arg(qstring(*facts[2].data()));
    }
    if (phrase.is(messages::kSqlFailed) && facts.size() == 2 && facts[1].data() != nullptr) {
        return qstring(*facts[1].data());
    }
    return qstring(messages::text(phrase));
}

// Turns the rows of a SELECT whose first column is the number into flags in the caller's vector.
// The vector must outlive this object and already have its full size, since a number at or past
// the end is dropped.
class NumberRows final : public modding::RecordDatabase::Rows {
public:
    explicit NumberRows(std::vector<bool>& rows) : rows_(rows) {}
    void columns(const std::vector<std::string>&) override {}
    void row(const std::vector<modding::RecordDatabase::Value>& values) override {
        // The sign is tested before the cast, because a negative number would become a huge
        // unsigned index.
        if (!values.empty() && values[0].integer >= 0 &&
            static_cast<std::size_t>(values[0].integer) < rows_.size()) {
            rows_[static_cast<std::size_t>(values[0].integer)] = true;
        }
    }
    void end() override {}

private:
    std::vector<bool>& rows_;
};

// For a statement run only for its effect: preview() reads the outcome from changes() afterwards,
// not from result rows.
class NoRows final : public modding::RecordDatabase::Rows {
public:
    void columns(const std::vector<std::string>&) override {}
    void row(const std::vector<modding::RecordDatabase::Value>&) override {}
    void end() override {}
};

} // namespace

// An integer key with limits 0 and 255 and a width of 3 reads "整数 0–255，补零为 3 位". The empty text
// at the end is reached only for a type that matches no case.
QString keySchemaText(const modding::KeySchema& key) {
    switch (key.type) {
    case modding::KeyType::Integer:
        return key.width ? QCoreApplication::translate("velmo::editor::RecordTableQuery",
                                                       "整数 %1，补零为 %2 位")
                               .arg(range(key))
                               .arg(*key.width)
                         : QCoreApplication::translate("velmo::editor::RecordTableQuery", "整数 %1")
                               .arg(range(key));
    case modding::KeyType::Choice:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery", "%1 个值之一：%2")
            .arg(key.values.size())
            .arg(someValues(key));
    case modding::KeyType::Text:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery", "文字，最长 %1 字节")
            .arg(key.bytes);
    }
    return {};
}

// Words one broken rule with the limits of the same key, so the caller must pass the schema that
// the rule was checked against.
QString brokenRuleText(const modding::KeySchema& key, modding::Rule rule) {
    switch (rule) {
    case modding::Rule::Integer:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery",
                                           "不是整数（这一项都是整数 %1）")
            .arg(range(key));
    case modding::Rule::Range:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery", "不在 %1 之内")
            .arg(range(key));
    case modding::Rule::Width:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery", "不是补零的 %1 位数")
            .arg(key.width.value_or(0));
    case modding::Rule::Choice:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery",
                                           "不是 %1 个值之一（%2）")
            .arg(key.values.size())
            .arg(someValues(key));
    case modding::Rule::Length:
        return QCoreApplication::translate("velmo::editor::RecordTableQuery", "长于 %1 字节")
            .arg(key.bytes);
    }
    return {};
}

// The model is a QObject and cannot be copied, so this works on the caller's model, which must
// outlive it. The schema source is kept as a callable and asked again for each database built.
RecordTableQuery::RecordTableQuery(EditingSession& session, const RecordTableModel& model,
                                   PackSchemaSource schema)
    : session_(session), model_(model), schema_(std::move(schema)) {}

RecordTableQuery::~RecordTableQuery() = default;

// Builds a database from the pack and the schema, then fills the model's file from the row texts
// instead of the pack's records. That is why conditions and assignments see edits that have not
// been saved.
std::unique_ptr<modding::RecordDatabase> RecordTableQuery::database() {
    const modding::PackSchema& schema = schema_();
    std::unique_ptr<modding::RecordDatabase> db;
    session_.readPack({}, [&](pack::Storage& pack) {
        db = std::make_unique<modding::RecordDatabase>(pack, schema);
    });
    std::vector<modding::TableRecord> rows;
    rows.reserve(static_cast<std::size_t>(model_.rowCount()));
    for (int r = 0; r < model_.rowCount(); ++r) {
        // The number given is the model row r. rowsWhere() and preview() use it as an index
        // without any translation, so changing it here would shift their results to other rows.
        rows.push_back({r,
                        model_.data(model_.index(r, RecordTableModel::kNameColumn), Qt::DisplayRole)
                            .toString()
                            .toStdU16String(),
                        model_.rowText(r)});
    }
    db->load(model_.file(), rows);
    return db;
}

void RecordTableQuery::run(modding::RecordDatabase& db,
                           modding::RecordDatabase::Statement& statement,
                           modding::RecordDatabase::Rows& rows) {
    // Asked after prepare(), once the tables the statement reads are known. The pack is opened
    // only when one of them still has to be loaded, and the statement then runs inside the
    // callback, while the pack reference is valid.
    if (db.needsLoad()) {
        session_.readPack({}, [&](pack::Storage& pack) { db.run(statement, 1, rows, pack); });
        return;
    }
    // Every table it reads was loaded from the table's texts: the pack is not read.
    pack::MemoryStorage none{std::string()};
    db.run(statement, 1, rows, none);
}

// Gives the names in a form that can be put straight into a condition. Building the database may
// throw; unlike rowsWhere(), nothing is caught here, so the caller has to expect it.
QStringList RecordTableQuery::columnNames() {
    if (!filterDatabase_) {
        filterDatabase_ = database();
    }
    QStringList names;
    for (const std::string& column : filterDatabase_->columnNames(model_.file())) {
        const QString name = qstring(column);
        const bool plain = std::all_of(name.begin(), name.end(),
                                       [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
        // SQL writes a quote inside a quoted name twice: the name a b"c becomes "a b""c".
        names.append(plain ? name
                           : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"');
    }
    return names;
}

// The result has either one flag per model row or an error text with no flags. Only
// messages::PhraseError is turned into text; other exceptions reach the caller.
RecordTableQuery::Filter RecordTableQuery::rowsWhere(const QString& condition) {
    Filter filter;
    const QString prefix = kSelectPrefix.arg(QString::fromStdString(model_.file()));
    // The line break ends a "--" comment of the condition before the closing parenthesis.
    const QString sql = prefix + condition + QStringLiteral("\n)");
    try {
        if (!filterDatabase_) {
            filterDatabase_ = database();
        }
        std::vector<modding::RecordDatabase::Statement> statements =
            filterDatabase_->prepare(sql.toStdString(), 1);
        // A condition that closes the parenthesis itself and goes on with a second statement gives
        // more than one here, and is refused before anything is run.
        if (statements.size() != 1) {
            filter.error = QCoreApplication::translate("velmo::editor::RecordTableQuery",
                                                       "条件只能是一个表达式（WHERE 之后的部分）");
            return filter;
        }
        // Sized before the run because NumberRows drops numbers outside the vector; with an empty
        // one no row would ever be marked.
        filter.rows.assign(static_cast<std::size_t>(model_.rowCount()), false);
        NumberRows rows(filter.rows);
        run(*filterDatabase_, statements.front(), rows);
    } catch (const messages::PhraseError& e) {
        // The run may fail after some rows were marked, and a partial result must not pass for a
        // complete one.
        filter.rows.clear();
        filter.error = errorText(e.phrase(), prefix.size());
    }
    return filter;
}

// Works out what a batch change would do without touching the model. The UPDATE runs in a database
// of its own, so the one kept for filtering still holds the values it was loaded with.
RecordTableQuery::Batch RecordTableQuery::preview(const QString& assignments,
                                                  const QString& condition,
                                                  const modding::FileSchema& checks) {
    Batch batch;
    const QString prefix =
        QStringLiteral("UPDATE \"%1\" SET ").arg(QString::fromStdString(model_.file()));
    QString sql = prefix + assignments;
    // With a blank condition there is no WHERE clause and the assignments apply to every row.
    if (!condition.trimmed().isEmpty()) {
        // The break before WHERE ends a "--" comment in the assignments. Without it the comment
        // would swallow the condition and every row would be changed. The break before the
        // parenthesis does the same for a comment in the condition.
        sql += QStringLiteral("\nWHERE (") + condition + QStringLiteral("\n)");
    }
    std::map<QString, int> columnOf;
    // Maps the key names that changes() reports to model columns. They are read under
    // kColumnNameRole because the displayed headings may be worded differently. Number and name
    // are left out, so a change can never be aimed at them.
    for (int c = RecordTableModel::kFirstKeyColumn; c < model_.columnCount(); ++c) {
        columnOf[model_.headerData(c, Qt::Horizontal, RecordTableModel::kColumnNameRole)
                     .toString()] = c;
    }
    try {
        std::unique_ptr<modding::RecordDatabase> db = database();
        std::vector<modding::RecordDatabase::Statement> statements =
            db->prepare(sql.toStdString(), 1);
        // The count is tested first, so statements[0] is read only when it exists.
        if (statements.size() != 1 || !modding::RecordDatabase::changesValues(statements[0])) {
            batch.error =
                QCoreApplication::translate("velmo::editor::RecordTableQuery",
                                            "只能是一个 SET（列 = 值，用逗号分开）和一个条件");
            return batch;
        }
        NoRows none;
        run(*db, statements.front(), none);
        std::vector<modding::RecordDatabase::RecordChange> changes;
        // The table's own rows are the texts it was given; the pack is read for no other.
        session_.readPack({}, [&](pack::Storage& pack) { changes = db->changes(pack); });
        for (const modding::RecordDatabase::RecordChange& change : changes) {
            const int row = change.record.id.number;
            // A refused record adds its reason and no cells; the other records are still handled.
            if (change.refusal) {
                batch.refused.emplace_back(row, qstring(messages::text(*change.refusal)));
                continue;
            }
            for (const modding::RecordDatabase::KeyChange& key : change.keys) {
                const auto column = columnOf.find(QString::fromStdString(key.key));
                if (column == columnOf.end()) {
                    continue;
                }
                QString warning;
                // A value that breaks a rule is still listed, with the warning beside it. A key
                // that the checks do not know gets no warning.
                if (const modding::KeySchema* schema = checks.find(key.key)) {
                    if (const std::optional<modding::Rule> rule =
                            modding::brokenRule(*schema, key.newValue)) {
                        warning = brokenRuleText(*schema, *rule);
                    }
                }
                // The difference is in Big5 bytes, not characters: "10" to "100" gives 1, and so
                // does replacing one ASCII letter with a Chinese character, which takes two bytes.
                batch.cells.push_back(
                    {row, column->second, QString::fromStdString(key.key), qstring(key.oldValue),
                     qstring(key.newValue),
                     records::big5Length(key.newValue) - records::big5Length(key.oldValue),
                     warning});
            }
            // Compares the whole new text with the record's place, so changes within a row can
            // cancel out: one key growing by 2 bytes and another shrinking by 2 still fits. A text
            // that is too short is listed just like one that is too long.
            if (!change.keys.empty() &&
                records::big5Length(change.newText) != model_.place(row).length) {
                batch.unfitRows.push_back(row);
            }
        }
    } catch (const messages::PhraseError& e) {
        batch.error = errorText(e.phrase(), prefix.size());
    }
    return batch;
}

} // namespace velmo::editor
