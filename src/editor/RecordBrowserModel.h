#pragma once

#include "PackRecords.h"
#include "RecordIndex.h"

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo::editor {

class EditingSession;

// One inner file as the record browser lists it: its id ("item", "period1" … "period5") and its
// record index with names (the places too: the marks of changed records are found through them).
struct BrowsedFile {
    std::string id;
    pack::RecordIndex index;
    friend bool operator==(const BrowsedFile& a, const BrowsedFile& b) {
        return a.id == b.id && a.index.starts == b.index.starts && a.index.names == b.index.names;
    }
};

// The six inner files of the session's pack with their record indexes, the item file first,
// read under the session's read lock; none without a pack.
[[nodiscard]] std::vector<BrowsedFile> readBrowsedFiles(EditingSession& session);

// The records of the pack as a tree: the inner files at the top, in pack order, each with its
// records as children (column 0 the name, column 1 the number). A filter keeps the records whose
// name holds the filter text in either Chinese form: the names are folded once, when they are
// set, to a key (simplified, case-folded), in a worker thread; the filter text is folded the same
// way, and also made traditional, at each change. Until the keys are there, the names as they
// stand are searched. The inner files stay at the top whatever the filter keeps (disabled when
// it keeps none of their records).
class RecordBrowserModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        ChangedRole = Qt::UserRole + 1, // bool: the record differs from the original pack
        RecordCountRole,                // int, for an inner file: its records
        FileIdRole,                     // QString: the inner file's id ("item", "period3")
    };
    static constexpr int kNameColumn = 0;
    static constexpr int kNumberColumn = 1;

    explicit RecordBrowserModel(QObject* parent = nullptr);
    ~RecordBrowserModel() override;

    // The records shown from now on (a reset); their keys are folded in the background.
    void setFiles(std::vector<BrowsedFile> files);
    [[nodiscard]] const std::vector<BrowsedFile>& files() const { return files_; }
    // What the inner files are called at the top of the tree, in the order of `files`' ids
    // ("item", "period1" … "period5"); the id stands for a file without a title.
    void setTitles(const QStringList& titles);
    // The records that differ from the original pack (kept for the files set later).
    void setMarks(const std::set<records::RecordId>& changed);
    // Keeps the records whose name holds `text` (all of them when it is empty); a reset when
    // what is kept changes.
    void setFilter(const QString& text);
    [[nodiscard]] const QString& filter() const { return filter_; }
    // Whether the folded keys have come (the filter knows both forms of every name).
    [[nodiscard]] bool keysReady() const { return keysReady_; }

    // The record a row of the tree shows; nothing for an inner file's row or an invalid index.
    [[nodiscard]] std::optional<records::RecordId> recordAt(const QModelIndex& index) const;
    // The row of record `id` (column 0); invalid when the filter hides it or there is none.
    [[nodiscard]] QModelIndex indexOf(const records::RecordId& id) const;
    // The row of inner file `file` (its position in `files`).
    [[nodiscard]] QModelIndex fileIndex(int file) const;
    // How many records the filter keeps, over all files.
    [[nodiscard]] int shownRecordCount() const;

    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A name's key: simplified and case-folded, so that either form of a name finds it.
    [[nodiscard]] static QString foldedKey(const QString& text);

signals:
    // The folded keys have come; the filter has been applied to them.
    void keysArrived();

private:
    // The keys of one inner file's names, joined with line feeds, and where each starts.
    struct Keys {
        std::u16string joined;
        std::vector<int> starts; // record n's key starts at starts[n]; one more for the end
    };
    struct Shown {
        bool all = true;
        std::vector<int> records; // when not all: the records kept, in order
    };
    class Folding;

    void startFolding();
    void takeKeys(unsigned generation, std::vector<Keys> keys, std::vector<Keys> caseFolded);
    void applyFilter();
    void markChanged(bool notify);
    [[nodiscard]] std::vector<Shown> kept() const;
    [[nodiscard]] int recordOfRow(int file, int row) const;

    std::vector<BrowsedFile> files_;
    QStringList titles_;
    std::vector<Keys> names_; // the names as they stand, joined as the keys are
    std::vector<Keys> keys_;
    bool keysReady_ = false;
    unsigned generation_ = 0;
    std::shared_ptr<Folding> folding_;
    std::set<records::RecordId> marks_;
    std::vector<std::vector<bool>> changed_; // marks_ by file and record number
    QString filter_;
    std::vector<Shown> shown_;
};

} // namespace velmo::editor
