#include "ConversionDocument.h"

#include "ChineseForms.h"
#include "EditorFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmo::editor {
namespace {

using encoding::CodePage;
using encoding::Substitutes;
using encoding::TextConversion;

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Pieces end after a line break: no character and no phrase spans two of them. The
// simplified/traditional mapping is slow, so its pieces are small to keep progress moving.
constexpr qint64 kPageConversionPiece = 2 << 20;
constexpr qint64 kFormConversionPiece = 128 << 10;

std::atomic<int> conversionThreads{0};

// The workers keep their threads, and so their OpenCC converters, between conversions: one pool
// for each number of threads asked for (a pool shrunk and grown again would start new threads,
// each loading its dictionaries afresh, tens of milliseconds).
QThreadPool& workers() {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<QThreadPool>> pools;
    const int wanted =
        conversionThreads > 0 ? conversionThreads.load() : QThread::idealThreadCount();
    const std::lock_guard<std::mutex> hold(lock);
    auto& pool = pools[wanted];
    if (!pool) {
        pool = std::make_unique<QThreadPool>();
        pool->setExpiryTimeout(-1);
        pool->setMaxThreadCount(wanted);
    }
    return *pool;
}

// Runs work(k) for k in [0, count) on the pool's threads and waits. The calling thread only
// waits: QtConcurrent's blocking map also works in the calling thread, so that "one thread"
// measured as two, and the calling thread (a different one for each job of the window) loaded
// OpenCC dictionaries of its own (tens of milliseconds) each time.
template <class Work> void onWorkers(QThreadPool& pool, std::size_t count, const Work& work) {
    QSemaphore finished;
    std::vector<std::exception_ptr> errors(count);
    for (std::size_t k = 0; k < count; ++k) {
        pool.start([&, k] {
            try {
                work(k);
            } catch (...) {
                errors[k] = std::current_exception();
            }
            finished.release();
        });
    }
    finished.acquire(static_cast<int>(count));
    for (const std::exception_ptr& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

CodePage pageOf(TextEncoding e) {
    return e == TextEncoding::Big5 ? CodePage::Big5 : CodePage::Gbk;
}

struct Piece {
    std::string bytes;
    Substitutes substitutes;
};

// One piece through one conversion; runs on a worker thread.
Piece convertPiece(TextConversion c, TextEncoding from, const QByteArray& in) {
    const std::string_view bytes = view(in);
    Piece out;
    if (from == TextEncoding::Utf8) {
        // Malformed UTF-8 becomes U+FFFD first, counted as a substitute.
        const std::u16string text = encoding::fromUtf8(bytes);
        for (const char16_t u : text) {
            if (u == 0xFFFD) {
                out.substitutes.add(U'\uFFFD');
            }
        }
        if (c == TextConversion::GbkToBig5) {
            encoding::Encoded big5 = encoding::encode(CodePage::Big5, text);
            for (const auto& unheld : big5.unheld) {
                out.substitutes.add(unheld.character);
            }
            out.bytes = std::move(big5.bytes);
            return out;
        }
        const std::string clean = encoding::toUtf8(text);
        out.bytes = c == TextConversion::TraditionalToSimplified
                        ? encoding::detail::toSimplifiedUtf8(clean)
                        : encoding::detail::toTraditionalUtf8(clean);
        return out;
    }
    if (from == TextEncoding::Big5 && (c == TextConversion::TraditionalToSimplified ||
                                       c == TextConversion::SimplifiedToTraditional)) {
        // GBK holds both forms: the BIG5 text becomes GBK first.
        const std::string gbk =
            encoding::convert(TextConversion::Big5ToGbk, bytes, out.substitutes);
        out.bytes = encoding::convert(c, gbk, out.substitutes);
        return out;
    }
    out.bytes = encoding::convert(c, bytes, out.substitutes);
    return out;
}

// Reads a file in pieces that end after a line break (or at its end).
class PieceReader {
public:
    PieceReader(QIODevice& file, qint64 piece) : file_(file), piece_(piece) {}

    [[nodiscard]] bool atEnd() const { return carry_.isEmpty() && file_.atEnd(); }

    QByteArray next() {
        QByteArray bytes = std::move(carry_);
        carry_ = {};
        bytes += file_.read(piece_);
        if (file_.atEnd()) {
            return bytes;
        }
        const auto kept =
            static_cast<qsizetype>(encoding::throughLastLineBreak(view(bytes)).size());
        carry_ = bytes.mid(kept);
        bytes.truncate(kept);
        return bytes;
    }

private:
    QIODevice& file_;
    qint64 piece_;
    QByteArray carry_;
};

// `what` comes marked for translation.
// The sentence is the window's own, already in its language: the phrase holds it as it stands.
[[noreturn]] void throwFileError(const QFileDevice& file, const char* what) {
    throw FileError(
        {messages::kAsItStands,
         {QCoreApplication::translate("velmo::editor::ConversionDocument", "%1 %2：%3")
              .arg(QCoreApplication::translate("velmo::editor::ConversionDocument", what),
                   QDir::toNativeSeparators(file.fileName()), file.errorString())
              .toStdString()}});
}

// `bytes` with every line break (CR LF, or a lone CR or LF) made `lineBreak`. Safe on BIG5, GBK
// and UTF-8 alike: neither byte is ever part of a multi-byte character.
QByteArray withLineBreaks(const QByteArray& bytes, QByteArrayView lineBreak) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype br = i;
        while (br < size && data[br] != '\r' && data[br] != '\n') {
            ++br;
        }
        out.append(data + i, br - i);
        if (br == size) {
            break;
        }
        out.append(lineBreak);
        i = br + (data[br] == '\r' && br + 1 < size && data[br + 1] == '\n' ? 2 : 1);
    }
    return out;
}

QByteArray readBack(QTemporaryFile& file) {
    if (!file.seek(0)) {
        throwFileError(file,
                       QT_TRANSLATE_NOOP("velmo::editor::ConversionDocument", "无法读取临时文件"));
    }
    QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        throwFileError(file,
                       QT_TRANSLATE_NOOP("velmo::editor::ConversionDocument", "无法读取临时文件"));
    }
    return bytes;
}

