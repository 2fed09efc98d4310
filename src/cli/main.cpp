// velmo-pack: the pack operations of the editor, for modders' scripts.
#include "CodePage.h"
#include "Layout.h"
#include "OpenPack.h"
#include "PackError.h"
#include "Record.h"
#include "RecordIndex.h"
#include "Save.h"

#include <charconv>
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
    "usage: velmo-pack locate PACK\n"
    "       velmo-pack list PACK item\n"
    "       velmo-pack list PACK period K\n"
    "       velmo-pack export PACK item N\n"
    "       velmo-pack export PACK period K N\n"
    "       velmo-pack import PACK item N FILE\n"
    "       velmo-pack import PACK period K N FILE\n"
    "K is a period from 1 to 5, N a record number from 0; names and texts are UTF-8.\n";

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

void reportRecoveries(const OpenPack& pack) {
    for (const Recovery& r : pack.recoveries()) {
        std::cerr << "velmo-pack: " << r.message << '\n';
    }
}

PackLayout locate(const std::string& path) {
    OpenPack pack = OpenPack::open(path, Access::Read);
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
    OpenPack pack = OpenPack::open(path, Access::Read);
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
    OpenPack pack = OpenPack::open(path, Access::Read);
    const LoadedRecord record = loadRecord(pack, placeOf(indexOf(pack, layout, t), n));
    std::cout << velmo::encoding::toUtf8(record.text);
    return 0;
}

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw Failure{"无法读取文件 " + displayPath(file)};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int importCommand(const std::string& path, std::span<char*> args) {
    const Target t = target(args);
    if (args.size() != t.used + 2) {
        throw UsageError{};
    }
    const long long n = number(args[t.used], 0, 1LL << 40);
    const std::string utf8 = readFile(args[t.used + 1]);
    const std::u16string text = velmo::encoding::fromUtf8(utf8);
    if (velmo::encoding::toUtf8(text) != utf8) {
        throw Failure{"文件 " + displayPath(args[t.used + 1]) + " 不是有效的UTF-8文本"};
    }
    const PackLayout layout = locate(path);
    OpenPack pack = OpenPack::open(path, Access::ReadWrite);
    const RecordPlace place = placeOf(indexOf(pack, layout, t), n);
    const SaveResult result = saveRecord(pack, place, text);
    if (result.refusal) {
        std::string reason = result.refusal->message;
        if (result.refusal->reason == SaveRefusal::Reason::WrongLength) {
            reason += "（记录 " + std::to_string(result.refusal->expectedLength) +
                      " 字节，文本按BIG5为 " + std::to_string(result.refusal->actualLength) +
                      " 字节）";
        }
        throw Failure{reason};
    }
    pack.close();
    return 0;
}

int run(std::span<char*> args) {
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
    try {
        return run(std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1)));
    } catch (const UsageError&) {
        std::cerr << kUsage;
        return 2;
    } catch (const Failure& f) {
        std::cerr << "velmo-pack: " << f.reason << '\n';
    } catch (const std::exception& e) {
        std::cerr << "velmo-pack: " << e.what() << '\n';
    }
    return 1;
}
