// The code conversion window's work on a 100 MB BIG5 text file: open, detect, show, convert to
// GBK, save, beside `iconv -f BIG5 -t GBK` followed by `sync` of its output (the window's save
// is synced too) on the same file in the same run; and the simplified/traditional conversion
// on one thread and on every core.
//
//   build/bench/velmo_bench_conversion --benchmark_repetitions=3
//   --benchmark_enable_random_interleaving=true
//
// Each run also starts one open-convert-save (and one iconv) in a child process of its own and
// reports that child's peak resident memory, beside the file's size.

#include "CodeConversionDialog.h"
#include "ConversionDocument.h"
#include "EditorFiles.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmo::editor::ConversionDocument;
using velmo::editor::TextEncoding;
using velmo::encoding::TextConversion;
using Clock = std::chrono::steady_clock;

// Record-like lines of common characters (all of them in both pages).
const char* const kWords[] = {"\xA4\xA4", "\xA4\xE5", "\xC3\xF6", "\xA6\x48", "\xAC\xB0",
                              "\xA4\x48", "\xA6\xE6", "\xAE\xD1", "\xB0\xA8", "\xA4\x40"};

std::string recordLines(std::size_t size) {
    std::mt19937 rng(1);
    std::string text;
    text.reserve(size + 64);
    for (int n = 0; text.size() < size; ++n) {
        text += "NAME=";
        for (int k = 0; k < 20; ++k) {
            text += kWords[rng() % 10];
        }
        text += "\r\nSEQUENCE=" + std::to_string(n) + "\r\n";
    }
    return text;
}

fs::path inputFile() {
    return fs::temp_directory_path() / "velmo-bench-100mb-big5.txt";
}

// Made once per run, removed at its end.
void makeInputFile() {
    static const bool made = [] {
        std::ofstream(inputFile(), std::ios::binary) << recordLines(100u << 20);
        std::atexit([] { fs::remove(inputFile()); });
        return true;
    }();
    (void)made;
}

fs::path outputFile() {
    return fs::temp_directory_path() / "velmo-bench-out.txt";
}

// Seconds of each step of one open-convert-save.
struct Steps {
    double read = 0, detect = 0, display = 0, convert = 0, write = 0, sync = 0;
};

// What the window does, step by step, with the same calls.
Steps openConvertSave() {
    Steps s;
    auto t = Clock::now();
    const auto lap = [&t](double& into) {
        const auto now = Clock::now();
        into += std::chrono::duration<double>(now - t).count();
        t = now;
    };
    ConversionDocument doc;
    QByteArray text = ConversionDocument::textOfFile(
        velmo::editor::readWholeFile(QString::fromStdString(inputFile().string())));
    lap(s.read);
    const velmo::editor::Detection detection = ConversionDocument::detect(text);
    doc.setText(std::move(text), detection.encoding);
    lap(s.detect);
    benchmark::DoNotOptimize(doc.shownText(velmo::dialogs::CodeConversionDialog::kShownWhole));
    lap(s.display);
    if (detection.encoding != TextEncoding::Big5 ||
        doc.convert(TextConversion::Big5ToGbk) != velmo::editor::ConversionOutcome::Changed) {
        throw std::runtime_error("not converted");
    }
    lap(s.convert);
    // editor::writeWholeFile, in two steps: QSaveFile's commit syncs the file, then renames it.
    QSaveFile file(QString::fromStdString(outputFile().string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(doc.bytes()) != doc.bytes().size()) {
        throw std::runtime_error("write failed");
    }
    lap(s.write);
    if (!file.commit()) {
        throw std::runtime_error("commit failed");
    }
    lap(s.sync);
    return s;
}

// Peak resident memory, in MiB, of a fresh process running `argv` (fork and exec: a forked copy of
// this process would inherit its memory, and its thread pool without the threads).
double childPeakMiB(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("child failed");
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

constexpr const char* kOnceArgument = "--open-convert-save-once";

const std::string& iconvCommand() {
    static const std::string command = "iconv -f BIG5 -t GBK " + inputFile().string() + " -o " +
                                       outputFile().string() + " && sync " + outputFile().string();
    return command;
}

void reportSize(benchmark::State& state) {
    const auto size = static_cast<double>(fs::file_size(inputFile()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["file_MiB"] = size / (1 << 20);
}

void BM_ConversionWindow_OpenConvertSave(benchmark::State& state) {
    makeInputFile();
    Steps total;
    for (auto _ : state) {
        const Steps s = openConvertSave();
        total.read += s.read;
        total.detect += s.detect;
        total.display += s.display;
        total.convert += s.convert;
        total.write += s.write;
        total.sync += s.sync;
    }
    using benchmark::Counter;
    const auto avg = [](double v) {
        return Counter(v * 1000.0, Counter::kAvgIterations);
    };
    state.counters["read_ms"] = avg(total.read);
    state.counters["detect_ms"] = avg(total.detect);
    state.counters["display_ms"] = avg(total.display);
    state.counters["convert_ms"] = avg(total.convert);
    state.counters["write_ms"] = avg(total.write);
    state.counters["sync_ms"] = avg(total.sync);
    state.counters["peak_rss_MiB"] = childPeakMiB({"/proc/self/exe", kOnceArgument});
    reportSize(state);
}

void BM_IconvThenSync(benchmark::State& state) {
    makeInputFile();
    for (auto _ : state) {
        if (std::system(iconvCommand().c_str()) != 0) {
            throw std::runtime_error("iconv failed");
        }
    }
    state.counters["peak_rss_MiB"] = childPeakMiB({"/bin/sh", "-c", iconvCommand().c_str()});
    reportSize(state);
}

// 繁 → 简 on 4 MB of traditional text in GBK, on state.range(0) threads.
void BM_ToSimplified(benchmark::State& state) {
    static const QByteArray text = [] {
        const std::string big5 = recordLines(4u << 20);
        ConversionDocument doc;
        doc.setText(QByteArray::fromStdString(big5), TextEncoding::Big5);
        doc.convert(TextConversion::Big5ToGbk);
        return doc.bytes();
    }();
    ConversionDocument::setConversionThreads(static_cast<int>(state.range(0)));
    {
        // Each worker thread loads its OpenCC dictionaries once, on its first piece.
        ConversionDocument warm;
        warm.setText(text, TextEncoding::Gbk);
        (void)warm.convert(TextConversion::TraditionalToSimplified);
    }
    for (auto _ : state) {
        ConversionDocument doc;
        doc.setText(text, TextEncoding::Gbk);
        if (doc.convert(TextConversion::TraditionalToSimplified) ==
            velmo::editor::ConversionOutcome::Stopped) {
            throw std::runtime_error("stopped");
        }
    }
    ConversionDocument::setConversionThreads(0);
    state.SetBytesProcessed(state.iterations() * text.size());
}

BENCHMARK(BM_ConversionWindow_OpenConvertSave)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_IconvThenSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ToSimplified)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == kOnceArgument) {
        openConvertSave(); // the input file is there: the parent made it
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
