// The record browser over a pack of 64,002 records (10,667 in the item file and in each period
// file, as velmo-make-fixture --records 10667 makes it). Goal: a keystroke in the filter field
// within 30 ms, the tree shown and painted again.
//
// - BM_ReadBrowsedFiles: the six inner files indexed with their names (what the browser asks the
//   window for, after the first frame).
// - BM_FillOnWindowThread: the indexes read and the model reset with them, the part of the fill
//   that runs in the window's thread.
// - BM_FoldKeys: the names folded to their keys (simplified, case-folded) in the worker thread,
//   from setFiles until the keys have come.
// - BM_FilterKeystroke/N: one keystroke of typing and erasing a name in the model alone; N picks
//   the name: 0 "司马懿" (thousands of records on its first character), 1 "诸葛亮".
// - BM_FilterKeystrokeInDock/N: the same keystrokes typed into the dock's filter field (offscreen,
//   300 × 800): the filter, the tree opening the files that keep records, and its paint. N = 2:
//   every record named 劉備 and "刘备" typed, the worst case: every record kept, every file open.
// - BM_Peer_SortFilterProxy/N: the same keystrokes through QSortFilterProxyModel, recursive, over
//   the same tree, the names' own form typed and matched as they stand (one Chinese form only):
//   what the library's filter costs for the model alone.
//
//   taskset -c 3 build/bench/velmo_bench_recordbrowser --benchmark_repetitions=3

#include "FixturePack.h"
#include "OpenPack.h"
#include "PackRecords.h"
#include "RecordBrowserFeature.h"
#include "RecordBrowserModel.h"
#include "ScratchFolder.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr char kScratchStem[] = "velmo-bench-recordbrowser";
constexpr std::size_t kRecordsPerFile = 10667; // 64,002 in all

const fs::path& benchPack() {
    static const fs::path path = [] {
        fs::path p = velmo::bench::scratchFolder<kScratchStem>() / "browser.pak";
        fixture::FixtureOptions options;
        fixture::repeatDefaultNames(options, kRecordsPerFile);
        (void)fixture::writeFixturePack(p, options);
        return p;
    }();
    return path;
}

std::vector<editor::BrowsedFile> readFiles() {
    pack::OpenPack pack = pack::OpenPack::open(benchPack(), pack::Access::Read);
    std::vector<editor::BrowsedFile> files;
    for (const records::InnerFile& file : records::innerFiles(pack)) {
        files.push_back({file.id, records::indexOf(pack, file)});
    }
    return files;
}

const std::vector<editor::BrowsedFile>& browsedFiles() {
    static const std::vector<editor::BrowsedFile> files = readFiles();
    return files;
}

// The same records, every one named 劉備: a filter that keeps them all, every file open.
const std::vector<editor::BrowsedFile>& alikeFiles() {
    static const std::vector<editor::BrowsedFile> files = [] {
        std::vector<editor::BrowsedFile> alike = browsedFiles();
        for (editor::BrowsedFile& file : alike) {
            std::ranges::fill(file.index.names, u"劉備");
        }
        return alike;
    }();
    return files;
}

template <class Done> void waitFor(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The filter texts of typing a name character by character and erasing it again.
// The peer types the names' own (traditional) form, so that it keeps the same records.
QStringList keystrokes(int name, bool traditional = false) {
    const QString names[][2] = {{QStringLiteral("司马懿"), QStringLiteral("司馬懿")},
                                {QStringLiteral("诸葛亮"), QStringLiteral("諸葛亮")},
                                {QStringLiteral("刘备"), QStringLiteral("劉備")}};
    const QString typed = names[name][traditional ? 1 : 0];
    QStringList texts;
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        texts << typed.left(n);
    }
    for (qsizetype n = typed.size() - 1; n >= 0; --n) {
        texts << typed.left(n);
    }
    return texts;
}

void BM_ReadBrowsedFiles(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(readFiles());
    }
}
BENCHMARK(BM_ReadBrowsedFiles)->Unit(benchmark::kMillisecond);

// What the window's thread does to fill the browser: the indexes read and the model given them
// (the keys are then folded in the worker, outside the timing).
void BM_FillOnWindowThread(benchmark::State& state) {
    editor::RecordBrowserModel model;
    for (auto _ : state) {
        model.setFiles(readFiles());
        state.PauseTiming();
        waitFor([&] { return model.keysReady(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillOnWindowThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FoldKeys(benchmark::State& state) {
    editor::RecordBrowserModel model;
    for (auto _ : state) {
        model.setFiles(browsedFiles());
        waitFor([&] { return model.keysReady(); });
    }
}
BENCHMARK(BM_FoldKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thread's first filter text: OpenCC's two configurations loaded, then the text converted.
void BM_FirstFilterText(benchmark::State& state) {
    for (auto _ : state) {
        std::thread first([] {
            benchmark::DoNotOptimize(editor::RecordBrowserModel::foldedKey(QStringLiteral("刘")));
        });
        first.join();
    }
}
BENCHMARK(BM_FirstFilterText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterKeystroke(benchmark::State& state) {
    editor::RecordBrowserModel model;
    model.setFiles(browsedFiles());
    waitFor([&] { return model.keysReady(); });
    const QStringList texts = keystrokes(static_cast<int>(state.range(0)));
    qsizetype n = 0;
    for (auto _ : state) {
        model.setFilter(texts[n++ % texts.size()]);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilterKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilterKeystrokeInDock(benchmark::State& state) {
    QMainWindow window;
    shell::RecordBrowserFeature browser(&window);
    window.addDockWidget(Qt::LeftDockWidgetArea, browser.dock());
    window.resize(300, 800);
    window.show();
    browser.focusFilter();
    browser.showPack(QString::fromStdString(benchPack().string()));
    (void)browser.setPackIndexes(state.range(0) == 2 ? alikeFiles() : browsedFiles());
    waitFor([&] { return browser.model().keysReady(); });
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("recordBrowserFilter"));
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("recordBrowserTree"));
    const QStringList texts = keystrokes(static_cast<int>(state.range(0)));
    field->setText(texts.first());
    QCoreApplication::processEvents();
    if (browser.model().shownRecordCount() < 1000) {
        state.SkipWithError("the filter kept no records");
        return;
    }
    qsizetype n = 0;
    for (auto _ : state) {
        field->setText(texts[n++ % texts.size()]);
        QCoreApplication::processEvents();
        tree->viewport()->repaint();
    }
}
BENCHMARK(BM_FilterKeystrokeInDock)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Peer_SortFilterProxy(benchmark::State& state) {
    editor::RecordBrowserModel model;
    model.setFiles(browsedFiles());
    QSortFilterProxyModel proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&model);
    const QStringList texts = keystrokes(static_cast<int>(state.range(0)), true);
    qsizetype n = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(texts[n++ % texts.size()]);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_Peer_SortFilterProxy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
