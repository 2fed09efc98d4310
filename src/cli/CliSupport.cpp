/*
 * Links the command line to the pack: words and options become records, input bytes and checked
 * values, and results become lines of text with their control characters escaped. parseTarget
 * gives the kind of file id that chooseRecord looks up in the pack. Errors from reading or writing
 * files are rethrown as Failure with their message already worded. Rows and the summary line go to
 * stdout, while everything said through tell goes to stderr. The option checks share one static
 * slot holding the last refusal, filled during parsing and read through valueRefusal.
 */
#include "CliSupport.h"

#include "CliMessages.h"
#include "CodePage.h"
#include "Files.h"
#include "Layout.h"
#include "PackError.h"
#include "Plans.h"
#include "ReportPhrases.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace velmo::cli {

// Works byte by byte: apart from the two-byte C1 controls, bytes of 0x80 and above pass unchanged,
// so UTF-8 text stays whole. A backslash is not doubled, so the result is for reading and cannot
// be turned back reliably.
std::string escaped(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c == '\n' && keepLineBreaks) {
            out += '\n';
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: the C1 controls, which some terminals obey as well.
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          static_cast<unsigned char>(text[i + 1]));
            out += escape;
            // The second byte of the pair is already part of the escape; without this step it
            // would be copied as a stray continuation byte.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The prefix stands only before the first line of a message with several lines.
void tell(std::string_view message) {
    std::cerr << "velmo-pack: " << escaped(message, true) << '\n';
}

pack::OpenPack openPack(const Context& context, const std::string& path, pack::Access access) {
    pack::OpenPack pack = pack::OpenPack::open(path, access, context.packOptions);
    for (const pack::Recovery& r : pack.recoveries()) {
        tell(messages::text(r.message));
    }
    return pack;
}

// Both spellings end in the same id: {"period", "3"} gives "period3" with two arguments used,
// {"period3"} gives it with one. The caller needs that count to find where its remaining arguments
// begin.
Target parseTarget(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "item") {
        return {"item", 1};
    }
    if (args.size() >= 2 && args[0] == "period") {
        const std::optional<int> k = records::parseRecordNumber(args[1]);
        if (k && *k >= 1 && *k <= pack::kPeriodCount) {
            return {"period" + args[1], 2};
        }
        throw UsageError(messages::text(messages::kPeriodNumber, {args[1]}));
    }
    if (!args.empty() && args[0] != "item" && records::isInnerFileId(args[0])) {
        return {args[0], 1};
    }
    throw UsageError(args.empty() ? messages::text(messages::kExpectedInnerFile)
                                  : messages::text(messages::kExpectedInnerFileNot, {args[0]}));
}

