#include "ConversionDocument.h"

#include "Strs.h"

namespace velmo::editor {
namespace {

using encoding::CodePage;

// Pieces end after a line break: no character and no phrase spans two of them. The
// simplified/traditional mapping is slow, so its pieces are small to keep progress moving.
constexpr qsizetype kPageConversionPiece = 4 << 20;
constexpr qsizetype kFormConversionPiece = 128 << 10;

std::string (*function(Conversion c))(std::string_view) {
    switch (c) {
    case Conversion::GbtToBig5:
        return Strs::GBTToBIG5;
    case Conversion::Big5ToGbt:
        return Strs::BIG5ToGBT;
    case Conversion::GbtToGbs:
        return Strs::GBTToGBS;
    case Conversion::GbsToGbt:
        return Strs::GBSToGBT;
    }
    return Strs::BIG5ToGBT;
}

CodePage resultEncoding(Conversion c) {
    return c == Conversion::GbtToBig5 ? CodePage::Big5 : CodePage::Gbk;
}

qsizetype pieceEnd(const QByteArray& bytes, qsizetype from, qsizetype piece) {
    if (bytes.size() - from <= piece) {
        return bytes.size();
    }
    const qsizetype lineBreak = bytes.indexOf('\n', from + piece);
    return lineBreak < 0 ? bytes.size() : lineBreak + 1;
}

} // namespace

QByteArray ConversionDocument::textOfFile(const QByteArray& fileBytes) {
    const std::string_view bytes(fileBytes.constData(), static_cast<std::size_t>(fileBytes.size()));
    // Most files already end their lines with CR LF: they are taken as they are, not copied.
    if (encoding::isTextAsShown(bytes)) {
        return fileBytes;
    }
    return QByteArray::fromStdString(encoding::textAsShown(bytes));
}

CodePage ConversionDocument::likelyEncoding(const QByteArray& bytes) {
    // A sample is enough to tell the two apart.
    const std::string_view sample(
        bytes.constData(), static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), 1 << 20)));
    // Bytes read in the wrong page come out as stray characters (invalid sequences, the
    // user-defined area) or as the kana, Greek, Cyrillic and box drawings that sit where the
    // other page keeps its everyday characters.
    const auto unlikely = [&](CodePage page) {
        std::size_t score = 0;
        for (const char16_t u : encoding::decode(page, sample)) {
            if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF)) {
                score += 4;
            } else if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x0391 && u <= 0x03C9) ||
                       (u >= 0x0400 && u <= 0x045F) || (u >= 0x2500 && u <= 0x257F)) {
                score += 1;
            }
        }
        return score;
    };
    return unlikely(CodePage::Big5) < unlikely(CodePage::Gbk) ? CodePage::Big5 : CodePage::Gbk;
}

void ConversionDocument::setText(QByteArray bytes, CodePage encoding) {
    bytes_ = std::move(bytes);
    encoding_ = encoding;
}

bool ConversionDocument::convert(Conversion conversion, const Progress& progress) {
    const auto convertPiece = function(conversion);
    const qsizetype piece = conversion == Conversion::GbtToGbs || conversion == Conversion::GbsToGbt
                                ? kFormConversionPiece
                                : kPageConversionPiece;
    QByteArray result;
    result.reserve(bytes_.size() + bytes_.size() / 8);
    for (qsizetype from = 0; from < bytes_.size();) {
        if (progress && !progress(from, bytes_.size())) {
            return false;
        }
        const qsizetype end = pieceEnd(bytes_, from, piece);
        const std::string out = convertPiece(
            std::string_view(bytes_.constData() + from, static_cast<std::size_t>(end - from)));
        result.append(out.data(), static_cast<qsizetype>(out.size()));
        from = end;
    }
    bytes_ = std::move(result);
    encoding_ = resultEncoding(conversion);
    return true;
}

} // namespace velmo::editor
