/*
 * Edits one inner file's records as a table, a row per record and a column per key, and saves the
 * changed rows as one plan. loaded_ keeps the cells as read and table_ takes the edits, so a row
 * is changed where the two differ; both run parallel to rows_. Typing, pasting, fitting and
 * setting cells each gather a step, which takeStep applies and keeps for undo, and recompute then
 * rebuilds the text, length and problem of each row touched. A sorting proxy and the conversion
 * between cells and tab-separated text serve the view around it.
 */
#include "RecordTableModel.h"

#include "Catalogue.h"
#include "CodePage.h"
#include "Fitting.h"
#include "ModdingMessages.h"
#include "ReportText.h"
#include "Save.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>

namespace velmo::editor {
namespace {

// "item 3 倚天劍：why" in the process's language.
QString aboutRow(const QString& label, const std::optional<messages::Phrase>& what) {
    return QCoreApplication::translate("velmo::editor::RecordTableModel", "%1：%2")
        .arg(label, QString::fromStdString(messages::text(what)));
}

QString qstring(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The row's cells' columns: where each column of `columns` sits in `all`.
std::vector<int> columnPlaces(const std::vector<std::string>& columns,
                              const std::map<std::string, int>& all) {
    // The result has one entry for each of the given columns, in their order, and -1 for a name
    // that the table lacks; callers must check for it before using a place as an index.
    std::vector<int> places;
    for (const std::string& c : columns) {
        const auto at = all.find(c);
        places.push_back(at == all.end() ? -1 : at->second);
    }
    return places;
}

std::map<std::string, int> columnIndex(const modding::RecordTable& table) {
    std::map<std::string, int> index;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        // If a name came twice, emplace would keep the first column.
        index.emplace(table.columns[c], static_cast<int>(c));
    }
    return index;
}

} // namespace

RecordTableModel::RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordTableModel::load(pack::Storage& pack, const records::InnerFile& file) {
    const pack::RecordIndex index = records::indexOf(pack, file);
    // The records are read in the order of the index, from the first to the last, as a sequential
    // reader needs.
    records::SequentialReader reader(pack, file.range.end());
    std::vector<Row> rows;
    std::vector<modding::TableRecord> records;
    rows.reserve(index.count());
    records.reserve(index.count());
    for (std::size_t n = 0; n < index.count(); ++n) {
        Row row;
        row.number = static_cast<int>(n);
        row.place = index.place(n);
        // The bytes as they stood in the pack are kept with the row: refreshUnchanged compares
        // them with the pack to see whether a record was rewritten, and planSave hands them on as
        // what the edits are based on.
        row.bytes =
            std::string(reader.read(row.place.offset, static_cast<std::size_t>(row.place.length)));
        row.loaded = records::shownText(row.bytes);
        // Pushed in step with the row, so that position n means the same record in rows and in the
        // table made of these.
        records.push_back({row.number, index.names[n], row.loaded});
        rows.push_back(std::move(row));
    }
    take(std::move(rows), modding::tableOf(records), file.id);
}

void RecordTableModel::load(EditingSession& session, const std::string& file) {
    // An unknown file name leaves the table as it is, without a reset.
    const auto inner = records::innerFileNamed(records::innerFiles(session.layout()), file);
    if (!inner) {
        return;
    }
    session.readPack({}, [&](pack::Storage& pack) { load(pack, *inner); });
}

void RecordTableModel::take(std::vector<Row> rows, modding::RecordTable table, std::string file) {
    beginResetModel();
    const std::map<std::string, int> columns = columnIndex(table);
    for (Row& row : rows) {
        // Remembered apart from the cells, because an empty cell may mean either a key without a
        // value or a record without that key. Only the first kind can be edited.
        row.hasKey.assign(table.columns.size(), false);
        for (const int c : columnPlaces(modding::keyColumns(row.loaded), columns)) {
            if (c >= 0) {
                row.hasKey[static_cast<std::size_t>(c)] = true;
            }
        }
        row.text = row.loaded;
    }
    rows_ = std::move(rows);
    loaded_ = std::move(table);
    // Copied once loaded_ has its contents. From here on the two are equal until an edit, so no
    // row counts as changed.
    table_ = loaded_;
    file_ = std::move(file);
    // The steps name rows and columns of the table just replaced and must not be applied to the
    // new one.
    undo_.clear();
    endResetModel();
    emit undoAvailable(false);
}

void RecordTableModel::refreshUnchanged(EditingSession& session) {
    if (file_.empty()) {
        return;
    }
    // Without edits to protect, a whole load is simpler and can also bring columns the table did
    // not have. It clears the undo steps as well.
    if (!hasChanges()) {
        load(session, file_);
        return;
    }
    const std::map<std::string, int> columns = columnIndex(table_);
    session.readPack({}, [&](pack::Storage& pack) {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            Row& row = rows_[r];
            // An edited row keeps its edits and the bytes they were based on; planSave later hands
            // those bytes over to be held against the pack.
            if (isChanged(static_cast<int>(r))) {
                continue;
            }
            std::string bytes =
                pack.read(row.place.offset, static_cast<std::size_t>(row.place.length));
            if (bytes == row.bytes) {
                continue;
            }
            const std::u16string text = records::shownText(bytes);
            // Splits the new text into cells by the same means as the load. This small table has
            // only the record's own keys as columns, so its columns must be mapped to those of the
            // full table.
            const modding::RecordTable one = modding::tableOf({{row.number, {}, text}});
            const std::vector<int> places = columnPlaces(one.columns, columns);
            // The number and name columns come before kFirstKeyColumn and are left out of the
            // check.
            if (std::find(places.begin() + kFirstKeyColumn, places.end(), -1) != places.end()) {
                continue; // a key the table has no column for: the row stays as it was read
            }
            // Starts from the present cells to keep the number and the name. The key cells are
            // emptied next, since the new text may lack keys the old one had.
            std::vector<std::string> cells = table_.rows[r];
            std::fill(cells.begin() + kFirstKeyColumn, cells.end(), std::string());
            row.hasKey.assign(table_.columns.size(), false);
            for (std::size_t c = kFirstKeyColumn; c < places.size(); ++c) {
                cells[static_cast<std::size_t>(places[c])] = one.rows.front()[c];
                row.hasKey[static_cast<std::size_t>(places[c])] = true;
            }
            row.bytes = std::move(bytes);
            row.loaded = text;
            row.text = text;
            // Both tables get the new cells; with only one of them written, the row would appear
            // as edited by the user.
            loaded_.rows[r] = cells;
            table_.rows[r] = std::move(cells);
            // The row counts as unchanged again, so this sets its difference to 0 and clears its
            // problem.
            recompute(static_cast<int>(r));
            emit dataChanged(index(static_cast<int>(r), 0),
                             index(static_cast<int>(r), columnCount() - 1));
        }
    });
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const int r = index.row();
    const std::string& cell =
        table_.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return qstring(cell);
    case SortRole: {
        bool number = false;
        // A cell that reads as a whole number is handed over as one, so that RecordTableFilter
        // puts 9 before 12; as text, "12" would come first.
        const qlonglong value = qstring(cell).toLongLong(&number);
        return number ? QVariant(value) : QVariant(qstring(cell));
    }
    case LengthDifferenceRole:
        return QVariant::fromValue<qint64>(lengthDifference(r));
    case FitsRole:
        return fits(r);
    case ChangedRole:
        return isChanged(r);
    case ProblemRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return problem(r);
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) {
            return {};
        }
        const std::string& name = table_.columns[static_cast<std::size_t>(section)];
        // Gives the name as the table holds it, for callers that need the key itself, before the
        // number and name columns are put in words below.
        if (role == kColumnNameRole) {
            return qstring(name);
        }
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
            return {};
        }
        // The record's number and name in words; the keys are the record's own.
        if (name == modding::kNumberColumn) {
            return QCoreApplication::translate("velmo::editor::RecordTableModel", "编号");
        }
        if (name == modding::kNameColumn) {
            return QCoreApplication::translate("velmo::editor::RecordTableModel", "名称");
        }
        return qstring(name);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    if (section < 0 || section >= rowCount()) {
        return {};
    }
    // Beside each row: "*" when it is changed, and how far its length is from its record's.
    const Row& row = rows_[static_cast<std::size_t>(section)];
    QString text = isChanged(section) ? QStringLiteral("*") : QString();
    // The difference is added back to the record's length to get the row's present length: a
    // record of 20 bytes with a difference of 3 is given as 23 against 20.
    text += qstring(messages::text(
        records::lengthDifference(row.place.length + row.difference, row.place.length)));
    return role == Qt::ToolTipRole ? QVariant(problem(section)) : QVariant(text);
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Keys can be changed but not added, so a cell is editable only where its record has the key.
    if (hasKey(index.row(), index.column())) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool RecordTableModel::hasKey(int row, int column) const {
    // The bounds are tested first, so the lookups after them stay in range and callers may pass
    // any row or column, as fitRows does with its column.
    return row >= 0 && row < rowCount() && column >= kFirstKeyColumn && column < columnCount() &&
           rows_[static_cast<std::size_t>(row)].hasKey[static_cast<std::size_t>(column)];
}