std::shared_ptr<QTemporaryFile> fileHolding(const QByteArray& bytes) {
    auto file =
        std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velmo-undo-XXXXXX"));
    if (!file->open()) {
        throwFileError(*file,
                       QT_TRANSLATE_NOOP("velmo::editor::ConversionDocument", "无法建立临时文件"));
    }
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        throwFileError(*file,
                       QT_TRANSLATE_NOOP("velmo::editor::ConversionDocument", "无法写入临时文件"));
    }
    return file;
}

// The detector's confidence below which the page is chosen by the characters it reads as.
constexpr int kSureOfPage = 50;

// The two-byte characters of `bytes` outside the page's everyday ones: GB2312 for GBK (GBK's
// own additions are rare forms), its symbols and frequently used characters (0xA140-0xC67E) for
// BIG5.
std::size_t rareCharacters(CodePage page, const QByteArray& bytes) {
    std::size_t rare = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = std::min<qsizetype>(bytes.size(), 64 << 10);
    for (qsizetype i = 0; i + 1 < size; ++i) {
        const unsigned lead = data[i];
        if (lead < 0x81) {
            continue;
        }
        const unsigned trail = data[i + 1];
        const unsigned code = lead << 8 | trail;
        const bool everyday = page == CodePage::Gbk
                                  ? lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail != 0xFF
                                  : code >= 0xA140 && code <= 0xC67E;
        rare += everyday ? 0 : 1;
        ++i;
    }
    return rare;
}

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

QString encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Big5:
        return QStringLiteral("BIG5");
    case TextEncoding::Gbk:
        return QStringLiteral("GBK");
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    }
    return {};
}

