#pragma once

#include "Files.h"
#include "PackRecords.h"
#include "Storage.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::modding {

// A record name made safe as part of a file name on every common file system, in UTF-8: "/", "\",
// NUL, control characters and the characters Windows forbids become "_"; leading dots and
// trailing spaces and dots go; a name Windows reserves for a device (CON, COM1, …) gets a "_" in
// front; the result is cut, at a character's end, to at most `maxBytes` bytes.
[[nodiscard]] std::string safeFileName(std::u16string_view name, std::size_t maxBytes = 150);

// The export file of a record, relative to the export folder, with "/" between the parts:
// "item/007 青龍偃月刀.txt", or "period3/012.txt" for a record without a name.
[[nodiscard]] std::string exportFileName(const records::RecordId& id, std::u16string_view name);

// The record an export file stands for: the folder and the leading number count, the name after
// the number is only for people. Accepts "/" or "\" between the parts. Nothing when the path is
// not one of an export folder's files.
[[nodiscard]] std::optional<records::RecordId> parseExportFileName(std::string_view relativePath);

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
using records::sha256Hex;
// True for 64 lower-case hexadecimal digits.
[[nodiscard]] bool isSha256Hex(std::string_view hex);

// The manifest of an export folder: for every exported record, the SHA-256 of its bytes in the
// pack when it was exported. UTF-8 text, LF line ends (CR LF read too):
//   velmo-export-manifest 1
//   item<TAB>7<TAB><sha256 hex><TAB>item/007 青龍偃月刀.txt
inline constexpr std::string_view kManifestFileName = "manifest.txt";

struct ManifestEntry {
    records::RecordId id;
    std::string sha256;
    std::string fileName; // relative to the folder, "/" between the parts
    friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;
};

[[nodiscard]] std::string writeManifest(const std::vector<ManifestEntry>& entries);
// A ModdingError naming the line for anything that is not a manifest line.
[[nodiscard]] std::vector<ManifestEntry> readManifest(std::string_view text);

// Writes every record of the item file and the five period files as a UTF-8 file (the record's
// text as shown, CR LF kept) into `folder`, then the manifest. The files are made in record order
// on a thread of their own while the next records are read; at most a few hundred records wait
// for it. A ModdingError names the first file that cannot be written: no record file after it is
// written, and there is no manifest.
struct ExportSummary {
    std::size_t records = 0;
    std::int64_t bytes = 0; // record bytes read from the pack
};
// Every file is made inside the descriptors of the folders the export made or opened, so a link
// planted under a subfolder's name (before or during the export) stops it instead of leading it
// out of `folder`; the manifest replaces whatever stood under its name, a link included.
[[nodiscard]] ExportSummary exportAll(pack::Storage& pack, const std::filesystem::path& folder,
                                      pack::SystemCalls& calls = pack::SystemCalls::real());

} // namespace velmo::modding