bool RecordTableModel::accepts(int row, int column, const std::string& value) const {
    // The save's own rule for a cell, so that a value the save would refuse never gets in.
    return hasKey(row, column) &&
           !modding::cellRefusal(table_.columns[static_cast<std::size_t>(column)], value);
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) {
        return false;
    }
    const std::string after = utf8(value.toString());
    if (!accepts(index.row(), index.column(), after)) {
        return false;
    }
    const std::string& before =
        table_
            .rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    // Entering the same value succeeds without leaving an undo step that would change nothing.
    if (before == after) {
        return true;
    }
    takeStep({{index.row(), index.column(), before, after}});
    return true;
}

// One call is one undo, however many cells the step holds. An empty step is dropped, so an action
// that changed nothing is not offered for undo.
void RecordTableModel::takeStep(std::vector<CellChange> step) {
    if (step.empty()) {
        return;
    }
    apply(step, true);
    undo_.push_back(std::move(step));
    emit undoAvailable(true);
}

// Callers gather a whole step before any of it is written, so two changes to one cell carry the
// same earlier value: going forward the last one wins, and going back restores that value in
// either order.
void RecordTableModel::apply(const std::vector<CellChange>& changes, bool forward) {
    std::vector<int> rows;
    for (const CellChange& c : changes) {
        table_.rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)] =
            forward ? c.after : c.before;
        rows.push_back(c.row);
    }
    // Several cells of one row need one recompute: changes in rows 7, 4 and 4 are worked out for
    // row 4 and row 7, once each. It waits until the cells are all written, because it reads the
    // whole row.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int r : rows) {
        recompute(r);
        // The row's length and marks belong to every cell of it.
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        // The header beside the row shows its change mark and length difference, which dataChanged
        // does not cover.
        emit headerDataChanged(Qt::Vertical, r, r);
    }
}

