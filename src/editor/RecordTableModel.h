#pragma once

#include "EditingSession.h"
#include "PackRecords.h"
#include "RecordTable.h"
#include "Storage.h"
#include "Transaction.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo::editor {

// The records of one inner file as a table, as `velmo-pack table` writes it: one row per record,
// the columns "number", "name", then every key in order of first appearance (modding::tableOf).
// A changed cell changes the row's record text in the model only (modding::applyRow: only that
// value, every other character as it was); the pack is written by save(), all changed rows as ONE
// records transaction. Each cell edit, paste and fit is one undo step, until the next load.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1, // a number for a cell that is a whole number, else its text
        LengthDifferenceRole,        // qint64: the row's text in bytes minus its record's length
        FitsRole,                    // bool: the row's text can be saved over its record
        ChangedRole,                 // bool: the row differs from its record as loaded
        ProblemRole,                 // QString: why the row cannot be saved; empty when it can
    };
    static constexpr int kNumberColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kFirstKeyColumn = 2;

    explicit RecordTableModel(QObject* parent = nullptr);

    // Reads every record of `file` ("item", "period1" … "period5"); the former rows, their
    // changes and the undo steps are gone.
    void load(pack::Storage& pack, const records::InnerFile& file);
    // The same from the session's pack, under its read lock.
    void load(EditingSession& session, const std::string& file);
    // Reads again the records of the rows without changes (a save elsewhere may have changed
    // them); a changed row keeps the record bytes it was changed from.
    void refreshUnchanged(EditingSession& session);
    [[nodiscard]] const std::string& file() const { return file_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // A column's heading says what it holds (编号, 名称, then the record's keys); under
    // kColumnNameRole it is the column's name in the table files ("number", "name", the keys).
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    static constexpr int kColumnNameRole = Qt::UserRole;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The row's record text as it would be saved (CR LF lines).
    [[nodiscard]] std::u16string rowText(int row) const;
    [[nodiscard]] std::int64_t lengthDifference(int row) const;
    [[nodiscard]] bool fits(int row) const;
    [[nodiscard]] QString problem(int row) const;
    [[nodiscard]] bool isChanged(int row) const;
    [[nodiscard]] int changedRowCount() const;
    [[nodiscard]] bool hasChanges() const { return changedRowCount() > 0; }
    [[nodiscard]] pack::RecordPlace place(int row) const;
    // The row's record as the table read it: its identity, name, place and bytes.
    [[nodiscard]] records::CurrentRecord loadedRecord(int row) const;
    // The places of the rows' records, as a record index of the file holds them (no names).
    [[nodiscard]] pack::RecordIndex recordPlaces() const;
    // Whether the cell's record has the key the column names (only those cells are editable).
    [[nodiscard]] bool hasKey(int row, int column) const;

    // Fits the rows whose length is not their record's, as `velmo-pack import-table --fit KEY`
    // does (records::fitKey): KEY is the column's key when `column` is a key column the record
    // has, else the last key whose value ends in filler. One undo step; the refusals, one per row.
    struct FitResult {
        int fitted = 0;
        QStringList refusals;
    };
    FitResult fitRows(const QList<int>& rows, int column);

    // Tab-separated text (rows of cells, as spreadsheet programs copy them) into the cells from
    // `column` on of `rows`, the block's first line into rows[0]. A cell that cannot take its
    // value (number, name, a key its record lacks, a line break) is left as it is and counted.
    struct PasteResult {
        int changed = 0;
        int skipped = 0;
    };
    PasteResult paste(const QList<int>& rows, int column, const QString& block);
    // New values for cells here and there (a batch change), as ONE undo step; a cell that
    // cannot take its value is left as it is and counted, as paste() does.
    struct CellEdit {
        int row = 0;
        int column = 0;
        QString value;
    };
    PasteResult setCells(const std::vector<CellEdit>& edits);
    // The cells of `rows` (in that order) from `firstColumn` to `lastColumn` as tab-separated text.
    [[nodiscard]] QString copy(const QList<int>& rows, int firstColumn, int lastColumn) const;

    [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
    void undo();

    // The plan of every changed row over the record bytes it was changed from: a record whose
    // bytes are no longer those, or whose row cannot be saved, is refused.
    [[nodiscard]] records::Plan planSave(pack::Storage& pack) const;
    // Whether a changed row lies over the record the session holds.
    [[nodiscard]] bool touchesHeldRecord(const EditingSession& session) const;

    // Writes every changed row as ONE records transaction through the session (all or nothing).
    // Written: the rows are read again from the pack and the undo steps are gone. Refused: nothing
    // was written and the model is as it was; the report says what became of each record. With
    // nothing changed, the report has no records.
    WritesOutcome save(EditingSession& session);

signals:
    void undoAvailable(bool available);

private:
    struct CellChange {
        int row = 0;
        int column = 0;
        std::string before;
        std::string after;
    };
    struct Row {
        int number = 0;
        pack::RecordPlace place;
        std::string bytes;        // the record's bytes as loaded
        std::u16string loaded;    // their text as shown (CR LF)
        std::vector<bool> hasKey; // per column
        // Worked out from the cells:
        std::u16string text;
        std::int64_t difference = 0;
        QString problem;
        std::optional<messages::Phrase> error; // modding::applyRow's
    };
    void take(std::vector<Row> rows, modding::RecordTable table, std::string file);
    void apply(const std::vector<CellChange>& changes, bool forward);
    // Makes the changes, as one step of the undo list (none when there are none).
    void takeStep(std::vector<CellChange> step);
    void recompute(int row);
    [[nodiscard]] bool accepts(int row, int column, const std::string& value) const;

    std::string file_;
    std::vector<Row> rows_;
    modding::RecordTable loaded_; // the cells as loaded
    modding::RecordTable table_;  // the cells now
    std::vector<std::vector<CellChange>> undo_;
};

// Sorts whole numbers as numbers (before any text) and filters on every column.
class RecordTableFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecordTableFilter(QObject* parent = nullptr);

protected:
    [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Tab-separated text as spreadsheet programs copy it: rows ended by LF or CR LF (the last one may
// lack it), cells separated by tabs, a cell in quotes may hold tabs, line breaks and doubled
// quotes.
[[nodiscard]] QList<QStringList> tabSeparatedCells(const QString& text);
[[nodiscard]] QString tabSeparatedText(const QList<QStringList>& cells);

} // namespace velmo::editor
