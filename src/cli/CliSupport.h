#pragma once

#include "Files.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "Plans.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::cli {

// Exit codes of velmo-pack.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLocked = 3;
inline constexpr int kExitRestorePending = 4;

// Refused or failed, with its one-line reason for the user (exit 1).
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arguments that the parser accepted but that name nothing (exit 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What every command shares: the options before or after the command's name, and the command
// chosen, run once parsing is over.
struct Context {
    pack::PackOptions packOptions; // its lock wait set from --wait
    int waitSeconds = 10;
    bool header = false; // -H: a header line before tab-separated output
    std::function<int()> command;
    // Set once a command has committed records: a report lost after that is only a warning.
    mutable bool committed = false;
};

// `text` with every control character shown as an escape (\t, \n, \r, \x1b, \u009b), so that
// no name or reason can drive the terminal or add a field to tab-separated output. Line breaks
// are kept when `keepLineBreaks`.
[[nodiscard]] std::string escaped(std::string_view text, bool keepLineBreaks = false);
// Tells the user on stderr: "velmo-pack: " and the message, escaped, keeping its line breaks.
void tell(std::string_view message);

// The pack opened for one command; what its opening recovered is told on stderr.
[[nodiscard]] pack::OpenPack openPack(const Context& context, const std::string& path,
                                      pack::Access access);

// "item", "period K" or "periodK": the inner file's id ("item", "period1" … "period5") and how
// many arguments named it. A UsageError for anything else.
struct Target {
    std::string file;
    std::size_t used = 0;
};
[[nodiscard]] Target parseTarget(const std::vector<std::string>& args);

// A record chosen by its number or by its name in the record list.
struct ChosenRecord {
    records::RecordId id;
    std::u16string name;
    pack::RecordPlace place;
};
// A Failure for a number out of range, or for a name no record or several records have (with
// the candidates).
[[nodiscard]] ChosenRecord chooseRecord(pack::Storage& pack, const std::string& fileId,
                                        const std::string& numberOrName);

// A file's bytes, or standard input's for "-"; a Failure when there are more than `limit` bytes
// (only that much is read) or the file cannot be read.
[[nodiscard]] std::string readInput(const std::string& name, std::int64_t limit);
// The same input read a piece at a time (a patch checked as it is read): a file is opened and
// refused as readInput refuses it (the limit on its size then on what is read of it), standard
// input is read whole first, so that a slow input never holds the pack while it is read.
class PieceInput {
public:
    PieceInput(const std::string& name, std::int64_t limit);
    // Up to `buffer.size()` bytes at `offset`, fewer only where the input ends; a Failure as
    // readInput's.
    [[nodiscard]] std::size_t readSome(std::int64_t offset, std::span<char> buffer);

private:
    std::string name_;
    std::int64_t limit_;
    std::unique_ptr<records::InputFile> file_;
    std::string bytes_; // standard input's
};
// How messages call an input or output: the file's name, or standard input / output for "-".
[[nodiscard]] std::string inputName(const std::string& name);
// Writes the bytes to standard output (for "-" or no name) or replaces the file whole.
void writeOutput(const std::string& name, std::string_view bytes);

// The option --fit KEY[:CHAR] of the commands that save texts, its value checked while parsing.
void addFitOption(CLI::App& command, std::string& fit);

// A check of the values of the option `option` ("--wait"): `refusal` gives the reason a value
// is refused, in the user's language, or nothing for a value it takes (which it may rewrite).
// The reason is kept for the parse's refusal (valueRefusal), so that a refused value is told in
// the user's language by the error's type alone.
[[nodiscard]] CLI::Validator
valueCheck(std::string option,
           std::function<std::optional<std::string>(std::string& value)> refusal);
// A whole number from `least` to `most`.
[[nodiscard]] CLI::Validator numberFrom(std::string option, int least, int most);
// One of `values`.
[[nodiscard]] CLI::Validator oneOf(std::string option, std::vector<std::string> values);
// Why the last value refused by a valueCheck was refused; nothing when none was.
[[nodiscard]] const std::optional<std::string>& valueRefusal();

// One line of tab-separated fields, its line break included.
[[nodiscard]] std::string rowText(const std::vector<std::string>& fields);
// The same on stdout.
void printRow(const std::vector<std::string>& fields);

// Reports every record of a transaction on stdout, one line each ("saved", "unchanged",
// "refused" …, file, number, name, why), then a summary line; when any record was refused, what
// the write did and each refused record with why on stderr (records::describe, as the window
// says them); then the warnings. Exit 1 when any record was refused.
[[nodiscard]] int printReport(const Context& context, const records::TransactionReport& report);
// What a refused write says (records::describe): its summary, then each refused record with why,
// one a line.
[[nodiscard]] std::string refusalText(const records::TransactionReport& report);

// Warnings of a save that stands.
void printWarnings(const std::vector<messages::Phrase>& warnings);

// Closes a pack after a committed save: a failure to close is a warning then, as the records are
// saved; before anything was written it is an error.
void closeAfterSave(pack::OpenPack& pack, bool written, std::vector<messages::Phrase>& warnings);

// Adds the command `name`: its arguments are parsed into an Args, and `run` runs with them once
// parsing is over; `options` adds its options.
template <typename Args>
CLI::App* addCommand(CLI::App& app, Context& context, int (*run)(const Context&, const Args&),
                     const std::string& name, const std::string& description,
                     void (*options)(CLI::App& command, Args& args)) {
    auto args = std::make_shared<Args>();
    CLI::App* command = app.add_subcommand(name, description);
    command->callback([&context, args, run] {
        context.command = [&context, args, run] {
            return run(context, *args);
        };
    });
    options(*command, *args);
    return command;
}

void addPackCommands(CLI::App& app, Context& context);
void addModdingCommands(CLI::App& app, Context& context);
void addModsCommands(CLI::App& app, Context& context);
void addHistoryCommands(CLI::App& app, Context& context);
void addDataCommands(CLI::App& app, Context& context);

// The fitting a command's `--fit KEY[:CHAR]` asks for; nothing when the option is absent.
[[nodiscard]] inline std::optional<records::FitRequest> fitOf(const std::string& fit) {
    return fit.empty() ? std::nullopt : records::parseFitRequest(fit);
}

} // namespace velmo::cli
