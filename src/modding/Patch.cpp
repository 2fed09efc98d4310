#include "Patch.h"

#include "CodePage.h"
#include "ExportFolder.h"
#include "ModdingError.h"
#include "NumberedLines.h"
#include "PackRecords.h"

namespace velmo::modding {
namespace {

constexpr std::string_view kRecord = "record ";
constexpr std::string_view kName = "name ";
constexpr std::string_view kOldSha = "old-sha256 ";
constexpr std::string_view kTextLine = "| ";
constexpr std::string_view kNoBreak = "\\ no line break";
constexpr std::string_view kZeroBytes = "\\ zero bytes ";
constexpr std::string_view kEnd = "end";

std::string_view field(NumberedLines& lines, std::string_view key) {
    if (lines.atEnd()) {
        throw lines.error("补丁在记录块中间结束了");
    }
    std::string_view line = lines.next();
    if (line == key.substr(0, key.size() - 1)) {
        return {}; // an empty value whose trailing space an editor took away
    }
    if (!line.starts_with(key)) {
        throw lines.error("这里应是“" + std::string(key) + "…”一行");
    }
    line.remove_prefix(key.size());
    return line;
}

PatchRecord block(NumberedLines& lines, std::string_view recordLine) {
    PatchRecord record;
    const std::size_t space = recordLine.find(' ');
    const std::string_view numberText =
        space == std::string_view::npos ? std::string_view{} : recordLine.substr(space + 1);
    record.file = std::string(recordLine.substr(0, space));
    const std::optional<int> number = parseRecordNumber(numberText);
    if (!isInnerFileId(record.file) || !number) {
        throw lines.error("“record”后应是 item 或 period1 至 period5，再是从 0 起的记录编号");
    }
    record.number = *number;
    record.name = encoding::fromUtf8(field(lines, kName));
    record.oldSha256 = std::string(field(lines, kOldSha));
    if (!isSha256Hex(record.oldSha256)) {
        throw lines.error("old-sha256 应为 64 个小写十六进制数字");
    }
    std::string text;
    bool noBreak = false;
    std::optional<int> zeros;
    for (;;) {
        if (lines.atEnd()) {
            throw lines.error("记录块没有以“end”结束");
        }
        const std::string_view line = lines.next();
        if (line == kEnd) {
            break;
        }
        if (zeros) {
            throw lines.error("“\\ zero bytes”之后应是“end”");
        }
        if (line.starts_with(kZeroBytes)) {
            zeros = parseRecordNumber(line.substr(kZeroBytes.size()));
            if (!zeros || *zeros == 0) {
                throw lines.error("“\\ zero bytes”后应是零字节的个数");
            }
        } else if (noBreak) {
            throw lines.error("“\\ no line break”之后应是“end”");
        } else if (line == kNoBreak) {
            if (text.empty()) {
                throw lines.error("“\\ no line break”之前没有文本行");
            }
            text.resize(text.size() - 2);
            noBreak = true;
        } else if (line.starts_with(kTextLine) || line == "|") {
            // "|" alone: an empty line whose trailing space an editor took away.
            text += line.substr(std::min(line.size(), kTextLine.size()));
            text += "\r\n";
        } else {
            throw lines.error("记录文本的每一行都应以“| ”开头");
        }
    }
    text.append(static_cast<std::size_t>(zeros.value_or(0)), '\0');
    record.newText = encoding::fromUtf8(text);
    return record;
}

} // namespace

std::string writePatch(const std::vector<PatchRecord>& records) {
    std::string out = std::string(kPatchHeader) + "\n";
    for (const PatchRecord& r : records) {
        out += "\n" + std::string(kRecord) + r.file + " " + std::to_string(r.number) + "\n";
        out += std::string(kName) + encoding::toUtf8(r.name) + "\n";
        out += std::string(kOldSha) + r.oldSha256 + "\n";
        // Zero bytes can only end a record (the zero padding of an inner file's last record).
        const std::size_t firstZero = std::min(r.newText.find(u'\0'), r.newText.size());
        if (r.newText.find_first_not_of(u'\0', firstZero) != std::u16string::npos) {
            throw ModdingError("记录 " + r.file + " " + std::to_string(r.number) +
                               " 的文本中间有空字符，补丁无法记下它");
        }
        const std::string text =
            encoding::toUtf8(std::u16string_view(r.newText).substr(0, firstZero));
        std::size_t begin = 0;
        while (begin < text.size()) {
            const std::size_t br = text.find("\r\n", begin);
            const std::size_t end = br == std::string::npos ? text.size() : br;
            out += std::string(kTextLine) + text.substr(begin, end - begin) + "\n";
            if (br == std::string::npos) {
                out += std::string(kNoBreak) + "\n";
                break;
            }
            begin = br + 2;
        }
        if (firstZero < r.newText.size()) {
            out += std::string(kZeroBytes) + std::to_string(r.newText.size() - firstZero) + "\n";
        }
        out += std::string(kEnd) + "\n";
    }
    return out;
}

std::vector<PatchRecord> parsePatch(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    NumberedLines lines(text, "补丁");
    if (lines.atEnd() || lines.next() != kPatchHeader) {
        throw lines.error("不是补丁文件（第一行应为“" + std::string(kPatchHeader) + "”）");
    }
    std::vector<PatchRecord> records;
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        if (line.empty()) {
            continue;
        }
        if (!line.starts_with(kRecord)) {
            throw lines.error("这里应是“record …”，一个记录块的开头");
        }
        records.push_back(block(lines, line.substr(kRecord.size())));
    }
    return records;
}

std::vector<PatchRecord> diffPacks(pack::Storage& original, pack::Storage& modified) {
    const std::vector<InnerFile> files = innerFiles(original);
    const std::vector<InnerFile> modifiedFiles = innerFiles(modified);
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!(files[f].range == modifiedFiles[f].range)) {
            throw ModdingError("两个数据包中 " + files[f].id +
                               " 的位置或大小不同，无法逐条比较记录");
        }
    }
    std::vector<PatchRecord> records;
    for (const InnerFile& file : files) {
        const pack::RecordIndex index = indexOf(original, file);
        SequentialReader originalReader(original, file.range.end());
        SequentialReader modifiedReader(modified, file.range.end());
        for (std::size_t n = 0; n < index.count(); ++n) {
            const pack::RecordPlace place = index.place(n);
            const auto length = static_cast<std::size_t>(place.length);
            const std::string_view oldBytes = originalReader.read(place.offset, length);
            const std::string_view newBytes = modifiedReader.read(place.offset, length);
            if (oldBytes == newBytes) {
                continue;
            }
            // Text, then perhaps the zero bytes that pad an inner file's last record.
            const std::size_t firstZero = std::min(newBytes.find('\0'), newBytes.size());
            const std::string_view text = newBytes.substr(0, firstZero);
            if (newBytes.find_first_not_of('\0', firstZero) != std::string_view::npos ||
                !encoding::isTextAsShown(text) ||
                !encoding::survivesRoundTrip(encoding::CodePage::Big5, text)) {
                throw ModdingError("记录 " + file.id + " " + std::to_string(n) + "（" +
                                   encoding::toUtf8(index.names[n]) +
                                   "）的新内容中间有空字节，或有单独的回车或换行，或不是有效的"
                                   "BIG5，补丁无法准确记下它");
            }
            std::u16string newText = encoding::decode(encoding::CodePage::Big5, text);
            newText.append(newBytes.size() - firstZero, u'\0');
            records.push_back({file.id, static_cast<int>(n), index.names[n], sha256Hex(oldBytes),
                               std::move(newText)});
        }
    }
    return records;
}

} // namespace velmo::modding
