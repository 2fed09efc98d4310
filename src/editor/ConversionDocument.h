#pragma once

#include "CodePage.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace velmo::editor {

// The four conversions of the code conversion window.
enum class Conversion { GbtToBig5, Big5ToGbt, GbtToGbs, GbsToGbt };

// The text of the code conversion window: bytes in one encoding, kept as they are so that saving
// writes exactly what the conversions produced.
class ConversionDocument {
public:
    // Told how far a long step has come (bytes done, bytes in all); false stops it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // A file as the pane takes it: up to the first zero byte, every line break CR LF.
    [[nodiscard]] static QByteArray textOfFile(const QByteArray& fileBytes);
    // The page a text most likely is in: the one whose decoding leaves fewer bytes unmatched.
    [[nodiscard]] static encoding::CodePage likelyEncoding(const QByteArray& bytes);

    void setText(QByteArray bytes, encoding::CodePage encoding);
    [[nodiscard]] const QByteArray& bytes() const { return bytes_; }
    [[nodiscard]] encoding::CodePage encoding() const { return encoding_; }

    // Converts the whole text, in pieces cut after line breaks. Returns false, with the text
    // unchanged, when `progress` asks to stop.
    bool convert(Conversion conversion, const Progress& progress = {});

private:
    QByteArray bytes_;
    encoding::CodePage encoding_ = encoding::CodePage::Gbk;
};

} // namespace velmo::editor
