#pragma once

#include "EditorFiles.h"
#include "Fonts.h"
#include "InputMethods.h"
#include "OpenPack.h"
#include "Prompts.h"
#include "RecordIndex.h"
#include "Settings.h"
#include "SkinLayer.h"
#include "TextSearch.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QAction;

namespace velmo::shell {

// The main window: the record editor in the middle, the item side on the left, the period side
// on the right, the two length labels under the editor, the message panel in the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
               ui::Prompts& prompts, QWidget* parent = nullptr);

    // Controls, named as the program has always named them.
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QPushButton* Bopenpak = nullptr;
    QPushButton* Bsave = nullptr;
    QPushButton* Bsavefile = nullptr;
    QPushButton* Bsavebig5 = nullptr;
    QPushButton* Bopenini = nullptr;
    QPushButton* Bpos = nullptr;
    QLineEdit* Edit1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    ui::SkinLayer* SkinData1 = nullptr;

    // Place and original byte length of the record in the editor.
    std::int32_t BlockOffset = 0;
    std::int32_t BlockLength = 0;

    [[nodiscard]] QString messagePanelText() const;
    [[nodiscard]] bool packRecordMode() const;
    [[nodiscard]] const pack::RecordIndex& itemIndex() const { return ItemStarts; }
    [[nodiscard]] const pack::RecordIndex& periodIndex() const { return PeriodRecordStarts; }
    // Characters of the editor text that BIG5 cannot hold, as marked in the editor.
    [[nodiscard]] int unheldCharacterCount() const { return unheldCount_; }
    // Search state: FindPos, FindText, FindFromTop.
    [[nodiscard]] const editor::TextSearch& search() const { return search_; }
    // The unpacked INI file in the editor, in INI file mode.
    [[nodiscard]] const QString& iniFileName() const { return iniFileName_; }
    // The input methods the editor and the search field switch to; the system's unless set.
    void setInputMethods(ui::InputMethods* inputMethods) { inputMethods_ = inputMethods; }
    // help.txt beside the program, unless told otherwise.
    void setHelpFile(const QString& path) { helpFile_ = path; }

public slots:
    void FormShow();
    void BopenpakClick();
    void addwupin();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void Memo1Change();
    void BsaveClick();
    void BopeniniClick();
    void BsavefileClick();
    void Bsavebig5Click();
    void BposClick();
    void Edit1Exit();
    void N5Click();
    void N3Click();
    void N4Click();
    void N8Click();
    void N11Click();
    void Memo2DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void arrangeControls();
    void createMenu();
    void setFocusOrder();
    void connectHandlers();

    void setMessage(const QString& text);
    void showError(const QString& text);
    void showNotice(const QString& text);
    // The pack opened for one operation, after telling the user what its recovery did.
    pack::OpenPack openPack(pack::Access access);
    // Told once the handler has finished, when the lists can name the restored record.
    void noteRecoveries(const pack::OpenPack& pack);
    void reportRecoveries();
    // Runs a handler; whatever it lets through goes to the application's error message.
    void handle(void (MainWindow::*handler)());
    void loadRecord(const pack::RecordIndex& index, int n, bool periodRecord);
    void setPackRecordMode(bool on);
    void fillList(QComboBox* list, const pack::RecordIndex& index);
    void renameListEntry();
    [[nodiscard]] QString nameLine() const;
    void saveRecordToPack();
    void writeIniFileBack();
    void saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds);

    settings::Settings& settings_;
    settings::SettingsFile settingsFile_;
    ui::Prompts& prompts_;
    QLabel* messagePanel_ = nullptr;
    QAction* openPakAction_ = nullptr;
    pack::RecordIndex ItemStarts;
    pack::RecordIndex PeriodRecordStarts;
    QString rememberedNameLine_;
    std::vector<pack::Recovery> pendingRecoveries_;
    editor::TextSearch search_;
    QString iniFileName_;
    QString helpFile_;
    // The font dialog starts from the font chosen last in this run.
    QFont lastChosenFont_;
    ui::InputMethods* inputMethods_ = nullptr;
    std::optional<std::size_t> iniUnstableByte_;
    int unheldCount_ = 0;
    bool shownOnce_ = false;
};

} // namespace velmo::shell
