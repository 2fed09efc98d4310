#pragma once

#include "ConversionDocument.h"
#include "Prompts.h"
#include "Settings.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmo::dialogs {

// The code conversion window: open any text file, convert it between BIG5 and GBK and between
// simplified and traditional characters, save it. It never touches the pack or the editor. The
// document holds the text, its encoding, its line ends and the steps to undo and redo; the
// window shows it (CodeConversionDialog.cpp), runs its commands (CodeConversionCommands.cpp) and
// asks before it drops a text that is not saved.
class CodeConversionDialog : public QDialog {
    Q_OBJECT
public:
    CodeConversionDialog(const settings::Settings& settings, ui::Prompts& prompts,
                         QWidget* parent = nullptr);

    [[nodiscard]] const editor::ConversionDocument& document() const { return document_; }
    // The file the text came from or was last saved to; empty before one is opened.
    [[nodiscard]] const QString& filePath() const { return filePath_; }
    // Text converted, typed in or given other line ends, and not saved since.
    [[nodiscard]] bool hasUnsavedWork() const;

    // Texts larger than this show only their beginning in the pane.
    static constexpr qsizetype kShownWhole = 2 << 20;

public slots:
    // The editor font of the settings, for the pane.
    void applySettingsFont();
    // Asks about unsaved work, then for the file to open (Ctrl+O).
    void openFile();
    // Asks about unsaved work, then opens `path` (a file dropped on the window).
    void openDroppedFile(const QString& path);
    // Saves the text as it is, in its encoding and line ends (Ctrl+S).
    void saveFile();
    void convertGbkToBig5() { convert(encoding::TextConversion::GbkToBig5); }
    void convertBig5ToGbk() { convert(encoding::TextConversion::Big5ToGbk); }
    void convertTraditionalToSimplified() {
        convert(encoding::TextConversion::TraditionalToSimplified);
    }
    void convertSimplifiedToTraditional() {
        convert(encoding::TextConversion::SimplifiedToTraditional);
    }
    // The step before (Ctrl+Z) or after (Ctrl+Shift+Z) the text shown.
    void undo();
    void redo();
    void saveAsUtf8();
    void chooseEncoding(int index);
    void chooseLineEnding(int index);
    // Closing (Esc, the close button) asks first when the text is not saved.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createLayout();
    void connectControls();
    void placeWindow();
    void convert(encoding::TextConversion conversion);
    // True when the conversion reads the text as it is read now, or the user lets it read the
    // bytes in the encoding it converts from.
    [[nodiscard]] bool askAboutReading(encoding::TextConversion conversion);
    // Runs one undo or redo of the document as a long job.
    void step(bool forward);
    // Takes what the user typed into the pane into the document; false when it cannot.
    bool takeEdits();
    // True when the text may go: nothing unsaved, or the user saved it or let it go.
    [[nodiscard]] bool settleUnsavedWork();
    // An empty text that belongs to no file.
    void clearDocument();
    void loadFile(const QString& path);
    void showDocument();
    void showLineEnding();
    void showCaption();
    void showStatus(const QString& text);
    // Enables the commands (nothing while a job runs) and says in the tooltips what each
    // conversion does to the text shown.
    void updateCommands();
    [[nodiscard]] bool askAboutSubstitutes(const encoding::Substitutes& substitutes);
    // Writes `bytes` where the user chooses; true when written.
    bool saveBytes(const std::function<QByteArray()>& bytes, bool asUtf8);
    // The name a save proposes: the file's own, or a new one for a text that has none.
    [[nodiscard]] QString proposedName(bool asUtf8) const;
    // Runs `work` away from the window, with a progress dialog that can cancel it. Every
    // command of the window waits meanwhile. False when cancelled or failed (failure said).
    bool runLong(const QString& label,
                 const std::function<bool(const editor::ConversionDocument::Progress&)>& work);
    void acceptDroppedFiles();

    QPlainTextEdit* textPane_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* gbkToBig5Button_ = nullptr;               // Button1, GBK → BIG5
    QPushButton* big5ToGbkButton_ = nullptr;               // Button2, BIG5 → GBK
    QPushButton* traditionalToSimplifiedButton_ = nullptr; // Button3, 繁 → 简
    QPushButton* simplifiedToTraditionalButton_ = nullptr; // Button4, 简 → 繁
    QPushButton* undoButton_ = nullptr;                    // the step before
    QPushButton* redoButton_ = nullptr;                    // the step undone last
    QPushButton* saveUtf8Button_ = nullptr;
    QComboBox* encodingList_ = nullptr; // the encoding the pane's bytes are read in
    QLabel* encodingListLabel_ = nullptr;
    QLabel* encodingLabel_ = nullptr;     // that encoding, and what was detected on opening
    QComboBox* lineEndingList_ = nullptr; // how saving ends the lines
    QLabel* lineEndingLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr; // what the last command did: where a save wrote
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;

    const settings::Settings& settings_;
    ui::Prompts& prompts_;
    editor::ConversionDocument document_;
    QString filePath_;
    QString saveSuffix_;
    std::optional<editor::Detection> detected_;
    bool busy_ = false;
    bool edited_ = false;
    bool showingDocument_ = false;
    bool placed_ = false;
};

} // namespace velmo::dialogs
