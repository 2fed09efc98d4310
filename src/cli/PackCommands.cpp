// locate, list, export, import: one pack, one inner file or one record at a time.
#include "CliMessages.h"
#include "CliSupport.h"
#include "CodePage.h"
#include "ExportFolder.h"
#include "PackError.h"
#include "PackSearch.h"
#include "Plans.h"
#include "Record.h"
#include "RecordMessages.h"
#include "Save.h"
#include "TextForms.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace velmo::cli {
namespace {

// An import file may hold this many times the record's length, for UTF-8 and line breaks.
constexpr std::int64_t kImportSizeFactor = 16;

// Indented by four, keys in order, text as UTF-8 (control characters escaped).
void printJson(const nlohmann::json& value) {
    // dump throws on a string that is not valid UTF-8, so callers convert record names and text
    // with toUtf8 before they build the value.
    std::cout << value.dump(4) << '\n';
}

struct LocateArgs {
    std::string pack;
    bool json = false;
};

// Shows where the inner files lie. A pack without a directory is a Failure here, not an empty
// list.
int locateCommand(const Context& context, const LocateArgs& args) {
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const std::optional<pack::PackLayout> layout = pack::locateDirectory(pack);
    if (!layout) {
        throw Failure(
            messages::text(messages::kNoDirectoryInPack,
                           {pack::displayPath(args.pack), std::string(pack::kDirectoryMarker)}));
    }
    // Taken from the layout just found, so the pack need not be searched a second time.
    const std::vector<records::InnerFile> files = records::innerFiles(*layout);
    if (args.json) {
        nlohmann::json array = nlohmann::json::array();
        for (const records::InnerFile& f : files) {
            array.push_back({{"file", f.id}, {"offset", f.range.offset}, {"size", f.range.size}});
        }
        printJson(array);
        // JSON output ends here, so the header row below belongs to the table form alone.
        return kExitDone;
    }
    if (context.header) {
        printRow({"file", "offset", "size"});
    }
    for (const records::InnerFile& f : files) {
        printRow({f.id, std::to_string(f.range.offset), std::to_string(f.range.size)});
    }
    return kExitDone;
}

// `target` holds the words that name one inner file, one word or two depending on its kind, which
// is why it is a list.
struct ListArgs {
    std::string pack;
    std::vector<std::string> target;
    bool json = false;
};

int listCommand(const Context& context, const ListArgs& args) {
    const Target target = parseTarget(args.target);
    // parseTarget reports how many words it used, and here it must have used them all. "period 3"
    // uses both of its words; in "period 3 5" the 5 is left over, which would name a record, and
    // list takes none.
    if (target.used != args.target.size()) {
        throw UsageError(messages::text(messages::kInnerFileOnly, {"list"}));
    }
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const auto file = records::innerFileNamed(records::innerFiles(pack), target.file);
    const pack::RecordIndex index = records::indexOf(pack, *file);
    if (args.json) {
        nlohmann::json array = nlohmann::json::array();
        // The position n in the index is the record number shown to the user; it starts at 0 and
        // also selects the name.
        for (std::size_t n = 0; n < index.count(); ++n) {
            const pack::RecordPlace place = index.place(n);
            array.push_back({{"number", n},
                             {"offset", place.offset},
                             {"length", place.length},
                             {"name", encoding::toUtf8(index.names[n])}});
        }
        printJson(array);
        return kExitDone;
    }
    if (context.header) {
        printRow({"number", "offset", "length", "name"});
    }
    for (std::size_t n = 0; n < index.count(); ++n) {
        const pack::RecordPlace place = index.place(n);
        printRow({std::to_string(n), std::to_string(place.offset), std::to_string(place.length),
                  encoding::toUtf8(index.names[n])});
    }
    return kExitDone;
}

struct ExportArgs {
    std::string pack;
    std::vector<std::string> record; // item N | period K N
    std::string output;
};

int exportCommand(const Context& context, const ExportArgs& args) {
    const Target target = parseTarget(args.record);
    // Exactly one word must follow the target: the record's number. For "item 5" used is 1 and the
    // size 2, so record[1] is "5"; for "period 3 5" used is 2 and the number is record[2].
    if (args.record.size() != target.used + 1) {
        throw UsageError(messages::text(messages::kExportArguments));
    }
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
    const ChosenRecord chosen = chooseRecord(pack, target.file, args.record[target.used]);
    const pack::LoadedRecord record = pack::loadRecord(pack, chosen.place);
    // The text goes out as UTF-8, while the hash below is taken over the record's bytes as stored,
    // so hashing the exported file need not give the same value. The hash goes to standard error
    // to stay out of text written to standard output.
    writeOutput(args.output, encoding::toUtf8(record.text));
    // For `import --expect`: the record's bytes as they were when the text was exported.
    std::cerr << "sha256 " << records::sha256Hex(record.bytes) << '\n';
    return kExitDone;
}

struct ImportArgs {
    std::string pack;
    std::vector<std::string> record; // item N FILE | period K N FILE
    std::string fit;
    std::string expect;
};

int importCommand(const Context& context, const ImportArgs& args) {
    const Target target = parseTarget(args.record);
    if (args.record.size() != target.used + 2) {
        throw UsageError(messages::text(messages::kImportArguments));
    }
    const std::string& fileName = args.record[target.used + 1];
    // The file is read before the pack is locked for writing: a slow input never holds it.
    std::int64_t recordLength = 0;
    {
        pack::OpenPack look = openPack(context, args.pack, pack::Access::Read);
        recordLength = chooseRecord(look, target.file, args.record[target.used]).place.length;
    }
    const std::string bytes =
        readInput(fileName, kImportSizeFactor * std::max<std::int64_t>(recordLength, 1));
    pack::OpenPack pack = openPack(context, args.pack, pack::Access::ReadWrite);
    const ChosenRecord chosen = chooseRecord(pack, target.file, args.record[target.used]);
    records::ImportedText imported = records::importedRecordText(bytes, inputName(fileName));
    if (!imported.taken()) {
        throw Failure(messages::text(*imported.refusal));
    }
    const records::Plan plan = records::planFromText(
        pack, chosen.id, std::move(imported.text), fitOf(args.fit),
        args.expect.empty() ? std::nullopt : std::optional<std::string>(args.expect));
    records::TransactionReport result =
        records::commit(pack, plan,
                        {records::HistoryWhat::Import,
                         records::toString(chosen.id) + " " + encoding::toUtf8(chosen.name)});
    for (const records::RecordReport& r : result.records) {
        if (r.outcome == records::Outcome::Refused) {
            // A text of the wrong length is what --fit is for: say so when it was not given.
            const bool lengthOnly = r.message && r.message->is(messages::kWrongLengthWithNumbers);
            throw Failure(messages::text(r.message) +
                          (lengthOnly && args.fit.empty()
                               ? "\n" + messages::text(messages::kFitHint)
                               : std::string()));
        }
    }
    closeAfterSave(pack, result.written, result.warnings);
    context.committed = context.committed || result.written;
    printWarnings(result.warnings);
    return kExitDone;
}

struct FindArgs {
    std::string pack;
    std::string text;
    bool regex = false;
    bool ignoreCase = false;
    bool json = false;
    std::size_t maxHits = 10'000;
    unsigned threads = 0;
};

// One hit of `find --json`, indented as the array's element it is.
std::string jsonHit(const records::SearchHit& hit) {
    const nlohmann::json object{{"file", hit.id.file},
                                {"number", hit.id.number},
                                {"name", encoding::toUtf8(hit.name)},
                                {"line", hit.line},
                                {"column", hit.column},
                                {"length", hit.length},
                                {"text", encoding::toUtf8(hit.lineText)}};
    std::string element = "    " + object.dump(4);
    for (std::size_t at = element.find('\n'); at != std::string::npos;
         at = element.find('\n', at + 5)) {
        element.insert(at + 1, "    ");
    }
    return element;
}

// Exit 0 when something was found, 1 when nothing was (as grep does). Each hit is written as it
// is found, at most --max-hits of them.
int findCommand(const Context& context, const FindArgs& args) {
    const std::u16string text = encoding::fromUtf8(args.text);
    if (encoding::toUtf8(text) != args.text) {
        throw UsageError(messages::text(messages::kArgumentNotUtf8, {"TEXT"}));
    }
    const records::SearchQuery query{text, args.regex, args.ignoreCase, {}};
    // The query is checked before the pack is opened: a mistyped expression reads nothing.
    std::optional<records::TextMatcher> matcher;
    try {
        matcher.emplace(query);
    } catch (const records::SearchError& e) {
        throw UsageError(messages::text(e.phrase()));
    }
    records::SearchLimits limits;
    limits.threads = args.threads != 0 ? args.threads : records::availableCores();
    // One more than is written, to tell whether there were more.
    limits.mostHits = args.maxHits != 0 ? args.maxHits + 1 : 0;
    // The pack is held while a window of its records is read, never while one is searched: a
    // save meanwhile waits for one read at most.
    const records::PackReader withPack = [&](const std::function<void(pack::Storage&)>& read) {
        pack::OpenPack pack = openPack(context, args.pack, pack::Access::Read);
        read(pack);
    };
    // Each hit is made into its line (or JSON object) by the worker that found it, and written
    // in pieces of 64 KB: one write for hundreds of hits. Nothing is written before the pack has
    // been read from (a pack that cannot be is told alone).
    const std::string opening = args.json ? "["
                                : context.header
                                    ? rowText({"file", "number", "name", "line", "column", "text"})
                                    : "";
    std::size_t hits = 0;
    std::string pending;
    const auto render = [&](const records::SearchHit& hit) {
        return args.json ? jsonHit(hit)
                         : rowText({hit.id.file, std::to_string(hit.id.number),
                                    encoding::toUtf8(hit.name), std::to_string(hit.line),
                                    std::to_string(hit.column), encoding::toUtf8(hit.lineText)});
    };
    const auto write = [&](std::string&& text) {
        if (args.maxHits != 0 && hits == args.maxHits) {
            return; // the one past the limit: only there to be counted
        }
        pending += hits == 0 ? opening : "";
        pending += args.json ? (hits == 0 ? "\n" : ",\n") : "";
        pending += text;
        ++hits;
        if (pending.size() >= 64u << 10) {
            std::cout << pending;
            pending.clear();
        }
    };
    const records::SearchEnd end = records::findInPack(withPack, *matcher, render, write, limits);
    if (hits == 0) {
        pending = opening;
    }
    if (args.json) {
        pending += hits > 0 ? "\n]\n" : "]\n";
    }
    std::cout << pending;
    std::cout.flush();
    if (end == records::SearchEnd::Capped) {
        tell(messages::text(messages::kHitsCut, {std::to_string(args.maxHits)}));
    }
    if (hits == 0 && !args.json) {
        tell(messages::text(messages::kNothingFound));
    }
    return hits > 0 ? kExitDone : kExitRefused;
}

} // namespace

