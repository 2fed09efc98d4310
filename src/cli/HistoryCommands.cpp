// history, history show, revert, mark, back, prune: the pack's history of writes, and taking its
// entries back.
#include "CliMessages.h"
#include "CliSupport.h"
#include "CodePage.h"
#include "History.h"
#include "HistoryMessages.h"
#include "TakeBack.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace velmo::cli {
namespace {

using records::History;
using records::HistoryEntry;

void printJson(const nlohmann::ordered_json& json) {
    // The replace handler keeps a label or name with invalid UTF-8 from making dump throw; the bad
    // bytes become the replacement character.
    std::cout << json.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// A pack another program changed since its newest entry is said; the entries stay readable.
void tellIfChangedElsewhere(const History& history) {
    if (history.changedElsewhere()) {
        tell(messages::text(messages::kChangedElsewhere));
    }
}

// Keeps the entry's own order. The JSON list uses the result as an array, the plain list joins it
// with commas.
std::vector<std::string> addresses(const HistoryEntry& e) {
    std::vector<std::string> out;
    for (const records::RecordId& id : e.records) {
        out.push_back(records::toString(id));
    }
    return out;
}

struct ListArgs {
    std::string pack;
    bool json = false;
    std::size_t limit = 0;
};

int listCommand(const Context& context, const ListArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    // Opened with false, a pack without a history gives an empty optional. Here that is an empty
    // list and not a failure.
    const std::optional<History> history = History::open(pack, false);
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    if (context.header && !args.json) {
        printRow({"id", "when", "what", "label", "records"});
    }
    if (history) {
        tellIfChangedElsewhere(*history);
        for (const HistoryEntry& e : history->list(args.limit)) {
            const std::vector<std::string> records = addresses(e);
            if (args.json) {
                array.push_back({{"id", e.id},
                                 {"when", e.when},
                                 {"what", records::toString(e.what)},
                                 {"label", e.label},
                                 {"records", records}});
                // JSON entries are only collected in the loop; they are printed as one array at
                // the end.
                continue;
            }
            std::string joined;
            for (const std::string& r : records) {
                // The comma goes only before the second and later addresses, so one record gives
                // no comma and no records give an empty field.
                joined += (joined.empty() ? "" : ",") + r;
            }
            printRow({std::to_string(e.id), e.when, std::string(records::toString(e.what)), e.label,
                      joined});
        }
    }
    // Stands outside the test for a history, so a pack without one still prints a valid empty
    // array.
    if (args.json) {
        printJson(array);
    }
    return kExitDone;
}

struct ShowArgs {
    std::string pack;
    std::int64_t id = 0;
    bool json = false;
};

std::string valueOrNone(const std::optional<std::u16string>& value) {
    // A value that is absent and one that is present but empty both give an empty field. Only the
    // JSON form, through jsonValue, tells them apart.
    return value ? encoding::toUtf8(*value) : std::string();
}

nlohmann::ordered_json jsonValue(const std::optional<std::u16string>& value) {
    // Null means that the key had no value on that side, while "" means that it was there and
    // empty. Both branches are spelled out as JSON because a conditional needs one common type.
    return value ? nlohmann::ordered_json(encoding::toUtf8(*value))
                 : nlohmann::ordered_json(nullptr);
}

int showCommand(const Context& context, const ShowArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const std::optional<History> history = History::open(pack, false);
    // A pack without a history and an id that is not in the history end in the same empty
    // optional, so both give the same message below.
    const std::optional<HistoryEntry> e =
        history ? history->entry(args.id) : std::optional<HistoryEntry>();
    if (!e) {
        throw Failure(messages::text(messages::kNoSuchEntry, {std::to_string(args.id)}));
    }
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    if (!args.json) {
        // The entry's own line is printed before its records are read, and each record then prints
        // its lines in turn.
        printRow(
            {std::to_string(e->id), e->when, std::string(records::toString(e->what)), e->label});
    }
    for (const records::HistoryRecord& r : history->records(e->id)) {
        const std::vector<modding::KeyChange> changes = modding::keyChanges(r);
        const std::string address = records::toString(r.id);
        const std::string name = encoding::toUtf8(r.name);
        if (!args.json) {
            printRow({address, name});
            for (const modding::KeyChange& k : changes) {
                // The empty first field sets key lines apart from record lines, which begin with
                // an address. The fields after it are key, value before and value after.
                printRow(
                    {"", encoding::toUtf8(k.key), valueOrNone(k.before), valueOrNone(k.after)});
            }
            continue;
        }
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const modding::KeyChange& k : changes) {
            // Each inner pair begins with a string, so the JSON library takes the outer braces as
            // an object and not as an array of arrays.
            keys.push_back({{"key", encoding::toUtf8(k.key)},
                            {"before", jsonValue(k.before)},
                            {"after", jsonValue(k.after)}});
        }
        records.push_back({{"record", address}, {"name", name}, {"keys", keys}});
    }
    if (args.json) {
        printJson({{"id", e->id},
                   {"when", e->when},
                   {"what", records::toString(e->what)},
                   {"label", e->label},
                   {"records", records}});
    }
    return kExitDone;
}

modding::TakeBackOptions takeBackOptions(const std::string& prefer, bool fit) {
    modding::TakeBackOptions options;
    // Any other text, including the empty string left when --prefer is not given, means no
    // preference. "pack" favours the value now in the pack, "history" the one from the change
    // being taken back.
    options.preference = prefer == "pack"      ? modding::MergePreference::Current
                         : prefer == "history" ? modding::MergePreference::Change
                                               : modding::MergePreference::None;
    options.fit = fit;
    return options;
}

// Reports a take-back as every writing command does; exit 1 when anything was refused.
int reported(const Context& context, pack::OpenPack& pack, records::TransactionReport report,
             bool dryRun) {
    // A dry run has opened the pack only for reading and written nothing, so there is no save to
    // finish and committed is left alone. After a real run the closing comes first, since it can
    // add to the warnings that printReport shows.
    if (!dryRun) {
        closeAfterSave(pack, report.written, report.warnings);
        context.committed = context.committed || report.written;
    }
    return printReport(context, report);
}

struct RevertArgs {
    std::string pack;
    std::int64_t id = 0;
    std::string prefer;
    bool fit = false;
    bool dryRun = false;
};

int revertCommand(const Context& context, const RevertArgs& args) {
    // A dry run takes only read access, so it does not need the write lock.
    pack::OpenPack pack =
        openPack(context, args.pack, args.dryRun ? pack::Access::Read : pack::Access::ReadWrite);
    std::optional<History> history = History::open(pack, false);
    // Without a history no id can exist, so the message is the one showCommand gives for an
    // unknown id.
    if (!history) {
        throw Failure(messages::text(messages::kNoSuchEntry, {std::to_string(args.id)}));
    }
    // The take-back is worked out, and on a real run saved, while the arguments are evaluated;
    // reported only closes the pack and prints the result.
    return reported(context, pack,
                    modding::takeBackEntry(pack, *history, args.id,
                                           takeBackOptions(args.prefer, args.fit), args.dryRun),
                    args.dryRun);
}

// Shared by mark and back. Only back has a --dry-run flag, so for mark dryRun keeps its default of
// false.
struct MarkArgs {
    std::string pack;
    std::string name;
    bool dryRun = false;
};

int markCommand(const Context& context, const MarkArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::ReadWrite);
    // The true sets this apart from the other commands, which pass false and deal with an empty
    // result. The next line uses the history without a test, so this call has to give one.
    std::optional<History> history = History::open(pack, true);
    const std::int64_t id = history->addMark(args.name);
    std::cout << escaped(messages::text(messages::kMarked, {args.name, std::to_string(id)}))
              << '\n';
    return kExitDone;
}

