// Simulated power loss: at each flush point of a save (and of the recovery that follows), the
// writes not yet flushed are applied, dropped or torn at random, and files created or removed
// since their folder was last flushed come back or go; then the machine "restarts". The pack
// must hold the old record or the new one once it is opened again.
#include "OpenPack.h"
#include "PackError.h"
#include "PackTestSupport.h"
#include "Record.h"
#include "RecordEdit.h"
#include "Save.h"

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
    PowerLossCalls(int crashAtFlush, std::uint32_t seed) : crashAt_(crashAtFlush), rng_(seed) {}

    [[nodiscard]] bool crashed() const { return dead_; }
    [[nodiscard]] int flushes() const { return flushes_; }

    int open(const char* path, int flags, mode_t mode) override {
        if (dead_) {
            return failDead();
        }
        const bool existed = ::access(path, F_OK) == 0;
        const int fd = real().open(path, flags, mode);
        if (fd >= 0) {
            paths_[fd] = path;
            if (!existed && (flags & O_CREAT)) {
                pendingEntries_.push_back({path, true, {}});
            }
        }
        return fd;
    }
    int close(int fd) override {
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
        std::string prior(n, '\0');
        const ssize_t had = real().pread(fd, prior.data(), n, o);
        prior.resize(had > 0 ? static_cast<std::size_t>(had) : 0);
        pendingWrites_.push_back(
            {paths_[fd], o, std::string(static_cast<const char*>(b), n), prior});
        return real().pwrite(fd, b, n, o);
    }
    int fsync(int fd) override {
        if (dead_) {
            return failDead();
        }
        if (++flushes_ == crashAt_) {
            loseThePower();
            return failDead();
        }
        const std::string& path = paths_[fd];
        struct stat st {};
        real().fstat(fd, &st);
        if (S_ISDIR(st.st_mode)) {
            std::erase_if(pendingEntries_, [&](const Entry& e) {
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
    int flock(int fd, int op) override { return dead_ ? failDead() : real().flock(fd, op); }
    int unlink(const char* path) override {
        if (dead_) {
            return failDead();
        }
        pendingEntries_.push_back({path, false, testsupport::readWholeFile(path)});
        return real().unlink(path);
    }
    int rename(const char* from, const char* to) override {
        return dead_ ? failDead() : real().rename(from, to);
    }
    int mkdir(const char* path, mode_t mode) override {
        return dead_ ? failDead() : real().mkdir(path, mode);
    }
    int getrandom(void* b, std::size_t n) override {
        return dead_ ? failDead() : real().getrandom(b, n);
    }

private:
    struct Write {
        std::string path;
        off_t offset;
        std::string bytes;
        std::string prior;
    };
    struct Entry {
        std::string path;
        bool created; // else removed
        std::string content;
    };

    int failDead() {
        errno = EIO;
        return -1;
    }

    // What the disk holds after the power went: each unflushed write applied, dropped or torn
    // (some of its 512-byte sectors written, others not), each unflushed creation or removal
    // kept or undone.
    void loseThePower() {
        dead_ = true;
        std::uniform_int_distribution<int> fate(0, 2);
        for (auto w = pendingWrites_.rbegin(); w != pendingWrites_.rend(); ++w) {
            if (::access(w->path.c_str(), F_OK) != 0) {
                continue;
            }
            const int f = fate(rng_);
            if (f == 0) {
                continue; // it reached the disk
            }
            for (std::size_t sector = 0; sector < w->prior.size(); sector += 512) {
                if (f == 1 || rng_() % 2 == 0) {
                    testsupport::writeFileBytes(w->path, w->offset + static_cast<off_t>(sector),
                                                w->prior.substr(sector, 512));
                }
            }
        }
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

class PowerLoss : public testing::Test {
protected:
    void SetUp() override {
        options.stateDirectory = state.path();
        edit = testsupport::makeRecordEdit(packPath(), options);
    }

    std::filesystem::path packPath() const { return dir / "game.pak"; }

    void resetPack() {
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        std::filesystem::remove_all(state.path());
        std::filesystem::create_directories(state.path());
        std::ofstream(packPath(), std::ios::binary) << edit.original;
    }

    // Runs `work` with the power lost at flush `crashAt`; true when the power went.
    bool withPowerLoss(int crashAt, std::uint32_t seed,
                       const std::function<void(const PackOptions&)>& work) {
        PowerLossCalls calls(crashAt, seed);
        PackOptions dying = options;
        dying.calls = &calls;
        try {
            work(dying);
        } catch (const PackError&) {
        }
        return calls.crashed();
    }

    testsupport::TempDir dir;
    testsupport::TempDir state;
    PackOptions options;
    testsupport::RecordEdit edit;
};

TEST_F(PowerLoss, AtEveryFlushPointThePackHoldsTheOldOrTheNewRecord) {
    const auto save = [&](const PackOptions& with) {
        OpenPack pack = OpenPack::open(packPath(), Access::ReadWrite, with);
        (void)saveRecord(pack, edit.place, edit.newText);
        pack.close();
    };
    const auto recover = [&](const PackOptions& with) {
        OpenPack pack = OpenPack::open(packPath(), Access::Read, with);
        pack.close();
    };
    int runs = 0;
    int crashesInRecovery = 0;
    int oldRecord = 0;
    int newRecord = 0;
    for (int crashAt = 1;; ++crashAt) {
        bool reached = false;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "flush " << crashAt << ", seed " << seed);
            resetPack();
            reached = withPowerLoss(crashAt, seed, save);
            if (!reached) {
                break;
            }
            ++runs;
            // Half the time the power goes again while the pack is being recovered.
            if (seed % 2 == 0 &&
                withPowerLoss(1 + static_cast<int>(seed % 3), seed * 7919, recover)) {
                ++crashesInRecovery;
            }
            recover(options);
            const std::string now = testsupport::readWholeFile(packPath());
            const bool isOld = now == edit.original;
            const bool isNew = now == edit.withNewRecord;
            ASSERT_TRUE(isOld || isNew);
            oldRecord += isOld ? 1 : 0;
            newRecord += isNew ? 1 : 0;
        }
        if (!reached) {
            break;
        }
    }
    std::cout << runs << " power losses in saves (" << crashesInRecovery
              << " more during recovery): " << oldRecord << " old, " << newRecord
              << " new, 0 other\n";
    EXPECT_GT(runs, 100);
    EXPECT_GT(crashesInRecovery, 0);
}

} // namespace
