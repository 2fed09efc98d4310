#pragma once

#include "EditingSession.h"
#include "Prompts.h"
#include "Settings.h"
#include "TextSearch.h"

#include <QMainWindow>

class QDockWidget;
class QPlainTextEdit;

namespace velmo::ui {
class InputMethods;
}

namespace velmo::shell {

class WindowSession;
class RecordEditorFeature;
class IniFilesFeature;
class SearchReplaceFeature;
class HelpFeature;
class HistoryFeature;
class PackSearchFeature;
class RecordTableFeature;
class OriginalPackFeature;
class PatchesFeature;
class ModsFeature;
class SideWindowsFeature;
class RecentFilesFeature;
class RecordBrowserFeature;
class DataCheckFeature;
class EditorStatusFeature;
class WindowPlacement;

// The main window: the record editor in the middle, the item side on the left, the period side
// on the right, the two length labels under the editor, the toolbar, the status bar with the
// message panel, and the docks. It makes the session and the features and puts together what
// each contributes; the features do the work and meet through the session (WindowSession).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
               ui::Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] const editor::EditingSession& session() const;
    [[nodiscard]] QString messagePanelText() const;
    // Pack record mode shows the two length labels; INI file mode hides them.
    [[nodiscard]] bool packRecordMode() const;
    // Characters of the editor text that BIG5 cannot hold, as marked in the editor.
    [[nodiscard]] int unheldCharacterCount() const;
    [[nodiscard]] const editor::TextSearch& search() const;
    [[nodiscard]] bool helpShown() const;
    // The input methods the editor and the search field switch to; the system's unless set.
    void setInputMethods(ui::InputMethods* inputMethods);
    // The help file, instead of the one in the data folders.
    void setHelpFile(const QString& path);

public slots:
    void openPack();
    // Opens `name` as "打开PAK包" does once the user has chosen it (a pack on the command line,
    // relative to the current folder or absolute).
    void openPack(const QString& name);
    // 在数据包中查找 (Ctrl+Shift+F).
    void showPackSearch();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void arrangeControls();
    void createMenus();
    void createToolBar();
    void arrangeDocks();
    void placeLaterDock(QDockWidget* dock);
    void keepDockTabsOutOfTabOrder();
    // The record browser knows nothing of the session: the window hands it what it shows.
    void connectRecordBrowser();
    void setFocusOrder();

    settings::Settings& settings_;
    settings::SettingsFile settingsFile_;
    QPlainTextEdit* editor_ = nullptr;
    WindowSession* hub_ = nullptr;
    RecordEditorFeature* records_ = nullptr;
    IniFilesFeature* iniFiles_ = nullptr;
    SearchReplaceFeature* search_ = nullptr;
    HelpFeature* help_ = nullptr;
    HistoryFeature* history_ = nullptr;
    PackSearchFeature* packSearch_ = nullptr;
    RecordTableFeature* table_ = nullptr;
    OriginalPackFeature* original_ = nullptr;
    PatchesFeature* patches_ = nullptr;
    ModsFeature* mods_ = nullptr;
    SideWindowsFeature* sideWindows_ = nullptr;
    RecentFilesFeature* recent_ = nullptr;
    RecordBrowserFeature* browser_ = nullptr;
    DataCheckFeature* dataCheck_ = nullptr;
    EditorStatusFeature* status_ = nullptr;
    WindowPlacement* placement_ = nullptr;
    bool shownOnce_ = false;
};

} // namespace velmo::shell
