// Opening a pack as the editor does (directory scan, item index, all five period indexes)
// beside one plain sequential read of the same bytes, and loading and saving one record, and
// three records as one transaction.
//
//   build/bench/velmo_bench_pack --benchmark_min_time=2

#include "FixturePack.h"
#include "Layout.h"
#include "OpenPack.h"
#include "Record.h"
#include "RecordIndex.h"
#include "Save.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace velmo::pack;

// Times reads and saves of a pack file against one made-up pack, written to the temporary folder
// by the first benchmark that asks for it and then shared by the rest of the run. The places of
// records and inner files come from what the fixture writer reported, so the load and save
// benchmarks need no index. Reading leaves the pack as it is, while saving rewrites records in
// place by swapping characters for as many others. The saves therefore keep their texts and
// counters in statics, which carry the state of the file from one run to the next.
constexpr std::int64_t kDirectoryDistance = 20 * 1024 * 1024;

struct BenchPack {
    std::filesystem::path path;
    velmo::fixture::FixturePack fixture;
};

// The static is filled on the first call only. The benchmarks call this before their timed loops,
// so writing the fixture stays out of the figures.
const BenchPack& benchPack() {
    static const BenchPack pack = [] {
        BenchPack p;
        p.path = std::filesystem::temp_directory_path() / "velmo-bench.pak";
        velmo::fixture::FixtureOptions options;
        // Puts the directory's name 20 MiB (20,971,520 bytes) past the point where the scan
        // starts, so that finding it means going through that much of the file.
        options.directoryNameOffset = kDirectoryScanStart + kDirectoryDistance;
        // The save benchmarks search the first item's text for 偃月刀 and the periods' first texts
        // for 諸葛亮, so a change of these names must be made there too. With five periods this gives
        // 99 + 5 × 500 = 2,599 records.
        options.itemNames.assign(99, u"青龍偃月刀");
        for (auto& period : options.periodNames) {
            period.assign(500, u"諸葛亮");
        }
        p.fixture = velmo::fixture::writeFixturePack(p.path, options);
        std::atexit([] { std::filesystem::remove(benchPack().path); });
        return p;
    }();
    return pack;
}

