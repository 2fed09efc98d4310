// velmo-pack: the pack operations of the editor and the modding workflow, for modders and their
// scripts.
#include "Catalogue.h"
#include "CliMessages.h"
#include "CliSupport.h"
#include "ModdingError.h"
#include "PackError.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace velmo::cli;
namespace messages = velmo::messages;
using messages::text;

// How many columns a terminal gives `text` (UTF-8): two for a character from U+3000 on (Chinese
// characters and full-width punctuation), one for any other.
std::size_t columnsOf(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            columns += byte >= 0xE3 ? 2 : 1;
        }
    }
    return columns;
}

// CLI11's help, with the descriptions of options in one column whatever the words before them:
// CLI11 counts bytes, and a Chinese word takes fewer columns than it has bytes.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option(const CLI::Option* option, bool positional) const override {
        const std::string name =
            "  " + make_option_name(option, positional) + make_option_opts(option);
        const std::string description = make_option_desc(option);
        const std::size_t width = get_column_width();
        const std::size_t columns = columnsOf(name);
        std::string out = name;
        if (!description.empty()) {
            out += columns >= width ? "\n" + std::string(width, ' ')
                                    : std::string(width - columns, ' ');
            for (const char c : description) {
                out += c;
                if (c == '\n') {
                    out += std::string(width, ' ');
                }
            }
        }
        return out + "\n";
    }
};

// The words CLI11 puts around the help's own texts, in the language of the rest; before any
// option or command is added, so that they all take the option group and the command group.
void speakTheUsersLanguage(CLI::App& app) {
    const auto formatter = std::make_shared<HelpFormatter>();
    app.formatter(formatter);
    formatter->label("Usage", text(messages::kHelpUsage));
    formatter->label("OPTIONS", text(messages::kHelpOptionsBadge));
    formatter->label("SUBCOMMAND", text(messages::kHelpCommandBadge));
    formatter->label("Positionals", text(messages::kHelpPositionals));
    formatter->label("REQUIRED", text(messages::kHelpRequired));
    formatter->label("TEXT", text(messages::kHelpText));
    app.option_defaults()->group(text(messages::kHelpOptions));
    app.group(text(messages::kHelpCommands)); // what the commands inherit as their group
    app.set_help_flag("-h,--help", text(messages::kHelpFlag));
}

// What is wrong with the command line, in the user's language. CLI11 says it in English only;
// its refusals are told apart by their type and their facts taken from its words. A refusal
// of a form not known here is still told, after a sentence in the user's language.
std::string usageErrorText(const CLI::ParseError& error, int argc, char** argv) {
    const std::string said = error.what();
    std::smatch m;
    const auto matches = [&](const char* pattern) {
        return std::regex_match(said, m, std::regex(pattern));
    };
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        if (matches("A subcommand is required")) {
            // A first word that is no option and no command is a command mistyped.
            for (int k = 1; k < argc; ++k) {
                const std::string word = argv[k];
                if (word.starts_with('-')) {
                    k += word == "--wait" ? 1 : 0; // its value follows
                    continue;
                }
                return text(messages::kUnknownCommand, {word});
            }
            return text(messages::kCommandRequired);
        }
        if (matches("(\\S+) is required")) {
            return text(messages::kArgumentRequired, {m[1]});
        }
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        if (matches("(?:.*: )?The following arguments? (?:was|were) not expected: (.*)")) {
            const std::string extras = m[1];
            if (extras.starts_with('-') && extras.find(' ') == std::string::npos) {
                return text(messages::kUnknownOption, {extras});
            }
            return text(messages::kNotExpected, {extras});
        }
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        if (matches("(\\S+): \\d+ required .* missing")) {
            return text(messages::kValueMissing, {m[1]});
        }
        if (matches("(\\S+): At least (\\d+) required but received (\\d+)")) {
            return text(messages::kTooFewValues, {m[1], m[2], m[3]});
        }
    } else if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr ||
               dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        if (matches("(\\S+): Value (.*) not in range (\\S+) to (\\S+)")) {
            return text(messages::kOutOfRange, {m[1], m[2], m[3], m[4]});
        }
        if (matches("(\\S+): (.*) not in \\{(.*)\\}")) {
            return text(messages::kNotOneOf, {m[1], m[2], m[3]});
        }
        // The project's own checks give their reason in the user's language already.
        if (matches("(\\S+): (.*)") &&
            dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
            return text(messages::kBadValue, {m[1], m[2]});
        }
    }
    return text(messages::kCommandLineWrong, {said});
}

