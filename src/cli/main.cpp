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
#include <optional>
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

// The commands the parse chose, the program first and the innermost last.
std::vector<const CLI::App*> chosenCommands(const CLI::App& app) {
    std::vector<const CLI::App*> chain{&app};
    while (!chain.back()->get_subcommands().empty()) {
        chain.push_back(chain.back()->get_subcommands().front());
    }
    return chain;
}

// The option of the chosen commands that `word` names ("--wait", "--wait=3", "-o"), innermost
// first; none for a word that names none.
const CLI::Option* optionNamed(const std::vector<const CLI::App*>& chain, std::string_view word) {
    if (!word.starts_with('-') || word == "-" || word == "--") {
        return nullptr;
    }
    const std::string name(word.substr(0, word.find('=')));
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if (const CLI::Option* option = (*c)->get_option_no_throw(name)) {
            return option;
        }
    }
    return nullptr;
}

// The first word after `from` that is no option and no option's value: what the user meant as
// a command.
std::optional<std::string> firstCommandWord(const std::vector<const CLI::App*>& chain, int from,
                                            int argc, char** argv) {
    for (int k = from; k < argc; ++k) {
        const std::string_view word = argv[k];
        if (word.starts_with('-')) {
            const CLI::Option* option = optionNamed(chain, word);
            if (option != nullptr && option->get_items_expected_min() > 0 &&
                word.find('=') == std::string_view::npos) {
                ++k; // its value follows
            }
            continue;
        }
        return std::string(word);
    }
    return std::nullopt;
}

// What is wrong with the command line, in the user's language. CLI11 says it in English only;
// its refusals are told apart by their type, and their facts are taken from the parse (the
// commands chosen, each option's values, what was left over) and the command line, never from
// CLI11's words. A refusal of a kind not known here is still told, after a sentence in the
// user's language.
std::string usageErrorText(const CLI::ParseError& error, const CLI::App& app, int argc,
                           char** argv) {
    const std::vector<const CLI::App*> chain = chosenCommands(app);
    const CLI::App& innermost = *chain.back();
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        if (innermost.get_require_subcommand_min() > 0 && innermost.get_subcommands().empty()) {
            // A word that is no option and no command is a command mistyped.
            int from = 1;
            if (&innermost != &app) {
                while (from < argc && argv[from] != innermost.get_name()) {
                    ++from;
                }
                ++from;
            }
            if (const auto word = firstCommandWord(chain, from, argc, argv)) {
                return text(messages::kUnknownCommand, {*word});
            }
            return text(messages::kCommandRequired);
        }
        for (const CLI::App* command : chain) {
            for (const CLI::Option* option : command->get_options()) {
                if (option->get_required() && option->count() == 0) {
                    return text(messages::kArgumentRequired, {option->get_name()});
                }
            }
        }
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining(true);
        if (extras.size() == 1 && extras.front().starts_with('-')) {
            return text(messages::kUnknownOption, {extras.front()});
        }
        std::string joined;
        for (const std::string& extra : extras) {
            joined += (joined.empty() ? "" : " ") + extra;
        }
        if (!joined.empty()) {
            return text(messages::kNotExpected, {joined});
        }
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // Too few values of an argument, or an option at the end of the line without its value.
        for (const CLI::Option* option : innermost.get_options()) {
            const int least = option->get_items_expected_min();
            const auto given = static_cast<int>(option->count());
            if (option->get_positional() && given > 0 && given < least) {
                return text(messages::kTooFewValues,
                            {option->get_name(), std::to_string(least), std::to_string(given)});
            }
        }
        for (int k = argc - 1; k > 0; --k) {
            const CLI::Option* option = optionNamed(chain, argv[k]);
            if (option != nullptr &&
                static_cast<int>(option->count()) < option->get_items_expected_min()) {
                return text(messages::kValueMissing, {option->get_name()});
            }
        }
    } else if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // Every check of a value is the project's own: it kept its reason.
        if (valueRefusal()) {
            return *valueRefusal();
        }
    } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        for (const CLI::Option* option : innermost.get_options()) {
            for (const CLI::Option* excluded : option->get_excludes()) {
                if (option->count() > 0 && excluded->count() > 0) {
                    return text(messages::kOptionsExclude,
                                {excluded->get_name(), option->get_name()});
                }
            }
        }
    }
    return text(messages::kCommandLineWrong, {error.what()});
}

// The program's options and every command. Every text of the help comes from the catalogue as
// the app is built, in the language main() set.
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
        ->check(numberFrom("--wait", 0, kLongestWait));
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
    // The process ends when the command is done: the parser and its commands are left to its
    // end, as taking them apart was a sixth of a `velmo-pack locate`'s own instructions.
    static Context context;
    static CLI::App& app = *makeApp(context).release();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        tell(usageErrorText(e, app, argc, argv));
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