void addPeakMemory(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 204,800 becomes 200 MiB. It is the highest value since the
    // process began, not that of this benchmark alone, and it includes writing the fixture.
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What the editor reads on opening a pack.
std::int64_t bytesScanned(const BenchPack& p) {
    std::int64_t total = p.fixture.layout.item.size;
    for (const FileRange& period : p.fixture.layout.periods) {
        total += period.size;
    }
    // The scan is counted from its start to the end of the file. BM_SequentialRead_SameBytes reads
    // these same ranges, which makes the two rates comparable.
    return total + (p.fixture.size - kDirectoryScanStart);
}

void BM_OpenPack_LocateAndAllIndexes(benchmark::State& state) {
    const BenchPack& p = benchPack();
    for (auto _ : state) {
        // Opened anew in each iteration, so opening and closing the file are part of the time.
        OpenPack pack = OpenPack::open(p.path, Access::Read);
        const auto layout = locateDirectory(pack);
        if (!layout) {
            throw std::runtime_error("no directory");
        }
        // Keeps the compiler from dropping an index that nothing reads.
        benchmark::DoNotOptimize(buildItemIndex(pack, layout->item));
        for (const FileRange& period : layout->periods) {
            benchmark::DoNotOptimize(buildPeriodIndex(pack, period));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytesScanned(p));
    addPeakMemory(state);
}

// The floor: the same bytes in one sequential pass of large reads, nothing else.
void BM_SequentialRead_SameBytes(benchmark::State& state) {
    const BenchPack& p = benchPack();
    std::string buffer(1 << 20, '\0');
    // Reads from `from` up to but not including `to`, at most one buffer at a time: 2.5 MiB takes
    // reads of 1, 1 and 0.5 MiB if none comes back short. An empty range reads nothing.
    const auto readRange = [&](int fd, std::int64_t from, std::int64_t to) {
        while (from < to) {
            const auto n = ::pread(fd, buffer.data(),
                                   static_cast<std::size_t>(std::min<std::int64_t>(
                                       to - from, static_cast<std::int64_t>(buffer.size()))),
                                   from);
            // Zero means the file ended before `to`; without this check the loop would never
            // advance. A failed open also ends here, since pread on descriptor -1 returns -1.
            if (n <= 0) {
                throw std::runtime_error("read");
            }
            benchmark::DoNotOptimize(buffer.data());
            // Advances by what was really read, so a short read is continued from where it
            // stopped.
            from += n;
        }
    };
    for (auto _ : state) {
        const int fd = ::open(p.path.c_str(), O_RDONLY);
        readRange(fd, kDirectoryScanStart, p.fixture.size);
        readRange(fd, p.fixture.layout.item.offset, p.fixture.layout.item.end());
        for (const FileRange& period : p.fixture.layout.periods) {
            readRange(fd, period.offset, period.end());
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * bytesScanned(p));
}

// The length runs from the first item's start to the second's, so the fixture needs at least two
// items: starts of 1000 and 1700 would give offset 1000, length 700.
RecordPlace firstItem(const BenchPack& p) {
    return {p.fixture.itemStarts[0], p.fixture.itemStarts[1] - p.fixture.itemStarts[0]};
}

void BM_LoadRecord(benchmark::State& state) {
    const BenchPack& p = benchPack();
    for (auto _ : state) {
        OpenPack pack = OpenPack::open(p.path, Access::Read);
        benchmark::DoNotOptimize(loadRecord(pack, firstItem(p)));
    }
}

// Flushes made free, to see the save's own cost apart from the disk's.
class NoFlushCalls final : public SystemCalls {
public:
    int open(const char* path, int flags, mode_t mode) override {
        return real().open(path, flags, mode);
    }
    int close(int fd) override { return real().close(fd); }
    ssize_t pread(int fd, void* b, std::size_t n, off_t o) override {
        return real().pread(fd, b, n, o);
    }
    ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
        return real().pwrite(fd, b, n, o);
    }
    // Reports success without asking the disk for anything. The other calls go to the real system,
    // so the saved bytes still reach the file and the next open sees them.
    int fsync(int) override { return 0; }
    int fstat(int fd, struct stat* st) override { return real().fstat(fd, st); }
    int fchmod(int fd, mode_t mode) override { return real().fchmod(fd, mode); }
    int lstat(const char* path, struct stat* st) override { return real().lstat(path, st); }
    int flock(int fd, int op) override { return real().flock(fd, op); }
    int fcntlLock(int fd, int command, struct flock* lock) override {
        return real().fcntlLock(fd, command, lock);
    }
    int unlink(const char* path) override { return real().unlink(path); }
    int rename(const char* from, const char* to) override { return real().rename(from, to); }
    int renameNoReplace(const char* from, const char* to) override {
        return real().renameNoReplace(from, to);
    }
    int mkdir(const char* path, mode_t mode) override { return real().mkdir(path, mode); }
    int getrandom(void* b, std::size_t n) override { return real().getrandom(b, n); }
    int openAt(int folder, const char* name, int flags, mode_t mode) override {
        return real().openAt(folder, name, flags, mode);
    }
    int mkdirAt(int folder, const char* name, mode_t mode) override {
        return real().mkdirAt(folder, name, mode);
    }
    int renameAt(int folder, const char* from, const char* to) override {
        return real().renameAt(folder, from, to);
    }
    int unlinkAt(int folder, const char* name) override { return real().unlinkAt(folder, name); }
};

void saveAlternately(benchmark::State& state, const PackOptions& options) {
    const BenchPack& p = benchPack();
    const RecordPlace place = firstItem(p);
    // Taken once: the benchmark runs this function several times, and the pack keeps whichever
    // text was saved last.
    static const std::array<std::u16string, 2> texts = [&] {
        OpenPack pack = OpenPack::open(p.path, Access::Read);
        std::array<std::u16string, 2> t{loadRecord(pack, place).text, {}};
        t[1] = t[0];
        // Three characters replace three, so the text keeps its character count and `place` can
        // serve for every save.
        t[1].replace(t[1].find(u"偃月刀"), 3, u"偃月劍");
        return t;
    }();
    // Goes on counting across runs and across both benchmarks that call this function. The first
    // save takes texts[1], the second texts[0], so each differs from the one before it.
    static std::size_t k = 0;
    for (auto _ : state) {
        OpenPack pack = OpenPack::open(p.path, Access::ReadWrite, options);
        // Encoded here, as a plan encodes its text once before the save.
        const RecordEdit edit{place, encodeText(texts[++k % 2], place.length).bytes, std::nullopt};
        if (!saveRecords(pack, std::span(&edit, 1)).written) {
            throw std::runtime_error("nothing saved");
        }
        pack.close();
    }
}

// Three records far apart (an item, and the first general of two periods) saved as one
// transaction, back and forth: one journal and one commit point for all three.
void BM_SaveRecords_ThreeRecords_FlushesAside(benchmark::State& state) {
    // The options hold only a pointer to this object, and being static it outlives every pack
    // opened with them.
    static NoFlushCalls calls;
    PackOptions options;
    options.calls = &calls;
    const BenchPack& p = benchPack();
    const auto& periods = p.fixture.periodStarts;
    struct Change {
        RecordPlace place;
        std::u16string from;
        std::u16string to;
    };
    // Each pair has the same number of characters, so the places taken from the fixture stay
    // usable from save to save.
    const std::array<Change, 3> changes = {{
        {firstItem(p), u"偃月刀", u"偃月劍"},
        {{periods[0][0], periods[0][1] - periods[0][0]}, u"諸葛亮", u"諸葛瑾"},
        {{periods[4][0], periods[4][1] - periods[4][0]}, u"諸葛亮", u"諸葛瑾"},
    }};
    // Taken once, as in saveAlternately.
    static const std::array<std::vector<std::pair<RecordPlace, std::u16string>>, 2> texts = [&] {
        OpenPack pack = OpenPack::open(p.path, Access::Read);
        std::array<std::vector<std::pair<RecordPlace, std::u16string>>, 2> t;
        for (const Change& c : changes) {
            std::u16string text = loadRecord(pack, c.place).text;
            if (text.find(c.from) == std::u16string::npos) { // left changed by an earlier run
                text.replace(text.find(c.to), c.to.size(), c.from);
            }
            t[0].emplace_back(c.place, text);
            // By now the text holds `from`, whichever form the pack had, so t[0] is the original
            // wording and t[1] the changed one.
            text.replace(text.find(c.from), c.from.size(), c.to);
            t[1].emplace_back(c.place, text);
        }
        return t;
    }();
    static std::size_t k = 0;
    for (auto _ : state) {
        OpenPack pack = OpenPack::open(p.path, Access::ReadWrite, options);
        // Encoded here, as a plan encodes its texts once before the save.
        std::vector<RecordEdit> edits;
        for (const auto& [place, text] : texts[++k % 2]) {
            edits.push_back({place, encodeText(text, place.length).bytes, std::nullopt});
        }
        // All three edits go in one call, which is what makes them a single transaction.
        if (!saveRecords(pack, edits).written) {
            throw std::runtime_error("nothing saved");
        }
        pack.close();
    }
}

void BM_SaveRecord_WithFlushes(benchmark::State& state) {
    saveAlternately(state, {});
}

void BM_SaveRecord_FlushesAside(benchmark::State& state) {
    static NoFlushCalls calls;
    PackOptions options;
    options.calls = &calls;
    saveAlternately(state, options);
}

// Benchmarks run in the order of registration by default, so the peak memory reported here is not
// raised by the ones below.
BENCHMARK(BM_OpenPack_LocateAndAllIndexes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead_SameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecord_WithFlushes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecord_FlushesAside)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveRecords_ThreeRecords_FlushesAside)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
