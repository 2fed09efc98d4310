#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

namespace velmo::settings {
namespace {

// A decimal number in 32 bits, or nothing.
std::optional<std::int32_t> toInt32(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

void readString(const IniDocument& doc, const char* section, const char* key, QString& into) {
    if (const auto v = doc.value(QLatin1String(section), QLatin1String(key))) {
        into = *v;
    }
}

void readInt(const IniDocument& doc, const QString& section, const QString& key,
             std::int32_t& into) {
    if (const auto v = doc.value(section, key)) {
        if (const auto n = toInt32(*v)) {
            into = *n;
        }
    }
}

QString periodKey(const char* prefix, int k) {
    return QLatin1String(prefix) + QString::number(k);
}

// A pack's original with both paths absolute: a relative original (written by hand, or by an
// older version) names a file in the pack's folder, never one in the folder the program happens
// to run in; where that file is missing, opening it fails naming that place.
Settings::Original absoluteOriginal(const Settings::Original& o) {
    const QFileInfo pack(o.pack);
    // The pack as it is given (an absolute one as it stands): it is looked up by that name.
    return {pack.absoluteFilePath(),
            QDir::cleanPath(pack.absoluteDir().absoluteFilePath(o.original))};
}

} // namespace

pack::FileRange Settings::periodFile(int period) const {
    return {PeriodOffset[period - 1], PeriodSize[period - 1]};
}

pack::PackLayout Settings::layout() const {
    pack::PackLayout layout;
    layout.item = itemFile();
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        layout.periods[static_cast<std::size_t>(k - 1)] = periodFile(k);
    }
    return layout;
}

void Settings::setPack(const QString& path, const pack::PackLayout& layout) {
    PakPath = path;
    ItemFileOffset = static_cast<std::int32_t>(layout.item.offset);
    ItemFileSize = static_cast<std::int32_t>(layout.item.size);
    for (int k = 0; k < pack::kPeriodCount; ++k) {
        PeriodOffset[k] = static_cast<std::int32_t>(layout.periods[k].offset);
        PeriodSize[k] = static_cast<std::int32_t>(layout.periods[k].size);
    }
}

Settings& processSettings() {
    static Settings settings;
    return settings;
}

// Where the settings are kept.
//
// 1. The program run from the build folder keeps velmo.ini beside itself, as it always has: a
//    developer's build (and tools/dev.sh's demo) finds its settings there.
// 2. An installed program never writes into its own folder (<prefix>/bin), not even when run
//    as root, who may write there: it keeps velmo.ini in the user's configuration folder.
// 3. A program counts as installed when any of these holds, each of which the build folder's
//    program never meets:
//    a. its folder is the program folder of the prefix it was configured for
//       (/usr/bin for the Debian package, /usr/local/bin by default);
//    b. its folder lies in a tree laid out as `cmake --install` lays it out: the installed
//       data folder (<prefix>/share/velmo) is found from it the way the data files are found,
//       so `cmake --install --prefix ANY` counts as installed too;
//    c. the user may not write to its folder: velmo.ini could not be written there anyway.
//    Only a folder that meets none of them (the build folder, or a copy of it) is written to.
bool isInstalledProgramFolder(const QString& programFolder) {
    const QString folder = QDir::cleanPath(programFolder);
    if (folder == QDir::cleanPath(QStringLiteral(VELMO_INSTALL_BINDIR))) {
        return true;
    }
    if (QFileInfo(QDir::cleanPath(folder + u'/' + QStringLiteral(VELMO_DATA_DIR_FROM_PROGRAM)))
            .isDir()) {
        return true;
    }
    return !QFileInfo(folder).isWritable();
}

QString settingsPathFor(const QString& programFolder) {
    if (!isInstalledProgramFolder(programFolder)) {
        return QDir::cleanPath(programFolder) + QStringLiteral("/velmo.ini");
    }
    // $XDG_CONFIG_HOME, or ~/.config where it is unset or not absolute.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/velmo/velmo.ini");
}

QString SettingsFile::defaultPath(const QString& programFolder) {
    const QString path = settingsPathFor(programFolder);
    // The user's configuration folder may not be there yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

void SettingsFile::readInto(Settings& s) const {
    const IniDocument doc = file_.read();
    readString(doc, "ime", "imecode", s.ImeName);
    readString(doc, "ime", "font", s.FontName);
    readInt(doc, "ime", "size", s.FontSize);
    readString(doc, "path", "path", s.PakPath);
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        readInt(doc, "address", periodKey("d", k), s.PeriodOffset[k - 1]);
    }
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        readInt(doc, "size", periodKey("s", k), s.PeriodSize[k - 1]);
    }
    readInt(doc, "wuping", "dwaddr", s.ItemFileOffset);
    readInt(doc, "wuping", "dwsize", s.ItemFileSize);
    QStringList recent;
    for (int n = 1; n <= Settings::kRecentCount; ++n) {
        const QString file = doc.value("recent", periodKey("file", n)).value_or(QString());
        if (!file.isEmpty() && !recent.contains(file)) {
            recent.append(file);
        }
    }
    if (!recent.isEmpty()) {
        s.RecentFiles = recent;
    }
    QList<Settings::Original> originals;
    for (int n = 1; n <= Settings::kRecentCount; ++n) {
        const QString pack =
            absolutePackPath(doc.value("original", periodKey("pack", n)).value_or(QString()));
        const QString original =
            doc.value("original", periodKey("original", n)).value_or(QString());
        if (!pack.isEmpty() && !original.isEmpty() &&
            std::none_of(originals.begin(), originals.end(),
                         [&](const Settings::Original& o) { return o.pack == pack; })) {
            originals.append(absoluteOriginal({pack, original}));
        }
    }
    if (!originals.isEmpty()) {
        s.Originals = originals;
    }
    QString geometry;
    QString state;
    readString(doc, "window", "geometry", geometry);
    readString(doc, "window", "state", state);
    if (!geometry.isEmpty()) {
        s.WindowGeometry = QByteArray::fromBase64(geometry.toLatin1());
    }
    if (!state.isEmpty()) {
        s.WindowState = QByteArray::fromBase64(state.toLatin1());
    }
}