int backCommand(const Context& context, const MarkArgs& args) {
    pack::OpenPack pack =
        openPack(context, args.pack, args.dryRun ? pack::Access::Read : pack::Access::ReadWrite);
    std::optional<History> history = History::open(pack, false);
    // A pack without a history has no marks either, so the failure names the mark that was asked
    // for.
    if (!history) {
        throw Failure(messages::text(messages::kNoSuchMark, {args.name}));
    }
    // The empty braces stand for default options, since back has no --prefer or --fit as revert
    // does.
    return reported(context, pack, modding::goBackTo(pack, *history, args.name, {}, args.dryRun),
                    args.dryRun);
}

struct PruneArgs {
    std::string pack;
    std::int64_t keep = 0;
};

int pruneCommand(const Context& context, const PruneArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::ReadWrite);
    std::optional<History> history = History::open(pack, false);
    // Nothing to prune is not a failure: without a history the command reports 0 entries and still
    // ends as done.
    const std::int64_t gone = history ? history->prune(args.keep) : 0;
    std::cout << escaped(messages::text(messages::kPruned, {std::to_string(gone)})) << '\n';
    return kExitDone;
}

} // namespace

void addHistoryCommands(CLI::App& app, Context& context) {
    using messages::text;
    // `history PACK` lists; `history show|revert|mark|back|prune PACK …` does the rest.
    CLI::App* history = app.add_subcommand("history", text(messages::kHistoryCommand));
    // At most one subcommand may follow; none at all is allowed because plain history PACK is the
    // list command.
    history->require_subcommand(0, 1);
    // The options write into this object while parsing, and the command reads it later still, both
    // after this function has returned. The shared pointer held by the callbacks keeps it alive,
    // where a local variable would be gone.
    auto list = std::make_shared<ListArgs>();
    // Not marked as required, because history show and the others take their own PACK and would
    // fail on the missing one here. The callback makes the check instead.
    history->add_option("PACK", list->pack, text(messages::kPackArgument));
    history->add_flag("--json", list->json, text(messages::kJsonFlag));
    history->add_option("--limit", list->limit, text(messages::kLimitOption));
    history->callback([&context, history, list] {
        // This callback also runs when a subcommand was given. Returning early leaves in place the
        // command that the subcommand chose.
        if (!history->get_subcommands().empty()) {
            return;
        }
        if (list->pack.empty()) {
            // Thrown as the parser's own error type, so a missing PACK is handled like any other
            // missing required argument.
            throw CLI::RequiredError("PACK");
        }
        // Parsing only stores what to run; the listing happens when context.command is called. The
        // context is captured by reference and has to outlive that call.
        context.command = [&context, list] {
            return listCommand(context, *list);
        };
    });
    // Takes what addCommand returns. With fallthrough, arguments that a subcommand does not know
    // are offered to its parent, so the parent's options may also follow the subcommand's name.
    const auto fallThrough = [&](CLI::App* c) {
        if (c != nullptr) {
            c->fallthrough();
            c->group(text(messages::kHelpCommands));
        }
    };
    fallThrough(addCommand<ShowArgs>(
        *history, context, showCommand, "show", text(messages::kHistoryShowCommand),
        [](CLI::App& c, ShowArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("ID", args.id, text(messages::kEntryIdOption))->required();
            c.add_flag("--json", args.json, text(messages::kShowJsonFlag));
        }));
    fallThrough(addCommand<RevertArgs>(
        *history, context, revertCommand, "revert", text(messages::kHistoryRevertCommand),
        [](CLI::App& c, RevertArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("ID", args.id, text(messages::kEntryIdOption))->required();
            // Only these two words pass the parser, so takeBackOptions sees one of them or,
            // without the option, an empty string.
            c.add_option("--prefer", args.prefer, text(messages::kPreferOption))
                ->check(CLI::IsMember({"pack", "history"}));
            c.add_flag("--fit", args.fit, text(messages::kFitFlag));
            c.add_flag("--dry-run", args.dryRun, text(messages::kDryRunFlag));
        }));
    fallThrough(addCommand<MarkArgs>(
        *history, context, markCommand, "mark", text(messages::kHistoryMarkCommand),
        [](CLI::App& c, MarkArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("NAME", args.name, text(messages::kMarkNameOption))->required();
        }));
    fallThrough(addCommand<MarkArgs>(
        *history, context, backCommand, "back", text(messages::kHistoryBackCommand),
        [](CLI::App& c, MarkArgs& args) {
            c.footer(text(messages::kReportHelp));
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("NAME", args.name, text(messages::kMarkNameOption))->required();
            c.add_flag("--dry-run", args.dryRun, text(messages::kDryRunFlag));
        }));
    fallThrough(addCommand<PruneArgs>(
        *history, context, pruneCommand, "prune", text(messages::kHistoryPruneCommand),
        [](CLI::App& c, PruneArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            // Zero is accepted and negative counts are refused by the parser, so prune never gets
            // a number below 0 from here.
            c.add_option("--keep", args.keep, text(messages::kKeepOption))
                ->required()
                ->check(CLI::NonNegativeNumber);
        }));
    // The empty filter returns all the subcommands that were added; without an argument the call
    // returns only those that were parsed, which are none yet. The loop must therefore come after
    // the last addCommand.
    for (CLI::App* command : history->get_subcommands({})) {
        command->get_help_ptr()->group(text(messages::kHelpOptions));
    }
}

} // namespace velmo::cli
