#pragma once

#include "CodePage.h"
#include "Detection.h"
#include "TextConversion.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QTemporaryFile;

namespace velmo::editor {

// What the bytes of the conversion window's text are in.
enum class TextEncoding { Big5, Gbk, Utf8 };
[[nodiscard]] QString encodingName(TextEncoding encoding);

// An opened text's likely encoding, as the window shows it.
struct Detection {
    TextEncoding encoding = TextEncoding::Gbk;
    QString name;   // "BIG5", "GBK", "UTF-8" or "ASCII"
    int confidence; // 0-100
};

// How the lines of a text end: every one with CR LF, every one with LF, or in several ways (a
// lone CR among them), which the text keeps as they are.
enum class LineEnding { CrLf, Lf, Mixed };

// The text of the code conversion window: bytes in one encoding, with the line ends of the file
// they came from, kept as they are so that saving writes exactly what the conversions produced.
// The text before the last conversion waits in a temporary file for undo(): a large text is then
// never held twice in memory.
class ConversionDocument {
public:
    // Told how far a long step has come (bytes done, bytes in all); false stops it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    ConversionDocument();
    ~ConversionDocument();
    ConversionDocument(ConversionDocument&&) noexcept;
    ConversionDocument& operator=(ConversionDocument&&) noexcept;

    // A file as the pane takes it: up to the first zero byte, its line breaks as they are.
    [[nodiscard]] static QByteArray textOfFile(const QByteArray& fileBytes);
    // How the lines of `bytes` end; CR LF, the program's own, when they hold no line break.
    [[nodiscard]] static LineEnding lineEndingOf(const QByteArray& bytes);
    [[nodiscard]] static Detection detect(const QByteArray& bytes);
    // Whether the conversion reads text in `encoding`: BIG5 to GBK reads BIG5; GBK to BIG5 reads
    // GBK or UTF-8; the simplified/traditional pair reads GBK or UTF-8 (and keeps it).
    [[nodiscard]] static bool applies(encoding::TextConversion conversion, TextEncoding encoding);

    // A new text, not modified, with the line ends it has; the former one cannot be brought back.
    void setText(QByteArray bytes, TextEncoding encoding);
    // The same bytes, read in another encoding.
    void setEncoding(TextEncoding encoding) { encoding_ = encoding; }
    // What a save writes: the text in its encoding, its lines ending as lineEnding() says.
    [[nodiscard]] const QByteArray& bytes() const { return bytes_; }
    [[nodiscard]] TextEncoding encoding() const { return encoding_; }

    [[nodiscard]] LineEnding lineEnding() const { return lineEnding_; }
    // Ends every line with CR LF or with LF from now on (also after an undo). Mixed keeps the
    // line ends as they are.
    void setLineEnding(LineEnding ending);

    // Changed since it was set or last saved: converted, typed in or given other line ends (an
    // undo of the one conversion since brings back the state before it).
    [[nodiscard]] bool isModified() const { return modified_; }
    void markSaved() {
        modified_ = false;
        modifiedBeforeConversion_ = true; // an undo now changes the saved text
    }

    // The text for the pane: the whole of it, or, past `limit` bytes, its beginning up to a line
    // break. Lines end with "\n".
    [[nodiscard]] QString shownText(qsizetype limit) const;
    // Typed text in the document's encoding and line ends (CR LF for a text whose line ends were
    // mixed), or the message naming what it cannot hold.
    [[nodiscard]] QString takeTypedText(const QString& text);
    // The whole text as UTF-8.
    [[nodiscard]] QByteArray utf8Bytes() const;

    // Converts the whole text, in pieces cut after line breaks, on every core, and keeps the
    // former text for undo(). Returns false, with the text unchanged, when `progress` asks to
    // stop. `substitutes` learns what came out as a substitute or a stand-in. The conversion
    // must apply to the encoding.
    bool convert(encoding::TextConversion conversion, const Progress& progress = {},
                 encoding::Substitutes* substitutes = nullptr);
    [[nodiscard]] bool canUndo() const { return previous_ != nullptr || undoByConvertingBack_; }
    // Brings back the text and encoding from before the last conversion, with the line ends
    // chosen since.
    void undo();

    // Threads that convert side by side; 0 (the default) for one per core.
    static void setConversionThreads(int threads);

private:
    // BIG5 <-> GBK in place, when it can be undone by converting back; false (text unchanged)
    // when it cannot or when stopped (`stopped` tells which).
    bool convertExactly(encoding::TextConversion conversion, const Progress& progress,
                        bool& stopped);
    bool convertThroughUndoFile(encoding::TextConversion conversion, const Progress& progress,
                                encoding::Substitutes* substitutes);

    // Ends the lines of bytes_ as lineEnding_ says.
    void applyLineEnding();

    QByteArray bytes_;
    TextEncoding encoding_ = TextEncoding::Gbk;
    LineEnding lineEnding_ = LineEnding::CrLf;
    bool modified_ = false;
    bool modifiedBeforeConversion_ = false;
    // The text before the last conversion: in a temporary file, or, after an exact page
    // conversion, the current text converted back (`undoByConvertingBack_`).
    std::unique_ptr<QTemporaryFile> previous_;
    bool undoByConvertingBack_ = false;
    TextEncoding previousEncoding_ = TextEncoding::Gbk;
};

} // namespace velmo::editor
