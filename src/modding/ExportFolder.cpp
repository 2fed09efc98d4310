#include "ExportFolder.h"

#include "CodePage.h"
#include "File.h"
#include "ModdingError.h"
#include "ModdingMessages.h"
#include "NumberedLines.h"
#include "PackError.h"
#include "PackMessages.h"
#include "PackRecords.h"
#include "SystemCalls.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>

namespace velmo::modding {
namespace {

constexpr std::string_view kManifestHeader = "velmo-export-manifest 1";

// An ASCII byte that no file name may hold on some common file system.
bool forbidden(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

void trimTrailingSpacesAndDots(std::string& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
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

// A record file: written straight, as the manifest written last is what makes a folder an export.
// Plain system calls through the pack's seam: 12,000 files are mostly the cost of making them, and
// a QFile adds a status call and its own buffering to each. Made inside the descriptor of the
// folder the export made, never through a path (a link planted as a subfolder during the export
// cannot send it elsewhere); never follows a link left under its own name, never waits on a pipe
// (O_NONBLOCK, which a regular file ignores).
void writeRecordFile(const pack::File& folder, const std::string& name, std::string_view bytes) {
    try {
        pack::File file =
            pack::File::openAt(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK,
                               0666, messages::kTheExportFile);
        file.writeAll(0, bytes);
        file.close();
    } catch (const pack::PackError& e) {
        throw ModdingError(e.phrase());
    }
}

// The export folder and its subfolders, each open once and kept open: every file of the export
// is made relative to these descriptors.
class ExportTarget {
public:
    ExportTarget(pack::SystemCalls& calls, const std::filesystem::path& folder)
        : root_(openRoot(calls, folder)) {}

    [[nodiscard]] pack::File& root() { return root_; }

    // The subfolder `name`, made when missing; refused when something else (a link above all)
    // stands under its name.
    const pack::File& subfolder(const std::string& name) {
        try {
            root_.makeFolder(name, messages::kTheFolder);
        } catch (const pack::PackError& e) {
            throw ModdingError(e.phrase());
        }
        try {
            subfolders_.push_back(
                pack::File::openAt(root_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK, 0,
                                   messages::kTheFolder));
        } catch (const pack::PackSystemError& e) {
            if (e.error() == ELOOP || e.error() == ENOTDIR) {
                throw ModdingError(
                    {messages::kExportFolderNotAFolder,
                     {pack::displayPath(root_.path() / name),
                      e.error() == ELOOP ? messages::Fact(messages::kIsALink)
                                         : messages::Fact(messages::SystemReason{e.error()})}});
            }
            throw ModdingError(e.phrase());
        } catch (const pack::PackError& e) {
            throw ModdingError(e.phrase());
        }
        return subfolders_.back();
    }

private:
    static pack::File openRoot(pack::SystemCalls& calls, const std::filesystem::path& folder) {
        // The folder the user named may itself be reached through a link: that is where they
        // asked for the export.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw ModdingError(messages::Phrase(messages::kCannotMakeFolder,
                                                {pack::displayPath(folder), error.message()}));
        }
        try {
            return pack::File::open(calls, folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0,
                                    messages::kTheFolder);
        } catch (const pack::PackError& e) {
            throw ModdingError(e.phrase());
        }
    }

    pack::File root_;
    std::deque<pack::File> subfolders_; // a deque: the references handed out stay valid
};

// Writes record files in the order they are added, one after another on a thread of its own, so
// that making them (most of an export's time, spent in the kernel) overlaps reading, converting
// and hashing the records after them. Files go over in batches, at most kBatches waiting: memory
// stays a few hundred kilobytes whatever the pack's size. The first file that cannot be written
// stops the writing: no file after it is written, and its error is what the next add() or
// finish() throws.
class RecordFileWriter {
public:
    RecordFileWriter() : thread_([this] { run(); }) {}
    RecordFileWriter(const RecordFileWriter&) = delete;
    RecordFileWriter& operator=(const RecordFileWriter&) = delete;
    // Waits until the batches already handed over are written (or the writing stopped); throws
    // nothing. finish() is what hands over the last batch.
    ~RecordFileWriter() { close(); }