void RecordTableModel::recompute(int r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    // Cleared first, so nothing from the previous edit remains when the row is unchanged again or
    // has become valid.
    row.error.reset();
    row.problem.clear();
    row.difference = 0;
    if (!isChanged(r)) {
        row.text = row.loaded;
        return;
    }
    // The cells are applied to the text as loaded, not to the result of the last edit, so earlier
    // edits leave no trace in it and undoing a cell gives the same text as never having changed
    // it.
    modding::RowApplication applied =
        modding::applyRow(table_, static_cast<std::size_t>(r), row.loaded);
    row.text = std::move(applied.text);
    // Measured in Big5 bytes, as the record's place is: a text of 23 bytes for a place of 20 gives
    // 3, and one of 18 gives -2.
    row.difference = records::big5Length(row.text) - row.place.length;
    // An error from applying the row is kept both as a phrase, for planSave to report, and as
    // text. A text that could be made but does not pass the check for its place sets the problem
    // alone, and fitRows may still mend it.
    if (applied.error) {
        row.error = applied.error;
        row.problem = qstring(messages::text(*applied.error));
    } else if (const auto refusal = pack::checkText(row.text, row.place.length)) {
        row.problem = qstring(messages::text(records::refusalPhrase(*refusal)));
    }
}

std::u16string RecordTableModel::rowText(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).text;
}

std::int64_t RecordTableModel::lengthDifference(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).difference;
}

bool RecordTableModel::fits(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).problem.isEmpty();
}

QString RecordTableModel::problem(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).problem;
}

bool RecordTableModel::isChanged(int row) const {
    // Compares the cells and not a flag, so a cell typed back to its loaded value makes the row
    // unchanged again.
    return table_.rows.at(static_cast<std::size_t>(row)) !=
           loaded_.rows.at(static_cast<std::size_t>(row));
}