void addPackCommands(CLI::App& app, Context& context) {
    using messages::text;
    addCommand<LocateArgs>(
        app, context, locateCommand, "locate", text(messages::kLocateCommand),
        [](CLI::App& c, LocateArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_flag("--json", args.json, text(messages::kJsonFlag));
        });
    addCommand<ListArgs>(
        app, context, listCommand, "list", text(messages::kListCommand),
        [](CLI::App& c, ListArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("FILE", args.target, text(messages::kInnerFileArgument))->required();
            c.add_flag("--json", args.json, text(messages::kJsonFlag));
        });
    addCommand<ExportArgs>(
        app, context, exportCommand, "export", text(messages::kExportCommand),
        [](CLI::App& c, ExportArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("RECORD", args.record, text(messages::kRecordArgument))->required();
            c.add_option("-o,--output", args.output, text(messages::kExportOutput));
        });
    addCommand<FindArgs>(
        app, context, findCommand, "find", text(messages::kFindCommand),
        [](CLI::App& c, FindArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("TEXT", args.text, text(messages::kFindTextArgument))->required();
            c.add_flag("-E,--regex", args.regex, text(messages::kRegexFlag));
            c.add_flag("-i,--ignore-case", args.ignoreCase, text(messages::kIgnoreCaseFlag));
            c.add_flag("--json", args.json, text(messages::kJsonFlag));
            c.add_option("--max-hits", args.maxHits, text(messages::kMaxHitsOption))
                ->capture_default_str();
            c.add_option("-j,--threads", args.threads, text(messages::kThreadsOption));
            c.footer(text(messages::kRegexSyntax));
        });
    addCommand<ImportArgs>(
        app, context, importCommand, "import", text(messages::kImportCommand),
        [](CLI::App& c, ImportArgs& args) {
            c.add_option("PACK", args.pack, text(messages::kPackArgument))->required();
            c.add_option("RECORD", args.record,
                         text(messages::kThenFile, {text(messages::kRecordArgument)}))
                ->required();
            addFitOption(c, args.fit);
            c.add_option("--expect", args.expect, text(messages::kExpectOption))
                ->type_name("SHA256")
                ->check(
                    valueCheck("--expect", [](std::string& value) -> std::optional<std::string> {
                        std::transform(value.begin(), value.end(), value.begin(),
                                       [](unsigned char c) { return std::tolower(c); });
                        if (modding::isSha256Hex(value)) {
                            return std::nullopt;
                        }
                        return text(messages::kExpectValue);
                    }));
        });
}

} // namespace velmo::cli
