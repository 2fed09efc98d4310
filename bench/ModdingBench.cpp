// The modding workflow on a pack with all six inner files filled (2,000 items and 5 × 2,000
// generals of about 700 bytes each: 8.5 MB of inner files, as velmo-make-fixture --records 2000
// --padding 300 makes it): exporting every record to a folder beside reading the inner files once
// and writing as many bytes, as one file and as one file per record, and beside making 12,000
// small files alone, the least one file per record costs; diffing two packs beside
// reading both packs' inner files once (100 records changed in all five period files, and 20 in
// one period file only, as a mod leaves most inner files untouched), listing the changed
// records with their keys and marking them through indexes already held, beside the same read;
// finding a text in every record, and inferring the records' schema, beside reading the inner
// files and decoding every record once;
// applying a patch of 100 records beside saving one record; planning and checking import-all of an
// export folder whose every file was changed, at 16,000 and 64,000 records, for the time per
// record (tools/bench-compare.sh runs it as the figure `import`, the others as `modding`).
//
//   build/bench/velmo_bench_modding --benchmark_repetitions=3 --benchmark_min_time=1

#include "ExportFolder.h"
#include "Files.h"
#include "FixturePack.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "PackSearch.h"
#include "Patch.h"
#include "Plans.h"
#include "Record.h"
#include "Save.h"
#include "Schema.h"
#include "ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr std::size_t kRecordsPerFile = 2000;

struct BenchPacks {
    fs::path original;
    fs::path modified;
    fs::path oneFileModified; // as a real mod leaves it: one inner file changed, 20 records
    fixture::FixturePack fixture;
};

constexpr char kScratchStem[] = "velmo-bench-modding";
const fs::path& scratch() {
    return velmo::bench::scratchFolder<kScratchStem>();
}

const BenchPacks& benchPacks() {
    static const BenchPacks packs = [] {
        BenchPacks p;
        p.original = scratch() / "original.pak";
        p.modified = scratch() / "modified.pak";
        fixture::FixtureOptions options;
        fixture::repeatDefaultNames(options, kRecordsPerFile);
        options.recordPadding = 300;
        p.fixture = fixture::writeFixturePack(p.original, options);
        (void)fixture::writeFixturePack(p.modified, options);
        p.oneFileModified = scratch() / "one-file.pak";
        (void)fixture::writeFixturePack(p.oneFileModified, options);
        // One digit of a record's SEQUENCE line changed.
        const auto changeDigit = [](const fs::path& path, std::int64_t recordStart) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            const std::int64_t at = recordStart + 20;
            char digit = 0;
            if (::pread(fd, &digit, 1, at) != 1) {
                throw std::runtime_error("cannot read the modified pack");
            }
            digit = digit == '7' ? '8' : '7';
            if (::pwrite(fd, &digit, 1, at) != 1) {
                throw std::runtime_error("cannot change the modified pack");
            }
            ::close(fd);
        };
        // 100 changed records in the modified pack, spread over the five period files.
        for (int n = 0; n < 100; ++n) {
            changeDigit(p.modified, p.fixture.periodStarts[n % 5][n * 19]);
        }
        for (int n = 0; n < 20; ++n) {
            changeDigit(p.oneFileModified, p.fixture.periodStarts[2][n * 97]);
        }
        return p;
    }();
    return packs;
}

std::int64_t innerFileBytes(const BenchPacks& p) {
    std::int64_t total = p.fixture.layout.item.size;
    for (const auto& period : p.fixture.layout.periods) {
        total += period.size;
    }
    return total;
}

// One sequential read of the six inner files.
std::string readInnerFiles(const fs::path& path, const fixture::FixturePack& f) {
    std::string all;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto readRange = [&](const pack::FileRange& range) {
        std::string bytes(static_cast<std::size_t>(range.size), '\0');
        if (::pread(fd, bytes.data(), bytes.size(), range.offset) != range.size) {
            throw std::runtime_error("short read");
        }
        all += bytes;
    };
    readRange(f.layout.item);
    for (const auto& period : f.layout.periods) {
        readRange(period);
    }
    ::close(fd);
    return all;
}

