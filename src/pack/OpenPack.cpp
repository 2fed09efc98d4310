#include "OpenPack.h"

#include "Journal.h"
#include "PackError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace velmo::pack {
namespace {

constexpr const char* kJournalSuffix = ".velmo-journal";
// A journal file is this much larger than the blocks it holds; a file far larger is not one.
constexpr std::int64_t kLargestJournalFile = 65 * 1024 * 1024;

std::string hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string describe(const RecordPlace& record) {
    return "偏移 " + std::to_string(record.offset) + "，长度 " + std::to_string(record.length);
}

} // namespace

std::filesystem::path defaultStateDirectory() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return std::filesystem::path(state) / "velmo";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "velmo";
    }
    return std::filesystem::temp_directory_path() / ("velmo-" + std::to_string(::getuid()));
}

OpenPack OpenPack::open(const std::filesystem::path& path, Access access,
                        const PackOptions& options) {
    const int flags = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    File file = File::open(*options.calls, path, flags, 0, "数据包");
    file.lockExclusive();
    OpenPack pack(path, std::move(file), access, options);
    pack.recover();
    return pack;
}

OpenPack::OpenPack(std::filesystem::path path, File file, Access access, const PackOptions& options)
    : path_(std::move(path)), options_(options), file_(std::move(file)), access_(access) {
    const struct stat st = file_.status();
    if (!S_ISREG(st.st_mode)) {
        throw PackError(displayPath(path_) + " 不是一个普通文件");
    }
    size_ = st.st_size;
    inode_ = st.st_ino;
}

std::size_t OpenPack::readSome(std::int64_t offset, std::span<char> buffer) {
    if (offset < 0) {
        throw PackError("读取数据包 " + displayPath(path_) + " 失败：负的偏移 " +
                        std::to_string(offset));
    }
    return file_.readSome(offset, buffer);
}

void OpenPack::write(std::int64_t offset, std::span<const char> bytes) {
    // The pack is never resized: a write reaching past its end is a fault of the caller.
    if (offset < 0 || offset + static_cast<std::int64_t>(bytes.size()) > size_) {
        throw PackError("拒绝写入数据包 " + displayPath(path_) + "：偏移 " +
                        std::to_string(offset) + " 起的 " + std::to_string(bytes.size()) +
                        " 字节超出了数据包的范围");
    }
    writer().writeAll(offset, bytes);
}

void OpenPack::flush() {
    writer().sync();
}

File& OpenPack::writer() {
    if (access_ == Access::ReadWrite) {
        return file_;
    }
    if (!recoveryWriter_) {
        // Still under the lock this object holds through its first descriptor.
        try {
            recoveryWriter_.emplace(File::open(*options_.calls, path_, O_RDWR, 0, "数据包"));
        } catch (const PackError& e) {
            throw PackError(std::string("数据包有一次中断的保存需要恢复，但不能写入它。") +
                            e.what());
        }
    }
    return *recoveryWriter_;
}

std::filesystem::path OpenPack::journalBesidePack() const {
    std::filesystem::path p = path_;
    p += kJournalSuffix;
    return p;
}

std::filesystem::path OpenPack::journalInStateDirectory() const {
    const std::string absolute = std::filesystem::absolute(path_).lexically_normal().string();
    return options_.stateDirectory / "journals" /
           (path_.filename().string() + "-" + hex(crc64(absolute)) + kJournalSuffix);
}

std::string OpenPack::name() const {
    return "数据包 " + displayPath(path_);
}

void OpenPack::close() {
    if (recoveryWriter_) {
        recoveryWriter_->close();
    }
    file_.close();
}

void OpenPack::recover() {
    SystemCalls& calls = *options_.calls;
    for (const std::filesystem::path& journalPath :
         {journalBesidePack(), journalInStateDirectory()}) {
        std::optional<File> journalFile =
            File::openIfExists(calls, journalPath, O_RDONLY, "恢复日志");
        if (!journalFile) {
            continue;
        }
        const std::int64_t journalSize = journalFile->status().st_size;
        std::optional<Journal> journal;
        if (journalSize <= kLargestJournalFile) {
            std::string bytes(static_cast<std::size_t>(journalSize), '\0');
            bytes.resize(journalFile->readSome(0, bytes));
            journal = parseJournal(bytes);
        }
        journalFile.reset();
        const std::string shown = displayPath(journalPath);

        if (!journal) {
            // Its checksum fails: the save died while writing it, before touching the pack.
            if (calls.unlink(journalPath.c_str()) != 0) {
                throwSystemError("无法删除不完整的恢复日志", journalPath, errno);
            }
            syncDirectory(calls, journalPath.parent_path());
            recoveries_.push_back({Recovery::Kind::DiscardedCorrupt,
                                   {},
                                   journalPath,
                                   "发现不完整的恢复日志 " + shown +
                                       "：上次保存在改动数据包之前就中断了，数据包没有改变。"
                                       "该日志已删除。"});
            continue;
        }

        const bool samePack =
            journal->packSize == size_ && journal->packInode == inode_ &&
            journal->packFingerprint ==
                packFingerprint(*this, journal->blockOffset,
                                static_cast<std::int64_t>(journal->oldBytes.size()));
        if (!samePack) {
            std::filesystem::path kept = journalPath;
            kept += ".unapplied";
            for (int n = 2; std::filesystem::exists(kept); ++n) {
                kept = journalPath;
                kept += ".unapplied-" + std::to_string(n);
            }
            if (calls.rename(journalPath.c_str(), kept.c_str()) != 0) {
                throwSystemError("无法移开不属于此数据包的恢复日志", journalPath, errno);
            }
            syncDirectory(calls, journalPath.parent_path());
            recoveries_.push_back(
                {Recovery::Kind::NotApplied, journal->record, kept,
                 "恢复日志 " + shown + " 记录的是一次中断的保存（" + describe(journal->record) +
                     "），但数据包的大小或文件已经不同，所以没有用它恢复。日志已保留为 " +
                     displayPath(kept) + "。"});
            continue;
        }

        File& out = writer();
        out.writeAll(journal->blockOffset, journal->oldBytes);
        out.sync();
        if (calls.unlink(journalPath.c_str()) != 0) {
            throwSystemError("记录已恢复，但无法删除恢复日志", journalPath, errno);
        }
        syncDirectory(calls, journalPath.parent_path());
        recoveries_.push_back({Recovery::Kind::RolledBack, journal->record, journalPath,
                               "上次保存记录（" + describe(journal->record) +
                                   "）时被中断，已从恢复日志恢复了该记录原来的内容。"});
    }
}

} // namespace velmo::pack
