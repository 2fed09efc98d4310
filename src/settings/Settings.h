#pragma once

#include "IniFile.h"
#include "Layout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace velmo::settings {

// Everything the settings file holds, as the program uses it.
struct Settings {
    QString ImeName; // empty: no input method is switched to
    QString FontName;
    std::int32_t FontSize = 10;
    QString PakPath;
    std::array<std::int32_t, pack::kPeriodCount> PeriodOffset{};
    std::array<std::int32_t, pack::kPeriodCount> PeriodSize{};
    std::int32_t ItemFileOffset = 0;
    std::int32_t ItemFileSize = 0;
    // 文件 → 最近打开: packs and INI files, the latest first ([recent] file1 ... file8).
    QStringList RecentFiles;
    // The main window's place, size and state ([window] geometry, state), as Qt saves them.
    QByteArray WindowGeometry;
    QByteArray WindowState;

    // 文件 → 设置原版数据包: for each pack, the game's original it is compared with, the latest
    // first ([original] pack1, original1 ... pack8, original8). Both paths are absolute: a
    // relative original (an older velmo.ini) names a file in the pack's folder, a relative pack
    // one in the settings file's folder.
    struct Original {
        QString pack;
        QString original;
        friend bool operator==(const Original&, const Original&) = default;
    };
    QList<Original> Originals;

    static constexpr int kRecentCount = 8;

    // The original set for `pack`, or nothing.
    [[nodiscard]] QString originalFor(const QString& pack) const;

    [[nodiscard]] pack::FileRange itemFile() const { return {ItemFileOffset, ItemFileSize}; }
    [[nodiscard]] pack::FileRange periodFile(int period) const; // 1-based
    // The six inner files, as the offsets and sizes above give them.
    [[nodiscard]] pack::PackLayout layout() const;
    // PakPath and the six inner files.
    void setPack(const QString& path, const pack::PackLayout& layout);
};

// `recent` with `path` put first: each file once, at most Settings::kRecentCount.
[[nodiscard]] QStringList withRecent(QStringList recent, const QString& path);

// `originals` with `original` set for `pack` first (an empty `original` removes the pack's);
// at most Settings::kRecentCount packs.
[[nodiscard]] QList<Settings::Original> withOriginal(QList<Settings::Original> originals,
                                                     const QString& pack, const QString& original);

// Whether the program in `programFolder` is an installed one (see the notes in Settings.cpp).
[[nodiscard]] bool isInstalledProgramFolder(const QString& programFolder);

// Where the program in `programFolder` keeps velmo.ini: an installed program in the user's
// configuration folder ("$XDG_CONFIG_HOME/velmo/velmo.ini", by default
// "~/.config/velmo/velmo.ini"), any other (the one built in the build folder) beside itself.
// Nothing is created.
[[nodiscard]] QString settingsPathFor(const QString& programFolder);

// The one settings record of the process.
[[nodiscard]] Settings& processSettings();

// velmo.ini and its writers. Every write is one group: the file is read, changed and replaced.
class SettingsFile {
public:
    explicit SettingsFile(QString path) : file_(std::move(path)) {}

    // The settings file of the program in `programFolder` (settingsPathFor()), whose folder is
    // made when it is not there yet.
    [[nodiscard]] static QString defaultPath(const QString& programFolder);

    // Every key in its order; a missing key, or one that is not a number where a number
    // belongs, keeps the value `into` had (the defaults for a fresh record).
    void readInto(Settings& into) const;

    // [path] path, [wuping] dwaddr, dwsize, [address] d1-d5, [size] s1-s5, in one replacement
    // of the file: the path never goes without its offsets.
    void writePack(const QString& path, const pack::PackLayout& layout) const;
    void writeImeName(const QString& imeName) const;
    void writeFont(const QString& fontName, std::int32_t fontSize) const;
    // [recent] file1 ... file8; the keys beyond the list are emptied.
    void writeRecentFiles(const QStringList& recent) const;
    // [original] pack1, original1 ... pack8, original8; the keys beyond the list are emptied.
    void writeOriginals(const QList<Settings::Original>& originals) const;
    // [window] geometry and state, in base 64.
    void writeWindow(const QByteArray& geometry, const QByteArray& state) const;

    [[nodiscard]] const QString& path() const { return file_.path(); }
    // A pack path as the file gives it, made absolute against the settings file's folder.
    [[nodiscard]] QString absolutePackPath(const QString& packPath) const;

private:
    IniFile file_;
};

} // namespace velmo::settings