// The same read through one reused 256 KiB buffer, as a streaming reader does it: the fastest
// size measured here (a 1 MiB buffer took about 15 % longer).
void streamInnerFiles(const fs::path& path, const fixture::FixturePack& f, std::string& buffer) {
    buffer.resize(1u << 18);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto readRange = [&](const pack::FileRange& range) {
        for (std::int64_t at = range.offset; at < range.end();) {
            const auto want =
                static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), range.end() - at));
            const ssize_t got = ::pread(fd, buffer.data(), want, at);
            if (got <= 0) {
                throw std::runtime_error("short read");
            }
            benchmark::DoNotOptimize(buffer.data());
            at += got;
        }
    };
    readRange(f.layout.item);
    for (const auto& period : f.layout.periods) {
        readRange(period);
    }
    ::close(fd);
}

void addPeakMemory(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

fs::path exportFolder() {
    return scratch() / "export";
}

// The export cases count the CPU time of every thread of the process: export-all writes its files
// on a thread of its own.
//
// Every export case writes into a folder that does not exist yet, as velmo-pack export-all, which
// refuses a folder that is not empty. Writing over the last iteration's files instead would time
// what ext4 does for a file truncated and written again (it starts writing the file out at close)
// and the discard of the old blocks: seconds for 12,000 files, which no export pays. Removing the
// folder is not timed.
void startInEmptyFolder(benchmark::State& state) {
    state.PauseTiming();
    fs::remove_all(exportFolder());
    state.ResumeTiming();
}

// Each record's bytes in the inner files as readInnerFiles returns them, with the path export-all
// gives its file ("item/007 青龍偃月刀.txt"), so that the peers make the same files in the same
// six folders.
struct RecordFile {
    std::int64_t offset = 0;
    std::int64_t size = 0;
    fs::path path;
};

std::vector<RecordFile> recordFiles(const BenchPacks& p) {
    std::vector<RecordFile> files;
    std::int64_t base = 0;
    const auto add = [&](std::string_view id, const std::vector<std::int64_t>& starts,
                         const std::vector<std::u16string>& names, const pack::FileRange& range) {
        for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
            const std::string name =
                modding::exportFileName({std::string(id), static_cast<int>(n)}, names.at(n));
            files.push_back({base + starts[n] - range.offset, starts[n + 1] - starts[n],
                             exportFolder() / name});
        }
        base += range.size;
    };
    add("item", p.fixture.itemStarts, p.fixture.itemNames, p.fixture.layout.item);
    for (int k = 0; k < 5; ++k) {
        add(records::kInnerFileIds[k + 1], p.fixture.periodStarts[k], p.fixture.periodNames[k],
            p.fixture.layout.periods[k]);
    }
    return files;
}

void makeInnerFileFolders() {
    for (std::string_view id : records::kInnerFileIds) {
        fs::create_directories(exportFolder() / id);
    }
}

// One new file written whole with plain system calls, opened as export-all opens its files.
void writeNewFile(const fs::path& path, const char* bytes, std::size_t size) {
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes, size) != static_cast<ssize_t>(size) || ::close(fd) != 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void BM_Peer_ReadInnerFilesAndWriteThem(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    const fs::path out = exportFolder() / "all.bin";
    for (auto _ : state) {
        startInEmptyFolder(state);
        fs::create_directories(exportFolder());
        const std::string bytes = readInnerFiles(p.original, p.fixture);
        writeNewFile(out, bytes.data(), bytes.size());
    }
    fs::remove_all(exportFolder());
    state.SetBytesProcessed(state.iterations() * innerFileBytes(p));
}

// The least an export folder costs: the same bytes read, then written as one new file per record
// with plain system calls, one after the other on one thread, under the names export-all gives
// them. export-all makes its files the same way, one after the other on one thread (its writer),
// and reads, converts and hashes the next records meanwhile on the caller's thread, so this is
// the least its writer can take. The bytes are the pack's (BIG5), a little fewer than the UTF-8
// export-all writes.
void BM_Peer_ReadAndWriteOneFilePerRecord(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    const std::vector<RecordFile> files = recordFiles(p);
    for (auto _ : state) {
        startInEmptyFolder(state);
        makeInnerFileFolders();
        const std::string bytes = readInnerFiles(p.original, p.fixture);
        for (const RecordFile& f : files) {
            writeNewFile(f.path, bytes.data() + f.offset, static_cast<std::size_t>(f.size));
        }
    }
    fs::remove_all(exportFolder());
    state.SetBytesProcessed(state.iterations() * innerFileBytes(p));
}

