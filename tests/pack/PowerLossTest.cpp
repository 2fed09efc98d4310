// Simulated power loss: at each flush point of a save (and of the recovery that follows), the
// writes not yet flushed are applied, dropped or torn at random, and files created or removed
// since their folder was last flushed come back or go; then the machine "restarts". The pack
// must hold the old record or the new one once it is opened again.
#include "OpenPack.h"
#include "PackError.h"
#include "PackFolder.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "Save.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <unistd.h>

namespace {

using namespace velmo::pack;

// The real system calls, with the disk's memory of what is durable kept beside them.
class PowerLossCalls final : public SystemCalls {
public:
    // Flushes count from 1, and the one numbered crashAtFlush is the one that fails. The seed
    // fixes the fate of everything unflushed, so a failing run can be repeated.
    PowerLossCalls(int crashAtFlush, std::uint32_t seed) : crashAt_(crashAtFlush), rng_(seed) {}

    [[nodiscard]] bool crashed() const { return dead_; }
    [[nodiscard]] int flushes() const { return flushes_; }

    int open(const char* path, int flags, mode_t mode) override {
        if (dead_) {
            return failDead();
        }
        // Must be asked before the open: afterwards a file made by O_CREAT looks like one that was
        // there already.
        const bool existed = ::access(path, F_OK) == 0;
        const int fd = real().open(path, flags, mode);
        if (fd >= 0) {
            // Writes and flushes know only the descriptor, while the pending lists go by path.
            paths_[fd] = path;
            if (!existed && (flags & O_CREAT)) {
                pendingEntries_.push_back({path, true, {}});
            }
        }
        return fd;
    }
    int close(int fd) override {
        // The number may be reused for another file. The pending writes stay, since closing a file
        // does not flush it. Closing works even after the crash, so the dying run still gives back
        // its descriptors and the locks tied to them.
        paths_.erase(fd);
        return real().close(fd);
    }
    ssize_t pread(int fd, void* b, std::size_t n, off_t o) override {
        return dead_ ? failDead() : real().pread(fd, b, n, o);
    }
    ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
        if (dead_) {
            return failDead();
        }
        // The old bytes have to be read before the write replaces them; they are what a dropped or
        // torn write puts back.
        std::string prior(n, '\0');
        const ssize_t had = real().pread(fd, prior.data(), n, o);
        // Shorter than the write where the file ended: 100 bytes written at offset 950 of a
        // 1000-byte file leave 50 old bytes here. A failed read leaves none.
        prior.resize(had > 0 ? static_cast<std::size_t>(had) : 0);
        pendingWrites_.push_back(
            {paths_[fd], o, std::string(static_cast<const char*>(b), n), prior});
        return real().pwrite(fd, b, n, o);
    }
    int fsync(int fd) override {
        if (dead_) {
            return failDead();
        }
        // The crash comes before this flush settles anything, so the writes it was meant to make
        // durable are still at risk.
        if (++flushes_ == crashAt_) {
            loseThePower();
            return failDead();
        }
        const std::string& path = paths_[fd];
        struct stat st {};
        real().fstat(fd, &st);
        // Flushing a folder settles the names directly in it, and flushing a file settles its
        // bytes but not its name. A new file therefore needs both to survive for certain.
        if (S_ISDIR(st.st_mode)) {
            std::erase_if(pendingEntries_, [&](const Entry& e) {
                // Compares path text, so a folder must be opened under the same spelling as the
                // parent of its files.
                return std::filesystem::path(e.path).parent_path() == std::filesystem::path(path);
            });
        } else {
            std::erase_if(pendingWrites_, [&](const Write& w) { return w.path == path; });
        }
        return real().fsync(fd);
    }
    int fstat(int fd, struct stat* st) override {
        return dead_ ? failDead() : real().fstat(fd, st);
    }
    int fchmod(int fd, mode_t mode) override {
        return dead_ ? failDead() : real().fchmod(fd, mode);
    }
    int lstat(const char* path, struct stat* st) override {
        return dead_ ? failDead() : real().lstat(path, st);
    }
    int flock(int fd, int op) override { return dead_ ? failDead() : real().flock(fd, op); }
    int fcntlLock(int fd, int command, struct flock* lock) override {
        return dead_ ? failDead() : real().fcntlLock(fd, command, lock);
    }
    int unlink(const char* path) override {
        if (dead_) {
            return failDead();
        }
        // The content is read while the file still exists, so that an undone removal can bring it
        // back.
        pendingEntries_.push_back({path, false, testsupport::readWholeFile(path)});
        return real().unlink(path);
    }
    int rename(const char* from, const char* to) override {
        return dead_ ? failDead() : real().rename(from, to);
    }
    // Until the folder is flushed, the new name may be lost and the old one come back.
    int renameNoReplace(const char* from, const char* to) override {
        if (dead_) {
            return failDead();
        }
        const std::string content = testsupport::readWholeFile(from);
        const int result = real().renameNoReplace(from, to);
        if (result == 0) {
            // The two names are decided separately, so a crash may leave both, either one or
            // neither. They are recorded only after the rename succeeded, as a refused one changed
            // nothing.
            pendingEntries_.push_back({to, true, {}});
            pendingEntries_.push_back({from, false, content});
        }
        return result;
    }
    int mkdir(const char* path, mode_t mode) override {
        return dead_ ? failDead() : real().mkdir(path, mode);
    }
    int getrandom(void* b, std::size_t n) override {
        return dead_ ? failDead() : real().getrandom(b, n);
    }
    // Calls inside an open folder: a save makes none (they serve export folders).
    int openAt(int folder, const char* name, int flags, mode_t mode) override {
        return dead_ ? failDead() : real().openAt(folder, name, flags, mode);
    }
    int mkdirAt(int folder, const char* name, mode_t mode) override {
        return dead_ ? failDead() : real().mkdirAt(folder, name, mode);
    }
    int renameAt(int folder, const char* from, const char* to) override {
        return dead_ ? failDead() : real().renameAt(folder, from, to);
    }
    int unlinkAt(int folder, const char* name) override {
        return dead_ ? failDead() : real().unlinkAt(folder, name);
    }

private:
    struct Write {
        std::string path;
        off_t offset;
        std::string bytes;
        // What the file held there before the write.
        std::string prior;
    };
    struct Entry {
        std::string path;
        bool created; // else removed
        // Filled for removals only; undoing a creation just deletes the file.
        std::string content;
    };

