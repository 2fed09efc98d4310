// Mods on the pack of ModdingBench (2,000 items and 5 × 2,000 generals of about 700 bytes): 10
// patches of 200 records each, every record touched by two neighbouring patches with different
// keys, so that most of them merge. `mods check` of the 10 patches against the pack and `mods
// merge` of them beside reading the patch files and the touched records once (and beside parsing
// the patches alone, which every command reading them pays); `mods install` of one 200-record
// patch beside `apply` of the same patch.
//
// One block's merge as install and check plan it (mergeBlock) on a record of 100,000 and of
// 200,000 lines, beside the same record's text only split into lines and joined again: planning
// is linear in a block's lines, so twice the lines take twice the time.
//
//   build/bench/velmo_bench_mods --benchmark_repetitions=3 --benchmark_min_time=1

#include "CodePage.h"
#include "Files.h"
#include "FixturePack.h"
#include "ModRegistry.h"
#include "Mods.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "Patch.h"
#include "Plans.h"
#include "ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr std::size_t kRecordsPerFile = 2000;
constexpr int kPatches = 10;
constexpr int kRecordsPerPatch = 200;

constexpr char kScratchStem[] = "velmo-bench-mods";
const fs::path& scratch() {
    return velmo::bench::scratchFolder<kScratchStem>();
}

struct BenchMods {
    fs::path pack;
    std::vector<fs::path> patches; // in load order
    std::vector<records::RecordId> touched;
};

// `text` with the digits of KEY's value turned (same length).
std::u16string turned(std::u16string text, std::u16string_view key) {
    const std::size_t at = text.find(u"\r\n" + std::u16string(key) + u"=");
    if (at == std::u16string::npos) {
        throw std::runtime_error("no such key in the fixture");
    }
    for (std::size_t k = at + 3 + key.size(); k < text.size() && text[k] >= u'0' && text[k] <= u'9';
         ++k) {
        text[k] = text[k] == u'9' ? u'0' : static_cast<char16_t>(text[k] + 1);
    }
    return text;
}

// Patch k touches records 100k … 100k+199 of the period files in turn, setting FORCE (even k)
// or WISDOM (odd k): each record is touched by two patches with different keys.
const BenchMods& benchMods() {
    static const BenchMods mods = [] {
        BenchMods m;
        m.pack = scratch() / "original.pak";
        fixture::FixtureOptions options;
        fixture::repeatDefaultNames(options, kRecordsPerFile);
        options.recordPadding = 300;
        (void)fixture::writeFixturePack(m.pack, options);
        pack::OpenPack pack = pack::OpenPack::open(m.pack, pack::Access::Read);
        const records::RecordLookup lookup(pack);
        for (int k = 0; k < kPatches; ++k) {
            std::vector<modding::PatchRecord> patch;
            for (int n = 0; n < kRecordsPerPatch; ++n) {
                const int index = 100 * k + n;
                const records::RecordId id{"period" + std::to_string(1 + index / 400 % 5), index};
                const auto entry = lookup.find(id.file, id.number);
                const std::string bytes =
                    pack.read(entry->place.offset, static_cast<std::size_t>(entry->place.length));
                const std::u16string old = *modding::patchText(bytes);
                patch.push_back({id, entry->name, records::sha256Hex(bytes),
                                 turned(old, k % 2 == 0 ? u"FORCE" : u"WISDOM"), old});
                if (k == 0 || n >= 100) {
                    m.touched.push_back(id);
                }
            }
            m.patches.push_back(scratch() / ("mod" + std::to_string(k) + ".vpatch"));
            records::writeWholeFile(m.patches.back(), modding::writePatch(patch));
        }
        return m;
    }();
    return mods;
}

std::vector<std::vector<modding::PatchRecord>> readPatches(const BenchMods& m) {
    std::vector<std::vector<modding::PatchRecord>> patches;
    for (const fs::path& path : m.patches) {
        patches.push_back(modding::parsePatch(records::readWholeFile(path)));
    }
    return patches;
}

// The least `mods check` can do: read the patch files, and find and read each touched record.
void BM_Peer_ReadPatchesAndTouchedRecords(benchmark::State& state) {
    const BenchMods& m = benchMods();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const fs::path& path : m.patches) {
            bytes += records::readWholeFile(path).size();
        }
        pack::OpenPack pack = pack::OpenPack::open(m.pack, pack::Access::Read);
        const records::RecordLookup lookup(pack);
        for (const records::RecordId& id : m.touched) {
            const auto entry = lookup.find(id.file, id.number);
            bytes += pack.read(entry->place.offset, static_cast<std::size_t>(entry->place.length))
                         .size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// Reading and parsing the 10 patch files alone: what every command that reads them pays.
void BM_Peer_ParsePatches(benchmark::State& state) {
    const BenchMods& m = benchMods();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readPatches(m));
    }
}

void BM_ModsCheck10x200(benchmark::State& state) {
    const BenchMods& m = benchMods();
    for (auto _ : state) {
        const auto patches = readPatches(m);
        pack::OpenPack pack = pack::OpenPack::open(m.pack, pack::Access::Read);
        const std::vector<modding::ModCheck> checks = modding::checkMods(pack, patches);
        if (checks.size() != kPatches * kRecordsPerPatch) {
            throw std::runtime_error("the check should report every record of every patch");
        }
    }
}

void BM_ModsMerge10x200(benchmark::State& state) {
    const BenchMods& m = benchMods();
    for (auto _ : state) {
        std::vector<modding::ModCheck> checks;
        const auto merged =
            modding::mergePatches(readPatches(m), modding::MergePreference::None, checks);
        if (!merged) {
            throw std::runtime_error("the patches should merge");
        }
        benchmark::DoNotOptimize(modding::writePatch(*merged));
    }
}

