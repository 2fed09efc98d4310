#pragma once

#include "ConversionDocument.h"
#include "Prompts.h"
#include "Settings.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmo::dialogs {

// The code conversion window: open any text file, convert it between BIG5 and GBK and between
// simplified and traditional characters, save it. It never touches the pack or the editor.
class CodeConversionDialog : public QDialog {
    Q_OBJECT
public:
    CodeConversionDialog(const settings::Settings& settings, ui::Prompts& prompts,
                         QWidget* parent = nullptr);

    [[nodiscard]] const editor::ConversionDocument& document() const { return document_; }

    // Texts larger than this show only their beginning in the pane.
    static constexpr qsizetype kShownWhole = 2 << 20;

public slots:
    // The editor font of the settings, for the pane.
    void applySettingsFont();
    void openFile();
    void saveFile();
    void convertGbkToBig5() { convert(encoding::TextConversion::GbkToBig5); }
    void convertBig5ToGbk() { convert(encoding::TextConversion::Big5ToGbk); }
    void convertTraditionalToSimplified() {
        convert(encoding::TextConversion::TraditionalToSimplified);
    }
    void convertSimplifiedToTraditional() {
        convert(encoding::TextConversion::SimplifiedToTraditional);
    }
    void undoConversion();
    void saveAsUtf8();
    void chooseEncoding(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    void convert(encoding::TextConversion conversion);
    // Takes what the user typed into the pane into the document; false when it cannot.
    bool takeEdits();
    void showDocument();
    // Enables what applies to the text shown; nothing while a job runs.
    void updateCommands();
    [[nodiscard]] bool askAboutSubstitutes(const encoding::Substitutes& substitutes);
    void saveBytes(const std::function<QByteArray()>& bytes);
    // Runs `work` away from the window, with a progress dialog that can cancel it. Every
    // command of the window waits meanwhile. False when cancelled or failed (failure said).
    bool runLong(const QString& label,
                 const std::function<bool(const editor::ConversionDocument::Progress&)>& work);

    QPlainTextEdit* textPane_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* gbkToBig5Button_ = nullptr;               // GBT2BIG5
    QPushButton* big5ToGbkButton_ = nullptr;               // BIG52GBT
    QPushButton* traditionalToSimplifiedButton_ = nullptr; // GBT2GBS
    QPushButton* simplifiedToTraditionalButton_ = nullptr; // GBS2GBT
    QPushButton* undoButton_ = nullptr;                    // the text before the last conversion
    QPushButton* saveUtf8Button_ = nullptr;
    QComboBox* encodingList_ = nullptr; // the encoding the pane's bytes are read in
    QLabel* encodingLabel_ = nullptr;   // that encoding, and what was detected on opening

    const settings::Settings& settings_;
    ui::Prompts& prompts_;
    editor::ConversionDocument document_;
    QString saveProposal_;
    QString saveSuffix_;
    std::optional<editor::Detection> detected_;
    bool busy_ = false;
    bool edited_ = false;
    bool showingDocument_ = false;
};

} // namespace velmo::dialogs
