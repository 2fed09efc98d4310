#pragma once

#include "Catalogue.h"
#include "EditingSession.h"
#include "ModConflictsModel.h"
#include "ModRegistry.h"
#include "Mods.h"
#include "Prompts.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace velmo::dialogs {

// The mods window (文件 → 模组…): the mods installed in the open pack, in order, installed and
// uninstalled one records transaction at a time through the registry (modding/ModRegistry); and,
// for patches the user gathers, what `mods check` finds record by record, the conflicting keys
// of a record side by side with a value to choose for each, and the patches merged with those
// choices into one version-2 patch to save or install. Every write goes through the session's
// pack (its lock wait and recovery), after what the editor holds has been settled.
//
// ModsDialog.cpp lays out the pages; ModsInstalled.cpp runs the installed mods' page (install,
// uninstall and the ways out of a refusal, check, reports); ModsConflicts.cpp the conflicts page.
class ModsDialog : public QDialog {
    Q_OBJECT
public:
    ModsDialog(editor::EditingSession& session, ui::Prompts& prompts, QWidget* parent = nullptr);

    // Asked before anything is written to the pack: settles what the editor holds; false when
    // the user cancelled (then nothing is written).
    void setSettleEditor(std::function<bool()> settle) { settleEditor_ = std::move(settle); }

    [[nodiscard]] const ModConflictsModel& conflicts() const { return *conflicts_; }
    // The words the report uses for a record's outcome.
    [[nodiscard]] static QString outcomeText(records::Outcome outcome);

public slots:
    // The installed mods as the registry lists them now.
    void showInstalled();
    // 安装…: asks for a patch, then installs it under its file's name.
    void chooseAndInstall();
    void installFile(const QString& path);
    // 卸载: the mod chosen in the list. Where a later change holds a key the mod set, it says
    // whose value is there now and offers the ways out: keep the pack's values of those keys,
    // or uninstall the later mods that set them first.
    void uninstallChosen();
    // 检查: asks for a patch and reports what installing it would do, writing nothing.
    void chooseAndCheck();
    void checkFile(const QString& path);
    // The conflicts page: patches to look at together, in load order.
    void choosePatches();
    void addPatch(const QString& path);
    void removeChosenPatch();
    // The conflicting keys of the record chosen in the conflicts table.
    void showResolution();
    // The patches merged, conflicts settled as chosen: saved as one patch, or installed.
    void saveMergedPatch();
    void installMergedPatch();

signals:
    // Records of the pack were written; the session has read its indexes (and a held record)
    // again.
    void packWritten(const editor::WritesOutcome& outcome);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct PatchFile {
        QString path;
        QString name;
        std::string text;
        std::vector<modding::PatchRecord> records;
    };
    QWidget* createInstalledPage();
    QWidget* createConflictsPage();
    void connectControls();

    [[nodiscard]] std::optional<PatchFile> readPatchFile(const QString& path);
    // Installs `patch` under `name` (or, with `checkOnly`, tells what that would do). True when
    // it was refused for keys that conflict with the records as they are (the conflicts page
    // can settle those).
    // A patch dropped on the window, installed under its file's name once the user agrees.
    void installDropped(const QString& path);
    // Asks whether `change` may be written, naming the records that `check` (the change, writing
    // nothing) finds it would write; when the check refuses, tells why instead. True when the
    // user agrees.
    [[nodiscard]] bool agreed(const QString& change, const std::string& name,
                              const messages::Message& notDone,
                              const std::function<modding::ModChange(pack::OpenPack&)>& check);
    bool install(const QString& name, const std::string& text,
                 const std::vector<modding::PatchRecord>& patch, bool checkOnly, bool ask = false);
    // A patch refused for conflicts: offers the conflicts page with the patch on it.
    void offerConflictsPage(const QString& path);
    // The list of installed mods, or the note saying how to install one.
    void showListOrNote();
    // Uninstalls `name` with `options`; true when done.
    bool uninstall(const std::string& name, const modding::ModOptions& options);
    // Shows what a change did and, when refused, says so (`quiet`: only in the report).
    bool writeMod(const std::function<modding::ModChange(pack::OpenPack&)>& change,
                  const std::string& name, const messages::Message& done,
                  const messages::Message& notDone, bool quiet = false);
    void tell(const QString& summary, const records::TransactionReport& report, bool refused,
              bool quiet = false);
    void checkPatches();
    [[nodiscard]] std::vector<std::vector<modding::PatchRecord>> patchRecords() const;
    [[nodiscard]] std::optional<modding::ResolvedPatch> resolved();
    void chooseValue(const records::RecordId& id, const std::u16string& item, const QString& text);
    // Runs an action; what it throws is shown as an error.
    void run(const std::function<void()>& action);
    void showError(const QString& text);

    editor::EditingSession& session_;
    ui::Prompts& prompts_;
    std::function<bool()> settleEditor_;
    QString refusal_; // why the last install, uninstall or check was refused
    std::vector<PatchFile> patches_;
    std::vector<modding::ContestedRecord> contested_;
    modding::ItemChoices choices_;

    QTabWidget* pages_ = nullptr;
    QTableWidget* installedList_ = nullptr;
    QLabel* emptyNote_ = nullptr; // in place of the list while no mod is installed
    QStackedLayout* listOrNote_ = nullptr;
    QPushButton* installButton_ = nullptr;
    QPushButton* uninstallButton_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    QPlainTextEdit* reportView_ = nullptr;
    QListWidget* patchList_ = nullptr;
    QPushButton* addPatchButton_ = nullptr;
    QPushButton* removePatchButton_ = nullptr;
    ModConflictsModel* conflicts_ = nullptr;
    QTableView* conflictsTable_ = nullptr;
    QLabel* resolutionHeading_ = nullptr;
    QTableWidget* valuesTable_ = nullptr;
    QWidget* choicesPanel_ = nullptr;
    QFormLayout* choicesForm_ = nullptr;
    QLineEdit* mergedNameField_ = nullptr;
    QPushButton* saveMergedButton_ = nullptr;
    QPushButton* installMergedButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

} // namespace velmo::dialogs