// A number is tried before a name, so a record whose name reads as a number has to be chosen by
// its number. Names are compared only when the text is no number.
ChosenRecord chooseRecord(pack::Storage& pack, const std::string& fileId,
                          const std::string& numberOrName) {
    const auto file = records::innerFileNamed(records::innerFiles(pack), fileId);
    const pack::RecordIndex index = records::indexOf(pack, *file);
    const auto chosen = [&](std::size_t n) {
        return ChosenRecord{{file->id, static_cast<int>(n)}, index.names[n], index.place(n)};
    };
    if (const std::optional<int> n = records::parseRecordNumber(numberOrName)) {
        // Numbers count from zero: with 5 records, 0 to 4 are taken and 5 is refused. A negative
        // number would become a huge unsigned one and be refused here too.
        if (static_cast<std::size_t>(*n) >= index.count()) {
            throw Failure(messages::text(messages::kNoRecordNumbered,
                                         {fileId, numberOrName, std::to_string(index.count())}));
        }
        return chosen(static_cast<std::size_t>(*n));
    }
    const std::u16string name = encoding::fromUtf8(numberOrName);
    std::vector<std::size_t> exact;
    std::vector<std::size_t> close;
    for (std::size_t n = 0; n < index.count(); ++n) {
        if (index.names[n] == name) {
            // An empty text is found inside every name, so without the test for it each record not
            // matched exactly would be listed as similar. It can still match a record whose name
            // is empty.
            exact.push_back(n);
        } else if (!name.empty() && index.names[n].find(name) != std::u16string::npos) {
            close.push_back(n);
        }
    }
    // One exact match wins even when other names contain the same text.
    if (exact.size() == 1) {
        return chosen(exact.front());
    }
    const auto listed = [&](const std::vector<std::size_t>& numbers) {
        std::string text;
        // At most ten candidates are written out. For 14 matches the closing phrase is given 14,
        // the total, not the four left out.
        const std::size_t shown = std::min<std::size_t>(numbers.size(), 10);
        for (std::size_t k = 0; k < shown; ++k) {
            text += (k > 0 ? messages::text(messages::kNamesSeparator) : std::string()) +
                    std::to_string(numbers[k]) + " " + encoding::toUtf8(index.names[numbers[k]]);
        }
        if (numbers.size() > shown) {
            text += messages::text(messages::kAndMore, {std::to_string(numbers.size())});
        }
        return text;
    };
    if (exact.size() > 1) {
        throw Failure(messages::text(messages::kSeveralNamed, {fileId, std::to_string(exact.size()),
                                                               numberOrName, listed(exact)}));
    }
    // Similar names are only suggested: even a single one is refused, so part of a name never
    // selects a record.
    if (!close.empty()) {
        throw Failure(
            messages::text(messages::kNoneNamedButLike, {fileId, numberOrName, listed(close)}));
    }
    throw Failure(messages::text(messages::kNoneNamed, {fileId, numberOrName}));
}

std::string inputName(const std::string& name) {
    return name == "-" ? messages::text(messages::kStandardInput) : pack::displayPath(name);
}

std::string readInput(const std::string& name, std::int64_t limit) {
    if (name != "-") {
        // Opened without blocking and only when it is a regular file: a FIFO or a device never
        // keeps the command waiting. A file larger than the limit is refused before its bytes
        // are read.
        std::string bytes;
        try {
            records::readWholeFile(name, [&](std::size_t size) {
                if (static_cast<std::int64_t>(size) > limit) {
                    throw Failure(messages::text(messages::kInputTooLarge,
                                                 {inputName(name), std::to_string(limit)}));
                }
                // The size has passed the limit by now, so the buffer is made once at its full
                // length and handed over to be filled.
                bytes.resize(size);
                return bytes.data();
            });
        } catch (const records::FileError& e) {
            throw Failure(messages::text(e.phrase()));
        }
        return bytes;
    }
    // Standard input, read in pieces so that memory follows what it holds rather than the limit.
    std::string bytes;
    std::array<char, 1 << 16> piece{};
    // Reads up to one byte past the limit, which is enough to tell that there is too much. With a
    // limit of 100000 the pieces are 65536 and 34465 bytes, 100001 in all, and the loop stops.
    while (static_cast<std::int64_t>(bytes.size()) <= limit && std::cin) {
        const auto want = static_cast<std::streamsize>(
            std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()),
                                   limit + 1 - static_cast<std::int64_t>(bytes.size())));
        std::cin.read(piece.data(), want);
        // The last read usually comes up short and sets the stream's fail state, yet gcount still
        // gives the bytes that arrived, so they are kept before the loop tests the stream.
        bytes.append(piece.data(), static_cast<std::size_t>(std::cin.gcount()));
    }
    // Reaching the end sets the eof and fail bits, so only the bad bit marks a real read error.
    if (std::cin.bad()) {
        throw Failure(messages::text(messages::kCannotReadInput, {inputName(name)}));
    }
    if (static_cast<std::int64_t>(bytes.size()) > limit) {
        throw Failure(
            messages::text(messages::kInputTooLarge, {inputName(name), std::to_string(limit)}));
    }
    return bytes;
}

