// velmo-pack: the pack operations of the editor, for modders' scripts.
#include "CodePage.h"
#include "Layout.h"
#include "OpenPack.h"
#include "PackError.h"
#include "Record.h"
#include "RecordIndex.h"
#include "Save.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace velmo::pack;

constexpr const char* kUsage =
    "usage: velmo-pack [--wait SECONDS] locate PACK\n"
    "       velmo-pack list PACK item\n"
    "       velmo-pack list PACK period K\n"
    "       velmo-pack export PACK item N\n"
    "       velmo-pack export PACK period K N\n"
    "       velmo-pack import PACK item N FILE\n"
    "       velmo-pack import PACK period K N FILE\n"
    "K is a period from 1 to 5, N a record number from 0; names and texts are UTF-8.\n"
    "--wait SECONDS: how long to wait for another program to release the pack (default 10,\n"
    "0 refuses at once).\n"
    "Exit codes: 0 done (an import whose save stands but had a later step fail says so on\n"
    "stderr and still exits 0); 1 refused or failed, the pack unchanged; 2 usage; 3 the pack\n"
    "is held by another program; 4 an import failed and the pack is restored to its old\n"
    "records the next time it is opened.\n";

constexpr int kExitLocked = 3;
constexpr int kExitRestorePending = 4;
// An import file may hold this many times the record's length, for UTF-8 and line breaks.
constexpr std::int64_t kImportSizeFactor = 16;

struct UsageError {};

// A refusal or failure with its one-line reason.
struct Failure {
    std::string reason;
};

long long number(std::string_view text, long long min, long long max) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw UsageError{};
    }
    return value;
}

PackOptions packOptions; // the lock wait, set from --wait

void reportRecoveries(const OpenPack& pack) {
    for (const Recovery& r : pack.recoveries()) {
        std::cerr << "velmo-pack: " << r.message << '\n';
    }
}

PackLayout locate(const std::string& path) {
    OpenPack pack = OpenPack::open(path, Access::Read, packOptions);
    reportRecoveries(pack);
    std::optional<PackLayout> layout = locateDirectory(pack);
    if (!layout) {
        throw Failure{"在数据包 " + displayPath(path) + " 中没有找到目录（" +
                      std::string(kDirectoryMarker) + "）"};
    }
    return *layout;
}

// Which inner file the arguments name, and how many arguments that took.
struct Target {
    bool item = true;
    int period = 0;
    std::size_t used = 1;
};

Target target(std::span<char*> args) {
    if (args.empty()) {
        throw UsageError{};
    }
    const std::string_view kind = args[0];
    if (kind == "item") {
        return {};
    }
    if (kind == "period" && args.size() >= 2) {
        return {false, static_cast<int>(number(args[1], 1, kPeriodCount)), 2};
    }
    throw UsageError{};
}

RecordIndex indexOf(OpenPack& pack, const PackLayout& layout, const Target& t) {
    return t.item ? buildItemIndex(pack, layout.item)
                  : buildPeriodIndex(pack, layout.periods[t.period - 1]);
}

RecordPlace placeOf(const RecordIndex& index, long long n) {
    if (n < 0 || static_cast<std::size_t>(n) >= index.count()) {
        throw Failure{"没有第 " + std::to_string(n) + " 条记录（共 " +
                      std::to_string(index.count()) + " 条）"};
    }
    return index.place(static_cast<std::size_t>(n));
}

int locateCommand(const std::string& path) {
    const PackLayout layout = locate(path);
    std::cout << "item\t" << layout.item.offset << '\t' << layout.item.size << '\n';
    for (int k = 0; k < kPeriodCount; ++k) {
        std::cout << "period" << k + 1 << '\t' << layout.periods[k].offset << '\t'
                  << layout.periods[k].size << '\n';
    }
    return 0;
}

int listCommand(const std::string& path, std::span<char*> args) {
    const Target t = target(args);
    if (args.size() != t.used) {
        throw UsageError{};
    }
    const PackLayout layout = locate(path);
    OpenPack pack = OpenPack::open(path, Access::Read, packOptions);
    const RecordIndex index = indexOf(pack, layout, t);
    for (std::size_t n = 0; n < index.count(); ++n) {
        const RecordPlace place = index.place(n);
        std::cout << n << '\t' << place.offset << '\t' << place.length << '\t'
                  << velmo::encoding::toUtf8(index.names[n]) << '\n';
    }
    return 0;
}