int RecordTableModel::changedRowCount() const {
    int changed = 0;
    for (int r = 0; r < rowCount(); ++r) {
        changed += isChanged(r) ? 1 : 0;
    }
    return changed;
}

pack::RecordPlace RecordTableModel::place(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).place;
}

records::CurrentRecord RecordTableModel::loadedRecord(int row) const {
    const Row& r = rows_.at(static_cast<std::size_t>(row));
    return {{file_, r.number},
            encoding::fromUtf8(loaded_.rows[static_cast<std::size_t>(row)][kNameColumn]),
            r.place,
            r.bytes};
}

pack::RecordIndex RecordTableModel::recordPlaces() const {
    pack::RecordIndex index;
    for (const Row& row : rows_) {
        index.starts.push_back(row.place.offset);
    }
    if (!rows_.empty()) {
        // One more entry than there are rows, for the end of the last record: places of 20 bytes
        // at 100 and 30 bytes at 120 give 100, 120 and 150. An empty table gives no entries, and
        // the names are left empty in either case.
        index.starts.push_back(rows_.back().place.offset + rows_.back().place.length);
    }
    return index;
}

RecordTableModel::FitResult RecordTableModel::fitRows(const QList<int>& rows, int column) {
    FitResult result;
    std::vector<CellChange> step;
    const std::map<std::string, int> columns = columnIndex(table_);
    for (const int r : rows) {
        // Rows already of the right length need nothing, and a row whose cells could not be
        // applied has no text of its own to fit.
        if (r < 0 || r >= rowCount() || lengthDifference(r) == 0 ||
            rows_[static_cast<std::size_t>(r)].error) {
            continue;
        }
        const Row& row = rows_[static_cast<std::size_t>(r)];
        const std::vector<std::string>& cells = table_.rows[static_cast<std::size_t>(r)];
        // The key, as `--fit KEY` names it.
        std::string key;
        if (hasKey(r, column)) {
            key = table_.columns[static_cast<std::size_t>(column)];
        } else {
            const std::vector<std::string> keys = modding::keyColumns(row.text);
            // Without a usable column, the last key whose value ends in filler is taken: the
            // search runs from the end of the text and stops as soon as key is filled.
            for (auto k = keys.rbegin(); k != keys.rend() && key.empty(); ++k) {
                const auto at = columns.find(*k);
                if (at != columns.end() && records::trailingFiller(encoding::fromUtf8(
                                               cells[static_cast<std::size_t>(at->second)]))) {
                    key = *k;
                }
            }
        }
        // Works on the row's present text, edits included, and aims at the length of the record's
        // place.
        const records::Fitting fitting =
            records::fitKey(row.text, encoding::fromUtf8(key), row.place.length);
        const QString label = recordLabel(records::RecordId{file_, row.number},
                                          encoding::fromUtf8(cells[kNameColumn]));
        if (!fitting.fitted()) {
            // A row that cannot be fitted is reported and the rest go on.
            result.refusals.append(aboutRow(label, fitting.refusal));
            continue;
        }
        // The fitted text is split back into cells, so that the change goes through the table like
        // any other edit and can be undone.
        const modding::RecordTable fitted = modding::tableOf({{row.number, {}, fitting.text}});
        const std::vector<int> places = columnPlaces(fitted.columns, columns);
        for (std::size_t c = kFirstKeyColumn; c < places.size(); ++c) {
            const std::string& value = fitted.rows.front()[c];
            if (places[c] >= 0 && cells[static_cast<std::size_t>(places[c])] != value) {
                step.push_back({r, places[c], cells[static_cast<std::size_t>(places[c])], value});
            }
        }
        ++result.fitted;
    }
    // The rows fitted in one call are undone together.
    takeStep(std::move(step));
    return result;
}

