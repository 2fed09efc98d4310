#pragma once

#include "EditingSession.h"
#include "PackComparison.h"
#include "PackRecords.h"
#include "Prompts.h"
#include "Schema.h"
#include "Settings.h"
#include "Transaction.h"

#include <QObject>
#include <QTextEdit>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QDockWidget;
class QLabel;
class QMainWindow;
class QPlainTextEdit;

namespace velmo::ui {
class InputMethods;
class SkinLayer;
} // namespace velmo::ui

namespace velmo::shell {

// What the main window's features share: the editing session and the editor that shows it, the
// settings, the dialogs, the message panel, the unsaved questions. Features never call one
// another: they meet here, through the commands and signals of the session (a record loaded or
// saved, the pack opened or written, the original set).
class WindowSession : public QObject {
    Q_OBJECT
public:
    enum class Unsaved { None, Saved, Discarded, Cancelled };
    // How long a command, or a read of find in the pack, waits for a pack another program holds.
    static constexpr std::chrono::milliseconds kLockWait{3000};

    WindowSession(settings::Settings& settings, settings::SettingsFile& settingsFile,
                  ui::Prompts& prompts, QMainWindow* window, QPlainTextEdit* editor);

    [[nodiscard]] editor::EditingSession& session() { return session_; }
    [[nodiscard]] const editor::EditingSession& session() const { return session_; }
    [[nodiscard]] settings::Settings& settings() { return settings_; }
    [[nodiscard]] settings::SettingsFile& settingsFile() { return settingsFile_; }
    [[nodiscard]] ui::Prompts& prompts() { return prompts_; }
    [[nodiscard]] QMainWindow* window() const { return window_; }
    // The record editor in the middle of the window.
    [[nodiscard]] QPlainTextEdit* editor() const { return editor_; }
    [[nodiscard]] QString editorText() const;
    [[nodiscard]] QLabel* messagePanel() const { return messagePanel_; }
    [[nodiscard]] ui::SkinLayer* skin() const { return skin_; }
    void setSkin(ui::SkinLayer* skin) { skin_ = skin; }
    // The input methods the editor and the search field switch to; the system's unless set.
    [[nodiscard]] ui::InputMethods& inputMethods() const;
    void setInputMethods(ui::InputMethods* inputMethods) { inputMethods_ = inputMethods; }
    // A dock that its feature makes when it is first wanted, rather than with the window: the
    // window puts it where its saved state had it, else beside the others (set by the window).
    void setDockPlacement(std::function<void(QDockWidget*)> place) {
        placeDock_ = std::move(place);
    }
    void placeDock(QDockWidget* dock) const { placeDock_(dock); }

    // Runs a command; whatever it lets through goes to the application's error message, and the
    // notices of interrupted saves recovered on the way are shown.
    void run(const std::function<void()>& command);

    // --- The message panel and the message boxes ---------------------------------------------
    [[nodiscard]] QString messageText() const;
    void setMessage(const QString& text);
    // A message about the editor text as it is now: the next change of the text (typing, an
    // undo) takes it away.
    void setTransientMessage(const QString& text);
    void showError(const QString& text);
    void showNotice(const QString& text);
    // The file dialogs start in the folder of the open INI file or pack, or the recent file.
    void startDialogsInOpenFolder();

    // --- What the editor shows ---------------------------------------------------------------
    // The editor shows what the session loaded, from the top (recordLoaded follows).
    void showLoadedText();
    // Loads the record `id` names, after the unsaved question; false when nothing was loaded.
    bool openRecord(const records::RecordId& id);
    // The editor's marks come in layers (the characters BIG5 lacks, the search's hits), each set
    // by its own feature; the editor shows them all.
    enum class MarkLayer { Search, Unheld };
    void setMarks(MarkLayer layer, QList<QTextEdit::ExtraSelection> marks);
    // The editor's font (its own setting); the search field follows it.
    void setEditorFont(const QFont& font);
    // The settings file was read again into the settings (as the window is first shown).
    void settingsReadAgain() { emit settingsRead(); }

    // A pack, or else an INI file (by its name), as the user chose it from the recent files or
    // dropped it on the window: the editor settled first for an INI file (a pack's open settles
    // everything itself); fileOpenRequested follows. Inside run().
    void openFile(const QString& path);
    [[nodiscard]] static bool isIniFileName(const QString& path);

