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

TextEncoding resultEncoding(TextConversion c, TextEncoding from) {
    switch (c) {
    case TextConversion::GbkToBig5:
        return TextEncoding::Big5;
    case TextConversion::Big5ToGbk:
        return TextEncoding::Gbk;
    case TextConversion::TraditionalToSimplified:
    case TextConversion::SimplifiedToTraditional:
        return from;
    }
    return from;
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
    const encoding::Detection d = encoding::detectCharset(view(bytes));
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

bool ConversionDocument::applies(TextConversion conversion, TextEncoding encoding) {
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return encoding != TextEncoding::Big5;
    case TextConversion::Big5ToGbk:
        return encoding == TextEncoding::Big5;
    case TextConversion::TraditionalToSimplified:
    case TextConversion::SimplifiedToTraditional:
        return encoding != TextEncoding::Big5;
    }
    return false;
}

void ConversionDocument::setText(QByteArray bytes, TextEncoding encoding) {
    bytes_ = std::move(bytes);
    encoding_ = encoding;
    lineEnding_ = lineEndingOf(bytes_);
    modified_ = false;
    modifiedBeforeConversion_ = false;
    previous_.reset();
    undoByConvertingBack_ = false;
}

void ConversionDocument::setLineEnding(LineEnding ending) {
    if (ending == lineEnding_) {
        return;
    }
    lineEnding_ = ending;
    const QByteArray before = bytes_;
    applyLineEnding();
    if (bytes_ != before) {
        // The text before the last conversion comes back with these line ends too.
        modified_ = true;
        modifiedBeforeConversion_ = true;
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
    setText(std::move(typed), encoding_);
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

bool ConversionDocument::convert(TextConversion conversion, const Progress& progress,
                                 Substitutes* substitutes) {
    if (conversion == TextConversion::Big5ToGbk || conversion == TextConversion::GbkToBig5) {
        bool stopped = false;
        if (convertExactly(conversion, progress, stopped)) {
            if (substitutes != nullptr) {
                *substitutes = {};
            }
            modifiedBeforeConversion_ = std::exchange(modified_, true);
            return true;
        }
        if (stopped) {
            return false;
        }
    }
    if (!convertThroughUndoFile(conversion, progress, substitutes)) {
        return false;
    }
    modifiedBeforeConversion_ = std::exchange(modified_, true);
    return true;
}

bool ConversionDocument::convertExactly(TextConversion conversion, const Progress& progress,
                                        bool& stopped) {
    // Measured on 100 MB of BIG5: converting in place needs no second copy of the text and no
    // undo file, which is what keeps open-convert-save within the time and memory of iconv.
    const CodePage from = pageOf(encoding_);
    const CodePage to = conversion == TextConversion::Big5ToGbk ? CodePage::Gbk : CodePage::Big5;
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
        if (progress && !progress(ranges[next].begin, total)) {
            rollBack(next);
            stopped = true;
            return false;
        }
        const std::size_t end = std::min(ranges.size(), next + batch);
        onWorkers(pool, end - next, [&](std::size_t k) { convertRange(ranges[next + k]); });
        for (std::size_t k = next; k < end; ++k) {
            if (ranges[k].converted != ranges[k].end - ranges[k].begin) {
                rollBack(end);
                return false;
            }
        }
        next = end;
    }
    previous_.reset();
    undoByConvertingBack_ = true;
    previousEncoding_ = encoding_;
    encoding_ = to == CodePage::Gbk ? TextEncoding::Gbk : TextEncoding::Big5;
    return true;
}

bool ConversionDocument::convertThroughUndoFile(TextConversion conversion, const Progress& progress,
                                                Substitutes* substitutes) {
    // The text goes to the undo file first and leaves memory; the conversion reads it back in
    // pieces, so the old and the new text are never both held.
    auto previous =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velmo-undo-XXXXXX"));
    if (!previous->open()) {
        throwFileError(*previous,
                       QT_TRANSLATE_NOOP("velmo::editor::ConversionDocument", "无法建立临时文件"));
    }
    if (previous->write(bytes_) != bytes_.size() || !previous->flush()) {
        throwFileError(*previous,
                       QT_TRANSLATE_NOOP("velmo::editor::ConversionDocument", "无法写入临时文件"));
    }
    const qint64 total = bytes_.size();
    bytes_ = QByteArray();
    previous->seek(0);

    const TextEncoding from = encoding_;
    const qint64 pieceSize = conversion == TextConversion::TraditionalToSimplified ||
                                     conversion == TextConversion::SimplifiedToTraditional
                                 ? kFormConversionPiece
                                 : kPageConversionPiece;
    QThreadPool& pool = workers();
    // A few pieces a thread: a thread that gets less of the processor leaves its share to the
    // others, and little is held beside the result.
    const int batch = pool.maxThreadCount() * 4;
    PieceReader reader(*previous, pieceSize);
    QByteArray result;
    result.reserve(total + total / 8);
    Substitutes found;
    qint64 done = 0;
    while (!reader.atEnd()) {
        if (progress && !progress(done, total)) {
            bytes_ = readBack(*previous);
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
        for (const Piece& piece : converted) {
            result.append(piece.bytes.data(), static_cast<qsizetype>(piece.bytes.size()));
            found.add(piece.substitutes);
        }
    }
    bytes_ = std::move(result);
    previousEncoding_ = encoding_;
    encoding_ = resultEncoding(conversion, from);
    previous_ = std::move(previous);
    undoByConvertingBack_ = false;
    if (substitutes != nullptr) {
        *substitutes = found;
    }
    return true;
}

void ConversionDocument::undo() {
    if (undoByConvertingBack_) {
        const std::size_t size = static_cast<std::size_t>(bytes_.size());
        if (encoding::convertPageExactlyInPlace(pageOf(encoding_), pageOf(previousEncoding_),
                                                bytes_.data(), size) != size) {
            throw std::logic_error("an exact conversion did not convert back");
        }
    } else if (previous_) {
        bytes_ = readBack(*previous_);
    } else {
        return;
    }
    encoding_ = previousEncoding_;
    previous_.reset();
    undoByConvertingBack_ = false;
    applyLineEnding();
    modified_ = modifiedBeforeConversion_;
}

void ConversionDocument::setConversionThreads(int threads) {
    conversionThreads = threads;
}

} // namespace velmo::editor
