// The table's condition field over one period file of 2,600 records of about 720 bytes (as
// velmo-make-fixture --records 2600 --padding 300 makes them), the table shown offscreen at
// 1200 × 600. Goal: a new condition re-filters the rows in 30 ms.
// - ConditionKeystroke: a keystroke's work once the rows' database is made: the condition run as
//   SQL (editor::RecordTableQuery::rowsWhere), the grid's filter told the rows, the grid painted.
// - ConditionAfterCellEdit: the same after a cell was edited, so that the rows' database is made
//   again from the rows' texts first (the worst keystroke).
// - Peer_PlainFilterKeystroke: the plain filter field's keystroke (a substring of any cell) with
//   the same painting, the table's filter as it was before the condition.
//
//   build/bench/velmo_bench_tablecondition --benchmark_repetitions=3

#include "EditingSession.h"
#include "FixturePack.h"
#include "RecordTableQuery.h"
#include "RecordTableView.h"
#include "Schema.h"
#include "ScratchFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr char kScratchStem[] = "velmo-bench-tablecondition";
constexpr std::size_t kRows = 2600;

const fs::path& benchPack() {
    static const fs::path path = [] {
        fs::path p = velmo::bench::scratchFolder<kScratchStem>() / "condition.pak";
        fixture::FixtureOptions options;
        fixture::repeatDefaultNames(options, kRows);
        options.recordPadding = 300;
        (void)fixture::writeFixturePack(p, options);
        return p;
    }();
    return path;
}

// The session over the pack, the table of period 1 shown, and its SQL over the rows.
struct ShownTable {
    editor::EditingSession session;
    shell::RecordTableView view;
    modding::PackSchema schema;
    std::unique_ptr<editor::RecordTableQuery> query;

    ShownTable() {
        if (!session.openPack(QString::fromStdString(benchPack().string()))) {
            throw std::runtime_error("the benchmark's pack has no directory");
        }
        view.model().load(session, "period1");
        session.readPack({}, [&](pack::Storage& pack) { schema = modding::inferSchema(pack); });
        view.setSchema(schema.period);
        query = std::make_unique<editor::RecordTableQuery>(
            session, view.model(), [this]() -> const modding::PackSchema& { return schema; });
        view.resize(1200, 600);
        view.show();
        QCoreApplication::processEvents();
        view.grid()->viewport()->repaint();
    }

    // Filters by `condition` as the table's feature does, and paints the grid.
    bool filter(const QString& condition) {
        editor::RecordTableQuery::Filter f = query->rowsWhere(condition);
        if (!f.error.isEmpty()) {
            return false;
        }
        view.setConditionRows(std::move(f.rows));
        QCoreApplication::processEvents();
        view.grid()->viewport()->repaint();
        return true;
    }
};

const QString kConditions[] = {QStringLiteral("FORCE > 90"), QStringLiteral("FORCE > 9")};

void BM_ConditionKeystroke(benchmark::State& state) {
    ShownTable table;
    if (!table.filter(kConditions[1])) {
        state.SkipWithError("the condition did not run");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (!table.filter(kConditions[n++ % 2])) {
            state.SkipWithError("the condition did not run");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(table.view.model().rowCount());
}
BENCHMARK(BM_ConditionKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConditionAfterCellEdit(benchmark::State& state) {
    ShownTable table;
    int n = 0;
    for (auto _ : state) {
        table.query->rowsChanged();
        if (!table.filter(kConditions[n++ % 2])) {
            state.SkipWithError("the condition did not run");
            break;
        }
    }
}
BENCHMARK(BM_ConditionAfterCellEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_PlainFilterKeystroke(benchmark::State& state) {
    ShownTable table;
    auto* field = table.view.findChild<QLineEdit*>(QStringLiteral("TableFilter"));
    const QString texts[] = {QStringLiteral("張"), QStringLiteral("張角")};
    int n = 0;
    for (auto _ : state) {
        field->setText(texts[n++ % 2]);
        QCoreApplication::processEvents();
        table.view.grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_Peer_PlainFilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
