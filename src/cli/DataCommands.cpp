// schema, check, sql: what the records' values look like, the values outside that, and SQL over
// the records. Every write is one transaction.
#include "CliMessages.h"
#include "CliSupport.h"
#include "CodePage.h"
#include "Csv.h"
#include "DataMessages.h"
#include "Fitting.h"
#include "PackError.h"
#include "RecordSql.h"
#include "Schema.h"
#include "Transaction.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

namespace velmo::cli {
namespace {

using modding::KeySchema;
using modding::KeyType;
using modding::PackSchema;

// The same file by two names: opening it twice would wait for this command's own lock.
bool samePack(const std::string& a, const std::string& b) {
    // With the error_code overload, a path that does not exist or cannot be looked at gives false
    // instead of an exception, so the caller goes on to open it like any other pack.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The schema of `original` when one is given (and is not the pack itself), else of `pack`.
PackSchema schemaOf(const Context& context, pack::OpenPack& pack, const std::string& packPath,
                    const std::string& original) {
    // The pack is already open here, so it is read again through the same handle rather than
    // opened a second time.
    if (original.empty() || samePack(original, packPath)) {
        return modding::inferSchema(pack);
    }
    // The second pack is open only until this function returns, while the caller's pack stays open
    // throughout. The schema is used after that, so it must hold its own data and not point into
    // the pack.
    pack::OpenPack against = openPack(context, original, pack::Access::Read);
    return modding::inferSchema(against);
}

// The views point at string literals, so they stay valid for as long as the program runs. The
// switch has no default, which lets a compiler warn when a new KeyType is added; the empty view
// after it is reached only by a value outside the enumeration.
std::string_view typeName(KeyType type) {
    switch (type) {
    case KeyType::Integer:
        return "integer";
    case KeyType::Choice:
        return "choice";
    case KeyType::Text:
        return "text";
    }
    return {};
}

// Members keep the order in which they are added, so key and type come first and the rest depends
// on the type. An integer key from 1 to 90 without a width becomes key, type "integer", min 1, max
// 90, width null.
nlohmann::ordered_json keyJson(const KeySchema& key) {
    nlohmann::ordered_json k{{"key", key.key}, {"type", typeName(key.type)}};
    switch (key.type) {
    case KeyType::Integer:
        k["min"] = key.min;
        k["max"] = key.max;
        // A key without a fixed width gets an explicit null, so width is present for every integer
        // key and a reader need not test for it.
        k["width"] = key.width ? nlohmann::ordered_json(*key.width) : nlohmann::ordered_json();
        break;
    case KeyType::Choice:
        k["values"] = key.values;
        break;
    case KeyType::Text:
        k["bytes"] = key.bytes;
        break;
    }
    return k;
}

std::string dumped(const nlohmann::ordered_json& json) {
    return json.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct SchemaArgs {
    std::string pack;
    std::string group; // "item", "period" or empty for both
    std::string against;
    bool json = false;
};

// One line per key: group, key, type, then min, max and width (integer), the values (choice) or
// the longest value's bytes (text).
int schemaCommand(const Context& context, const SchemaArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const PackSchema schema = schemaOf(context, pack, args.pack, args.against);
    // The branches name the vector's type because bare braces cannot stand in a conditional
    // expression. The pointers lead into the local schema, which has to live as long as groups
    // does.
    const std::vector<std::pair<std::string, const modding::FileSchema*>> groups =
        args.group == "item" ? decltype(groups){{"item", &schema.item}}
        : args.group == "period"
            ? decltype(groups){{"period", &schema.period}}
            : decltype(groups){{"item", &schema.item}, {"period", &schema.period}};
    if (args.json) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [name, group] : groups) {
            // The array is put in before the keys are walked, so a group without keys is printed
            // as [] instead of being left out.
            out[name] = nlohmann::ordered_json::array();
            for (const KeySchema& key : group->keys) {
                out[name].push_back(keyJson(key));
            }
        }
        std::cout << dumped(out) << '\n';
        return kExitDone;
    }
    if (context.header) {
        printRow({"file", "key", "type", "schema"});
    }
    for (const auto& [name, group] : groups) {
        for (const KeySchema& key : group->keys) {
            std::vector<std::string> fields{name, key.key, std::string(typeName(key.type))};
            switch (key.type) {
            case KeyType::Integer:
                fields.push_back(std::to_string(key.min));
                fields.push_back(std::to_string(key.max));
                // A missing width becomes an empty field, so each integer row has six fields.
                fields.push_back(key.width ? std::to_string(*key.width) : std::string());
                break;
            case KeyType::Choice:
                // Every choice is a field of its own, so these rows differ in length: a key with
                // three values gives a row of six fields, the first three being group, key and
                // type.
                fields.insert(fields.end(), key.values.begin(), key.values.end());
                break;
            case KeyType::Text:
                fields.push_back(std::to_string(key.bytes));
                break;
            }
            printRow(fields);
        }
    }
    return kExitDone;
}

struct CheckArgs {
    std::string pack;
    std::string against;
    bool json = false;
};

// Every value outside its key's schema: file, number, name, key, value, rule. Exit 1 when there
// is one. Only warnings: nothing stops a save for them.
int checkCommand(const Context& context, const CheckArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const PackSchema schema = schemaOf(context, pack, args.pack, args.against);
    std::size_t count = 0;
    if (args.json) {
        // The array is written by hand, so each warning can go out as it is found instead of being
        // collected first. With no warnings the opening and closing brackets meet as [].
        std::cout << '[';
    } else if (context.header) {
        printRow({"file", "number", "name", "key", "value", "rule"});
    }
    modding::checkRecords(pack, schema, [&](const modding::ValueWarning& w) {
        const std::string rule(modding::ruleName(w.rule));
        if (args.json) {
            const nlohmann::ordered_json line{{"file", w.id.file},
                                              {"number", w.id.number},
                                              {"name", encoding::toUtf8(w.name)},
                                              {"key", w.key},
                                              {"value", encoding::toUtf8(w.value)},
                                              {"rule", rule}};
            // The comma goes before each element but the first, because while one is being written
            // it is not known whether another follows. This relies on count being raised only
            // after the output.
            std::cout << (count > 0 ? ",\n    " : "\n    ")
                      << line.dump(-1, ' ', false,
                                   nlohmann::ordered_json::error_handler_t::replace);
        } else {
            printRow({w.id.file, std::to_string(w.id.number), encoding::toUtf8(w.name), w.key,
                      encoding::toUtf8(w.value), rule});
        }
        ++count;
    });
    if (args.json) {
        std::cout << (count > 0 ? "\n]\n" : "]\n");
    }
    // The summary names the pack that the schema was taken from: the one given with --against,
    // otherwise the checked pack itself.
    const std::string source = pack::displayPath(args.against.empty() ? args.pack : args.against);
    tell(messages::text(messages::kValuesOutside, {std::to_string(count), source}));
    return count > 0 ? kExitRefused : kExitDone;
}

// The rows of a SELECT: tab-separated with a header line, a JSON array of objects, or CSV as
// the table command writes it.
enum class RowFormat { Tabs, Json, Csv };

// Receives a result as one columns call, then a row call for each row, then end. Tabs and JSON go
// out row by row, while CSV is held until end because writeCsv takes the whole table. One object
// serves all the statements of a command, so two SELECTs with JSON output give two arrays, one
// after the other.
class PrintedRows : public modding::RecordDatabase::Rows {
    using Value = modding::RecordDatabase::Value;

public:
    explicit PrintedRows(RowFormat format) : format_(format) {}