    // `folder` must stay open until finish() has returned.
    void add(const pack::File& folder, std::string name, std::string bytes) {
        filling_.push_back({&folder, std::move(name), std::move(bytes)});
        if (filling_.size() == kBatchSize) {
            submit();
        }
    }

    // Returns when every file added is written; throws the error that stopped the writing.
    void finish() {
        submit();
        close();
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    static constexpr std::size_t kBatchSize = 64;
    static constexpr std::size_t kBatches = 4;
    struct RecordFile {
        const pack::File* folder;
        std::string name;
        std::string bytes;
    };
    using Batch = std::vector<RecordFile>;

    void submit() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.size() < kBatches || error_; });
        if (error_) {
            std::rethrow_exception(error_);
        }
        if (!filling_.empty()) {
            waiting_.push_back(std::move(filling_));
            filling_.clear();
            changed_.notify_all();
        }
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void run() {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !waiting_.empty() || closed_; });
                if (waiting_.empty()) {
                    return;
                }
                batch = std::move(waiting_.front());
                waiting_.pop_front();
            }
            changed_.notify_all();
            try {
                for (const RecordFile& file : batch) {
                    writeRecordFile(*file.folder, file.name, file.bytes);
                }
            } catch (...) {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
                waiting_.clear();
                changed_.notify_all();
                return;
            }
        }
    }

    Batch filling_; // the caller's batch, not yet handed over
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    std::exception_ptr error_;
    bool closed_ = false;
    std::thread thread_; // last: it starts with every other member in place
};

} // namespace

std::string safeFileName(std::u16string_view name, std::size_t maxBytes) {
    // Worked on in UTF-8: every character that is replaced or dropped is ASCII or a C1 control,
    // and a cut only has to step back over continuation bytes to end at a character.
    const std::string utf8 = encoding::toUtf8(name);
    std::string safe;
    safe.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            safe += '_'; // U+0080 … U+009F
            ++i;
        } else {
            safe += forbidden(byte) ? '_' : utf8[i];
        }
    }
    safe.erase(0, std::min(safe.find_first_not_of('.'), safe.size()));
    trimTrailingSpacesAndDots(safe);
    if (safe.size() > maxBytes) {
        std::size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        safe.resize(cut);
        trimTrailingSpacesAndDots(safe);
    }
    if (!safe.empty() && reservedOnWindows(safe)) {
        safe = "_" + safe; // (insert(0, "_") trips GCC 12's -Wrestrict at -O3, a false positive)
    }
    return safe;
}

std::string exportFileName(const records::RecordId& id, std::u16string_view name) {
    std::string number = std::to_string(id.number);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    const std::string safe = safeFileName(name);
    return id.file + "/" + number + (safe.empty() ? "" : " " + safe) + ".txt";
}

std::optional<records::RecordId> parseExportFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view folder = path.substr(0, slash);
    folder.remove_prefix(std::min(folder.size(), folder.find_last_of("/\\") + 1));
    std::string_view base = path.substr(slash + 1);
    if (!records::isInnerFileId(folder) || !base.ends_with(".txt")) {
        return std::nullopt;
    }
    base.remove_suffix(4);
    const std::size_t digits = std::min(base.find_first_not_of("0123456789"), base.size());
    if (digits < base.size() && base[digits] != ' ') {
        return std::nullopt;
    }
    const std::optional<int> number = records::parseRecordNumber(base.substr(0, digits));
    if (!number) {
        return std::nullopt;
    }
    return records::RecordId{std::string(folder), *number};
}

