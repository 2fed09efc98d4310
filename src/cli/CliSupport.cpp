#include "CliSupport.h"

#include "CodePage.h"
#include "Files.h"
#include "Layout.h"
#include "PackError.h"
#include "Plans.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>

namespace velmo::cli {

pack::OpenPack openPack(const Context& context, const std::string& path, pack::Access access) {
    pack::OpenPack pack = pack::OpenPack::open(path, access, context.packOptions);
    for (const pack::Recovery& r : pack.recoveries()) {
        std::cerr << "velmo-pack: " << r.message << '\n';
    }
    return pack;
}

Target parseTarget(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "item") {
        return {"item", 1};
    }
    if (args.size() >= 2 && args[0] == "period") {
        const std::optional<int> k = modding::parseRecordNumber(args[1]);
        if (k && *k >= 1 && *k <= pack::kPeriodCount) {
            return {"period" + args[1], 2};
        }
        throw UsageError("period: K must be a number from 1 to 5, not " + args[1]);
    }
    if (!args.empty() && args[0] != "item" && modding::isInnerFileId(args[0])) {
        return {args[0], 1};
    }
    throw UsageError("expected item, period K or periodK" +
                     (args.empty() ? std::string() : ", not " + args[0]));
}

ChosenRecord chooseRecord(pack::Storage& pack, const std::string& fileId,
                          const std::string& numberOrName) {
    const auto file = modding::innerFileNamed(modding::innerFiles(pack), fileId);
    const pack::RecordIndex index = modding::indexOf(pack, *file);
    const auto chosen = [&](std::size_t n) {
        return ChosenRecord{*file, static_cast<int>(n), index.names[n], index.place(n)};
    };
    if (const std::optional<int> n = modding::parseRecordNumber(numberOrName)) {
        if (static_cast<std::size_t>(*n) >= index.count()) {
            throw Failure(fileId + " 中没有第 " + numberOrName + " 条记录（共 " +
                          std::to_string(index.count()) + " 条，从 0 起）");
        }
        return chosen(static_cast<std::size_t>(*n));
    }
    const std::u16string name = encoding::fromUtf8(numberOrName);
    std::vector<std::size_t> exact;
    std::vector<std::size_t> close;
    for (std::size_t n = 0; n < index.count(); ++n) {
        if (index.names[n] == name) {
            exact.push_back(n);
        } else if (!name.empty() && index.names[n].find(name) != std::u16string::npos) {
            close.push_back(n);
        }
    }
    if (exact.size() == 1) {
        return chosen(exact.front());
    }
    const auto listed = [&](const std::vector<std::size_t>& numbers) {
        std::string text;
        const std::size_t shown = std::min<std::size_t>(numbers.size(), 10);
        for (std::size_t k = 0; k < shown; ++k) {
            text += (k > 0 ? "、" : "") + std::to_string(numbers[k]) + " " +
                    encoding::toUtf8(index.names[numbers[k]]);
        }
        if (numbers.size() > shown) {
            text += " 等 " + std::to_string(numbers.size()) + " 条";
        }
        return text;
    };
    if (exact.size() > 1) {
        throw Failure(fileId + " 中有 " + std::to_string(exact.size()) + " 条记录名为“" +
                      numberOrName + "”：" + listed(exact) + "；请用编号指定");
    }
    if (!close.empty()) {
        throw Failure(fileId + " 中没有名为“" + numberOrName + "”的记录；名字相近的有：" +
                      listed(close));
    }
    throw Failure(fileId + " 中没有名为“" + numberOrName +
                  "”的记录（velmo-pack list 列出全部名字）");
}

std::string inputName(const std::string& name) {
    return name == "-" ? std::string("标准输入") : pack::displayPath(name);
}

std::string readInput(const std::string& name, std::int64_t limit) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file) {
            throw Failure("无法读取文件 " + inputName(name));
        }
        in = &file;
    }
    // Read in pieces, so that memory follows what the input holds rather than the limit.
    std::string bytes;
    std::array<char, 1 << 16> piece{};
    while (static_cast<std::int64_t>(bytes.size()) <= limit && *in) {
        const auto want = static_cast<std::streamsize>(
            std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()),
                                   limit + 1 - static_cast<std::int64_t>(bytes.size())));
        in->read(piece.data(), want);
        bytes.append(piece.data(), static_cast<std::size_t>(in->gcount()));
    }
    if (in->bad()) {
        throw Failure("无法读取文件 " + inputName(name));
    }
    if (static_cast<std::int64_t>(bytes.size()) > limit) {
        throw Failure(inputName(name) + " 太大：超过了 " + std::to_string(limit) +
                      " 字节，没有读入");
    }
    return bytes;
}

void writeOutput(const std::string& name, std::string_view bytes) {
    if (name.empty() || name == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) {
            throw Failure("无法写入标准输出");
        }
        return;
    }
    try {
        records::writeWholeFile(name, bytes);
    } catch (const records::FileError& e) {
        throw Failure(e.what());
    }
}

void addFitOption(CLI::App& command, std::string& fit) {
    command
        .add_option("--fit", fit,
                    "fit each text to its record's length by padding or trimming the filler at "
                    "the end of the line KEY=... (CHAR: the filler; else the value's own "
                    "trailing filler, or a space)")
        ->type_name("KEY[:CHAR]")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                return modding::parseFitRequest(value)
                           ? std::string()
                           : "--fit takes KEY or KEY:CHAR (CHAR one visible ASCII character or a "
                             "space), not " +
                                 value;
            },
            ""));
}

void printRow(const std::vector<std::string>& fields) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::cout << (k > 0 ? "\t" : "") << fields[k];
    }
    std::cout << '\n';
}

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        std::cerr << "velmo-pack: 警告：" << warning << '\n';
    }
}

void closeAfterSave(pack::OpenPack& pack, bool written, std::vector<std::string>& warnings) {
    try {
        pack.close();
    } catch (const pack::PackError& e) {
        if (!written) {
            throw;
        }
        warnings.push_back(std::string("记录已保存，但") + e.what());
    }
}

} // namespace velmo::cli