ConversionDocument::ConversionDocument() = default;
ConversionDocument::~ConversionDocument() = default;
ConversionDocument::ConversionDocument(ConversionDocument&&) noexcept = default;
ConversionDocument& ConversionDocument::operator=(ConversionDocument&&) noexcept = default;

QByteArray ConversionDocument::textOfFile(const QByteArray& fileBytes) {
    // A file without a zero byte is taken as it is, not copied.
    const qsizetype zero = fileBytes.indexOf('\0');
    return zero < 0 ? fileBytes : fileBytes.left(zero);
}

LineEnding ConversionDocument::lineEndingOf(const QByteArray& bytes) {
    qsizetype crLf = 0;
    bool lf = false;
    for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1)) {
        if (at > 0 && bytes[at - 1] == '\r') {
            ++crLf;
        } else {
            lf = true;
        }
        if (crLf > 0 && lf) {
            return LineEnding::Mixed;
        }
    }
    if (bytes.count('\r') != crLf) { // a lone carriage return
        return LineEnding::Mixed;
    }
    return lf ? LineEnding::Lf : LineEnding::CrLf;
}

Detection ConversionDocument::detect(const QByteArray& bytes) {
    using encoding::TextCharset;
    encoding::Detection d = encoding::detectCharset(view(bytes));
    // A short text gives the detector too little to go on ("NAME=張角" reads as GBK too, as a
    // rare character and a pinyin letter): the page in which it reads as everyday characters
    // is the likelier one.
    if ((d.charset == TextCharset::Gbk || d.charset == TextCharset::Big5) &&
        d.confidence < kSureOfPage) {
        const std::size_t big5 = rareCharacters(CodePage::Big5, bytes);
        const std::size_t gbk = rareCharacters(CodePage::Gbk, bytes);
        if (big5 != gbk) {
            d.charset = big5 < gbk ? TextCharset::Big5 : TextCharset::Gbk;
        }
    }
    switch (d.charset) {
    case TextCharset::Ascii:
        // Plain ASCII reads the same in every encoding here; GBK is the program's own.
        return {TextEncoding::Gbk, QStringLiteral("ASCII"), d.confidence};
    case TextCharset::Utf8:
        return {TextEncoding::Utf8, encodingName(TextEncoding::Utf8), d.confidence};
    case TextCharset::Big5:
        return {TextEncoding::Big5, encodingName(TextEncoding::Big5), d.confidence};
    case TextCharset::Gbk:
        return {TextEncoding::Gbk, encodingName(TextEncoding::Gbk), d.confidence};
    }
    return {TextEncoding::Gbk, encodingName(TextEncoding::Gbk), 0};
}

TextEncoding ConversionDocument::sourceEncoding(TextConversion conversion, TextEncoding current) {
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return current == TextEncoding::Utf8 ? TextEncoding::Utf8 : TextEncoding::Gbk;
    case TextConversion::Big5ToGbk:
        return TextEncoding::Big5;
    case TextConversion::TraditionalToSimplified:
    case TextConversion::SimplifiedToTraditional:
        return current;
    }
    return current;
}

TextEncoding ConversionDocument::resultEncoding(TextConversion conversion, TextEncoding current) {
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return TextEncoding::Big5;
    case TextConversion::Big5ToGbk:
        return TextEncoding::Gbk;
    case TextConversion::TraditionalToSimplified:
    case TextConversion::SimplifiedToTraditional:
        return current == TextEncoding::Big5 ? TextEncoding::Gbk : current;
    }
    return current;
}

void ConversionDocument::setText(QByteArray bytes, TextEncoding encoding) {
    bytes_ = std::move(bytes);
    encoding_ = encoding;
    lineEnding_ = lineEndingOf(bytes_);
    modified_ = false;
    undoSteps_.clear();
    redoSteps_.clear();
    redoBeforeConversion_.reset();
}