// What making one file per record costs on its own: the same 12,000 new files in the same six
// folders, each of 8 bytes, nothing read. No export folder can be made faster than this.
void BM_Peer_CreateOneSmallFilePerRecord(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    const std::vector<RecordFile> files = recordFiles(p);
    for (auto _ : state) {
        startInEmptyFolder(state);
        makeInnerFileFolders();
        for (const RecordFile& f : files) {
            writeNewFile(f.path, "SEQUENCE", 8);
        }
    }
    fs::remove_all(exportFolder());
    state.counters["files"] = static_cast<double>(files.size());
}

void BM_ExportAll(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    for (auto _ : state) {
        startInEmptyFolder(state);
        pack::OpenPack pack = pack::OpenPack::open(p.original, pack::Access::Read);
        benchmark::DoNotOptimize(modding::exportAll(pack, exportFolder()));
    }
    fs::remove_all(exportFolder());
    state.SetBytesProcessed(state.iterations() * innerFileBytes(p));
    addPeakMemory(state);
}

void BM_Peer_ReadBothPacksInnerFiles(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    std::string buffer;
    for (auto _ : state) {
        streamInnerFiles(p.original, p.fixture, buffer);
        streamInnerFiles(p.modified, p.fixture, buffer);
    }
    state.SetBytesProcessed(state.iterations() * 2 * innerFileBytes(p));
}