fs::path workCopy(const char* name) {
    const fs::path path = scratch() / name;
    fs::copy_file(benchMods().pack, path, fs::copy_options::overwrite_existing);
    return path;
}

// Patch 0 applied as velmo-pack apply applies it, alternating with its reverse.
void BM_ApplyPatch200(benchmark::State& state) {
    const fs::path path = workCopy("apply.pak");
    const std::string forward = records::readWholeFile(benchMods().patches[0]);
    const std::string backward =
        modding::writePatch(modding::reversed(modding::parsePatch(forward)));
    bool toggle = false;
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::ReadWrite);
        const records::Plan plan =
            modding::planFromPatch(pack, modding::parsePatch(toggle ? backward : forward));
        toggle = !toggle;
        const records::TransactionReport result =
            records::commit(pack, plan, {records::HistoryWhat::Apply, "bench"});
        if (plan.edits.size() != kRecordsPerPatch || !result.written) {
            throw std::runtime_error("the patch should write 200 records");
        }
        pack.close();
    }
    fs::remove(path);
}

// Patch 0 installed as velmo-pack mods install does it (registry included); the uninstall that
// makes the next install write again is not timed.
void BM_ModsInstall200(benchmark::State& state) {
    const fs::path path = workCopy("install.pak");
    const std::string text = records::readWholeFile(benchMods().patches[0]);
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::ReadWrite);
        const modding::ModChange change =
            modding::installMod(pack, "balance", text, modding::parsePatch(text), {}, false);
        if (!change.registered ||
            change.report.count(records::Outcome::Saved) != kRecordsPerPatch) {
            throw std::runtime_error("the mod should install 200 records");
        }
        pack.close();
        state.PauseTiming();
        {
            pack::OpenPack again = pack::OpenPack::open(path, pack::Access::ReadWrite);
            if (!modding::uninstallMod(again, "balance", {}, false).registered) {
                throw std::runtime_error("the mod should uninstall");
            }
        }
        state.ResumeTiming();
    }
    std::error_code ignored;
    fs::remove_all(scratch() / "install.pak.velmo-mods", ignored);
    fs::remove(path);
}

// A record of `lines` lines "Kn=n" and a REMARK of filler: the base, the record now (every
// 100th key changed by another mod) and the change (every 100th key, others, changed, one key
// added after each 100th line and one removed, the fill given up for the added lines).
struct LongBlock {
    modding::PatchRecord block;
    std::u16string current;
    std::string currentBytes;
    std::int64_t length = 0;
};

LongBlock longBlock(int lines) {
    std::string base = "[ITEM]\r\n";
    std::string current = base;
    std::string changed = base;
    std::size_t added = 0;
    for (int n = 0; n < lines; ++n) {
        const std::string key = "K" + std::to_string(n) + "=";
        const std::string value = std::to_string(n);
        base += key + value + "\r\n";
        current += key + (n % 100 == 0 ? value + "x" : value) + "\r\n";
        if (n % 100 == 50) {
            continue; // removed by the change
        }
        changed += key + (n % 100 == 1 ? value + "y" : value) + "\r\n";
        if (n % 100 == 2) {
            const std::string line = "A" + std::to_string(n) + "=1\r\n";
            changed += line;
            added += line.size();
        }
    }
    const std::size_t fill = added + 100;
    base += "REMARK=" + std::string(fill, '-');
    current += "REMARK=" + std::string(fill - lines / 100, '-');
    // The change's own bytes: each removed line's given back, each value's "y" taken.
    const std::int64_t grown =
        static_cast<std::int64_t>(changed.size()) + 7 - static_cast<std::int64_t>(base.size());
    changed += "REMARK=" +
               std::string(static_cast<std::size_t>(static_cast<std::int64_t>(fill) - grown), '-');
    LongBlock b;
    const std::u16string baseText = encoding::fromUtf8(base);
    b.current = encoding::fromUtf8(current);
    b.currentBytes = current;
    b.length = static_cast<std::int64_t>(current.size());
    b.block = {
        {"item", 0}, u"long", records::sha256Hex(base), encoding::fromUtf8(changed), baseText};
    return b;
}

void BM_MergeBlockLines(benchmark::State& state) {
    const LongBlock b = longBlock(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const modding::RecordMerge m =
            modding::mergeBlock(b.block, b.current, b.currentBytes, b.length, {});
        if (m.refusal || m.kind != modding::MergeKind::Merged) {
            throw std::runtime_error("the long block should merge");
        }
        benchmark::DoNotOptimize(m.text.data());
    }
    state.SetComplexityN(state.range(0));
}

// The least a merge of those texts does: split the record's text now into lines and join them.
void BM_Peer_SplitAndJoinLines(benchmark::State& state) {
    const LongBlock b = longBlock(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::u16string> lines;
        for (std::size_t begin = 0;;) {
            const std::size_t br = b.current.find(u"\r\n", begin);
            lines.emplace_back(b.current.substr(begin, br - begin));
            if (br == std::u16string::npos) {
                break;
            }
            begin = br + 2;
        }
        std::u16string joined;
        for (const std::u16string& line : lines) {
            joined += line;
            joined += u"\r\n";
        }
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_MergeBlockLines)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Peer_SplitAndJoinLines)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Peer_ReadPatchesAndTouchedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ParsePatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModsCheck10x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModsMerge10x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPatch200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModsInstall200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
