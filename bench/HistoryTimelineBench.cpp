// The history dock's timeline of a long history: 10,000 entries (the history's default bound)
// put into the panel, each row's time in local time and its words, the columns sized, the newest
// chosen and its records shown. Goal: 50 ms, as listing them. Beside it, the rows' texts made
// alone, the least such a timeline costs.
//
//   build/bench/velmo_bench_historytimeline --benchmark_repetitions=3

#include "HistoryPanel.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace velmo;

const std::vector<records::HistoryEntry>& longHistory() {
    static const std::vector<records::HistoryEntry> entries = [] {
        std::vector<records::HistoryEntry> out;
        for (std::int64_t id = 10000; id >= 1; --id) {
            records::HistoryEntry e;
            e.id = id;
            const std::int64_t minutes = id % 60;
            e.when = "2027-01-0" + std::to_string(1 + id % 3) + "T08:" + (minutes < 10 ? "0" : "") +
                     std::to_string(minutes) + ":09Z";
            e.what = id % 7 == 0 ? records::HistoryWhat::Mark : records::HistoryWhat::Editor;
            e.label = "item " + std::to_string(id % 14) + " 青龍偃月刀";
            if (e.what != records::HistoryWhat::Mark) {
                e.records = {records::itemRecord(static_cast<int>(id % 14))};
            }
            out.push_back(std::move(e));
        }
        return out;
    }();
    return entries;
}

void BM_ShowTimeline(benchmark::State& state) {
    shell::HistoryPanel panel([](std::int64_t) { return std::vector<records::HistoryRecord>{}; });
    panel.resize(1200, 400);
    panel.show();
    for (auto _ : state) {
        panel.showEntries({}, {});
        panel.showEntries(longHistory(), {});
        benchmark::DoNotOptimize(panel.chosenEntry());
    }
}
BENCHMARK(BM_ShowTimeline)->Unit(benchmark::kMillisecond);

void BM_Peer_RowTextsAlone(benchmark::State& state) {
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        QStringList texts;
        for (const records::HistoryEntry& e : longHistory()) {
            texts << QString::number(e.id) << shell::HistoryPanel::whenText(e.when, today)
                  << shell::HistoryPanel::whatText(e.what) << QString::fromStdString(e.label)
                  << QString::number(e.records.size());
        }
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_Peer_RowTextsAlone)->Unit(benchmark::kMillisecond);

} // namespace