// The original against `modified`, which differs from it in `changedRecords` records.
void diffAgainst(benchmark::State& state, const fs::path& modified, std::size_t changedRecords) {
    const BenchPacks& p = benchPacks();
    for (auto _ : state) {
        pack::OpenPack originalPack = pack::OpenPack::open(p.original, pack::Access::Read);
        pack::OpenPack modifiedPack = pack::OpenPack::open(modified, pack::Access::Read);
        if (modding::diffPacks(originalPack, modifiedPack).size() != changedRecords) {
            throw std::runtime_error("the diff should list " + std::to_string(changedRecords) +
                                     " records");
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * innerFileBytes(p));
    addPeakMemory(state);
}

void BM_DiffPacks(benchmark::State& state) {
    diffAgainst(state, benchPacks().modified, 100);
}

// The same peer stands for this case: the diff still reads both packs' inner files once.
void BM_DiffPacksOneInnerFileChanged(benchmark::State& state) {
    diffAgainst(state, benchPacks().oneFileModified, 20);
}

// What `velmo-pack changed` does: the records that differ, each with its changed keys; beside
// reading both packs' inner files once (BM_Peer_ReadBothPacksInnerFiles).
void BM_ChangedRecords(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    for (auto _ : state) {
        pack::OpenPack originalPack = pack::OpenPack::open(p.original, pack::Access::Read);
        pack::OpenPack modifiedPack = pack::OpenPack::open(p.modified, pack::Access::Read);
        std::size_t changed = 0;
        modding::forEachDifferingRecord(
            originalPack, modifiedPack, [&](const modding::DifferingRecord& record) {
                changed += modding::changedKeys(record.oldBytes, record.newBytes).empty() ? 0 : 1;
            });
        if (changed != 100) {
            throw std::runtime_error("100 records should have a changed key");
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * innerFileBytes(p));
    addPeakMemory(state);
}

// What the window's marks do: the records of all six inner files that differ from the original,
// through the record indexes an editor already holds for the lists it shows (built once, outside
// the timing); beside reading both packs' inner files once (BM_Peer_ReadBothPacksInnerFiles).
// With `keepOriginals`, each differing record's original bytes are read as well, as the window
// keeps them for 恢复原版 (editor::OriginalRecords).
void markChangedRecords(benchmark::State& state, bool keepOriginals) {
    const BenchPacks& p = benchPacks();
    std::vector<records::InnerFile> files;
    std::vector<pack::RecordIndex> indexes;
    {
        pack::OpenPack modifiedPack = pack::OpenPack::open(p.modified, pack::Access::Read);
        files = records::innerFiles(modifiedPack);
        for (const records::InnerFile& file : files) {
            indexes.push_back(records::indexOf(modifiedPack, file, pack::RecordNames::Skipped));
        }
    }
    for (auto _ : state) {
        pack::OpenPack originalPack = pack::OpenPack::open(p.original, pack::Access::Read);
        pack::OpenPack modifiedPack = pack::OpenPack::open(p.modified, pack::Access::Read);
        std::size_t changed = 0;
        std::vector<std::string> kept;
        for (std::size_t f = 0; f < files.size(); ++f) {
            for (const std::size_t n :
                 modding::differingRecordsIn(originalPack, modifiedPack, files[f], indexes[f])) {
                ++changed;
                if (keepOriginals) {
                    const pack::RecordPlace place = indexes[f].place(n);
                    kept.push_back(
                        originalPack.read(place.offset, static_cast<std::size_t>(place.length)));
                }
            }
        }
        if (changed != 100) {
            throw std::runtime_error("100 records should differ");
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetBytesProcessed(state.iterations() * 2 * innerFileBytes(p));
    addPeakMemory(state);
}

void BM_MarkChangedRecords(benchmark::State& state) {
    markChangedRecords(state, false);
}

void BM_MarkChangedRecordsKeepingOriginals(benchmark::State& state) {
    markChangedRecords(state, true);
}

// Reading the six inner files and decoding every record once as the editor shows it: what a
// whole-pack find cannot do without.
void BM_Peer_ReadAndDecodeInnerFilesOnce(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    std::string bytes;
    for (auto _ : state) {
        const int fd = ::open(p.original.c_str(), O_RDONLY | O_CLOEXEC);
        const auto decode = [&](const pack::FileRange& range,
                                const std::vector<std::int64_t>& starts) {
            bytes.resize(static_cast<std::size_t>(range.size));
            if (::pread(fd, bytes.data(), bytes.size(), range.offset) !=
                static_cast<ssize_t>(bytes.size())) {
                throw std::runtime_error("short read");
            }
            for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
                const auto from = static_cast<std::size_t>(starts[n] - range.offset);
                const auto to = static_cast<std::size_t>(starts[n + 1] - range.offset);
                const std::u16string shown =
                    records::shownText(std::string_view(bytes).substr(from, to - from));
                benchmark::DoNotOptimize(shown.data());
            }
        };
        decode(p.fixture.layout.item, p.fixture.itemStarts);
        for (std::size_t k = 0; k < p.fixture.layout.periods.size(); ++k) {
            decode(p.fixture.layout.periods[k], p.fixture.periodStarts[k]);
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * innerFileBytes(p));
}

// `velmo-pack schema` and the schema `check` and `sql` start from, beside the read above.
void BM_InferSchema(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(p.original, pack::Access::Read);
        const modding::PackSchema schema = modding::inferSchema(pack);
        benchmark::DoNotOptimize(schema.period.keys.data());
    }
    state.SetBytesProcessed(state.iterations() * innerFileBytes(p));
    addPeakMemory(state);
}

// `velmo-pack find` and 编辑 → 在数据包中查找: a name, and a regular expression, in every record,
// one worker per inner file on as many cores as there are (Arg 0), or one thread (Arg 1).
void findInPack(benchmark::State& state, const records::SearchQuery& query) {
    const BenchPacks& p = benchPacks();
    const records::TextMatcher matcher(query);
    const unsigned threads = state.range(0) == 1 ? 1 : records::availableCores();
    const records::PackReader withPack = [&](const std::function<void(pack::Storage&)>& read) {
        pack::OpenPack pack = pack::OpenPack::open(p.original, pack::Access::Read);
        read(pack);
    };
    for (auto _ : state) {
        std::size_t hits = 0;
        (void)records::findInPack(withPack, matcher, [&](const records::SearchHit&) { ++hits; },
                                  {0, threads, {}});
        if (hits == 0) {
            throw std::runtime_error("the search should find something");
        }
    }
    state.SetBytesProcessed(state.iterations() * innerFileBytes(p));
    addPeakMemory(state);
}

void BM_FindInPack(benchmark::State& state) {
    findInPack(state, records::SearchQuery{u"孫"});
}

void BM_FindInPackRegex(benchmark::State& state) {
    findInPack(state, records::SearchQuery{u"^NAME=.*孫", true});
}

// A pack to write to, a copy of the original, removed at exit.
fs::path workCopy(const char* name) {
    const fs::path path = scratch() / name;
    fs::copy_file(benchPacks().original, path, fs::copy_options::overwrite_existing);
    return path;
}

// One record saved as velmo-pack import saves it: open, save with the loaded bytes expected,
// close. Alternates between two names so that every save writes.
void BM_Peer_SaveOneRecord(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    const fs::path path = workCopy("save-one.pak");
    const pack::RecordPlace place{p.fixture.periodStarts[2][7],
                                  p.fixture.periodStarts[2][8] - p.fixture.periodStarts[2][7]};
    bool toggle = false;
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::ReadWrite);
        const pack::LoadedRecord loaded = pack::loadRecord(pack, place);
        std::u16string text = loaded.text;
        const std::u16string from = toggle ? u"劉邦" : u"劉備";
        text.replace(text.find(from), from.size(), toggle ? u"劉備" : u"劉邦");
        toggle = !toggle;
        // Encoded here, as a plan encodes its text once before the save.
        const pack::RecordEdit edit{place, pack::encodeText(text, place.length).bytes,
                                    loaded.bytes};
        const pack::TransactionResult result = pack::saveRecords(pack, std::span(&edit, 1));
        if (!result.written) {
            throw std::runtime_error("the single save wrote nothing");
        }
        pack.close();
    }
    fs::remove(path);
}

// A patch of 100 records applied as velmo-pack apply applies it: open, parse, plan under the same
// lock, one transaction, close. Alternates between the patch and its reverse.
// One record saved through the same path as velmo-pack import: the pack's directory located,
// the inner file indexed to find the record, its text planned (checked, compared, hashed) and
// saved with its loaded bytes expected. Alternates between two names so that every save writes.
void BM_Peer_ImportOneRecord(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    const fs::path path = workCopy("import-one.pak");
    const pack::RecordPlace place{p.fixture.periodStarts[2][7],
                                  p.fixture.periodStarts[2][8] - p.fixture.periodStarts[2][7]};
    std::u16string text;
    {
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::Read);
        text = pack::loadRecord(pack, place).text;
    }
    bool toggle = false;
    for (auto _ : state) {
        const std::u16string from = toggle ? u"劉邦" : u"劉備";
        text.replace(text.find(from), from.size(), toggle ? u"劉備" : u"劉邦");
        toggle = !toggle;
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::ReadWrite);
        const records::Plan plan = records::planFromText(pack, {"period3", 7}, text, std::nullopt);
        const records::TransactionReport result =
            records::commit(pack, plan, {records::HistoryWhat::Import, "bench"});
        if (plan.edits.size() != 1 || !result.written) {
            throw std::runtime_error("the single import wrote nothing");
        }
        pack.close();
    }
    fs::remove(path);
}