RecordTableModel::PasteResult RecordTableModel::paste(const QList<int>& rows, int column,
                                                      const QString& block) {
    PasteResult result;
    std::vector<CellChange> step;
    const QList<QStringList> cells = tabSeparatedCells(block);
    for (qsizetype line = 0; line < cells.size(); ++line) {
        if (line >= rows.size()) {
            // There is no row for this line, so each of its cells counts as skipped.
            result.skipped += static_cast<int>(cells[line].size());
            continue;
        }
        const int r = rows[line];
        for (qsizetype k = 0; k < cells[line].size(); ++k) {
            // The block is laid from the given column to the right: with column 3, the cells of a
            // line go to columns 3, 4 and so on, while the lines follow the order of rows, which
            // need not be adjacent.
            const int c = column + static_cast<int>(k);
            const std::string value = utf8(cells[line][k]);
            if (r < 0 || r >= rowCount() || c >= columnCount()) {
                ++result.skipped;
                continue;
            }
            const std::string& before =
                table_.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Tested before accepts, so a block copied with its number and name columns can be
            // pasted back without those counting as skipped.
            if (before == value) {
                continue;
            }
            if (!accepts(r, c, value)) {
                ++result.skipped;
                continue;
            }
            step.push_back({r, c, before, value});
        }
    }
    // Counted before the step is moved away.
    result.changed = static_cast<int>(step.size());
    takeStep(std::move(step));
    return result;
}

RecordTableModel::PasteResult RecordTableModel::setCells(const std::vector<CellEdit>& edits) {
    PasteResult result;
    std::vector<CellChange> step;
    for (const CellEdit& edit : edits) {
        const std::string value = utf8(edit.value);
        // Here accepts comes first, so a cell that cannot be edited is skipped even when the value
        // is the one it holds, unlike in paste. It also vouches for the column used below.
        if (edit.row < 0 || edit.row >= rowCount() || !accepts(edit.row, edit.column, value)) {
            ++result.skipped;
            continue;
        }
        const std::string& before =
            table_.rows[static_cast<std::size_t>(edit.row)][static_cast<std::size_t>(edit.column)];
        if (before != value) {
            step.push_back({edit.row, edit.column, before, value});
        }
    }
    result.changed = static_cast<int>(step.size());
    takeStep(std::move(step));
    return result;
}

QString RecordTableModel::copy(const QList<int>& rows, int firstColumn, int lastColumn) const {
    QList<QStringList> cells;
    for (const int r : rows) {
        QStringList line;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            // A row or column outside the table gives an invalid index and so an empty cell, which
            // keeps the block rectangular.
            line.append(data(index(r, c), Qt::DisplayRole).toString());
        }
        cells.append(line);
    }
    return tabSeparatedText(cells);
}

void RecordTableModel::undo() {
    if (undo_.empty()) {
        return;
    }
    // Taken off the stack before it is applied. Nothing keeps it afterwards, so an undone step
    // cannot be brought back.
    const std::vector<CellChange> step = std::move(undo_.back());
    undo_.pop_back();
    apply(step, false);
    emit undoAvailable(!undo_.empty());
}

records::Plan RecordTableModel::planSave(pack::Storage& pack) const {
    records::PlanBuilder plan(pack);
    for (int r = 0; r < rowCount(); ++r) {
        if (!isChanged(r)) {
            continue;
        }
        const Row& row = rows_[static_cast<std::size_t>(r)];
        const std::vector<std::string>& cells = table_.rows[static_cast<std::size_t>(r)];
        // Planned over the bytes the table was loaded with, and only while the pack holds them.
        const auto current =
            plan.recordAsRead({records::RecordId{file_, row.number},
                               encoding::fromUtf8(cells[kNameColumn]), row.place, row.bytes},
                              asItStands(QCoreApplication::translate(
                                  "velmo::editor::RecordTableModel",
                                  "这条记录在表格载入之后已被改动（也许是另一个程序写入的），"
                                  "这一行的修改没有保存。")));
        if (!current) {
            continue;
        }
        // The row's cells did not make a valid text, so it is reported as refused with its reason
        // and nothing is proposed for it.
        if (row.error) {
            plan.report(*current, records::Outcome::Refused, row.error);
            continue;
        }
        std::vector<std::string> columns;
        const std::vector<std::string>& before = loaded_.rows[static_cast<std::size_t>(r)];
        for (std::size_t c = kFirstKeyColumn; c < cells.size(); ++c) {
            // Names the columns that differ from the loaded cells, for the phrase that goes with
            // the proposal.
            if (cells[c] != before[c]) {
                columns.push_back(table_.columns[c]);
            }
        }
        plan.propose(*current, row.text, std::nullopt,
                     messages::Phrase(messages::kChangedColumns, {modding::columnNames(columns)}));
    }
    return plan.take();
}

