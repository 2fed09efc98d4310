#pragma once

#include "IniFile.h"
#include "Layout.h"

#include <QString>
#include <array>
#include <cstdint>

namespace velmo::settings {

// Everything the settings file holds, as the program uses it.
struct Settings {
    QString ImeName = QStringLiteral("MS Serif");
    QString FontName;
    std::int32_t FontSize = 10;
    QString PakPath;
    std::array<std::int32_t, pack::kPeriodCount> PeriodOffset{};
    std::array<std::int32_t, pack::kPeriodCount> PeriodSize{};
    std::int32_t ItemFileOffset = 0;
    std::int32_t ItemFileSize = 0;

    [[nodiscard]] pack::FileRange itemFile() const { return {ItemFileOffset, ItemFileSize}; }
    [[nodiscard]] pack::FileRange periodFile(int period) const; // 1-based
    // The six inner files, as the offsets and sizes above give them.
    [[nodiscard]] pack::PackLayout layout() const;
    // PakPath and the six inner files.
    void setPack(const QString& path, const pack::PackLayout& layout);
};

// The one settings record of the process.
[[nodiscard]] Settings& processSettings();

// velmo.ini and its writers. Every write is one group: the file is read, changed and replaced.
class SettingsFile {
public:
    explicit SettingsFile(QString path) : file_(std::move(path)) {}

    // velmo.ini beside the program; where that folder is not writable and no velmo.ini is
    // there yet, the user's configuration folder.
    [[nodiscard]] static QString defaultPath();

    // Every key in its order; a missing key, or one that is not a number where a number
    // belongs, keeps the value `into` had (the defaults for a fresh record).
    void readInto(Settings& into) const;

    // [path] path, [wuping] dwaddr, dwsize, [address] d1-d5, [size] s1-s5, in one replacement
    // of the file: the path never goes without its offsets.
    void writePack(const QString& path, const pack::PackLayout& layout) const;
    void writeImeName(const QString& imeName) const;
    void writeFont(const QString& fontName, std::int32_t fontSize) const;

    [[nodiscard]] const QString& path() const { return file_.path(); }
    // A pack path as the file gives it, made absolute against the settings file's folder.
    [[nodiscard]] QString absolutePackPath(const QString& packPath) const;

private:
    IniFile file_;
};

} // namespace velmo::settings