int exportCommand(const std::string& path, std::span<char*> args) {
    const Target t = target(args);
    if (args.size() != t.used + 1) {
        throw UsageError{};
    }
    const long long n = number(args[t.used], 0, 1LL << 40);
    const PackLayout layout = locate(path);
    OpenPack pack = OpenPack::open(path, Access::Read, packOptions);
    const LoadedRecord record = loadRecord(pack, placeOf(indexOf(pack, layout, t), n));
    std::cout << velmo::encoding::toUtf8(record.text);
    return 0;
}

// The file's bytes, refused when there are more than `limit` (only that much is read).
std::string readFile(const std::string& file, std::int64_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw Failure{"无法读取文件 " + displayPath(file)};
    }
    std::string bytes(static_cast<std::size_t>(limit) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        throw Failure{"无法读取文件 " + displayPath(file)};
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (static_cast<std::int64_t>(bytes.size()) > limit) {
        throw Failure{"文件 " + displayPath(file) + " 太大：超过了记录长度的 " +
                      std::to_string(kImportSizeFactor) + " 倍（" + std::to_string(limit) +
                      " 字节），没有导入"};
    }
    return bytes;
}

int importCommand(const std::string& path, std::span<char*> args) {
    const Target t = target(args);
    if (args.size() != t.used + 2) {
        throw UsageError{};
    }
    const long long n = number(args[t.used], 0, 1LL << 40);
    const std::string file = args[t.used + 1];
    const PackLayout layout = locate(path);
    OpenPack pack = OpenPack::open(path, Access::ReadWrite, packOptions);
    const RecordPlace place = placeOf(indexOf(pack, layout, t), n);
    const std::string utf8 =
        readFile(file, kImportSizeFactor * std::max<std::int64_t>(place.length, 1));
    const std::u16string text = velmo::encoding::fromUtf8(utf8);
    if (velmo::encoding::toUtf8(text) != utf8) {
        throw Failure{"文件 " + displayPath(file) + " 不是有效的UTF-8文本"};
    }
    SaveResult result = saveRecord(pack, place, text);
    if (result.refusal) {
        std::string reason = result.refusal->message;
        if (result.refusal->reason == SaveRefusal::Reason::WrongLength) {
            reason += "（记录 " + std::to_string(result.refusal->expectedLength) +
                      " 字节，文本按BIG5为 " + std::to_string(result.refusal->actualLength) +
                      " 字节）";
        }
        throw Failure{reason};
    }
    try {
        pack.close();
    } catch (const PackError& e) {
        if (!result.changed) {
            throw;
        }
        result.warnings.push_back(std::string("记录已保存，但") + e.what());
    }
    for (const std::string& warning : result.warnings) {
        std::cerr << "velmo-pack: 警告：" << warning << '\n';
    }
    return 0;
}

// Takes `--wait SECONDS` out of the arguments.
std::vector<char*> withoutOptions(std::span<char*> args) {
    std::vector<char*> rest;
    long long seconds = 10;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (std::string_view(args[k]) == "--wait") {
            if (k + 1 >= args.size()) {
                throw UsageError{};
            }
            seconds = number(args[++k], 0, 24 * 3600);
        } else {
            rest.push_back(args[k]);
        }
    }
    packOptions.lockWait = std::chrono::seconds(seconds);
    packOptions.onWaiting = [](const std::string& what) {
        std::cerr << "velmo-pack: " << what << '\n';
    };
    return rest;
}

int run(std::span<char*> all) {
    std::vector<char*> kept = withoutOptions(all);
    const std::span<char*> args(kept);
    if (args.size() < 2) {
        throw UsageError{};
    }
    const std::string_view command = args[0];
    const std::string path = args[1];
    const std::span<char*> rest = args.subspan(2);
    if (command == "locate" && rest.empty()) {
        return locateCommand(path);
    }
    if (command == "list") {
        return listCommand(path, rest);
    }
    if (command == "export") {
        return exportCommand(path, rest);
    }
    if (command == "import") {
        return importCommand(path, rest);
    }
    throw UsageError{};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        return run(std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1)));
    } catch (const UsageError&) {
        std::cerr << kUsage;
        return 2;
    } catch (const Failure& f) {
        std::cerr << "velmo-pack: " << f.reason << '\n';
    } catch (const PackLockedError& e) {
        std::cerr << "velmo-pack: " << e.what() << '\n';
        return kExitLocked;
    } catch (const PackRestorePendingError& e) {
        std::cerr << "velmo-pack: " << e.what() << '\n';
        return kExitRestorePending;
    } catch (const std::exception& e) {
        std::cerr << "velmo-pack: " << e.what() << '\n';
    }
    return 1;
}