void ConversionDocument::setEncoding(TextEncoding encoding) {
    if (encoding != encoding_) {
        pushStep(stepHere(Step::Bytes::Same));
        encoding_ = encoding;
    }
}

void ConversionDocument::markSaved() {
    modified_ = false;
    // Every other step leads to a text that is not on disk.
    for (std::vector<Step>* steps : {&undoSteps_, &redoSteps_}) {
        for (Step& step : *steps) {
            step.modified = true;
        }
    }
    redoBeforeConversion_.reset();
}

void ConversionDocument::setLineEnding(LineEnding ending) {
    if (ending == lineEnding_) {
        return;
    }
    lineEnding_ = ending;
    const QByteArray before = bytes_;
    applyLineEnding();
    if (bytes_ != before) {
        // Every step comes back with these line ends too.
        modified_ = true;
        for (std::vector<Step>* steps : {&undoSteps_, &redoSteps_}) {
            for (Step& step : *steps) {
                step.modified = true;
            }
        }
    }
}

void ConversionDocument::applyLineEnding() {
    if (lineEnding_ == LineEnding::Mixed || lineEndingOf(bytes_) == lineEnding_) {
        return;
    }
    bytes_ = withLineBreaks(bytes_, lineEnding_ == LineEnding::Lf ? QByteArrayView("\n")
                                                                  : QByteArrayView("\r\n"));
}

QString ConversionDocument::shownText(qsizetype limit) const {
    std::string_view shown = view(bytes_);
    if (bytes_.size() > limit) {
        shown = encoding::throughLastLineBreak(shown.substr(0, static_cast<std::size_t>(limit)));
    }
    QString text = encoding_ == TextEncoding::Utf8
                       ? QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()))
                       : QString::fromStdU16String(encoding::decode(pageOf(encoding_), shown));
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString ConversionDocument::takeTypedText(const QString& text) {
    // The typed lines end as the text's did; mixed line ends cannot be told apart any more.
    const LineEnding ending = lineEnding_ == LineEnding::Lf ? LineEnding::Lf : LineEnding::CrLf;
    QByteArray typed;
    if (encoding_ == TextEncoding::Utf8) {
        typed = utf8FileBytes(text, LineEnds::AsShown);
    } else {
        FileBytes inPage = fileBytes(text, pageOf(encoding_), LineEnds::AsShown);
        if (!inPage.refusal.isEmpty()) {
            return inPage.refusal;
        }
        typed = std::move(inPage.bytes);
    }
    pushStep(stepHere(Step::Bytes::File));
    bytes_ = std::move(typed);
    lineEnding_ = ending;
    applyLineEnding();
    modified_ = true;
    return {};
}

QByteArray ConversionDocument::utf8Bytes() const {
    if (encoding_ == TextEncoding::Utf8) {
        return bytes_;
    }
    const std::u16string text = encoding::decode(pageOf(encoding_), view(bytes_));
    return QByteArray::fromStdString(encoding::toUtf8(text));
}

ConversionDocument::Step ConversionDocument::stepHere(Step::Bytes bytes) const {
    Step step;
    step.bytes = bytes;
    step.encoding = encoding_;
    step.modified = modified_;
    if (bytes == Step::Bytes::File) {
        step.file = fileHolding(bytes_);
    }
    return step;
}

void ConversionDocument::pushStep(Step step) {
    undoSteps_.push_back(std::move(step));
    redoSteps_.clear();
    redoBeforeConversion_.reset();
}

ConversionDocument::Step ConversionDocument::go(const Step& step) {
    Step back;
    back.encoding = encoding_;
    back.modified = modified_;
    back.bytes = step.bytes;
    switch (step.bytes) {
    case Step::Bytes::Same:
        break;
    case Step::Bytes::ConvertBack: {
        const auto size = static_cast<std::size_t>(bytes_.size());
        if (encoding::convertPageExactlyInPlace(step.from, step.to, bytes_.data(), size) != size) {
            throw std::logic_error("an exact conversion did not convert back");
        }
        back.from = step.to;
        back.to = step.from;
        break;
    }
    case Step::Bytes::File:
        back.file = fileHolding(bytes_);
        bytes_ = QByteArray();
        bytes_ = readBack(*step.file);
        break;
    }
    encoding_ = step.encoding;
    applyLineEnding();
    modified_ = step.modified;
    return back;
}

