// The pack's history: what it adds to a save (one record, and a 2,000-record import-all), listing
// 10,000 entries, and taking back an entry of 200 records beside applying a patch of the same
// records. "NoHistory" is the same save through pack::saveRecords alone: records::commit without
// its history.
#include "ExportFolder.h"
#include "Files.h"
#include "FixturePack.h"
#include "History.h"
#include "Patch.h"
#include "Plans.h"
#include "Record.h"
#include "ScratchFolder.h"
#include "TakeBack.h"
#include "Transaction.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr std::size_t kRecordsPerFile = 2000;

constexpr char kScratchStem[] = "velmo-bench-history";
const fs::path& scratch() {
    return velmo::bench::scratchFolder<kScratchStem>();
}

struct BenchPack {
    fs::path original;
    fixture::FixturePack fixture;
};

const BenchPack& benchPack() {
    static const BenchPack p = [] {
        BenchPack b;
        b.original = scratch() / "original.pak";
        fixture::FixtureOptions options;
        fixture::repeatDefaultNames(options, kRecordsPerFile);
        options.recordPadding = 300;
        b.fixture = fixture::writeFixturePack(b.original, options);
        return b;
    }();
    return p;
}

// A copy of the original to write to, with a state folder of its own (no history yet).
struct WorkPack {
    fs::path path;
    pack::PackOptions options;
};
WorkPack workPack(const std::string& name) {
    WorkPack w;
    w.path = scratch() / (name + ".pak");
    fs::copy_file(benchPack().original, w.path, fs::copy_options::overwrite_existing);
    w.options.stateDirectory = scratch() / (name + "-state");
    fs::remove_all(w.options.stateDirectory);
    return w;
}

records::TransactionReport save(pack::OpenPack& pack, const records::Plan& plan, bool history,
                                records::HistoryWhat what) {
    if (history) {
        return records::commit(pack, plan, {what, "bench"});
    }
    std::vector<pack::RecordEdit> edits;
    for (const records::PlannedEdit& e : plan.edits) {
        edits.push_back({e.place, e.newBytes, e.oldBytes});
    }
    records::TransactionReport report;
    report.written = pack::saveRecords(pack, edits).written;
    return report;
}

// One record imported as velmo-pack import does it, alternating between two names so that
// every save writes; with its history (1) or without (0).
void BM_SaveOneRecord(benchmark::State& state) {
    const bool history = state.range(0) != 0;
    const WorkPack w = workPack(history ? "one-history" : "one-plain");
    std::u16string text;
    const pack::RecordPlace place{benchPack().fixture.periodStarts[2][7],
                                  benchPack().fixture.periodStarts[2][8] -
                                      benchPack().fixture.periodStarts[2][7]};
    {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::Read, w.options);
        text = pack::loadRecord(pack, place).text;
    }
    bool toggle = false;
    for (auto _ : state) {
        const std::u16string from = toggle ? u"劉邦" : u"劉備";
        text.replace(text.find(from), from.size(), toggle ? u"劉備" : u"劉邦");
        toggle = !toggle;
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::ReadWrite, w.options);
        const records::Plan plan = records::planFromText(pack, {"period3", 7}, text);
        if (plan.edits.size() != 1 ||
            !save(pack, plan, history, records::HistoryWhat::Import).written) {
            throw std::runtime_error("the single import wrote nothing");
        }
        pack.close();
    }
}

// An export folder whose 2,000 item files each change one digit, imported whole; the pack's
// item file put back between runs (outside the timing). With its history (1) or without (0).
void BM_ImportAll2000(benchmark::State& state) {
    const bool history = state.range(0) != 0;
    const WorkPack w = workPack(history ? "all-history" : "all-plain");
    const fs::path folder = scratch() / (history ? "export-history" : "export-plain");
    fs::remove_all(folder);
    {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::Read, w.options);
        (void)modding::exportAll(pack, folder);
    }
    for (const auto& e : fs::directory_iterator(folder / "item")) {
        std::string text;
        {
            std::ifstream in(e.path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::size_t at = text.find("SEQUENCE=") + 9;
        text[at] = text[at] == '7' ? '8' : '7';
        std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << text;
    }
    const pack::FileRange item = benchPack().fixture.layout.item;
    std::string itemBytes(static_cast<std::size_t>(item.size), '\0');
    {
        const int fd = ::open(w.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (::pread(fd, itemBytes.data(), itemBytes.size(), item.offset) !=
            static_cast<ssize_t>(itemBytes.size())) {
            throw std::runtime_error("cannot read the item file");
        }
        ::close(fd);
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            const int fd = ::open(w.path.c_str(), O_WRONLY | O_CLOEXEC);
            if (::pwrite(fd, itemBytes.data(), itemBytes.size(), item.offset) !=
                static_cast<ssize_t>(itemBytes.size())) {
                throw std::runtime_error("cannot put the item file back");
            }
            ::close(fd);
        }
        state.ResumeTiming();
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::ReadWrite, w.options);
        const records::Plan plan = modding::planFromExport(pack, folder);
        if (plan.edits.size() != kRecordsPerFile ||
            !save(pack, plan, history, records::HistoryWhat::ImportAll).written) {
            throw std::runtime_error("the import-all should write 2,000 records");
        }
        pack.close();
    }
}