    void columns(const std::vector<std::string>& names) override {
        // Kept because row gets only the values, and the JSON form needs the names as member keys.
        names_ = names;
        // Starting again from zero keeps a second result's first JSON row from being given a
        // leading comma.
        count_ = 0;
        if (format_ == RowFormat::Tabs) {
            printRow(names);
        } else if (format_ == RowFormat::Json) {
            std::cout << '[';
        } else {
            // The header is the first CSV row, and the assignment drops whatever an earlier result
            // may have left.
            csv_ = {names};
        }
    }
    void row(const std::vector<Value>& values) override {
        if (format_ == RowFormat::Json) {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (std::size_t c = 0; c < values.size(); ++c) {
                // Values are matched to names by position, so a row must not have more values than
                // there were columns. Two columns of the same name share one member, which keeps
                // the later value.
                object[names_[c]] = json(values[c]);
            }
            std::cout << (count_ > 0 ? ",\n    " : "\n    ")
                      << object.dump(-1, ' ', false,
                                     nlohmann::ordered_json::error_handler_t::replace);
        } else {
            std::vector<std::string> fields;
            fields.reserve(values.size());
            for (const Value& v : values) {
                // The tab and CSV forms take the text whatever the type is; only JSON looks at the
                // type.
                fields.push_back(v.text);
            }
            if (format_ == RowFormat::Tabs) {
                printRow(fields);
            } else {
                csv_.push_back(std::move(fields));
            }
        }
        ++count_;
    }
    void end() override {
        if (format_ == RowFormat::Json) {
            std::cout << (count_ > 0 ? "\n]\n" : "]\n");
        } else if (format_ == RowFormat::Csv) {
            std::cout << modding::writeCsv(csv_);
            // Emptied so that the rows are not kept in memory while later statements run.
            csv_.clear();
        }
    }

private:
    // Keeps the SQL type in the output: 12 is written as a number, the text "12" in quotes, and
    // NULL as null.
    static nlohmann::ordered_json json(const Value& v) {
        switch (v.type) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Integer:
            return v.integer;
        case Value::Type::Real:
            return v.real;
        case Value::Type::Text:
            return v.text;
        }
        return nullptr;
    }