    // --- Unsaved work ------------------------------------------------------------------------
    // Asks 保存 / 放弃 / 取消 with `question`; 保存 runs `save`, which tells whether it saved.
    [[nodiscard]] Unsaved askToSave(const QString& question, const std::function<bool()>& save);
    // Asks when the editor text differs from what was loaded; 保存 saves it as the editor's save
    // command does (set by the feature that owns it).
    [[nodiscard]] Unsaved settleEditor();
    void setEditorSave(std::function<bool()> save) { editorSave_ = std::move(save); }
    // Other unsaved work (the table's rows): each asks its own question.
    void addPendingWork(std::function<Unsaved()> settle);
    [[nodiscard]] Unsaved settlePending();
    // The editor, then the other work.
    [[nodiscard]] Unsaved settleAll();

    // --- The original pack -------------------------------------------------------------------
    // The original pack the user chooses for the open one; nothing when there is no pack open,
    // the user cancels, or chooses the open pack itself (said).
    [[nodiscard]] QString askForOriginalPack();
    // The records that differ from the original among those the window shows (empty without an
    // original).
    [[nodiscard]] const std::set<records::RecordId>& changedRecords() const { return changed_; }
    void setChangedRecords(std::set<records::RecordId> changed);
    // Records that a view shows besides the session's indexes (the table's file, the browser's
    // files): each view tells its own.
    void addShownRecords(std::function<std::vector<editor::ShownRecords>()> shown) {
        shownRecords_.push_back(std::move(shown));
    }
    [[nodiscard]] std::vector<editor::ShownRecords> shownRecords() const;
    // The records the user has selected in a view that has the focus (the table's rows), as
    // that view read them; none when the focus is elsewhere.
    void setFocusedRecords(std::function<std::vector<records::CurrentRecord>()> focused) {
        focusedRecords_ = std::move(focused);
    }
    [[nodiscard]] std::vector<records::CurrentRecord> focusedRecords() const;
    // The record a focused view gave (`chosen`) as that view holds it now: settling the view's
    // changes after the records were chosen may have saved and read it again.
    void setRecordAsViewed(
        std::function<std::optional<records::CurrentRecord>(const records::RecordId&)> now) {
        recordAsViewed_ = std::move(now);
    }
    [[nodiscard]] records::CurrentRecord recordAsViewed(const records::CurrentRecord& chosen) const;

    // --- What the values look like ------------------------------------------------------------
    // The pack's own schema, inferred when first asked after the pack was opened or written.
    [[nodiscard]] const modding::PackSchema& packSchema();
    // The schema the values are checked against: the original's when one is set for the pack
    // (as velmo-pack check --against does), else the pack's own.
    [[nodiscard]] const modding::PackSchema& checkSchema();

signals:
    void settingsRead();
    // The schemas were dropped (the pack or the original changed): the next ask infers them.
    void schemaChanged();
    void editorFontChanged(const QFont& font);
    // The editor shows a record or an INI file freshly loaded (or loaded again).
    void recordLoaded();
    // What the editor holds was written where it came from.
    void recordSaved();
    // A pack was opened by the user, or restored at start.
    void packOpened(const QString& path, bool restored);
    // An INI file was opened into the editor.
    void iniFileOpened(const QString& path);
    // Records of the pack were written by a command other than the editor's save.
    void packWritten();
    // A file to open into the editor: each feature opens what it knows by the name.
    void fileOpenRequested(const QString& path);
    // The session indexes another period.
    void periodChosen();
    // The original pack set for this pack changed.
    void originalChanged();
    // The records marked as differing from the original changed.
    void changedRecordsChanged();
    // A view shows other records (the changed-record marks look at them too).
    void shownRecordsChanged();
    // 恢复原版 asked for by a view for these records.
    void restoreRequested(const std::vector<records::CurrentRecord>& rows);

private:
    void showAllMarks();

    settings::Settings& settings_;
    settings::SettingsFile& settingsFile_;
    ui::Prompts& prompts_;
    QMainWindow* window_;
    QPlainTextEdit* editor_;
    editor::EditingSession session_;
    QLabel* messagePanel_ = nullptr;
    ui::SkinLayer* skin_ = nullptr;
    ui::InputMethods* inputMethods_ = nullptr;
    bool waitingForLock_ = false;
    // The message panel's text while it describes the editor text as it is (empty otherwise).
    QString transientMessage_;
    std::function<bool()> editorSave_;
    std::function<void(QDockWidget*)> placeDock_;
    std::vector<std::function<Unsaved()>> pending_;
    std::map<MarkLayer, QList<QTextEdit::ExtraSelection>> marks_;
    std::set<records::RecordId> changed_;
    std::vector<std::function<std::vector<editor::ShownRecords>()>> shownRecords_;
    std::function<std::vector<records::CurrentRecord>()> focusedRecords_;
    std::function<std::optional<records::CurrentRecord>(const records::RecordId&)> recordAsViewed_;
    std::optional<modding::PackSchema> packSchema_;
    std::optional<modding::PackSchema> originalSchema_;
};

} // namespace velmo::shell
