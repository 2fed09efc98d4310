#pragma once

#include "PackRecords.h"
#include "RecordBrowserModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QTreeView;
class QWidget;

namespace velmo::ui {
class DockMadeWhenShown;
}

namespace velmo::shell {

class MarkedRecords;

// 视图 → 记录浏览 (Ctrl+B): a dock with the records of the item file and the five periods as a
// tree, a filter field over their names (simplified and traditional alike), the records that
// differ from the original pack marked, and Enter or a double click to open a record.
//
// The window wires it: it puts dock() into its dock area and toggleAction() into its 视图 menu,
// answers indexesWanted() with setPackIndexes(), feeds it showPack() and setMarks() as they
// change, and opens what openRequested() names (after its unsaved-changes question). The dock's
// widgets are made when it is first shown, and the indexes are asked for only while it is shown:
// a hidden browser costs the window nothing.
class RecordBrowserFeature : public QObject {
    Q_OBJECT
public:
    explicit RecordBrowserFeature(QWidget* window);
    ~RecordBrowserFeature() override;

    [[nodiscard]] QDockWidget* dock() const;
    [[nodiscard]] QAction* toggleAction() const;
    [[nodiscard]] const editor::RecordBrowserModel& model() const { return model_; }
    // The inner files with the record places it shows (none before it has been filled): the
    // window finds the marks of these records too.
    [[nodiscard]] const std::vector<editor::BrowsedFile>& files() const { return model_.files(); }
    // Makes the dock's widgets now when the window's saved state `windowState` shows it, so
    // that restoring the state lays the dock out as it was.
    void prepareFor(const QByteArray& windowState);

public slots:
    // The pack the window has open (empty for none): the records are asked for again when it is
    // another one, or it has changed on disk since they were read.
    void showPack(const QString& path);
    // The six inner files' indexes of the pack shown; true when the record places differ from
    // those shown before (the marks are then to be found again).
    bool setPackIndexes(std::vector<editor::BrowsedFile> files);
    void setMarks(const std::set<records::RecordId>& changed);
    // The filter field takes the focus, its text chosen; the dock shows first.
    void focusFilter();

signals:
    // The browser is shown and holds no records of the pack shown, or out-of-date ones: the
    // window answers with setPackIndexes(). Emitted after the window's first frame, at start.
    void indexesWanted();
    void openRequested(const records::RecordId& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the records were read from: the pack's path and its state on disk then.
    struct PackState {
        QString path;
        std::filesystem::file_time_type modified{};
        std::uintmax_t size = 0;
        friend bool operator==(const PackState&, const PackState&) = default;
    };
    [[nodiscard]] static PackState stateOf(const QString& path);

    void makeWidgets();
    void askForIndexesWhenShown();
    void giveRoom();
    void openCurrent();
    void showCount();
    void restoreExpansion();

    QWidget* window_;
    ui::DockMadeWhenShown* dock_ = nullptr;
    QAction* toggle_ = nullptr;
    QPointer<QWidget> returnFocus_; // where the focus was before the filter took it
    editor::RecordBrowserModel model_;
    MarkedRecords* marked_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLabel* count_ = nullptr;
    PackState shownPack_;               // what the window has open
    std::optional<PackState> readPack_; // what the records shown were read from
    bool askPending_ = false;
    // The files the user opened while nothing was filtered, by id; with a filter, every file
    // that keeps a record is open.
    std::set<std::string> expanded_;
    std::optional<records::RecordId> current_; // kept through a change of the filter
};

} // namespace velmo::shell