// After construction an empty file_ means standard input, with all its bytes in bytes_; readSome
// chooses its source by that alone.
PieceInput::PieceInput(const std::string& name, std::int64_t limit) : name_(name), limit_(limit) {
    if (name == "-") {
        bytes_ = readInput(name, limit);
        return;
    }
    try {
        file_ = std::make_unique<records::InputFile>(name);
    } catch (const records::FileError& e) {
        throw Failure(messages::text(e.phrase()));
    }
    // This checks the size as found at opening; readSome checks again against what it actually
    // reads.
    if (file_->size() > limit) {
        throw Failure(
            messages::text(messages::kInputTooLarge, {inputName(name), std::to_string(limit)}));
    }
}

std::size_t PieceInput::readSome(std::int64_t offset, std::span<char> buffer) {
    if (!file_) {
        // The offset is capped at the end because substr throws for a position past it; reading
        // there gives 0 bytes instead.
        const std::string_view part = std::string_view(bytes_).substr(
            std::min(bytes_.size(), static_cast<std::size_t>(offset)), buffer.size());
        std::copy(part.begin(), part.end(), buffer.begin());
        return part.size();
    }
    std::size_t n = 0;
    try {
        n = file_->readSome(offset, buffer);
    } catch (const records::FileError& e) {
        throw Failure(messages::text(e.phrase()));
    }
    // A file that grew past the limit since it was opened.
    if (offset + static_cast<std::int64_t>(n) > limit_) {
        throw Failure(
            messages::text(messages::kInputTooLarge, {inputName(name_), std::to_string(limit_)}));
    }
    return n;
}

void writeOutput(const std::string& name, std::string_view bytes) {
    if (name.empty() || name == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the stream is tested, since a failed write may show only when the buffer
        // is emptied.
        std::cout.flush();
        if (!std::cout) {
            throw Failure(messages::text(messages::kCannotWriteStdout));
        }
        return;
    }
    try {
        records::writeWholeFile(name, bytes);
    } catch (const records::FileError& e) {
        throw Failure(messages::text(e.phrase()));
    }
}

void addFitOption(CLI::App& command, std::string& fit) {
    command.add_option("--fit", fit, messages::text(messages::kFitOption))
        ->type_name("KEY[:CHAR]")
        ->check(valueCheck("--fit", [](std::string& value) -> std::optional<std::string> {
            // Only the form is checked here and the value stays text; fitOf parses it again when
            // the command needs the request.
            if (records::parseFitRequest(value)) {
                return std::nullopt;
            }
            return messages::text(messages::kFitValue, {value});
        }));
}

namespace {

// One slot for all checks, made on first use. A later refusal replaces an earlier one, and a value
// that passes does not clear it.
std::optional<std::string>& lastValueRefusal() {
    static std::optional<std::string> refusal;
    return refusal;
}

} // namespace

// CLI11 takes an empty string from a check as acceptance, so a refusal has to give a reason that
// is not empty. The stored text also names the option, while the returned one is the bare reason.
CLI::Validator valueCheck(std::string option,
                          std::function<std::optional<std::string>(std::string& value)> refusal) {
    return CLI::Validator(
        [option = std::move(option), refusal = std::move(refusal)](std::string& value) {
            std::optional<std::string> why = refusal(value);
            if (!why) {
                return std::string();
            }
            lastValueRefusal() = messages::text(messages::kBadValue, {option, *why});
            return *why;
        },
        "");
}

// The description is worded when the check is built, the refusal only when a value fails.
CLI::Validator numberFrom(std::string option, int least, int most) {
    return CLI::Validator(
        [option = std::move(option), least, most](std::string& value) {
            int number = 0;
            const char* end = value.data() + value.size();
            const auto [at, error] = std::from_chars(value.data(), end, number);
            // The whole value must be used up: "10s" stops at the s and is refused. Empty text, a
            // leading space or plus sign, and a number too large for int fail as well.
            if (error == std::errc() && at == end && number >= least && number <= most) {
                return std::string();
            }
            lastValueRefusal() =
                messages::text(messages::kOutOfRange,
                               {option, value, std::to_string(least), std::to_string(most)});
            return *lastValueRefusal();
        },
        messages::text(messages::kWaitRange, {std::to_string(least), std::to_string(most)}));
}