void BM_ApplyPatch100(benchmark::State& state) {
    const BenchPacks& p = benchPacks();
    const fs::path path = workCopy("apply.pak");
    std::string forward;
    std::string backward;
    {
        pack::OpenPack original = pack::OpenPack::open(p.original, pack::Access::Read);
        pack::OpenPack modified = pack::OpenPack::open(p.modified, pack::Access::Read);
        forward = modding::writePatch(modding::diffPacks(original, modified));
        backward = modding::writePatch(modding::diffPacks(modified, original));
    }
    bool toggle = false;
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::ReadWrite);
        const records::Plan plan =
            modding::planFromPatch(pack, modding::parsePatch(toggle ? backward : forward));
        toggle = !toggle;
        const records::TransactionReport result =
            records::commit(pack, plan, {records::HistoryWhat::Apply, "bench"});
        if (plan.edits.size() != 100 || !result.written) {
            throw std::runtime_error("the patch should write 100 records");
        }
        pack.close();
    }
    fs::remove(path);
    addPeakMemory(state);
}

// import-all --dry-run of an export folder in which every record file differs from its record,
// as a search and replace over the whole folder leaves it: the folder listed, the manifest and
// every file read, every record planned and checked, nothing written. Run at 16,000 and 64,000
// records (a sixth in each inner file, records of about 400 bytes): the time per record
// (per_record, in seconds) should not grow with the records.
struct ImportFolder {
    fs::path pack;
    fs::path folder;
    std::size_t records = 0;
};

