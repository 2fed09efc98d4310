#pragma once

#include "EditingSession.h"
#include "InputMethods.h"
#include "LineBreaks.h"
#include "OriginalRecords.h"
#include "PackSearchPanel.h"
#include "Prompts.h"
#include "RecordTableView.h"
#include "Settings.h"
#include "SkinLayer.h"
#include "TextSearch.h"

#include <QFont>
#include <QMainWindow>
#include <chrono>
#include <functional>
#include <optional>
#include <set>

class QAction;
class QMenu;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace velmo::shell {
class RecordBrowserFeature;
}

namespace velmo::shell {

// The main window: a view of the editing session. The record editor in the middle, the item side
// on the left, the period side on the right, the two length labels under the editor, the message
// panel in the status bar. Controls keep their historical object names (Memo1, ComboBox1, Bsave
// ...), so that tests and accessibility tools find them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
               ui::Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] const editor::EditingSession& session() const { return session_; }
    [[nodiscard]] QString messagePanelText() const;
    // Pack record mode shows the two length labels; INI file mode hides them.
    [[nodiscard]] bool packRecordMode() const;
    // Characters of the editor text that BIG5 cannot hold, as marked in the editor.
    [[nodiscard]] int unheldCharacterCount() const { return unheldCount_; }
    [[nodiscard]] const editor::TextSearch& search() const { return search_; }
    // The help pane lies over the editor.
    [[nodiscard]] bool helpShown() const;
    // The input methods the editor and the search field switch to; the system's unless set.
    void setInputMethods(ui::InputMethods* inputMethods) { inputMethods_ = inputMethods; }
    // help.txt from the data folders (beside the program first), unless told otherwise.
    void setHelpFile(const QString& path) { helpFile_ = path; }