CLI::Validator oneOf(std::string option, std::vector<std::string> values) {
    std::string shown;
    for (const std::string& v : values) {
        shown += (shown.empty() ? "" : ",") + v;
    }
    // The joined list is copied into the check rather than moved, because the description beside
    // it needs it too and the order in which arguments are evaluated is not fixed.
    return CLI::Validator(
        [option = std::move(option), values = std::move(values), shown](std::string& value) {
            if (std::find(values.begin(), values.end(), value) != values.end()) {
                return std::string();
            }
            lastValueRefusal() = messages::text(messages::kNotOneOf, {option, value, shown});
            return *lastValueRefusal();
        },
        "{" + shown + "}");
}

// The reference is to the shared slot itself, so its content changes with a later refusal.
const std::optional<std::string>& valueRefusal() {
    return lastValueRefusal();
}

std::string rowText(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) {
            row += '\t';
        }
        // Line breaks are escaped here as well, so a row stays one line and has exactly one tab
        // fewer than it has fields.
        row += escaped(fields[k]);
    }
    row += '\n';
    return row;
}

void printRow(const std::vector<std::string>& fields) {
    std::cout << rowText(fields);
}

namespace {

// The word a report line starts with.
const char* outcomeWord(records::Outcome outcome) {
    using records::Outcome;
    switch (outcome) {
    case Outcome::Unchanged:
        return "unchanged";
    // A record still planned is worded like one that would be saved.
    case Outcome::Planned:
    case Outcome::WouldSave:
        return "would-save";
    case Outcome::Refused:
        return "refused";
    case Outcome::Saved:
        return "saved";
    case Outcome::NotSaved:
        return "not-saved";
    case Outcome::Skipped:
        return "skipped";
    }
    return "";
}

} // namespace

int printReport(const Context& context, const records::TransactionReport& report) {
    using records::Outcome;
    if (context.header) {
        printRow({"outcome", "file", "number", "name", "message"});
    }
    for (const records::RecordReport& r : report.records) {
        // A negative number means that there is no record number to show, and a dash keeps the
        // column filled.
        printRow({outcomeWord(r.outcome), r.id.file,
                  r.id.number < 0 ? std::string("-") : std::to_string(r.id.number),
                  encoding::toUtf8(r.name), messages::text(r.message)});
    }
    std::string summary = "total " + std::to_string(report.records.size()) + ":";
    for (const Outcome outcome : {Outcome::Saved, Outcome::WouldSave, Outcome::Unchanged,
                                  Outcome::Refused, Outcome::Skipped, Outcome::NotSaved}) {
        // Outcomes that did not occur are left out, giving for example "total 3: saved 2 refused
        // 1".
        if (const std::size_t n = report.count(outcome); n > 0) {
            summary += std::string(" ") + outcomeWord(outcome) + " " + std::to_string(n);
        }
    }
    std::cout << summary << '\n';
    if (report.anyRefused()) {
        tell(refusalText(report));
    }
    printWarnings(report.warnings);
    return report.anyRefused() ? kExitRefused : kExitDone;
}

// Lines are joined without a final break, as tell adds its own.
std::string refusalText(const records::TransactionReport& report) {
    const records::ReportPhrases phrases = records::describe(report);
    std::string text = messages::text(phrases.summary);
    for (const messages::Phrase& refused : phrases.refused) {
        text += '\n' + messages::text(refused);
    }
    return text;
}

void printWarnings(const std::vector<messages::Phrase>& warnings) {
    for (const messages::Phrase& warning : warnings) {
        tell(messages::text(messages::kWarning, {messages::text(warning)}));
    }
}

// Has to run before the warnings are printed, as it only appends to them. Just a PackError is
// turned into a warning; other exceptions pass through even after a save.
void closeAfterSave(pack::OpenPack& pack, bool written, std::vector<messages::Phrase>& warnings) {
    try {
        pack.close();
    } catch (const pack::PackError& e) {
        if (!written) {
            throw;
        }
        warnings.push_back(messages::Phrase(messages::kSavedBut, {e.phrase()}));
    }
}

} // namespace velmo::cli
