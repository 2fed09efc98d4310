#include "LengthFitting.h"

#include "CodePage.h"
#include "LineBreaks.h"
#include "Save.h"

#include <QCoreApplication>
#include <string_view>
#include <vector>

namespace velmo::editor {
namespace {

using encoding::CodePage;

// The pack's own wrong-length message, so that the user interface can translate it.
constexpr const char* kWrongLength =
    QT_TRANSLATE_NOOP("velmo::editor::LengthFitting", "数据长度不正确");
static_assert(std::string_view(kWrongLength) == pack::kWrongLengthMessage);

constexpr std::u16string_view kBreak = u"\r\n";

struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0; // before the line break
};

std::vector<LineSpan> linesOf(std::u16string_view text) {
    std::vector<LineSpan> lines;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t br = text.find(kBreak, begin);
        if (br == std::u16string_view::npos) {
            lines.push_back({begin, text.size()});
            return lines;
        }
        lines.push_back({begin, br});
        begin = br + kBreak.size();
    }
}

// The filler that ends `value`, when there is one: spaces, or a run of at least two of one ASCII
// punctuation character ("--", "**"). A single "." or "]" ends a value, it does not fill it.
std::optional<char16_t> trailingFiller(std::u16string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    const char16_t c = value.back();
    const bool punctuation = c > 0x20 && c < 0x7F && !(c >= u'0' && c <= u'9') &&
                             !(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z');
    if (c == u' ' || (punctuation && value.size() >= 2 && value[value.size() - 2] == c)) {
        return c;
    }
    return std::nullopt;
}

Fitting refused(std::u16string_view text, const QString& message, std::int64_t unremovable = 0) {
    return {std::u16string(text), message.toStdString(), unremovable};
}

QString shownFiller(char c) {
    return c == ' ' ? QCoreApplication::translate("velmo::editor::LengthFitting", "空格")
                    : QCoreApplication::translate("velmo::editor::LengthFitting", "“%1”")
                          .arg(QChar::fromLatin1(c));
}

} // namespace

std::int64_t big5Length(std::u16string_view crlfText) {
    return static_cast<std::int64_t>(encoding::encode(CodePage::Big5, crlfText).bytes.size());
}

Fitting fitLine(std::u16string_view text, std::size_t line, std::int64_t recordLength,
                std::optional<char> filler) {
    const std::vector<LineSpan> lines = linesOf(text);
    if (line >= lines.size()) {
        return refused(text, QCoreApplication::translate("velmo::editor::LengthFitting",
                                                         "没有第 %1 行，不能补齐长度")
                                 .arg(line + 1));
    }
    if (filler && (*filler < 0x20 || *filler > 0x7E)) {
        return refused(text,
                       QCoreApplication::translate("velmo::editor::LengthFitting",
                                                   "填充字符必须是一个可见的ASCII字符或空格"));
    }
    const encoding::Encoded big5 = encoding::encode(CodePage::Big5, text);
    if (!big5.complete()) {
        return refused(text,
                       QCoreApplication::translate("velmo::editor::LengthFitting",
                                                   "文本中有BIG5没有的字符，不能补齐长度：%1")
                           .arg(QString::fromStdString(encoding::describeUnheld(big5.unheld))));
    }
    const LineSpan span = lines[line];
    const std::u16string_view lineText = text.substr(span.begin, span.end - span.begin);
    if (line == 0 && lineText.starts_with(u'[')) {
        return refused(text,
                       QCoreApplication::translate("velmo::editor::LengthFitting",
                                                   "第 1 行是记录的开头，不能在这一行补齐长度"));
    }
    const std::size_t equals = lineText.find(u'=');
    const std::size_t valueBegin =
        span.begin + (equals == std::u16string_view::npos ? 0 : equals + 1);

    char fill = ' ';
    if (filler) {
        fill = *filler;
    } else if (const auto found = trailingFiller(text.substr(valueBegin, span.end - valueBegin))) {
        fill = static_cast<char>(*found);
    }
    std::size_t run = 0;
    while (span.end - run > valueBegin && text[span.end - run - 1] == static_cast<char16_t>(fill)) {
        ++run;
    }

    const std::int64_t excess = static_cast<std::int64_t>(big5.bytes.size()) - recordLength;
    std::u16string fitted(text);
    if (excess < 0) {
        fitted.insert(span.end, static_cast<std::size_t>(-excess), static_cast<char16_t>(fill));
    } else if (excess > 0) {
        if (static_cast<std::int64_t>(run) < excess) {
            const std::int64_t left = excess - static_cast<std::int64_t>(run);
            return refused(
                text,
                QCoreApplication::translate("velmo::editor::LengthFitting",
                                            "多出 %1 字节，但第 %2 行末尾只有 %3 个填充字符（%4），"
                                            "还有 %5 字节无法去掉")
                    .arg(QString::number(excess), QString::number(line + 1), QString::number(run),
                         shownFiller(fill), QString::number(left)),
                left);
        }
        fitted.erase(span.end - static_cast<std::size_t>(excess), static_cast<std::size_t>(excess));
    }
    return {std::move(fitted), {}, 0};
}