void ConversionDocument::undo() {
    if (undoSteps_.empty()) {
        return;
    }
    Step back = go(undoSteps_.back());
    undoSteps_.pop_back();
    redoSteps_.push_back(std::move(back));
    redoBeforeConversion_.reset();
}

void ConversionDocument::redo() {
    if (redoSteps_.empty()) {
        return;
    }
    Step back = go(redoSteps_.back());
    redoSteps_.pop_back();
    undoSteps_.push_back(std::move(back));
    redoBeforeConversion_.reset();
}

void ConversionDocument::dropLastConversion() {
    if (!redoBeforeConversion_ || undoSteps_.empty()) {
        return;
    }
    (void)go(undoSteps_.back());
    undoSteps_.pop_back();
    redoSteps_ = std::move(*redoBeforeConversion_);
    redoBeforeConversion_.reset();
}

ConversionOutcome ConversionDocument::convert(TextConversion conversion, const Progress& progress,
                                              Substitutes* substitutes) {
    if (substitutes != nullptr) {
        *substitutes = {};
    }
    const TextEncoding from = sourceEncoding(conversion, encoding_);
    const TextEncoding to = resultEncoding(conversion, from);
    Step before;
    before.encoding = encoding_;
    before.modified = modified_;
    bool changed = false;
    bool converted = false;
    if ((conversion == TextConversion::Big5ToGbk || conversion == TextConversion::GbkToBig5) &&
        from != TextEncoding::Utf8) {
        // Plain ASCII reads the same in both pages: nothing to convert.
        if (isAscii(bytes_)) {
            converted = true;
        } else {
            bool stopped = false;
            if (convertExactly(pageOf(from), pageOf(to), progress, stopped)) {
                converted = true;
                changed = true;
                before.bytes = Step::Bytes::ConvertBack;
                before.from = pageOf(to);
                before.to = pageOf(from);
            } else if (stopped) {
                return ConversionOutcome::Stopped;
            }
        }
    }
    if (!converted) {
        std::shared_ptr<QTemporaryFile> file;
        if (!convertThroughFile(conversion, from, progress, substitutes, changed, file)) {
            return ConversionOutcome::Stopped;
        }
        before.bytes = changed ? Step::Bytes::File : Step::Bytes::Same;
        before.file = changed ? std::move(file) : nullptr;
    }
    if (!changed && to == encoding_) {
        return ConversionOutcome::Unchanged;
    }
    std::vector<Step> redo = std::move(redoSteps_);
    pushStep(std::move(before));
    redoBeforeConversion_ = std::move(redo);
    encoding_ = to;
    if (changed) {
        modified_ = true;
        return ConversionOutcome::Changed;
    }
    return ConversionOutcome::Unchanged;
}

