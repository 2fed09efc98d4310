#pragma once

#include "ConversionDocument.h"
#include "Prompts.h"
#include "Settings.h"

#include <QDialog>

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

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr; // GBT2BIG5
    QPushButton* Button2 = nullptr; // BIG52GBT
    QPushButton* Button3 = nullptr; // GBT2GBS
    QPushButton* Button4 = nullptr; // GBS2GBT
    QPushButton* Button5 = nullptr; // 打开文件
    QPushButton* Button6 = nullptr; // 保存文件
    QLabel* LabelCode = nullptr;    // the encoding the pane's bytes are in

    [[nodiscard]] const editor::ConversionDocument& document() const { return document_; }

    // Texts larger than this show only their beginning in the pane.
    static constexpr qsizetype kShownWhole = 2 << 20;

public slots:
    void FormShow();
    void Button5Click();
    void Button6Click();
    void Button1Click() { convert(editor::Conversion::GbtToBig5); }
    void Button2Click() { convert(editor::Conversion::Big5ToGbt); }
    void Button3Click() { convert(editor::Conversion::GbtToGbs); }
    void Button4Click() { convert(editor::Conversion::GbsToGbt); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void convert(editor::Conversion conversion);
    // Takes what the user typed into the pane into the document; false when it cannot.
    bool takeEdits();
    void showDocument();
    // Runs `work` away from the window, with a progress dialog that can cancel it.
    bool runLong(const QString& label,
                 const std::function<bool(const editor::ConversionDocument::Progress&)>& work);

    const settings::Settings& settings_;
    ui::Prompts& prompts_;
    editor::ConversionDocument document_;
    QString saveProposal_;
    QString saveSuffix_;
    bool edited_ = false;
    bool showingDocument_ = false;
};

} // namespace velmo::dialogs