QString Settings::originalFor(const QString& pack) const {
    for (const Original& o : Originals) {
        if (o.pack == pack) {
            return o.original;
        }
    }
    return {};
}

QList<Settings::Original> withOriginal(QList<Settings::Original> originals, const QString& pack,
                                       const QString& original) {
    originals.removeIf([&](const Settings::Original& o) { return o.pack == pack; });
    if (!original.isEmpty()) {
        originals.prepend(absoluteOriginal({pack, original}));
    }
    while (originals.size() > Settings::kRecentCount) {
        originals.removeLast();
    }
    return originals;
}

void SettingsFile::writeOriginals(const QList<Settings::Original>& originals) const {
    IniDocument doc = file_.read();
    for (int n = 1; n <= Settings::kRecentCount; ++n) {
        const Settings::Original listed =
            n <= originals.size() ? absoluteOriginal(originals[n - 1]) : Settings::Original{};
        doc.setValue("original", periodKey("pack", n), listed.pack);
        doc.setValue("original", periodKey("original", n), listed.original);
    }
    file_.write(doc);
}

QStringList withRecent(QStringList recent, const QString& path) {
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > Settings::kRecentCount) {
        recent.removeLast();
    }
    return recent;
}

void SettingsFile::writeRecentFiles(const QStringList& recent) const {
    IniDocument doc = file_.read();
    for (int n = 1; n <= Settings::kRecentCount; ++n) {
        doc.setValue("recent", periodKey("file", n), recent.value(n - 1));
    }
    file_.write(doc);
}

void SettingsFile::writeWindow(const QByteArray& geometry, const QByteArray& state) const {
    IniDocument doc = file_.read();
    doc.setValue("window", "geometry", QString::fromLatin1(geometry.toBase64()));
    doc.setValue("window", "state", QString::fromLatin1(state.toBase64()));
    file_.write(doc);
}

void SettingsFile::writePack(const QString& path, const pack::PackLayout& layout) const {
    Settings s;
    s.setPack(path, layout);
    IniDocument doc = file_.read();
    doc.setValue("path", "path", s.PakPath);
    doc.setValue("wuping", "dwaddr", QString::number(s.ItemFileOffset));
    doc.setValue("wuping", "dwsize", QString::number(s.ItemFileSize));
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        doc.setValue("address", periodKey("d", k), QString::number(s.PeriodOffset[k - 1]));
    }
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        doc.setValue("size", periodKey("s", k), QString::number(s.PeriodSize[k - 1]));
    }
    file_.write(doc);
}

QString SettingsFile::absolutePackPath(const QString& packPath) const {
    if (packPath.isEmpty()) {
        return packPath;
    }
    return QDir::cleanPath(QFileInfo(path()).absoluteDir().absoluteFilePath(packPath));
}

void SettingsFile::writeImeName(const QString& imeName) const {
    IniDocument doc = file_.read();
    doc.setValue("ime", "imecode", imeName);
    file_.write(doc);
}

void SettingsFile::writeFont(const QString& fontName, std::int32_t fontSize) const {
    IniDocument doc = file_.read();
    doc.setValue("ime", "font", fontName);
    doc.setValue("ime", "size", QString::number(fontSize));
    file_.write(doc);
}

} // namespace velmo::settings