bool RecordTableModel::touchesHeldRecord(const EditingSession& session) const {
    const HeldRecord* held = session.record();
    if (held == nullptr) {
        return false;
    }
    for (int r = 0; r < rowCount(); ++r) {
        const pack::RecordPlace& p = rows_[static_cast<std::size_t>(r)].place;
        // Two half-open ranges overlap when each begins before the other ends. A held record at
        // 100 to 120 is touched by a row at 110 to 130, but not by one at 120 to 150, which only
        // adjoins it.
        if (isChanged(r) && p.offset < held->place.offset + held->place.length &&
            held->place.offset < p.offset + p.length) {
            return true;
        }
    }
    return false;
}

WritesOutcome RecordTableModel::save(EditingSession& session) {
    WritesOutcome outcome;
    if (!hasChanges() || !session.hasPack()) {
        return outcome;
    }
    records::Plan plan;
    // The plan is made within the read and applied after it has returned.
    session.readPack({}, [&](pack::Storage& pack) { plan = planSave(pack); });
    outcome = session.applyPlan(plan, {records::HistoryWhat::Table, {}});
    // Loading again makes the saved records the new base and clears the undo steps. After a
    // refusal the table stays as it is, so that the edits are not lost.
    if (!outcome.report.anyRefused()) {
        load(session, file_);
    }
    return outcome;
}

RecordTableFilter::RecordTableFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(RecordTableModel::SortRole);
    // -1 makes the proxy look for the filter text in every column.
    setFilterKeyColumn(-1);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

bool RecordTableFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant l = left.data(sortRole());
    const QVariant r = right.data(sortRole());
    const bool lNumber = l.typeId() == QMetaType::LongLong;
    const bool rNumber = r.typeId() == QMetaType::LongLong;
    if (lNumber && rNumber) {
        return l.toLongLong() < r.toLongLong();
    }
    // Numbers come before texts. The order has to be settled for mixed pairs too, or a column
    // holding both would have no consistent sorting.
    if (lNumber != rNumber) {
        return lNumber;
    }
    return l.toString().localeAwareCompare(r.toString()) < 0;
}

QList<QStringList> tabSeparatedCells(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    // Within quotes, tabs and line ends belong to the cell. A quoted a, tab, b followed by a tab
    // and c is one row of two cells, the first with the tab inside.
    bool quoted = false;
    // Tells whether the cell has begun: a quote opens quoting only as the first character, and
    // later on it is an ordinary one. It also keeps a quoted empty cell at the end of the text
    // from being lost.
    bool cellStarted = false;
    qsizetype i = 0;
    const auto endCell = [&] {
        row.append(cell);
        cell.clear();
        cellStarted = false;
    };
    while (i < text.size()) {
        const QChar ch = text[i];
        if (quoted) {
            // A doubled quote stands for one quote and does not end the quoting.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                i += 2;
                continue;
            }
            if (ch == u'"') {
                quoted = false;
            } else {
                cell += ch;
            }
            ++i;
            continue;
        }
        if (ch == u'"' && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (ch == u'\t') {
            endCell();
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Only the carriage return is passed over; the line feed after it ends the row on the
            // next turn. One without a line feed after it stays in the cell.
            ++i;
            continue;
        } else if (ch == u'\n') {
            endCell();
            rows.append(row);
            row.clear();
        } else {
            cell += ch;
            cellStarted = true;
        }
        ++i;
    }
    // The last row may lack its line feed. After a final line feed both tests fail, so no empty
    // row is added; after a final tab the row is not empty, and an empty last cell is.
    if (cellStarted || !row.isEmpty()) {
        endCell();
        rows.append(row);
    }
    return rows;
}

QString tabSeparatedText(const QList<QStringList>& cells) {
    const QString quote = QStringLiteral("\"");
    QString text;
    for (const QStringList& row : cells) {
        QStringList line;
        for (const QString& cell : row) {
            // Quotes just what tabSeparatedCells would otherwise read differently. A quote further
            // inside a cell is an ordinary character there and needs none. A cell of one quote and
            // an a is written as three quotes, the a and a closing quote.
            const bool quoted = cell.contains(u'\t') || cell.contains(u'\n') ||
                                cell.contains(u'\r') || cell.startsWith(quote);
            line.append(quoted ? quote + QString(cell).replace(quote, quote + quote) + quote
                               : cell);
        }
        text += line.join(u'\t') + u'\n';
    }
    return text;
}

} // namespace velmo::editor
