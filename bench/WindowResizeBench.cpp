// The main window following a resize as the user drags its edge: the window, a pack open and a
// record in the editor, resized between 1280 × 900 and 1600 × 1000 and painted whole (offscreen).
// Goal: 16 ms, one frame. Beside it, painting the window at one size, the least a frame costs.
//
//   build/bench/velmo_bench_windowresize --benchmark_repetitions=3

#include "FixturePack.h"
#include "MainWindow.h"
#include "Prompts.h"
#include "ScratchFolder.h"
#include "Settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QSize>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace velmo;

constexpr char kScratchStem[] = "velmo-bench-windowresize";

// A window with the fixture pack open and its first item in the editor.
struct Window {
    ui::DesktopPrompts prompts;
    settings::Settings stored;
    std::unique_ptr<shell::MainWindow> form;

    Window() {
        const fs::path folder = velmo::bench::scratchFolder<kScratchStem>();
        const fs::path pack = folder / "resize.pak";
        (void)fixture::writeFixturePack(pack, {});
        form = std::make_unique<shell::MainWindow>(
            stored, settings::SettingsFile(QString::fromStdString((folder / "velmo.ini").string())),
            prompts);
        form->resize(1280, 900);
        form->show();
        form->openPack(QString::fromStdString(pack.string()));
        if (auto* items = form->findChild<QComboBox*>(QStringLiteral("ComboBox1"))) {
            emit items->activated(0);
        }
        QCoreApplication::processEvents();
    }
};

void BM_ResizeAndPaint(benchmark::State& state) {
    Window w;
    const QSize sizes[] = {{1600, 1000}, {1280, 900}};
    std::size_t next = 0;
    for (auto _ : state) {
        w.form->resize(sizes[next]);
        // The layouts follow (their requests are posted events), then every widget paints.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.form->grab());
        next = 1 - next;
    }
}
BENCHMARK(BM_ResizeAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Peer_PaintAtOneSize(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.form->grab());
    }
}
BENCHMARK(BM_Peer_PaintAtOneSize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