// The patch of `count` item records, each with one digit of its SEQUENCE line changed, made
// against the original, and its reverse.
std::pair<std::vector<modding::PatchRecord>, std::vector<modding::PatchRecord>>
itemPatch(pack::OpenPack& pack, int count) {
    std::vector<modding::PatchRecord> forward;
    const records::RecordLookup lookup(pack);
    for (int n = 0; n < count; ++n) {
        const auto entry = lookup.find("item", n);
        const std::string bytes =
            pack.read(entry->place.offset, static_cast<std::size_t>(entry->place.length));
        std::u16string text = *modding::patchText(bytes);
        const std::size_t at = text.find(u"SEQUENCE=") + 9;
        text[at] = text[at] == u'7' ? u'8' : u'7';
        forward.push_back({records::itemRecord(n), entry->name, records::sha256Hex(bytes), text,
                           modding::patchText(bytes)});
    }
    std::vector<modding::PatchRecord> backward;
    for (const modding::PatchRecord& p : forward) {
        backward.push_back(
            {p.id, p.name,
             records::sha256Hex(encoding::encode(encoding::CodePage::Big5, p.newText).bytes),
             *p.oldText, p.newText});
    }
    return {forward, backward};
}

// Lists 10,000 entries of one record each, newest first, with their records.
void BM_ListHistory10000(benchmark::State& state) {
    const WorkPack w = workPack("list");
    {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::ReadWrite, w.options);
        std::optional<records::History> history = records::History::open(pack, true);
        const auto [forward, backward] = itemPatch(pack, 1);
        const pack::RecordPlace place = modding::planFromPatch(pack, forward).edits[0].place;
        const std::string before = pack.read(place.offset, static_cast<std::size_t>(place.length));
        const std::string after =
            encoding::encode(encoding::CodePage::Big5, forward[0].newText).bytes;
        for (int k = 0; k < 10000; ++k) {
            history->finish(history->begin({records::HistoryWhat::Import, "item 0"},
                                           {{{"item", 0}, forward[0].name, place, before, after}}),
                            true);
        }
    }
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::Read, w.options);
        const std::optional<records::History> history = records::History::open(pack, false);
        const std::vector<records::HistoryEntry> entries = history->list();
        if (entries.size() != 10000 || entries.back().records.size() != 1) {
            throw std::runtime_error("the history should list 10,000 entries");
        }
        benchmark::DoNotOptimize(entries.data());
    }
}

// The store the history did not take, for comparison: one small file per entry, as the mods
// registry keeps its mods (its header: id, when, what, label, records), listed by reading every
// file. Each entry written as the registry writes a file: staged, flushed, renamed, its folder
// flushed.
void BM_Peer_ListEntryFiles10000(benchmark::State& state) {
    const fs::path folder = scratch() / "entry-files";
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        for (int k = 0; k < 10000; ++k) {
            std::ofstream(folder / (std::to_string(k) + ".entry"), std::ios::binary)
                << "velmo-history-entry 1\nid " << k
                << "\nwhen 2027-01-03T08:05:09Z\nwhat import\nlabel item 0 bench\nrecord item 0\n";
        }
    }
    for (auto _ : state) {
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(folder)) {
            entries.push_back(records::readWholeFile(e.path()));
        }
        if (entries.size() != 10000) {
            throw std::runtime_error("the folder should hold 10,000 entries");
        }
        benchmark::DoNotOptimize(entries.data());
    }
}

void BM_Peer_WriteEntryFile(benchmark::State& state) {
    const fs::path folder = scratch() / "entry-writes";
    fs::create_directories(folder);
    const std::string bytes(2 * 1500, 'x'); // a record's bytes before and after
    int k = 0;
    for (auto _ : state) {
        records::StagedFile file(folder / (std::to_string(k++) + ".entry"), bytes);
        file.commit();
    }
}

// Taking back the newest entry, 200 records (each time the take-back before it: a redo), beside
// applying a patch of the same 200 records (alternating with its reverse); both with history.
void BM_TakeBack200(benchmark::State& state) {
    const WorkPack w = workPack("take-back");
    {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::ReadWrite, w.options);
        const auto [forward, backward] = itemPatch(pack, 200);
        if (!records::commit(pack, modding::planFromPatch(pack, forward),
                             {records::HistoryWhat::Apply, "bench"})
                 .written) {
            throw std::runtime_error("the patch should write 200 records");
        }
    }
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::ReadWrite, w.options);
        std::optional<records::History> history = records::History::open(pack, false);
        const std::int64_t newest = history->list(1).front().id;
        if (!modding::takeBackEntry(pack, *history, newest, {}, false).written) {
            throw std::runtime_error("the take-back should write 200 records");
        }
        pack.close();
    }
}

void BM_ApplyPatch200(benchmark::State& state) {
    const WorkPack w = workPack("apply");
    std::vector<modding::PatchRecord> patches[2];
    {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::Read, w.options);
        std::tie(patches[0], patches[1]) = itemPatch(pack, 200);
    }
    const std::string texts[2] = {modding::writePatch(patches[0]), modding::writePatch(patches[1])};
    int k = 0;
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(w.path, pack::Access::ReadWrite, w.options);
        const records::Plan plan = modding::planFromPatch(pack, modding::parsePatch(texts[k]));
        k = 1 - k;
        if (!records::commit(pack, plan, {records::HistoryWhat::Apply, "bench"}).written) {
            throw std::runtime_error("the patch should write 200 records");
        }
        pack.close();
    }
}

} // namespace

BENCHMARK(BM_SaveOneRecord)->ArgName("history")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAll2000)->ArgName("history")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListHistory10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_ListEntryFiles10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_WriteEntryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeBack200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPatch200)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
