#pragma once

#include "CodePage.h"
#include "Detection.h"
#include "TextConversion.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// What a conversion did: changed the bytes, found nothing to change (the text is as it was;
// only the encoding it is read in may have changed), or was stopped (the text is unchanged).
enum class ConversionOutcome { Changed, Unchanged, Stopped };

// The text of the code conversion window: bytes in one encoding, with the line ends of the file
// they came from, kept as they are so that saving writes exactly what the conversions produced.
// Every conversion, typed text taken in and encoding chosen is a step that undo() takes back
// and redo() makes again, as many as were made. A text a step replaced waits in a temporary file
// (or, after an exact BIG5/GBK conversion, is the text converted back), so that a large text is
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
    // The encoding a conversion reads text in that is read in `current` now: BIG5 to GBK reads
    // BIG5; GBK to BIG5 reads GBK, or UTF-8 text as UTF-8; the simplified/traditional pair reads
    // the text as it is read now (BIG5 text comes out as GBK, which holds both forms). When it
    // differs from `current`, the conversion takes the bytes as that encoding first.
    [[nodiscard]] static TextEncoding sourceEncoding(encoding::TextConversion conversion,
                                                     TextEncoding current);
    // The encoding of the text a conversion gives.
    [[nodiscard]] static TextEncoding resultEncoding(encoding::TextConversion conversion,
                                                     TextEncoding current);

    // A new text, not modified, with the line ends it has; no step leads back to the former one.
    void setText(QByteArray bytes, TextEncoding encoding);
    // The same bytes, read in another encoding: a step.
    void setEncoding(TextEncoding encoding);
    // What a save writes: the text in its encoding, its lines ending as lineEnding() says.
    [[nodiscard]] const QByteArray& bytes() const { return bytes_; }
    [[nodiscard]] TextEncoding encoding() const { return encoding_; }

    [[nodiscard]] LineEnding lineEnding() const { return lineEnding_; }
    // Ends every line with CR LF or with LF from now on (also after an undo or redo). Mixed
    // keeps the line ends as they are.
    void setLineEnding(LineEnding ending);

    // Changed since it was set or last saved: converted, typed in or given other line ends (an
    // undo back to the text as it was saved is not a change).
    [[nodiscard]] bool isModified() const { return modified_; }
    void markSaved();

    // The text for the pane: the whole of it, or, past `limit` bytes, its beginning up to a line
    // break. Lines end with "\n".
    [[nodiscard]] QString shownText(qsizetype limit) const;
    // Typed text in the document's encoding and line ends (CR LF for a text whose line ends were
    // mixed), as a step; or the message naming what it cannot hold (then nothing changes).
    [[nodiscard]] QString takeTypedText(const QString& text);
    // The whole text as UTF-8.
    [[nodiscard]] QByteArray utf8Bytes() const;

    // Converts the whole text, in pieces cut after line breaks, on every core, as a step.
    // `substitutes` learns what came out as a substitute or a stand-in. Stopped when `progress`
    // asks; a conversion that changes no byte makes no step (unless the encoding the text is
    // read in changed) and leaves the text as modified as it was.
    ConversionOutcome convert(encoding::TextConversion conversion, const Progress& progress = {},
                              encoding::Substitutes* substitutes = nullptr);
    // Takes back the conversion just made as if it had never been asked for: the steps to undo
    // and to redo are those from before it. Nothing when the last change was not a conversion.
    void dropLastConversion();

    [[nodiscard]] bool canUndo() const { return !undoSteps_.empty(); }
    [[nodiscard]] bool canRedo() const { return !redoSteps_.empty(); }
    [[nodiscard]] std::size_t undoCount() const { return undoSteps_.size(); }
    [[nodiscard]] std::size_t redoCount() const { return redoSteps_.size(); }
    // Brings back the text and encoding from before the last step (or after the step last
    // undone), with the line ends chosen since.
    void undo();
    void redo();

    // Threads that convert side by side; 0 (the default) for one per core.
    static void setConversionThreads(int threads);

private:
    // How to get from the text now to the text of a step.
    struct Step {
        enum class Bytes { Same, ConvertBack, File };
        Bytes bytes = Bytes::Same;
        encoding::CodePage from = encoding::CodePage::Gbk; // ConvertBack: the page now ...
        encoding::CodePage to = encoding::CodePage::Gbk;   // ... and the page of the step
        std::shared_ptr<QTemporaryFile> file;              // File: the step's bytes
        TextEncoding encoding = TextEncoding::Gbk;
        bool modified = false;
    };
    // The text now as a step of the given kind.
    [[nodiscard]] Step stepHere(Step::Bytes bytes) const;
    // Makes `step` the text; returns the step back to the text before.
    Step go(const Step& step);
    void pushStep(Step step);

    // BIG5 <-> GBK in place, when it can be undone by converting back; false (text unchanged)
    // when it cannot or when stopped (`stopped` tells which).
    bool convertExactly(encoding::CodePage from, encoding::CodePage to, const Progress& progress,
                        bool& stopped);
    // Through a temporary file that then holds the text before; false when stopped. `changed`
    // tells whether any byte changed, `before` learns the file.
    bool convertThroughFile(encoding::TextConversion conversion, TextEncoding from,
                            const Progress& progress, encoding::Substitutes* substitutes,
                            bool& changed, std::shared_ptr<QTemporaryFile>& before);

    // Ends the lines of bytes_ as lineEnding_ says.
    void applyLineEnding();

    QByteArray bytes_;
    TextEncoding encoding_ = TextEncoding::Gbk;
    LineEnding lineEnding_ = LineEnding::CrLf;
    bool modified_ = false;
    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    // The steps to redo before the last conversion, for dropLastConversion(); set while the last
    // step is that conversion.
    std::optional<std::vector<Step>> redoBeforeConversion_;
};

} // namespace velmo::editor
