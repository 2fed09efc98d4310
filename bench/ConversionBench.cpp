// The code conversion window's work on a 100 MB BIG5 text file: open, convert to GBK, save,
// beside the iconv command on the same file in the same run.
//
//   build/bench/velmo_bench_conversion --benchmark_min_time=3

#include "ConversionDocument.h"
#include "EditorFiles.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using velmo::editor::Conversion;
using velmo::editor::ConversionDocument;

const fs::path& inputFile() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "velmo-bench-100mb-big5.txt";
        // Record-like lines of common characters (all of them in both pages).
        const char* words[] = {"\xA4\xA4", "\xA4\xE5", "\xC3\xF6", "\xA6\x48", "\xAC\xB0",
                               "\xA4\x48", "\xA6\xE6", "\xAE\xD1", "\xB0\xA8", "\xA4\x40"};
        std::mt19937 rng(1);
        std::string text;
        text.reserve(100u << 20);
        for (int n = 0; text.size() < (100u << 20); ++n) {
            text += "NAME=";
            for (int k = 0; k < 20; ++k) {
                text += words[rng() % 10];
            }
            text += "\r\nSEQUENCE=" + std::to_string(n) + "\r\n";
        }
        std::ofstream(p, std::ios::binary) << text;
        std::atexit([] { fs::remove(inputFile()); });
        return p;
    }();
    return path;
}

fs::path outputFile() {
    return fs::temp_directory_path() / "velmo-bench-out.txt";
}

void addPeakMemory(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ConversionWindow_OpenConvertSave(benchmark::State& state) {
    const QString in = QString::fromStdString(inputFile().string());
    const QString out = QString::fromStdString(outputFile().string());
    for (auto _ : state) {
        ConversionDocument doc;
        doc.setText(ConversionDocument::textOfFile(velmo::editor::readWholeFile(in)),
                    velmo::encoding::CodePage::Big5);
        if (!doc.convert(Conversion::Big5ToGbt, [](qint64, qint64) { return true; })) {
            throw std::runtime_error("stopped");
        }
        velmo::editor::writeWholeFile(out, doc.bytes());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(inputFile())));
    addPeakMemory(state);
}

void BM_IconvCommand(benchmark::State& state) {
    const std::string command =
        "iconv -f BIG5 -t GBK " + inputFile().string() + " -o " + outputFile().string();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("iconv failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(inputFile())));
}

BENCHMARK(BM_ConversionWindow_OpenConvertSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
