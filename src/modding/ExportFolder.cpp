#include "ExportFolder.h"

#include "CodePage.h"
#include "EditorFiles.h"
#include "ModdingError.h"
#include "NumberedLines.h"
#include "PackError.h"
#include "PackRecords.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <array>

namespace velmo::modding {
namespace {

constexpr std::string_view kManifestHeader = "velmo-export-manifest 1";

bool forbidden(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
           std::u32string_view(U"/\\<>:\"|?*").find(c) != std::u32string_view::npos;
}

bool reservedOnWindows(const std::string& name) {
    static constexpr std::array<std::string_view, 22> kDevices{
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    for (char& c : stem) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    for (std::string_view device : kDevices) {
        if (stem == device) {
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t tab = line.find('\t');
        parts.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return parts;
        }
        line.remove_prefix(tab + 1);
    }
}

[[noreturn]] void throwWriteError(const QFileDevice& file) {
    throw ModdingError("无法写入文件 " + QDir::toNativeSeparators(file.fileName()).toStdString() +
                       "：" + file.errorString().toStdString());
}

// A record file: written straight, as the manifest written last is what makes a folder an export.
void writeRecordFile(const std::filesystem::path& path, std::string_view bytes) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        throwWriteError(file);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        throwWriteError(file);
    }
}

} // namespace

std::string safeFileName(std::u16string_view name, std::size_t maxBytes) {
    std::u32string chars;
    for (char32_t c : QString::fromStdU16String(std::u16string(name)).toUcs4()) {
        chars.push_back(forbidden(c) ? U'_' : c);
    }
    std::size_t first = chars.find_first_not_of(U'.');
    chars.erase(0, first == std::u32string::npos ? chars.size() : first);
    while (!chars.empty() && (chars.back() == U' ' || chars.back() == U'.')) {
        chars.pop_back();
    }
    std::string safe;
    for (char32_t c : chars) {
        const std::string utf8 = QString::fromUcs4(&c, 1).toStdString();
        if (safe.size() + utf8.size() > maxBytes) {
            break;
        }
        safe += utf8;
    }
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) {
        safe.pop_back();
    }
    if (!safe.empty() && reservedOnWindows(safe)) {
        safe.insert(0, "_");
    }
    return safe;
}

std::string exportFileName(const RecordAddress& address, std::u16string_view name) {
    std::string number = std::to_string(address.number);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    const std::string safe = safeFileName(name);
    return address.file + "/" + number + (safe.empty() ? "" : " " + safe) + ".txt";
}

std::optional<RecordAddress> parseExportFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view folder = path.substr(0, slash);
    folder.remove_prefix(std::min(folder.size(), folder.find_last_of("/\\") + 1));
    std::string_view base = path.substr(slash + 1);
    if (!isInnerFileId(folder) || !base.ends_with(".txt")) {
        return std::nullopt;
    }
    base.remove_suffix(4);
    const std::size_t digits = std::min(base.find_first_not_of("0123456789"), base.size());
    if (digits < base.size() && base[digits] != ' ') {
        return std::nullopt;
    }
    const std::optional<int> number = parseRecordNumber(base.substr(0, digits));
    if (!number) {
        return std::nullopt;
    }
    return RecordAddress{std::string(folder), *number};
}

bool isSha256Hex(std::string_view hex) {
    return hex.size() == 64 && hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string sha256Hex(std::string_view bytes) {
    return editor::sha256Hex(bytes);
}

std::string writeManifest(const std::vector<ManifestEntry>& entries) {
    std::string text = std::string(kManifestHeader) + "\n";
    for (const ManifestEntry& e : entries) {
        text += e.address.file + "\t" + std::to_string(e.address.number) + "\t" + e.sha256 + "\t" +
                e.fileName + "\n";
    }
    return text;
}

std::vector<ManifestEntry> readManifest(std::string_view text) {
    if (text.empty()) {
        throw ModdingError("清单是空的");
    }
    NumberedLines lines(text, "清单");
    const auto fail = [&](const std::string& what) {
        return lines.error(what);
    };
    if (lines.next() != kManifestHeader) {
        throw fail("不是导出清单（第一行应为“" + std::string(kManifestHeader) + "”）");
    }
    std::vector<ManifestEntry> entries;
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> parts = splitTabs(line);
        if (parts.size() != 4) {
            throw fail("应有以制表符分开的四项：文件、编号、SHA-256、文件名");
        }
        const std::optional<int> number = parseRecordNumber(parts[1]);
        if (!isInnerFileId(parts[0]) || !number) {
            throw fail("“" + std::string(parts[0]) + " " + std::string(parts[1]) +
                       "”不是一条记录（item 或 period1 至 period5，编号从 0 起）");
        }
        if (!isSha256Hex(parts[2])) {
            throw fail("SHA-256 应为 64 个小写十六进制数字");
        }
        if (parts[3].empty()) {
            throw fail("没有文件名");
        }
        entries.push_back(
            {{std::string(parts[0]), *number}, std::string(parts[2]), std::string(parts[3])});
    }
    return entries;
}

ExportSummary exportAll(pack::Storage& pack, const std::filesystem::path& folder) {
    ExportSummary summary;
    std::vector<ManifestEntry> manifest;
    // An export over an earlier one: until the new manifest stands, the folder is no export, so
    // that a half-written folder is never imported against the old manifest.
    const std::filesystem::path manifestPath = folder / std::string(kManifestFileName);
    std::error_code removeError;
    std::filesystem::remove(manifestPath, removeError);
    if (removeError) {
        throw ModdingError("无法删除旧的清单 " + pack::displayPath(manifestPath) + "：" +
                           removeError.message());
    }
    std::string lastFolder;
    forEachRecord(pack, [&](const PackRecord& record) {
        const RecordAddress address{record.file, record.number};
        if (record.file != lastFolder) {
            std::error_code error;
            std::filesystem::create_directories(folder / record.file, error);
            if (error) {
                throw ModdingError("无法建立文件夹 " + pack::displayPath(folder / record.file) +
                                   "：" + error.message());
            }
            lastFolder = record.file;
        }
        const std::string fileName = exportFileName(address, record.name);
        writeRecordFile(folder / std::filesystem::path(fileName),
                        encoding::toUtf8(shownText(record.bytes)));
        manifest.push_back({address, sha256Hex(record.bytes), fileName});
        ++summary.records;
        summary.bytes += record.place.length;
    });
    // The manifest: whole or not at all.
    try {
        const std::string text = writeManifest(manifest);
        editor::writeWholeFile(QString::fromStdString(manifestPath.string()),
                               QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const editor::FileError& e) {
        throw ModdingError(e.what());
    }
    return summary;
}

} // namespace velmo::modding
