/*
 * Runs the settings reader and writer against real files in temporary folders. The first tests put
 * raw bytes into velmo.ini, read them into a fresh Settings and compare fields, or write through
 * SettingsFile and look at the resulting text. The later group asks where the settings of a
 * program in a given folder belong, then checks which files a write leaves on disk. The working
 * folder and the environment belong to the whole process, so tests that change them restore them
 * before they end.
 */
#include "Settings.h"

#include "IniFile.h"
#include "PackTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <unistd.h>

namespace {

using namespace velmo::settings;

// The path passes through a narrow string that Qt reads as UTF-8, so folder and file names here
// must be UTF-8.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

TEST(Settings, AMissingFileGivesTheDefaults) {
    testsupport::TempDir dir;
    Settings s;
    SettingsFile(qpath(dir / "velmo.ini")).readInto(s);
    EXPECT_EQ(s.ImeName, "");
    EXPECT_EQ(s.FontName, "");
    EXPECT_EQ(s.FontSize, 10);
    EXPECT_EQ(s.PakPath, "");
    EXPECT_EQ(s.ItemFileOffset, 0);
    EXPECT_EQ(s.PeriodSize[4], 0);
}

TEST(Settings, EveryKeyIsReadAndBadNumbersKeepTheirDefaults) {
    testsupport::TempDir dir;
    // Binary mode keeps each \r\n as written. The unnamed stream is destroyed at the end of this
    // statement, which flushes and closes the file before it is read.
    std::ofstream(dir / "velmo.ini", std::ios::binary)
        << "[IME]\r\nimecode=Pinyin\r\nfont = 宋体 \r\nsize=abc\r\n"
           "[path]\r\npath=\"/games/三国 2, final/data.pak\"\r\n"
           "[address]\r\nd1=100\r\nd2=-5\r\nd3=99999999999\r\nd4=12x\r\nd5= 7 \r\n"
           "[size]\r\ns1=1\r\ns2=2\r\ns3=3\r\ns4=4\r\ns5=5\r\n"
           "[wuping]\r\nDWADDR=40000000\r\ndwsize=8848\r\n";
    Settings s;
    SettingsFile(qpath(dir / "velmo.ini")).readInto(s);
    EXPECT_EQ(s.ImeName, "Pinyin");
    // The spaces around the equals sign and after the value are dropped.
    EXPECT_EQ(s.FontName, "宋体");
    EXPECT_EQ(s.FontSize, 10);
    // The surrounding quotes go, while the space and the comma inside them stay part of the path.
    EXPECT_EQ(s.PakPath, "/games/三国 2, final/data.pak");
    // 99999999999 is above the 32-bit limit of 2147483647 and 12x has a letter after its digits,
    // so d3 and d4 stay 0. The minus in -5 is accepted, and " 7 " is trimmed to 7.
    EXPECT_EQ(s.PeriodOffset, (std::array<std::int32_t, 5>{100, -5, 0, 0, 7}));
    EXPECT_EQ(s.PeriodSize, (std::array<std::int32_t, 5>{1, 2, 3, 4, 5}));
    // The sample spells this key DWADDR, while the writing test below finds dwaddr in the file:
    // case does not matter when reading.
    EXPECT_EQ(s.ItemFileOffset, 40000000);
    EXPECT_EQ(s.ItemFileSize, 8848);
}

TEST(Settings, WritesSurviveReadingAndKeepWhatTheUserWrote) {
    testsupport::TempDir dir;
    std::ofstream(dir / "velmo.ini", std::ios::binary)
        << "; my notes\r\n[ime]\r\nimecode=Rime\r\n\r\n[other]\r\nkeep=yes\r\n";
    const SettingsFile file(qpath(dir / "velmo.ini"));
    Settings written;
    // The leading space is deliberate: a bare value is trimmed on reading, so the writer has to
    // protect it for the path to come back equal.
    written.PakPath = " /游戏/a,b c/数据.pak";
    written.ItemFileOffset = 123;
    written.ItemFileSize = 456;
    written.PeriodOffset = {1, 2, 3, 4, 5};
    written.PeriodSize = {6, 7, 8, 9, 10};
    file.writePack(written.PakPath, written.layout());
    file.writeFont("文泉驿正黑", 14);

    // A second, untouched Settings makes sure the values compared come from the file and not from
    // the object that was written.
    Settings read;
    file.readInto(read);
    EXPECT_EQ(read.PakPath, written.PakPath);
    EXPECT_EQ(read.ItemFileOffset, 123);
    EXPECT_EQ(read.ItemFileSize, 456);
    EXPECT_EQ(read.PeriodOffset, written.PeriodOffset);
    EXPECT_EQ(read.PeriodSize, written.PeriodSize);
    EXPECT_EQ(read.FontName, "文泉驿正黑");
    EXPECT_EQ(read.FontSize, 14);
    EXPECT_EQ(read.ImeName, "Rime");

    const std::string text = testsupport::readWholeFile(dir / "velmo.ini");
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test. The new font and size lines must follow imecode directly, inside the existing
    // section, with the comment still on top.
    EXPECT_EQ(
        text.rfind("; my notes\r\n[ime]\r\nimecode=Rime\r\nfont=文泉驿正黑\r\nsize=14\r\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("[other]\r\nkeep=yes\r\n"), std::string::npos);
    // The starting file had no such section, so the writer has to add it, with the same \r\n line
    // ends.
    EXPECT_NE(text.find("[wuping]\r\ndwaddr=123\r\ndwsize=456\r\n"), std::string::npos);
    EXPECT_NE(text.find("[address]\r\nd1=1\r\nd2=2\r\nd3=3\r\nd4=4\r\nd5=5\r\n"),
              std::string::npos);
}

// The working folder, changed for one test and put back.
class WorkingFolder {
public:
    // The old folder is stored in the initializer list, before the body changes it; the destructor
    // depends on that order.
    explicit WorkingFolder(const std::filesystem::path& folder)
        : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(before_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path before_;
};

// A relative original in an older velmo.ini names the file beside its pack, whatever folder the
// program runs in (one there holds a decoy of the same name), also where no such file is; a
// relative pack is one in the settings file's folder. Originals are written absolute.
TEST(Settings, ARelativeOriginalIsTheOneBesideItsPack) {
    testsupport::TempDir dir;
    for (const char* folder : {"packs", "config", "elsewhere"}) {
        std::filesystem::create_directories(dir / folder);
    }
    // Each file holds its own relative path as content. No packs/gone.pak is made, so the second
    // pair below must resolve to a file that does not exist, even though the working folder has
    // one of that name.
    for (const char* file : {"packs/orig.pak", "elsewhere/orig.pak", "elsewhere/gone.pak"}) {
        std::ofstream(dir / file) << file;
    }
    const std::string packs = (dir / "packs").string();
    const std::filesystem::path ini = dir / "config/velmo.ini";
    std::ofstream(ini, std::ios::binary)
        << "[original]\r\npack1=" << packs << "/game.pak\r\noriginal1=orig.pak\r\n"
        << "pack2=" << packs << "/b.pak\r\noriginal2=old/../gone.pak\r\n"
        << "pack3=c.pak\r\noriginal3=" << packs << "/orig.pak\r\n";
    // Declared after dir, so it is destroyed first and the process has left the temporary folder
    // before dir itself goes.
    const WorkingFolder elsewhere(dir / "elsewhere");
    const SettingsFile file(qpath(ini));
    Settings s;
    file.readInto(s);
    EXPECT_EQ(s.originalFor(qpath(dir / "packs/game.pak")), qpath(dir / "packs/orig.pak"));
    // The folder "old" was never created, so old/../gone.pak has to be shortened as text, without
    // asking the disk.
    EXPECT_EQ(s.originalFor(qpath(dir / "packs/b.pak")), qpath(dir / "packs/gone.pak"));
    EXPECT_EQ(s.originalFor(qpath(dir / "config/c.pak")), qpath(dir / "packs/orig.pak"));

    // Written back, and a relative one set now, absolute in the file itself.
    file.writeOriginals(withOriginal(s.Originals, qpath(dir / "packs/d.pak"), "new.pak"));
    // IniFile gives the stored text itself. Reading through SettingsFile would resolve relative
    // paths and hide one that had been written unresolved.
    const IniDocument written = IniFile(qpath(ini)).read();
    // The pair just set comes first and the three older ones move down by one: game.pak goes from
    // 1 to 2, b.pak from 2 to 3, c.pak from 3 to 4.
    const std::vector<std::pair<std::string, std::filesystem::path>> expected{
        {"original1", dir / "packs/new.pak"},
        {"original2", dir / "packs/orig.pak"},
        {"original3", dir / "packs/gone.pak"},
        {"original4", dir / "packs/orig.pak"}};
    for (const auto& [key, path] : expected) {
        EXPECT_EQ(written.value("original", QString::fromStdString(key)), qpath(path)) << key;
    }
    EXPECT_EQ(written.value("original", "pack4"), qpath(dir / "config/c.pak"));
}

TEST(Settings, AFileWrittenInGbkIsRead) {
    testsupport::TempDir dir;
    // "[path]\r\npath=D:\游戏\data.pak" in GBK.
    std::ofstream(dir / "velmo.ini", std::ios::binary)
        << "[path]\r\npath=D:\\\xD3\xCE\xCF\xB7\\data.pak\r\n";
    Settings s;
    SettingsFile(qpath(dir / "velmo.ini")).readInto(s);
    // In UTF-8 the byte D3 must be followed by a continuation byte, and CE is none, so the text
    // cannot pass as UTF-8. The backslashes must also come through as plain characters, not as
    // escapes.
    EXPECT_EQ(s.PakPath, "D:\\游戏\\data.pak");
}

TEST(Settings, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    testsupport::TempDir dir;
    // The parent folder is never created, which is what makes the write fail; SettingsFile does
    // not make it.
    const SettingsFile file(qpath(dir / "no-such-folder" / "velmo.ini"));
    try {
        file.writeImeName("x");
        // Reached only when nothing was thrown. An exception of another type leaves the test and
        // fails it too.
        FAIL();
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

} // namespace

namespace {

TEST(Settings, BinaryGarbageReadsAsTheDefaults) {
    testsupport::TempDir dir;
    // The fixed seed gives the same 50 files on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        // Lengths run from 0 to 1999, so an empty file is possible as well.
        std::string garbage(static_cast<std::size_t>(rng() % 2000), '\0');
        for (char& c : garbage) {
            c = static_cast<char>(rng());
        }
        // Opening for output truncates, so no bytes of a longer earlier round remain.
        std::ofstream(dir / "velmo.ini", std::ios::binary) << garbage;
        velmo::settings::Settings s;
        velmo::settings::SettingsFile(QString::fromStdString((dir / "velmo.ini").string()))
            .readInto(s);
        EXPECT_EQ(s.FontSize, 10);
        EXPECT_EQ(s.ItemFileOffset, 0);
    }
}

} // namespace

namespace {

using velmo::settings::SettingsFile;
using velmo::settings::settingsPathFor;

// XDG_CONFIG_HOME for one test (unset for an empty folder), restored after it.
class ConfigHome {
public:
    explicit ConfigHome(const std::filesystem::path& folder) : saved_(qgetenv("XDG_CONFIG_HOME")) {
        if (folder.empty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.string()));
        }
    }
    ~ConfigHome() {
        // qgetenv gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing, so the two cases are restored differently.
        if (saved_.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", saved_);
        }
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

private:
    QByteArray saved_;
};

// Lists folders as well as files, at any depth, relative to the given folder. The set makes the
// result independent of the order in which the disk returns entries. A missing folder throws.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    return names;
}

// Where a program keeps velmo.ini, by where it lies, and where a write lands on disk.
TEST(SettingsPlace, AnInstalledProgramWritesIntoTheConfigurationFolderOnly) {
    testsupport::TempDir dir;
    const ConfigHome home(dir / "config");
    const std::filesystem::path build = dir / "build" / "src" / "shell";
    const std::filesystem::path prefixBin = dir / "prefix" / "bin";
    std::filesystem::create_directories(build);
    // This folder is as writable as the build folder, so the different results below cannot come
    // from write permission.
    std::filesystem::create_directories(prefixBin);
    std::filesystem::create_directories(dir / "prefix" / "share" / "velmo");
    const std::string inConfig = (dir / "config" / "velmo" / "velmo.ini").string();

    const struct {
        std::filesystem::path programFolder;
        std::string expected;
    } cases[] = {
        {build, (build / "velmo.ini").string()}, // the build folder: beside the program
        {prefixBin, inConfig}, // installed with `cmake --install --prefix`, writable or not
        {std::filesystem::path(VELMO_INSTALL_BINDIR), inConfig}, // the configured prefix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programFolder);
        EXPECT_EQ(settingsPathFor(qpath(c.programFolder)).toStdString(), c.expected);
    }

    // Writes land where the path says, and nothing else appears beside the programs.
    const auto binBefore = filesIn(dir / "prefix");
    // The test never creates the config folder, yet the write must succeed there, unlike the plain
    // write into a missing folder above; here the path comes from defaultPath.
    SettingsFile(SettingsFile::defaultPath(qpath(prefixBin))).writeFont("Noto", 12);
    SettingsFile(SettingsFile::defaultPath(qpath(build))).writeImeName("fcitx5");
    EXPECT_EQ(filesIn(dir / "prefix"), binBefore);
    // Exact sets also catch a temporary or backup file left behind by a write.
    EXPECT_EQ(filesIn(build), std::set<std::string>{"velmo.ini"});
    EXPECT_EQ(filesIn(dir / "config"), (std::set<std::string>{"velmo", "velmo/velmo.ini"}));
    Settings installed;
    SettingsFile(QString::fromStdString(inConfig)).readInto(installed);
    EXPECT_EQ(installed.FontName, "Noto");
    EXPECT_EQ(installed.FontSize, 12);
    // fcitx5 went into the build folder's file, so the installed program's settings must not show
    // it.
    EXPECT_EQ(installed.ImeName, "");
}

TEST(SettingsPlace, WithoutXdgConfigHomeTheConfigurationFolderIsUnderHome) {
    testsupport::TempDir dir;
    // The braces matter: with round brackets after path this line would declare a function, and
    // the variable would stay set.
    const ConfigHome home(std::filesystem::path{});
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(dir.path().string()));
    const QString path = settingsPathFor(QStringLiteral(VELMO_INSTALL_BINDIR));
    // HOME goes back right after the one call that needs it, before the result is checked.
    qputenv("HOME", savedHome);
    EXPECT_EQ(path.toStdString(), (dir / ".config" / "velmo" / "velmo.ini").string());
}

TEST(SettingsPlace, AFolderTheUserMayNotWriteCountsAsInstalled) {
    // Permission bits do not hold root back, so clearing the write bit below would change nothing
    // for it.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into every folder";
    }
    testsupport::TempDir dir;
    const ConfigHome home(dir / "config");
    const std::filesystem::path bin = dir / "opt";
    std::filesystem::create_directories(bin);
    std::filesystem::permissions(bin, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(settingsPathFor(qpath(bin)).toStdString(),
              (dir / "config" / "velmo" / "velmo.ini").string());
    // EXPECT_EQ does not end the test when it fails, so the write bit is put back in that case
    // too.
    std::filesystem::permissions(bin, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

} // namespace
