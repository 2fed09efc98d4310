#include "DataFiles.h"
#include "MainWindow.h"
#include "Prompts.h"
#include "Settings.h"
#include "SkinLayer.h"
#include "Translations.h"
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
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "%1：修改游戏 Qelvar2 的数据包。")
            .arg(velmo::ui::applicationTitle()));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption checkData(
        QStringLiteral("check-data"),
        QCoreApplication::translate("main", "显示皮肤、帮助文本、图标和翻译文件在哪里找到、设置保存"
                                            "在哪里，然后退出（都找到时返回 0）。"));
    parser.addOption(checkData);
    parser.addPositionalArgument(QStringLiteral("PACK"),
                                 QCoreApplication::translate("main", "要打开的数据包（*.pak）。"),
                                 QStringLiteral("[PACK]"));
    parser.process(arguments);
    if (parser.positionalArguments().size() > 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        std::exit(2);
    }
    return {parser.positionalArguments().value(0), parser.isSet(checkData)};
}

// --check-data: where each data file of the program was found, and where the settings are kept.
int printDataFiles() {
    QTextStream out(stdout);
    int missing = 0;
    const std::pair<const char*, velmo::ui::DataSearch> files[] = {
        {velmo::ui::SkinLayer::kFileName, velmo::ui::DataSearch::CurrentFolderFirst},
        {"help.txt", velmo::ui::DataSearch::ProgramFolders},
        {velmo::ui::kIconFileName, velmo::ui::DataSearch::ProgramFolders},
        {velmo::ui::kEnglishTranslation, velmo::ui::DataSearch::ProgramFolders}};
    for (const auto& [name, search] : files) {
        const QString path = velmo::ui::dataFile(QString::fromLatin1(name), search);
        out << name << '\t'
            << (path.isEmpty() ? QCoreApplication::translate("main", "（没有找到）") : path)
            << '\n';
        missing += path.isEmpty() ? 1 : 0;
    }
    // Where the settings are kept; the file and its folder need not be there yet.
    out << "velmo.ini\t" << velmo::settings::settingsPathFor(QCoreApplication::applicationDirPath())
        << '\n';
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
        std::fprintf(stderr, "%s\n",
                     qPrintable(QCoreApplication::translate(
                                    "main", "velmo：这个窗口不能打开命令行给出的数据包：%1")
                                    .arg(pack)));
    }
}

} // namespace

int main(int argc, char** argv) {
    // The language follows the system's locale; the test programs never ask for it and so run
    // in Chinese.
    const velmo::ui::UiLanguage language = velmo::ui::systemUiLanguage();
    CommandLine commandLine;
    {
        // A plain application object for what needs no window system: the command line, --help,
        // --version and --check-data answer without a display.
        QCoreApplication plain(argc, argv);
        velmo::ui::installTranslators(plain, language);
        QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
        commandLine = parseCommandLine(QCoreApplication::arguments());
        if (commandLine.checkData) {
            return printDataFiles();
        }
    }
    velmo::ui::VelmoApplication app(argc, argv);
    velmo::ui::installTranslators(app, language);
    velmo::ui::DesktopPrompts prompts;
    velmo::shell::MainWindow form(
        velmo::settings::processSettings(),
        velmo::settings::SettingsFile(
            velmo::settings::SettingsFile::defaultPath(QCoreApplication::applicationDirPath())),
        prompts);
    form.show();
    openPackFromCommandLine(form, commandLine.pack);
    return app.exec();
}