bool ConversionDocument::convertExactly(CodePage from, CodePage to, const Progress& progress,
                                        bool& stopped) {
    // Measured on 100 MB of BIG5: converting in place needs no second copy of the text and no
    // undo file, which is what keeps open-convert-save within the time and memory of iconv.
    char* data = bytes_.data();
    const qint64 total = bytes_.size();
    struct Range {
        qint64 begin, end, converted;
    };
    std::vector<Range> ranges;
    for (qint64 at = 0; at < total;) {
        qint64 end = std::min(total, at + kPageConversionPiece);
        if (end < total) {
            const qsizetype lineBreak = bytes_.indexOf('\n', end - 1);
            end = lineBreak < 0 ? total : lineBreak + 1;
        }
        ranges.push_back({at, end, 0});
        at = end;
    }
    QThreadPool& pool = workers();
    const auto convertRange = [data, from, to](Range& r) {
        r.converted = static_cast<qint64>(encoding::convertPageExactlyInPlace(
            from, to, data + r.begin, static_cast<std::size_t>(r.end - r.begin)));
    };
    const auto rollBack = [&](std::size_t doneRanges) {
        onWorkers(pool, doneRanges, [&](std::size_t k) {
            const Range& r = ranges[k];
            (void)encoding::convertPageExactlyInPlace(to, from, data + r.begin,
                                                      static_cast<std::size_t>(r.converted));
        });
    };
    const auto batch = static_cast<std::size_t>(pool.maxThreadCount());
    for (std::size_t next = 0; next < ranges.size();) {
        const std::size_t end = std::min(ranges.size(), next + batch);
        // Whatever stops it (the user, a failure), the text is as it was.
        try {
            if (progress && !progress(ranges[next].begin, total)) {
                rollBack(next);
                stopped = true;
                return false;
            }
            onWorkers(pool, end - next, [&](std::size_t k) { convertRange(ranges[next + k]); });
        } catch (...) {
            rollBack(end);
            throw;
        }
        for (std::size_t k = next; k < end; ++k) {
            if (ranges[k].converted != ranges[k].end - ranges[k].begin) {
                rollBack(end);
                return false;
            }
        }
        next = end;
    }
    return true;
}

bool ConversionDocument::convertThroughFile(TextConversion conversion, TextEncoding from,
                                            const Progress& progress, Substitutes* substitutes,
                                            bool& changed,
                                            std::shared_ptr<QTemporaryFile>& before) {
    // The text goes to the file first and leaves memory; the conversion reads it back in
    // pieces, so the old and the new text are never both held.
    before = fileHolding(bytes_);
    const qint64 total = bytes_.size();
    bytes_ = QByteArray();
    before->seek(0);

    const qint64 pieceSize = conversion == TextConversion::TraditionalToSimplified ||
                                     conversion == TextConversion::SimplifiedToTraditional
                                 ? kFormConversionPiece
                                 : kPageConversionPiece;
    QThreadPool& pool = workers();
    // A few pieces a thread: a thread that gets less of the processor leaves its share to the
    // others, and little is held beside the result.
    const int batch = pool.maxThreadCount() * 4;
    PieceReader reader(*before, pieceSize);
    QByteArray result;
    result.reserve(total + total / 8);
    Substitutes found;
    qint64 done = 0;
    changed = false;
    // Whatever stops it (the user, a failure), the text is as it was.
    try {
        while (!reader.atEnd()) {
            if (progress && !progress(done, total)) {
                bytes_ = readBack(*before);
                return false;
            }
            QList<QByteArray> pieces;
            for (int k = 0; k < batch && !reader.atEnd(); ++k) {
                pieces.append(reader.next());
                done += pieces.back().size();
            }
            std::vector<Piece> converted(static_cast<std::size_t>(pieces.size()));
            onWorkers(pool, converted.size(), [&](std::size_t k) {
                converted[k] = convertPiece(conversion, from, pieces[static_cast<qsizetype>(k)]);
            });
            for (std::size_t k = 0; k < converted.size(); ++k) {
                const Piece& piece = converted[k];
                changed = changed || view(pieces[static_cast<qsizetype>(k)]) != piece.bytes;
                result.append(piece.bytes.data(), static_cast<qsizetype>(piece.bytes.size()));
                found.add(piece.substitutes);
            }
        }
    } catch (...) {
        result = QByteArray();
        bytes_ = readBack(*before);
        throw;
    }
    bytes_ = std::move(result);
    if (substitutes != nullptr) {
        *substitutes = found;
    }
    return true;
}

void ConversionDocument::setConversionThreads(int threads) {
    conversionThreads = threads;
}

} // namespace velmo::editor