bool isSha256Hex(std::string_view hex) {
    return hex.size() == 64 && hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string writeManifest(const std::vector<ManifestEntry>& entries) {
    std::string text = std::string(kManifestHeader) + "\n";
    for (const ManifestEntry& e : entries) {
        text += e.id.file + "\t" + std::to_string(e.id.number) + "\t" + e.sha256 + "\t" +
                e.fileName + "\n";
    }
    return text;
}

std::vector<ManifestEntry> readManifest(std::string_view text) {
    if (text.empty()) {
        throw ModdingError(messages::Phrase(messages::kManifestEmpty));
    }
    NumberedLines lines(text, messages::kManifestLine);
    if (lines.next() != kManifestHeader) {
        throw lines.error(
            messages::Phrase(messages::kNotAManifest, {std::string(kManifestHeader)}));
    }
    std::vector<ManifestEntry> entries;
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> parts = splitTabs(line);
        if (parts.size() != 4) {
            throw lines.error(messages::kManifestFields);
        }
        const std::optional<int> number = records::parseRecordNumber(parts[1]);
        if (!records::isInnerFileId(parts[0]) || !number) {
            throw lines.error(messages::Phrase(messages::kManifestNotARecord,
                                               {std::string(parts[0]), std::string(parts[1])}));
        }
        if (!isSha256Hex(parts[2])) {
            throw lines.error(messages::kManifestSha256);
        }
        if (parts[3].empty()) {
            throw lines.error(messages::kManifestNoFileName);
        }
        entries.push_back(
            {{std::string(parts[0]), *number}, std::string(parts[2]), std::string(parts[3])});
    }
    return entries;
}

ExportSummary exportAll(pack::Storage& pack, const std::filesystem::path& folder,
                        pack::SystemCalls& calls) {
    ExportSummary summary;
    std::vector<ManifestEntry> manifest;
    ExportTarget target(calls, folder);
    // An export over an earlier one: until the new manifest stands, the folder is no export, so
    // that a half-written folder is never imported against the old manifest.
    const std::string manifestName(kManifestFileName);
    try {
        target.root().removeInside(manifestName, messages::kTheManifest);
    } catch (const pack::PackError& e) {
        throw ModdingError(e.phrase());
    }
    std::string lastFolder;
    const pack::File* subfolder = nullptr;
    RecordFileWriter writer; // after `target`: it is gone before the folders close
    try {
        records::forEachRecord(pack, [&](const records::PackRecord& record) {
            if (record.id.file != lastFolder) {
                subfolder = &target.subfolder(record.id.file);
                lastFolder = record.id.file;
            }
            const std::string fileName = exportFileName(record.id, record.name);
            writer.add(*subfolder, fileName.substr(record.id.file.size() + 1),
                       encoding::toUtf8(records::shownText(record.bytes)));
            manifest.push_back({record.id, sha256Hex(record.bytes), fileName});
            ++summary.records;
            summary.bytes += record.place.length;
        });
    } catch (...) {
        // Whatever failed here came after every file already added: those are written first, and
        // an error among them is the one to report, as it came first.
        writer.finish();
        throw;
    }
    writer.finish();
    // The manifest: whole or not at all, made under a name of its own inside the folder and
    // renamed over whatever stands under "manifest.txt" (a link there is replaced, not followed).
    const std::string staged = manifestName + ".new";
    try {
        target.root().removeInside(staged, messages::kTheManifest);
        pack::File file = pack::File::openAt(target.root(), staged,
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK,
                                             0666, messages::kTheManifest);
        try {
            file.writeAll(0, writeManifest(manifest));
            file.sync();
            file.close();
            target.root().renameInside(staged, manifestName, messages::kTheManifest);
        } catch (...) {
            try {
                target.root().removeInside(staged, messages::kTheManifest);
            } catch (const pack::PackError&) {
                // The error that stopped the write is the one to tell.
            }
            throw;
        }
        target.root().sync(); // the new name is durable
    } catch (const pack::PackError& e) {
        throw ModdingError(e.phrase());
    }
    return summary;
}

} // namespace velmo::modding
