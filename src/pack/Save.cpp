#include "Save.h"

#include "Journal.h"
#include "PackError.h"
#include "Record.h"

#include <cerrno>
#include <fcntl.h>

namespace velmo::pack {
namespace {

using encoding::CodePage;

SaveRefusal refusal(SaveRefusal::Reason reason, std::string message) {
    SaveRefusal r{reason, std::move(message), {}, 0, 0};
    return r;
}

// A journal file written and made durable, removed again by remove().
class JournalFile {
public:
    JournalFile(OpenPack& pack, const std::string& bytes) : calls_(*pack.options().calls) {
        std::optional<File> file = create(pack.journalBesidePack());
        if (!file) {
            // The pack's folder is not writable: the user's state folder keeps the journal.
            makeDirectories(pack.journalInStateDirectory().parent_path());
            file = create(pack.journalInStateDirectory());
            if (!file) {
                throwSystemError("无法创建恢复日志", path_, EACCES);
            }
        }
        try {
            file->writeAll(0, bytes);
            file->sync();
            file->close();
            syncDirectory(calls_, path_.parent_path());
        } catch (...) {
            calls_.unlink(path_.c_str()); // never applied: the pack is not touched yet
            throw;
        }
    }

    void remove() {
        if (calls_.unlink(path_.c_str()) != 0) {
            throwSystemError("记录已写入，但无法删除恢复日志（下次打开数据包时会恢复为原来的内容）",
                             path_, errno);
        }
        syncDirectory(calls_, path_.parent_path());
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    // The folder and the ones above it, as far as they are missing; a failure shows when the
    // journal is created in it.
    void makeDirectories(const std::filesystem::path& folder) {
        if (folder.empty() || std::filesystem::exists(folder)) {
            return;
        }
        makeDirectories(folder.parent_path());
        calls_.mkdir(folder.c_str(), 0700);
    }

    // The journal file at `path`, or nothing when its folder does not let us write.
    std::optional<File> create(const std::filesystem::path& path) {
        path_ = path;
        try {
            return File::open(calls_, path, O_WRONLY | O_CREAT | O_EXCL, 0600, "恢复日志");
        } catch (const PackSystemError& e) {
            if (e.error() == EACCES || e.error() == EROFS || e.error() == EPERM) {
                return std::nullopt;
            }
            throw;
        }
    }

    SystemCalls& calls_;
    std::filesystem::path path_;
};

std::string newJournal(OpenPack& pack, const Journal& journal) {
    unsigned char nonce[16];
    if (pack.options().calls->getrandom(nonce, sizeof nonce) != static_cast<int>(sizeof nonce)) {
        throwSystemError("无法为恢复日志取得随机数", pack.path(), errno);
    }
    return serializeJournal(journal, nonce);
}

void step(const SaveHooks& hooks, SaveStep s) {
    if (hooks.onStep) {
        hooks.onStep(s);
    }
}

// Puts the old blocks back after a failed write; true when the pack is whole again.
bool rollBack(OpenPack& pack, const Journal& journal) noexcept {
    try {
        pack.write(journal.blockOffset, journal.oldBytes);
        pack.flush();
        return true;
    } catch (...) {
        return false;
    }
}

// The refusal for text whose BIG5 form is `big5`, or nothing.
std::optional<SaveRefusal> refusalFor(const encoding::Encoded& big5, std::int64_t recordLength) {
    if (!big5.complete()) {
        SaveRefusal r = refusal(SaveRefusal::Reason::UnheldCharacters,
                                "以下字符无法以BIG5保存：" + encoding::describeUnheld(big5.unheld));
        r.unheld = big5.unheld;
        return r;
    }
    if (static_cast<std::int64_t>(big5.bytes.size()) != recordLength) {
        SaveRefusal r = refusal(SaveRefusal::Reason::WrongLength, std::string(kWrongLengthMessage));
        r.expectedLength = recordLength;
        r.actualLength = static_cast<std::int64_t>(big5.bytes.size());
        return r;
    }
    return std::nullopt;
}

} // namespace

std::optional<SaveRefusal> checkText(std::u16string_view text, std::int64_t recordLength) {
    return refusalFor(encoding::encode(CodePage::Big5, text), recordLength);
}

SaveResult saveRecord(OpenPack& pack, const RecordPlace& place, std::u16string_view text,
                      const SaveHooks& hooks) {
    if (place.offset < 0 || place.length < 0 || place.offset + place.length > pack.size()) {
        return {refusal(SaveRefusal::Reason::OutsidePack,
                        "记录（偏移 " + std::to_string(place.offset) + "，长度 " +
                            std::to_string(place.length) + "）不在数据包之内，不能保存"),
                false};
    }
    const std::string oldBytes = pack.read(place.offset, static_cast<std::size_t>(place.length));
    // Bytes that are not valid BIG5 show as stand-ins; writing those back would change bytes
    // the user never touched.
    if (const auto unstable = encoding::firstUnstableByte(CodePage::Big5, shownBytes(oldBytes))) {
        return {refusal(SaveRefusal::Reason::UnstableBytes,
                        "这条记录在第 " + std::to_string(*unstable + 1) +
                            " 个字节处含有不是有效BIG5的字节，保存会改变它们，因此没有保存"),
                false};
    }
    const encoding::Encoded big5 = encoding::encode(CodePage::Big5, text);
    if (auto refused = refusalFor(big5, place.length)) {
        return {std::move(refused), false};
    }
    const std::string& newBytes = big5.bytes;
    if (newBytes == oldBytes) {
        return {std::nullopt, false};
    }

    const Journal journal = journalFor(pack, pack.inode(), place);
    JournalFile journalFile(pack, newJournal(pack, journal));
    step(hooks, SaveStep::JournalWritten);

    try {
        const std::size_t half = newBytes.size() / 2;
        pack.write(place.offset, std::string_view(newBytes).substr(0, half));
        step(hooks, SaveStep::PackPartlyWritten);
        pack.write(place.offset + static_cast<std::int64_t>(half),
                   std::string_view(newBytes).substr(half));
        pack.flush();
        if (pack.read(place.offset, newBytes.size()) != newBytes) {
            throw PackError("写入数据包 " + displayPath(pack.path()) +
                            " 后读回的记录与写入的内容不一致");
        }
    } catch (const PackError& e) {
        if (rollBack(pack, journal)) {
            journalFile.remove();
            throw PackError(std::string(e.what()) + "。数据包中该记录保持原来的内容。");
        }
        throw PackError(std::string(e.what()) + "。恢复日志 " + displayPath(journalFile.path()) +
                        " 已保留，下次打开数据包时会恢复该记录原来的内容。");
    }
    step(hooks, SaveStep::PackWritten);
    journalFile.remove();
    return {std::nullopt, true};
}

} // namespace velmo::pack