    int failDead() {
        // The caller sees an ordinary I/O error and takes its normal failure path, but every
        // further call except close fails as well, so it can clean nothing up on the disk.
        errno = EIO;
        return -1;
    }

    // What the disk holds after the power went: each unflushed write applied, dropped or torn
    // (some of the 512-byte sectors it touches written, others not: a disk writes whole
    // sectors), each unflushed creation or removal kept or undone.
    void loseThePower() {
        dead_ = true;
        // 0 keeps the write, 1 drops it, 2 tears it.
        std::uniform_int_distribution<int> fate(0, 2);
        // Newest first, so that two dropped writes to the same place end at the oldest content:
        // after A, B, C, undoing the second write gives B and the first gives A. The other order
        // would leave B.
        for (auto w = pendingWrites_.rbegin(); w != pendingWrites_.rend(); ++w) {
            // The file was removed or renamed since the write, so there is nothing at this path to
            // undo.
            if (::access(w->path.c_str(), F_OK) != 0) {
                continue;
            }
            const int f = fate(rng_);
            if (f == 0) {
                continue; // it reached the disk
            }
            const off_t end = w->offset + static_cast<off_t>(w->prior.size());
            // Starts at the sector boundary at or below the offset. For 600 old bytes at offset
            // 1000 the sectors begin at 512, 1024 and 1536, and the pieces are 1000-1024,
            // 1024-1536 and 1536-1600.
            for (off_t sector = w->offset / 512 * 512; sector < end; sector += 512) {
                // A dropped write restores every sector; a torn one tosses a coin for each.
                if (f == 1 || rng_() % 2 == 0) {
                    // Cut to the range of the write, so that neighbouring bytes in the first and
                    // last sector stay as they are.
                    const off_t from = std::max(sector, w->offset);
                    const off_t to = std::min(sector + 512, end);
                    testsupport::writeFileBytes(
                        w->path, from,
                        w->prior.substr(static_cast<std::size_t>(from - w->offset),
                                        static_cast<std::size_t>(to - from)));
                }
            }
        }
        // Newest first here too: a file created and then removed comes back before its creation is
        // undone, and so ends up gone if both are undone.
        for (auto e = pendingEntries_.rbegin(); e != pendingEntries_.rend(); ++e) {
            if (rng_() % 2 == 0) {
                continue; // the folder's change reached the disk
            }
            if (e->created) {
                std::filesystem::remove(e->path);
            } else {
                std::ofstream(e->path, std::ios::binary) << e->content;
            }
        }
    }

