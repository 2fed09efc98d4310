// Opening the table view's model over one inner file of 2,000 records of about 700 bytes (as
// velmo-make-fixture --records 2000 --padding 300 makes it): the pack opened read-only, its item
// file indexed and read, every record made a row. Goal: 100 ms. Beside it, the same rows made by
// modding::tableOf alone from texts already read (what `velmo-pack table` does before writing the
// CSV), the least a table of these records costs.
//
// A cell edit in the table view as the user sees it: the value set through the grid's filter
// (as the cell's editor does), the row worked out again, and the grid's visible rows painted
// (offscreen, 1200 × 600). Goal: 16 ms, one frame. Beside it, painting the same grid alone.
//
// 保存全部 of every row changed (its OWNER): the plan the table makes of its 2,000 rows, each
// over the bytes the table was loaded with, under a read lock of the pack (what comes before the
// commit).
//
//   build/bench/velmo_bench_recordtable --benchmark_repetitions=3

#include "FixturePack.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "RecordTable.h"
#include "RecordTableModel.h"
#include "RecordTableView.h"
#include "ScratchFolder.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr char kScratchStem[] = "velmo-bench-recordtable";

const fs::path& benchPack() {
    static const fs::path path = [] {
        fs::path p = velmo::bench::scratchFolder<kScratchStem>() / "table.pak";
        fixture::FixtureOptions options;
        fixture::repeatDefaultNames(options, 2000);
        options.recordPadding = 300;
        (void)fixture::writeFixturePack(p, options);
        return p;
    }();
    return path;
}

void BM_OpenTableModel(benchmark::State& state) {
    const fs::path& path = benchPack();
    for (auto _ : state) {
        pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::Read);
        const auto item = records::innerFileNamed(records::innerFiles(pack), "item");
        editor::RecordTableModel model;
        model.load(pack, *item);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_OpenTableModel)->Unit(benchmark::kMillisecond);

void BM_TableOfTextsAlone(benchmark::State& state) {
    pack::OpenPack pack = pack::OpenPack::open(benchPack(), pack::Access::Read);
    const auto item = records::innerFileNamed(records::innerFiles(pack), "item");
    const pack::RecordIndex index = records::indexOf(pack, *item);
    std::vector<modding::TableRecord> texts;
    for (std::size_t n = 0; n < index.count(); ++n) {
        const pack::RecordPlace place = index.place(n);
        texts.push_back(
            {static_cast<int>(n), index.names[n],
             records::shownText(pack.read(place.offset, static_cast<std::size_t>(place.length)))});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(modding::tableOf(texts));
    }
}
BENCHMARK(BM_TableOfTextsAlone)->Unit(benchmark::kMillisecond);

// The table view over the item file, shown, with the PRICE column's cell of row 3 at hand.
struct ShownTable {
    shell::RecordTableView view;
    QModelIndex price;

    ShownTable() {
        pack::OpenPack pack = pack::OpenPack::open(benchPack(), pack::Access::Read);
        view.model().load(pack, *records::innerFileNamed(records::innerFiles(pack), "item"));
        view.resize(1200, 600);
        view.show();
        QAbstractItemModel* rows = view.grid()->model();
        for (int c = 0; c < rows->columnCount(); ++c) {
            if (rows->headerData(c, Qt::Horizontal).toString() == QLatin1String("PRICE")) {
                price = rows->index(3, c);
            }
        }
        QCoreApplication::processEvents();
        view.grid()->viewport()->repaint();
    }
};

void BM_CellEditRepaint(benchmark::State& state) {
    ShownTable table;
    QAbstractItemModel* rows = table.view.grid()->model();
    const QString values[] = {QStringLiteral("999"), table.price.data().toString()};
    int n = 0;
    for (auto _ : state) {
        if (!rows->setData(table.price, values[n++ % 2], Qt::EditRole)) {
            state.SkipWithError("the cell did not take the value");
            break;
        }
        QCoreApplication::processEvents();
        table.view.grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_CellEditRepaint)->Unit(benchmark::kMillisecond);

void BM_Peer_RepaintGrid(benchmark::State& state) {
    ShownTable table;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        table.view.grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_Peer_RepaintGrid)->Unit(benchmark::kMillisecond);

void BM_PlanSaveOfEveryRow(benchmark::State& state) {
    pack::OpenPack pack = pack::OpenPack::open(benchPack(), pack::Access::Read);
    editor::RecordTableModel model;
    model.load(pack, *records::innerFileNamed(records::innerFiles(pack), "item"));
    int owner = -1;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() ==
            QLatin1String("OWNER")) {
            owner = c;
        }
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        if (owner < 0 || !model.setData(model.index(r, owner), QStringLiteral("1"), Qt::EditRole)) {
            state.SkipWithError("the cell did not take the value");
            return;
        }
    }
    for (auto _ : state) {
        const records::Plan plan = model.planSave(pack);
        if (plan.edits.size() != static_cast<std::size_t>(model.rowCount())) {
            state.SkipWithError("not every row planned");
            break;
        }
    }
}
BENCHMARK(BM_PlanSaveOfEveryRow)->Unit(benchmark::kMillisecond);

} // namespace