    RowFormat format_;
    std::vector<std::string> names_;
    std::size_t count_ = 0;
    std::vector<modding::CsvRow> csv_;
};

struct SqlArgs {
    std::string pack;
    std::vector<std::string> statements;
    bool fit = false;
    bool dryRun = false;
    bool json = false;
    bool csv = false;
};

// "+3", "-2", "0": how many bytes a value grows by.
std::string byteDifference(std::int64_t difference) {
    // to_string already writes the minus sign, so only a plus has to be added, and zero gets
    // neither.
    return (difference > 0 ? "+" : "") + std::to_string(difference);
}

// Runs in two phases. Under the shared lock the statements work on a database built from the pack,
// and their changes become a plan. Only when there is something to save is the pack reopened for
// writing and the plan committed, so long queries do not hold the write lock.
int sqlCommand(const Context& context, const SqlArgs& args) {
    // Declared outside the block because the plan is needed after the database has gone.
    std::optional<records::Plan> plan;
    // Held in an optional so that it can be closed before the same file is opened for writing.
    std::optional<pack::OpenPack> pack(openPack(context, args.pack, pack::Access::Read));
    {
        modding::RecordDatabase database(*pack, modding::inferSchema(*pack));
        // Every statement is prepared, and refused or not, before the first one runs.
        std::vector<std::vector<modding::RecordDatabase::Statement>> prepared;
        for (std::size_t k = 0; k < args.statements.size(); ++k) {
            // Statement arguments are counted from 1, here and in the run below. One argument can
            // hold several statements, and these share its number.
            prepared.push_back(database.prepare(args.statements[k], static_cast<int>(k) + 1));
        }
        bool updates = false;
        PrintedRows rows(args.json ? RowFormat::Json : args.csv ? RowFormat::Csv : RowFormat::Tabs);
        for (std::size_t k = 0; k < prepared.size(); ++k) {
            for (modding::RecordDatabase::Statement& statement : prepared[k]) {
                // Once one statement changes values the flag stays set, whatever the later ones
                // do.
                updates = updates || modding::RecordDatabase::changesValues(statement);
                database.run(statement, static_cast<int>(k) + 1, rows, *pack);
            }
        }
        // Statements that only read end here, with their rows as the only output and no report.
        if (!updates) {
            return kExitDone;
        }
        // Taken after the last statement, so several updates reach the pack as one set of changes
        // and one transaction.
        const std::vector<modding::RecordDatabase::RecordChange> changes = database.changes(*pack);
        if (args.dryRun) {
            for (const auto& change : changes) {
                for (const auto& key : change.keys) {
                    // The last field is the growth in Big5 bytes, not characters: replacing one
                    // ASCII letter by one Chinese character changes the count of characters by 0
                    // but shows "+1".
                    printRow(
                        {"change", change.record.id.file, std::to_string(change.record.id.number),
                         encoding::toUtf8(change.record.name), key.key,
                         encoding::toUtf8(key.oldValue) + " → " + encoding::toUtf8(key.newValue),
                         byteDifference(records::big5Length(key.newValue) -
                                        records::big5Length(key.oldValue))});
                }
            }
        }
        plan = modding::planFromChanges(*pack, changes, args.fit);
    }
    // An empty plan goes the way of a dry run: it is checked and reported on the pack still open
    // for reading, without taking the write lock or committing anything.
    if (args.dryRun || plan->edits.empty()) {
        return printReport(context, records::check(*pack, *plan));
    }
    // Planned over the bytes read under the shared lock; the transaction compares them with the
    // pack's under the write lock, so a record changed in between is refused, not overwritten.
    pack.reset();
    // The read-only handle must be closed by now, or this open would wait for the command's own
    // shared lock.
    pack::OpenPack writable = openPack(context, args.pack, pack::Access::ReadWrite);
    // The history's label is what the user asked: the statements, one after another.
    std::string label;
    for (const std::string& statement : args.statements) {
        // The separator goes only between statements, so two of them, A and B, give "A; B".
        label += (label.empty() ? "" : "; ") + statement;
    }
    records::TransactionReport report =
        records::commit(writable, *plan, {records::HistoryWhat::Update, label});
    // The pack is closed before the report is printed, and the warnings are passed along so that
    // the report can include what closing adds.
    closeAfterSave(writable, report.written, report.warnings);
    // Once true it stays true, so a call that wrote nothing cannot hide an earlier commit.
    context.committed = context.committed || report.written;
    return printReport(context, report);
}

} // namespace