Fitting fitKey(std::u16string_view text, std::u16string_view key, std::int64_t recordLength,
               std::optional<char> filler) {
    const std::vector<LineSpan> lines = linesOf(text);
    std::vector<std::size_t> holders;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::u16string_view lineText =
            text.substr(lines[n].begin, lines[n].end - lines[n].begin);
        if (lineText.size() > key.size() && lineText.starts_with(key) &&
            lineText[key.size()] == u'=') {
            holders.push_back(n);
        }
    }
    const QString shownKey = QString::fromStdU16String(std::u16string(key));
    if (holders.empty()) {
        return refused(text, QCoreApplication::translate("velmo::editor::LengthFitting",
                                                         "记录中没有“%1=”这一行，不能补齐长度")
                                 .arg(shownKey));
    }
    if (holders.size() > 1) {
        return refused(
            text,
            QCoreApplication::translate("velmo::editor::LengthFitting",
                                        "记录中有多行“%1=”（第 %2 行和第 %3 行），不知道补齐哪一行")
                .arg(shownKey, QString::number(holders[0] + 1), QString::number(holders[1] + 1)));
    }
    return fitLine(text, holders.front(), recordLength, filler);
}

EditorFitting fitEditorLine(const QString& shownText, int caretLine, std::int64_t recordLength,
                            std::optional<char> filler) {
    if (caretLine < 0) {
        return {shownText,
                QCoreApplication::translate("velmo::editor::LengthFitting", "光标不在任何一行上")};
    }
    const Fitting fitting = fitLine(storedText(shownText).toStdU16String(),
                                    static_cast<std::size_t>(caretLine), recordLength, filler);
    if (!fitting.fitted()) {
        return {shownText, QString::fromStdString(fitting.refusal)};
    }
    return {editorText(QString::fromStdU16String(fitting.text)), {}};
}

std::string lengthDifference(std::int64_t currentLength, std::int64_t recordLength) {
    if (currentLength > recordLength) {
        return QCoreApplication::translate("velmo::editor::LengthFitting", "（多 %1 字节）")
            .arg(currentLength - recordLength)
            .toStdString();
    }
    if (currentLength < recordLength) {
        return QCoreApplication::translate("velmo::editor::LengthFitting", "（少 %1 字节）")
            .arg(recordLength - currentLength)
            .toStdString();
    }
    return {};
}

QString currentLengthLabel(std::int64_t currentLength, std::int64_t recordLength) {
    return QCoreApplication::translate("velmo::editor::LengthFitting", "当前长度：%1")
               .arg(currentLength) +
           QString::fromStdString(lengthDifference(currentLength, recordLength));
}

std::string wrongLengthMessage(std::int64_t currentLength, std::int64_t recordLength) {
    return QCoreApplication::translate("velmo::editor::LengthFitting",
                                       "%1：记录 %2 字节，文本 %3 字节")
               .arg(QCoreApplication::translate("velmo::editor::LengthFitting", kWrongLength),
                    QString::number(recordLength), QString::number(currentLength))
               .toStdString() +
           lengthDifference(currentLength, recordLength);
}

} // namespace velmo::editor