    int crashAt_;
    int flushes_ = 0;
    bool dead_ = false;
    std::mt19937 rng_;
    std::map<int, std::string> paths_;
    std::vector<Write> pendingWrites_;
    std::vector<Entry> pendingEntries_;
};

class PowerLoss : public testsupport::PackFolderTest {
protected:
    // Each run must start from the same bytes and an empty state folder, or what an earlier crash
    // left behind would decide the result. The mode is set again because a folder made by
    // create_directories follows the umask, unlike the private one from mkdtemp.
    void resetPack() {
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        std::filesystem::remove_all(state.path());
        std::filesystem::create_directories(state.path());
        std::filesystem::permissions(state.path(), std::filesystem::perms::owner_all);
        std::ofstream(packPath(), std::ios::binary) << edit.original;
    }

    // Runs `work` with the power lost at flush `crashAt`; true when the power went.
    bool withPowerLoss(int crashAt, std::uint32_t seed,
                       const std::function<void(const PackOptions&)>& work) {
        PowerLossCalls calls(crashAt, seed);
        PackOptions dying = options;
        dying.calls = &calls;
        try {
            // A PackError is the expected end of a run that lost power; any other exception
            // escapes and fails the test. Whether the power went is asked of the calls, not judged
            // by the exception.
            work(dying);
        } catch (const PackError&) {
        }
        return calls.crashed();
    }

    testsupport::PackEdit edit;
};

TEST_F(PowerLoss, AtEveryFlushPointThePackHoldsTheOldOrTheNewRecords) {
    const auto save = [&](const PackOptions& with) {
        OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, with);
        (void)saveRecords(pack, edit.edits);
        pack.close();
    };
    // Opening is enough to start the recovery, even for reading only.
    const auto recover = [&](const PackOptions& with) {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, with);
        pack.close();
    };
    int runs = 0;
    int crashesInRecovery = 0;
    testsupport::Tally tally;
    int flushPoints = 0;
    for (const int records : {1, 3}) {
        edit = testsupport::makePackEdit(packPath(), options, records);
        // Has no upper bound: it ends at the first flush number the save finishes without
        // reaching.
        for (int crashAt = 1;; ++crashAt) {
            bool reached = false;
            for (std::uint32_t seed = 1; seed <= 40; ++seed) {
                SCOPED_TRACE(testing::Message()
                             << records << " records, flush " << crashAt << ", seed " << seed);
                resetPack();
                reached = withPowerLoss(crashAt, seed, save);
                // The seed is used only once the power goes, so if one seed does not reach this
                // flush the others need not be tried.
                if (!reached) {
                    break;
                }
                ++runs;
                // Half the time the power goes again while the pack is being recovered.
                if (seed % 2 == 0 &&
                    withPowerLoss(1 + static_cast<int>(seed % 3), seed * 7919, recover)) {
                    // The second crash is set for flush 1, 2 or 3 of the recovery: seeds 2, 4 and
                    // 6 give 3, 2 and 1. It counts only when the recovery flushes that often.
                    ++crashesInRecovery;
                }
                // The last opening uses the undisturbed options, so this recovery can finish
                // before the file is compared as a whole.
                recover(options);
                ASSERT_NE(tally.count(edit, packPath()), testsupport::Held::Other);
            }
            if (!reached) {
                break;
            }
            ++flushPoints;
        }
    }
    std::cout << runs << " power losses in saves (" << flushPoints << " flush points x 40 seeds; "
              << crashesInRecovery << " more during recovery): " << tally.summary() << "\n";
    // Each flush point gives 40 runs, so this asks for at least six of them. The checks below make
    // sure that crashes fell on both sides of the point where a save takes hold, and some inside a
    // recovery.
    EXPECT_GT(runs, 200);
    EXPECT_GT(crashesInRecovery, 0);
    EXPECT_GT(tally.allOld, 0);
    EXPECT_GT(tally.allNew, 0);
}

} // namespace