void addDataCommands(CLI::App& app, Context& context) {
    using messages::text;
    addCommand<SchemaArgs>(
        app, context, schemaCommand, "schema", text(messages::kSchemaCommand),
        [](CLI::App& c, SchemaArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            // Not required: when it is left out, args.group stays empty and schemaCommand prints
            // both groups.
            c.add_option("GROUP", args.group, text(messages::kSchemaGroupArgument))
                ->check(oneOf("GROUP", {"item", "period"}));
            c.add_option("--against", args.against, text(messages::kAgainstOption))
                ->type_name("ORIGINAL");
            c.add_flag("--json", args.json, text(messages::kSchemaJsonFlag));
        });
    addCommand<CheckArgs>(
        app, context, checkCommand, "check", text(messages::kCheckCommand),
        [](CLI::App& c, CheckArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("--against", args.against, text(messages::kAgainstOption))
                ->type_name("ORIGINAL");
            c.add_flag("--json", args.json, text(messages::kJsonFlag));
        });
    addCommand<SqlArgs>(
        app, context, sqlCommand, "sql", text(messages::kSqlCommand),
        [](CLI::App& c, SqlArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            // Bound to a vector, so every further positional argument becomes one more statement,
            // run in the order given.
            c.add_option("STATEMENT", args.statements, text(messages::kSqlStatementArgument))
                ->required();
            c.add_flag("--fit", args.fit, text(messages::kSqlFitFlag));
            c.add_flag("-n,--dry-run", args.dryRun, text(messages::kSqlDryRunFlag));
            CLI::Option* json = c.add_flag("--json", args.json, text(messages::kSqlJsonFlag));
            // Giving both flags is a usage error, so sqlCommand's choice of JSON before CSV never
            // has to settle a conflict.
            c.add_flag("--csv", args.csv, text(messages::kSqlCsvFlag))->excludes(json);
        });
}

} // namespace velmo::cli
