// velmo-pack: the pack operations of the editor and the modding workflow, for modders and their
// scripts.
#include "Catalogue.h"
#include "CliSupport.h"
#include "ModdingError.h"
#include "PackError.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>

namespace {

using namespace velmo::cli;

constexpr const char* kFooter =
    "Records are addressed as item N or period K N (K from 1 to 5; N the record's number from 0\n"
    "or its name in the record list). Texts and names are UTF-8; - stands for stdin or stdout.\n"
    "Run velmo-pack COMMAND --help for a command's options.\n"
    "\n"
    "Exit codes:\n"
    "  0  done (a save whose last step failed after it was committed says so on stderr and\n"
    "     still exits 0: the records are saved)\n"
    "  1  refused or failed, with the reason; nothing was written (apply --skip-mismatched:\n"
    "     the records not listed as skipped are saved)\n"
    "  2  wrong arguments\n"
    "  3  the pack is held by another editor or program, after waiting --wait seconds\n"
    "  4  a save failed and even putting the old bytes back failed: the pack is restored to\n"
    "     its old records the next time it is opened\n";

int parseAndRun(int argc, char** argv) {
    CLI::App app("velmo-pack: reads and changes the records of a Qelvar2 data pack in place",
                 "velmo-pack");
    app.set_version_flag("--version", std::string("velmo-pack ") + VELMO_VERSION);
    app.footer(kFooter);
    app.require_subcommand(1, 1);
    app.fallthrough();

    Context context;
    app.add_option("--wait", context.waitSeconds,
                   "how long to wait for another program to release the pack (0 refuses at once)")
        ->type_name("SECONDS")
        ->default_val(10)
        ->check(CLI::Range(0, 24 * 3600));
    app.add_flag("-H,--header", context.header, "print a header line before tab-separated output");

    addPackCommands(app, context);
    addModdingCommands(app, context);
    for (CLI::App* command : app.get_subcommands({})) {
        command->fallthrough();
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "velmo-pack: " << e.what() << "\nRun velmo-pack --help for the commands.\n";
        return kExitUsage;
    }
    context.packOptions.lockWait = std::chrono::seconds(context.waitSeconds);
    context.packOptions.onWaiting = [](const std::string& what) {
        std::cerr << "velmo-pack: " << what << '\n';
    };
    return context.command();
}

} // namespace

int main(int argc, char** argv) {
    velmo::messages::setLanguage(velmo::messages::languageFromEnvironment());
    try {
        return parseAndRun(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "velmo-pack: " << e.what() << "\nRun velmo-pack --help for the commands.\n";
        return kExitUsage;
    } catch (const velmo::pack::PackLockedError& e) {
        std::cerr << "velmo-pack: " << e.what() << '\n';
        return kExitLocked;
    } catch (const velmo::pack::PackRestorePendingError& e) {
        std::cerr << "velmo-pack: " << e.what() << '\n';
        return kExitRestorePending;
    } catch (const std::exception& e) {
        // Failure, PackError, ModdingError: the message is complete for the user.
        std::cerr << "velmo-pack: " << e.what() << '\n';
    }
    return kExitRefused;
}
