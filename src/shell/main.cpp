#include "DataFiles.h"
#include "MainWindow.h"
#include "Prompts.h"
#include "Settings.h"
#include "SkinLayer.h"
#include "VelmoApplication.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

namespace {

struct CommandLine {
    QString pack;           // PACK, or empty
    bool checkData = false; // --check-data
};

// Reads the command line. --help and --version print on standard output and end the program
// (before any window system is needed); a wrong option ends it with the usage on standard error.
CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Qelvar2资料包修改程序: the editor of the "
                                                    "Qelvar2 data pack."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption checkData(
        QStringLiteral("check-data"),
        QStringLiteral("Print where the skin, the help text and the icon are found, then exit "
                       "(0 when all are found)."));
    parser.addOption(checkData);
    parser.addPositionalArgument(QStringLiteral("PACK"),
                                 QStringLiteral("The data pack (*.pak) to open."),
                                 QStringLiteral("[PACK]"));
    parser.process(arguments);
    if (parser.positionalArguments().size() > 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        std::exit(2);
    }
    return {parser.positionalArguments().value(0), parser.isSet(checkData)};
}

// --check-data: where each data file of the program was found.
int printDataFiles() {
    QTextStream out(stdout);
    int missing = 0;
    const std::pair<const char*, velmo::ui::DataSearch> files[] = {
        {velmo::ui::SkinLayer::kFileName, velmo::ui::DataSearch::CurrentFolderFirst},
        {"help.txt", velmo::ui::DataSearch::ProgramFolders},
        {velmo::ui::kIconFileName, velmo::ui::DataSearch::ProgramFolders}};
    for (const auto& [name, search] : files) {
        const QString path = velmo::ui::dataFile(QString::fromLatin1(name), search);
        out << name << '\t' << (path.isEmpty() ? QStringLiteral("(not found)") : path) << '\n';
        missing += path.isEmpty() ? 1 : 0;
    }
    return missing == 0 ? 0 : 1;
}

// Hands PACK to the window, which opens it as "打开PAK包" would once it is shown: through its
// openPack(QString) slot, looked up by name so that this stays the one place that does it.
void openPackFromCommandLine(velmo::shell::MainWindow& window, const QString& pack) {
    if (pack.isEmpty()) {
        return;
    }
    if (!QMetaObject::invokeMethod(&window, "openPack", Qt::QueuedConnection,
                                   Q_ARG(QString, pack))) {
        std::fprintf(stderr,
                     "velmo: this window cannot open a pack given on the command line: %s\n",
                     qPrintable(pack));
    }
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = [&] {
        // A plain application object while parsing: --help needs no window system.
        QCoreApplication parsing(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
        return parseCommandLine(QCoreApplication::arguments());
    }();
    velmo::ui::VelmoApplication app(argc, argv);
    if (commandLine.checkData) {
        return printDataFiles();
    }
    velmo::ui::DesktopPrompts prompts;
    velmo::shell::MainWindow form(
        velmo::settings::processSettings(),
        velmo::settings::SettingsFile(velmo::settings::SettingsFile::defaultPath()), prompts);
    form.show();
    openPackFromCommandLine(form, commandLine.pack);
    return app.exec();
}