// The folder is exported from the pack, then one digit of every record is changed in the pack
// and the manifest names the changed records: the same plan as files edited after the export, at
// the cost of one file written instead of every one again.
const ImportFolder& importFolder(std::size_t records) {
    static std::map<std::size_t, ImportFolder> made;
    auto [at, added] = made.try_emplace(records);
    ImportFolder& f = at->second;
    if (!added) {
        return f;
    }
    const std::string stem = "import-" + std::to_string(records);
    f.pack = scratch() / (stem + ".pak");
    f.folder = scratch() / stem;
    fixture::FixtureOptions options;
    fixture::repeatDefaultNames(options, (records + 5) / 6);
    const fixture::FixturePack fixture = fixture::writeFixturePack(f.pack, options);
    {
        pack::OpenPack pack = pack::OpenPack::open(f.pack, pack::Access::Read);
        f.records = modding::exportAll(pack, f.folder).records;
    }
    // The first digit of the SEQUENCE line: 17 bytes into an item and a period record alike.
    constexpr std::int64_t kDigit = 17;
    const int fd = ::open(f.pack.c_str(), O_RDWR | O_CLOEXEC);
    const auto changeDigits = [&](const std::vector<std::int64_t>& starts) {
        for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
            char digit = 0;
            if (::pread(fd, &digit, 1, starts[n] + kDigit) != 1) {
                throw std::runtime_error("cannot read the import pack");
            }
            digit = digit == '9' ? '8' : '9';
            if (::pwrite(fd, &digit, 1, starts[n] + kDigit) != 1) {
                throw std::runtime_error("cannot change the import pack");
            }
        }
    };
    changeDigits(fixture.itemStarts);
    for (const std::vector<std::int64_t>& starts : fixture.periodStarts) {
        changeDigits(starts);
    }
    ::close(fd);
    const fs::path manifestPath = f.folder / modding::kManifestFileName;
    std::vector<modding::ManifestEntry> manifest =
        modding::readManifest(records::readWholeFile(manifestPath));
    {
        pack::OpenPack pack = pack::OpenPack::open(f.pack, pack::Access::Read);
        std::size_t n = 0;
        records::forEachRecord(pack, [&](const records::PackRecord& record) {
            modding::ManifestEntry& entry = manifest.at(n++);
            if (entry.id != record.id || entry.sha256 == records::sha256Hex(record.bytes)) {
                throw std::runtime_error("the import pack's records are not those exported");
            }
            entry.sha256 = records::sha256Hex(record.bytes);
        });
    }
    const std::string text = modding::writeManifest(manifest);
    writeNewFile(manifestPath, text.data(), text.size());
    return f;
}

void BM_PlanImportAll(benchmark::State& state) {
    const ImportFolder& f = importFolder(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(f.pack, pack::Access::Read);
        const records::Plan plan = modding::planFromExport(pack, f.folder);
        const records::TransactionReport report = records::check(pack, plan);
        if (report.count(records::Outcome::WouldSave) != f.records) {
            throw std::runtime_error("every record of the folder should be saved");
        }
    }
    state.counters["records"] = static_cast<double>(f.records);
    state.counters["per_record"] = benchmark::Counter(
        static_cast<double>(f.records),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    addPeakMemory(state);
}

BENCHMARK(BM_Peer_ReadInnerFilesAndWriteThem)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Peer_ReadAndWriteOneFilePerRecord)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Peer_CreateOneSmallFilePerRecord)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Peer_ReadBothPacksInnerFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffPacks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffPacksOneInnerFileChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkChangedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkChangedRecordsKeepingOriginals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ReadAndDecodeInnerFilesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InferSchema)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInPack)->ArgName("one_thread")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInPackRegex)->ArgName("one_thread")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_SaveOneRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ImportOneRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPatch100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanImportAll)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