// The command the command line names, told from its words before parsing: the first word that
// is not an option of the program (and, after "mods", the next one). Nothing when a word can
// not be told without the parser (an option of a command before it, "--"), or when help is
// asked for, which lists every command: then every command is built.
std::vector<std::string> namedCommand(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view word = argv[k];
        if (word == "-h" || word == "--help" || word == "--help-all") {
            return {};
        }
    }
    std::vector<std::string> named;
    for (int k = 1; k < argc; ++k) {
        const std::string_view word = argv[k];
        if (word == "--wait") {
            ++k;
        } else if (word.starts_with("--wait=") || word == "-H" || word == "--header" ||
                   word == "--version") {
            continue;
        } else if (word.starts_with("-")) {
            return {};
        } else {
            named.emplace_back(word);
            if (named.size() == 2 || named.front() != "mods") {
                break;
            }
        }
    }
    return named;
}

// The program's options and commands: only the command `context.named` names, or all of them.
// Every text of the help comes from the catalogue as the app is built, in the language main() set.
std::unique_ptr<CLI::App> makeApp(Context& context) {
    auto app = std::make_unique<CLI::App>(text(messages::kCliDescription), "velmo-pack");
    speakTheUsersLanguage(*app);
    app->set_version_flag("--version", std::string("velmo-pack ") + VELMO_VERSION,
                          text(messages::kVersionFlag));
    app->footer(text(messages::kCliFooter));
    app->require_subcommand(1, 1);
    app->fallthrough();

    constexpr int kLongestWait = 24 * 3600;
    app->add_option("--wait", context.waitSeconds, text(messages::kWaitOption))
        ->type_name("SECONDS")
        ->default_val(10)
        ->check(CLI::Range(0, kLongestWait)
                    .description(text(messages::kWaitRange, {"0", std::to_string(kLongestWait)})));
    app->add_flag("-H,--header", context.header, text(messages::kHeaderFlag));

    addPackCommands(*app, context);
    addModdingCommands(*app, context);
    addModsCommands(*app, context);
    addDataCommands(*app, context);
    for (CLI::App* command : app->get_subcommands({})) {
        command->fallthrough();
        // Its help flag was made before it took the program's option group.
        command->get_help_ptr()->group(text(messages::kHelpOptions));
    }
    return app;
}

int parseAndRun(int argc, char** argv) {
    Context context;
    context.named = namedCommand(argc, argv);
    std::unique_ptr<CLI::App> made = makeApp(context);
    bool parsed = false;
    if (!context.named.empty()) {
        // Only the named command is built. A command line that parses runs with it; any other is
        // parsed again with every command, so that it is told what it always was.
        try {
            made->parse(argc, argv);
            parsed = true;
        } catch (const CLI::Error&) {
            made.reset();
            context = Context{};
            made = makeApp(context);
        }
    }
    CLI::App& app = *made;

    try {
        if (!parsed) {
            app.parse(argc, argv);
        }
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        tell(usageErrorText(e, argc, argv));
        std::cerr << text(messages::kRunHelp) << '\n';
        return kExitUsage;
    }
    context.packOptions.lockWait = std::chrono::seconds(context.waitSeconds);
    context.packOptions.onWaiting = [](const messages::Phrase& what) {
        tell(text(what));
    };
    const int exitCode = context.command();
    // A report that could not be written (a closed pipe, a full disk) is told: after records
    // were committed as a warning, since they are saved; otherwise as the command's failure.
    std::cout.flush();
    if (!std::cout) {
        if (context.committed) {
            tell(text(messages::kReportLost));
            return exitCode;
        }
        tell(text(messages::kCannotWriteStdout));
        return kExitRefused;
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    messages::setLanguage(messages::languageFromEnvironment());
    // A reader that goes away (`velmo-pack ... | head`) makes writes fail instead of ending the
    // process half way through, so that what was done can still be told.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return parseAndRun(argc, argv);
    } catch (const UsageError& e) {
        tell(e.what());
        std::cerr << text(messages::kRunHelp) << '\n';
        return kExitUsage;
    } catch (const velmo::pack::PackLockedError& e) {
        tell(text(e.phrase()));
        return kExitLocked;
    } catch (const velmo::pack::PackRestorePendingError& e) {
        tell(text(e.phrase()));
        return kExitRestorePending;
    } catch (const velmo::pack::PackError& e) {
        tell(text(e.phrase()));
    } catch (const velmo::messages::PhraseError& e) {
        // ModdingError, FileError, SearchError, EncodingError.
        tell(text(e.phrase()));
    } catch (const std::exception& e) {
        // Failure: the message is complete for the user.
        tell(e.what());
    }
    return kExitRefused;
}