public slots:
    void openPack();
    // Opens `name` as "打开PAK包" does once the user has chosen it (a pack on the command line,
    // relative to the current folder or absolute).
    void openPack(const QString& name);
    void chooseItem(int entry);
    void choosePeriod(int entry);
    void choosePeriodRecord(int entry);
    void saveChanges();
    void openIniFile();
    void saveAsShown();
    void saveAsBig5();
    void findNext();
    void showHelp();
    void hideHelp();
    void chooseInputMethod();
    void showAbout();
    void chooseFont();
    void openCodeConversion();
    // Fits the line holding the caret to the record's length (filler only), as one undo step.
    void fitLength();
    void applyPatch();
    void exportPatch();
    // 文件 → 模组…: the mods window over the open pack.
    void showMods();
    // The search field takes the focus, its text chosen.
    void focusSearchField();
    // Finds the next occurrence; the focus stays in the search field when it is there.
    void findAgain();
    // The replace bar under the editor: replace next, replace all, in what the editor holds.
    void showReplaceBar();
    void hideReplaceBar();
    void replaceNext();
    void replaceAll();
    // 在数据包中查找 (Ctrl+Shift+F).
    void showPackSearch();
    // Comparing with the game's original pack: 文件 → 设置原版数据包…, 编辑 → 恢复原版.
    void chooseOriginal();
    void restoreOriginal();
    void compareWithOriginal();
    // 保存全部: every changed row of the table view as one transaction.
    void saveTableRows();
    // The table view shows the records of `file` ("item", "period1" … "period5").
    void showTableFile(const QString& file);
    // Opens record `id` into the editor, after the unsaved-changes question.
    void openRecord(const records::RecordId& id);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether velmo.ini can hold `path` (it holds one line per value).
    [[nodiscard]] static bool canRememberPack(const QString& path);
    [[nodiscard]] static bool isIniFileName(const QString& path);
    void acceptDroppedFiles();
    void createPackSearch(const settings::Settings& stored);
    void createPackSearchPanel();
    void giveRoomTo(QDockWidget* dock);
    [[nodiscard]] QString askForOriginalPack();
    [[nodiscard]] std::set<records::RecordId> changedRecordsAgainst(const QString& original);
    [[nodiscard]] std::set<records::RecordId> shownChangedRecords(const QString& original);
    [[nodiscard]] QString originalPackOrNotice();
    void findChangedRecords();
    void markChangedEntries(QComboBox* list, const std::string& file);
    void openSearchHit(const HitPlace& place);
    // Loads record `id` into the editor (its period chosen first); inside run(), settled before.
    void loadRecord(const records::RecordId& id);
    void createControls(const settings::Settings& stored);
    void placeWindow(const settings::Settings& stored);
    void arrangeControls();
    void createMenu();
    void createShortcuts();
    void setFocusOrder();
    void connectControls();

    // Runs a command; whatever it lets through goes to the application's error message. Then the
    // window shows the session as it is, whether the command succeeded or not.
    void run(const std::function<void()>& command);
    void restoreSession();
    void showSession();
    void showLoadedText();
    void showWhereTheUserIs();
    void showCurrentLength();
    void reportRecoveries();
    void loadEntry(editor::RecordList list, int entry);

    enum class Unsaved { None, Saved, Discarded, Cancelled };
    // Asks "保存 / 放弃 / 取消" when the editor text differs from what was loaded.
    [[nodiscard]] Unsaved settleUnsavedChanges();
    // One save; false when nothing was saved (the user has been told why).
    [[nodiscard]] bool trySave();
    // Opens the INI file `path` into the editor, what it held settled before; inside run().
    void openIniFileNamed(const QString& path);
    void saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds);
    [[nodiscard]] QString editorText() const;

    // The file dialogs start in the folder of the open INI file or pack.
    void startDialogsInOpenFolder();
    // 文件 → 最近打开.
    void rememberRecent(const QString& path);
    void showRecentFiles();
    void openRecent(const QString& path);
    void openFile(const QString& path);

    void setMessage(const QString& text);
    void setTransientMessage(const QString& text);
    void showError(const QString& text);
    // Moves the caret to the next occurrence of the search text; true when it moved.
    bool moveToNextOccurrence();
    void showNotice(const QString& text);
    void showMarks();
    // 补齐长度 inside a command: the caret's line, or the record's filler line.
    void fitCaretLine();
    void showReplaceLength();
    // The table view reads the session's pack when it is shown and has not yet, or `always`.
    void loadTableIfShown(bool always);
    // Asks "保存 / 放弃 / 取消" when the table view holds changed rows.
    [[nodiscard]] Unsaved settleTableChanges();
    // Asks 保存 / 放弃 / 取消 with `question`; 保存 runs `save`, which tells whether it saved.
    [[nodiscard]] Unsaved askToSave(const QString& question, const std::function<bool()>& save);
    [[nodiscard]] bool trySaveTable();
    // After a write elsewhere, the table's rows without changes show the pack again.
    void refreshTable();

    settings::Settings& settings_;
    settings::SettingsFile settingsFile_;
    ui::Prompts& prompts_;
    editor::EditingSession session_;
    // How long a command waits for a pack another program holds.
    static constexpr std::chrono::milliseconds kLockWait{3000};
    bool waitingForLock_ = false;
    editor::TextSearch search_;

    QPlainTextEdit* recordEditor_ = nullptr;
    QPlainTextEdit* helpPane_ = nullptr;
    QLabel* originalLengthLabel_ = nullptr;
    QLabel* currentLengthLabel_ = nullptr;
    QLabel* periodHeading_ = nullptr;
    QLabel* itemHeading_ = nullptr;
    QComboBox* itemList_ = nullptr;
    QComboBox* periodRecordList_ = nullptr;
    QComboBox* periodList_ = nullptr;
    QPushButton* openPackButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveAsShownButton_ = nullptr;
    QPushButton* saveAsBig5Button_ = nullptr;
    QPushButton* openIniButton_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QLineEdit* findField_ = nullptr;
    QWidget* replaceBar_ = nullptr;
    QLineEdit* replaceFindField_ = nullptr;
    QLineEdit* replaceField_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* replaceAllButton_ = nullptr;
    QPushButton* closeReplaceButton_ = nullptr;
    QLabel* replaceLengthLabel_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* messagePanel_ = nullptr;
    ui::SkinLayer* skin_ = nullptr;
    QDockWidget* tableDock_ = nullptr;
    RecordTableView* recordTable_ = nullptr;
    bool tableStale_ = false; // the table shows another pack, or none

    QString helpFile_;
    // The font dialog starts from the font chosen last in this run, or else the editor's.
    std::optional<QFont> lastChosenFont_;
    QAction* closeHelpAction_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* fitAction_ = nullptr;
    PackSearchPanel* packSearch_ = nullptr;
    // The records that differ from the original set for the pack (none without one).
    std::set<records::RecordId> changedRecords_;
    // The original's bytes of those records and of the one 与原版对照 showed, as they were read.
    editor::OriginalRecords originalRecords_;
    QDockWidget* packSearchDock_ = nullptr;
    RecordBrowserFeature* recordBrowser_ = nullptr;
    ui::InputMethods* inputMethods_ = nullptr;
    int unheldCount_ = 0;
    std::vector<encoding::UnheldCharacter> unheld_;
    // The search text whose occurrences are highlighted (none when empty).
    QString highlighted_;
    // The message panel's text while it describes the editor text as it is (empty otherwise).
    QString transientMessage_;
    bool shownOnce_ = false;
};

} // namespace velmo::shell
