/*
 * Shows a pack's records as a tree under their inner files, narrowed by a text matched in
 * simplified and traditional Chinese. setFiles joins each file's names into one string and has
 * them folded on a pool thread; the plain names are searched until takeKeys brings the folded
 * ones. kept turns the filter into the record numbers each file shows, and rows, counts and
 * indexes come from those lists. files_, names_, changed_ and shown_ run parallel by file
 * position, so setFiles replaces them together. An index's internal id is 0 for a file, the file's
 * position plus one for a record.
 */
#include "RecordBrowserModel.h"

#include "ChineseForms.h"
#include "CodePage.h"
#include "EditingSession.h"

#include <QStringView>
#include <QThreadPool>
#include <algorithm>
#include <mutex>
#include <utility>

namespace velmo::editor {
namespace {

constexpr char16_t kSeparator = u'\n'; // no name holds one, and no filter text either

QString qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string u16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// One text with the names of an inner file, a line feed after each, and where each starts.
template <class Names, class Form> auto joined(const Names& names, Form form) {
    struct {
        std::u16string text;
        std::vector<int> starts;
    } all;
    all.starts.reserve(names.size() + 1);
    for (const auto& name : names) {
        // Taken before the name is appended, so it is where the name begins: the names "ab" and
        // "c" give the text "ab\nc\n" and the starts 0, 3 and 5.
        all.starts.push_back(static_cast<int>(all.text.size()));
        all.text += form(name);
        all.text += kSeparator;
    }
    all.starts.push_back(static_cast<int>(all.text.size()));
    return all;
}

// The starts of the line-feed-separated pieces of `text`, one more for its end; nothing when it
// does not hold `count` of them.
std::optional<std::vector<int>> pieceStarts(const std::u16string& text, std::size_t count) {
    std::vector<int> starts{0};
    starts.reserve(count + 1);
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Each separator ends a piece, so the next one starts just after it: "ab\nc\n" gives 0, 3
        // and 5, the same starts as joined records. A text that lost or gained a line feed ends up
        // with another number of starts and is turned down below.
        if (text[at] == kSeparator) {
            starts.push_back(static_cast<int>(at + 1));
        }
    }
    if (starts.size() != count + 1) {
        return std::nullopt;
    }
    return starts;
}

// Goes through UTF-8 because the conversion takes and returns it. Both this and traditional may
// throw when there is no OpenCC configuration; kept and the folding worker each catch that.
QString simplified(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(
        encoding::detail::toSimplifiedUtf8(std::string_view(utf8.constData(), utf8.size())));
}

QString traditional(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(
        encoding::detail::toTraditionalUtf8(std::string_view(utf8.constData(), utf8.size())));
}

// The records of one inner file whose piece of `haystack` holds `needle`, marked in `hit`.
void markHits(const std::u16string& haystack, const std::vector<int>& starts, const QString& needle,
              std::vector<char>& hit) {
    const QStringView all(haystack.data(), static_cast<qsizetype>(haystack.size()));
    qsizetype from = 0;
    // The needle must not be empty: an empty one is also found at the very end of the text, where
    // no piece starts after it and next would be the end iterator. kept leaves empty needles out.
    while ((from = all.indexOf(needle, from)) >= 0) {
        // The piece the occurrence begins in (a needle never holds the separator).
        const auto next = std::upper_bound(starts.begin(), starts.end(), static_cast<int>(from));
        // The piece is the last one that starts at or before the occurrence. With the starts 0, 3
        // and 5, an occurrence at 3 makes next point at 5, the third entry, which gives record 1.
        const auto record = static_cast<std::size_t>(next - starts.begin() - 1);
        hit[record] = 1;
        // One occurrence is enough to keep a record, so the search goes on at the next piece.
        from = *next;
    }
}

} // namespace

std::vector<BrowsedFile> readBrowsedFiles(EditingSession& session) {
    std::vector<BrowsedFile> files;
    if (!session.hasPack()) {
        return files;
    }
    session.readPack({}, [&](pack::Storage& pack) {
        for (const records::InnerFile& file : records::innerFiles(session.layout())) {
            files.push_back({file.id, records::indexOf(pack, file)});
        }
    });
    return files;
}

// What a worker folding the keys hands them to: the model, until it goes.
class RecordBrowserModel::Folding {
public:
    explicit Folding(RecordBrowserModel* model) : model_(model) {}

    void deliver(unsigned generation, std::vector<Keys> keys, std::vector<Keys> names) {
        // Held across both the null check and the posting of the call, so that forget cannot
        // return in between and let the model be destroyed while it is being used here.
        const std::lock_guard lock(mutex_);
        if (model_ == nullptr) {
            return;
        }
        RecordBrowserModel* model = model_;
        // Queued, so that takeKeys runs in the model's own thread and its members need no lock. Qt
        // drops the call when the model is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            model,
            [model, generation, keys = std::move(keys), names = std::move(names)]() mutable {
                model->takeKeys(generation, std::move(keys), std::move(names));
            },
            Qt::QueuedConnection);
    }

    void forget() {
        const std::lock_guard lock(mutex_);
        model_ = nullptr;
    }

private:
    std::mutex mutex_;
    RecordBrowserModel* model_;
};

// The Folding is shared because a worker still running may outlive the model; it then finds the
// null pointer that forget left.
RecordBrowserModel::RecordBrowserModel(QObject* parent)
    : QAbstractItemModel(parent), folding_(std::make_shared<Folding>(this)) {}

RecordBrowserModel::~RecordBrowserModel() {
    // Done first, while the model is still whole. It waits for a deliver that is under way, and
    // later ones do nothing.
    folding_->forget();
}

QString RecordBrowserModel::foldedKey(const QString& text) {
    return simplified(text).toCaseFolded();
}

void RecordBrowserModel::setFiles(std::vector<BrowsedFile> files) {
    beginResetModel();
    files_ = std::move(files);
    names_.clear();
    keys_.clear();
    // Must be false before kept runs below: keys_ is empty now, and names_ is about to hold names
    // that are not case-folded.
    keysReady_ = false;
    for (const BrowsedFile& file : files_) {
        auto all = joined(
            file.index.names, [](const std::u16string& name) -> const auto& { return name; });
        names_.push_back({std::move(all.text), std::move(all.starts)});
    }
    // Needs the new files_ and names_, and must be in place before the reset ends, since views
    // then ask for row counts, which are read from shown_.
    shown_ = kept();
    // Empty lists differ from what markChanged builds for a file with records, so the marks kept
    // from an earlier setMarks are filled in for the new files.
    changed_.assign(files_.size(), {});
    markChanged(false);
    endResetModel();
    startFolding();
}

// The names are folded in one piece per inner file: OpenCC converts a long text far faster
// than many short ones, and a line feed ends every phrase it matches.
void RecordBrowserModel::startFolding() {
    // Tells this run from the ones before it: when setFiles is called again while a worker is
    // still folding, the older result arrives with a smaller number and takeKeys drops it.
    const unsigned generation = ++generation_;
    // The worker gets its own copy of the names, because files_ belongs to the model's thread and
    // may be replaced while the worker runs.
    std::vector<std::vector<std::u16string>> names;
    for (const BrowsedFile& file : files_) {
        names.push_back(file.index.names);
    }
    // Captures the shared Folding and not the model, so the task holds nothing that the model's
    // destruction would leave dangling.
    QThreadPool::globalInstance()->start(
        [folding = folding_, generation, names = std::move(names)] {
            std::vector<Keys> keys;
            std::vector<Keys> caseFolded;
            try {
                for (const std::vector<std::u16string>& file : names) {
                    auto all = joined(file, [](const std::u16string& name) { return name; });
                    const QString text = qstring(all.text);
                    std::u16string key = u16(foldedKey(text));
                    // The conversion may change the length of a name, so the starts are found anew
                    // in the key instead of being taken from the joined names.
                    std::optional<std::vector<int>> starts = pieceStarts(key, file.size());
                    if (!starts) {
                        // Conversion moved a line feed: each name on its own, then.
                        auto one = joined(file, [](const std::u16string& name) {
                            return u16(foldedKey(qstring(name)));
                        });
                        key = std::move(one.text);
                        starts = std::move(one.starts);
                    }
                    keys.push_back({std::move(key), std::move(*starts)});
                    caseFolded.push_back({u16(text.toCaseFolded()), std::move(all.starts)});
                }
            } catch (...) {
                // Without its conversions (no OpenCC configuration), the filter keeps searching
                // the names as they stand.
                return;
            }
            folding->deliver(generation, std::move(keys), std::move(caseFolded));
        });
}

void RecordBrowserModel::takeKeys(unsigned generation, std::vector<Keys> keys,
                                  std::vector<Keys> caseFolded) {
    if (generation != generation_) {
        return; // the keys of names no longer shown
    }
    // The keys, the case-folded names and keysReady_ change together: kept folds its needles by
    // keysReady_, and they would miss names that are in the other state.
    keys_ = std::move(keys);
    names_ = std::move(caseFolded);
    keysReady_ = true;
    // Before the signal, so that whoever hears it already finds the rows the new keys give.
    applyFilter();
    emit keysArrived();
}

void RecordBrowserModel::setTitles(const QStringList& titles) {
    titles_ = titles;
    if (!files_.empty()) {
        // Titles appear in column 0 of the top rows alone, so nothing else needs repainting.
        emit dataChanged(index(0, 0), index(static_cast<int>(files_.size()) - 1, 0));
    }
}

void RecordBrowserModel::setMarks(const std::set<records::RecordId>& changed) {
    marks_ = changed;
    markChanged(true);
}

// The marks of the records shown, from the records that differ from the original; told to the
// views when `notify` (not inside a reset).
void RecordBrowserModel::markChanged(bool notify) {
    for (std::size_t f = 0; f < files_.size(); ++f) {
        std::vector<bool> marks(files_[f].index.count(), false);
        // The walk relies on the set being ordered by file and then by number: it starts at the
        // file's number 0 and stops at the first id of another file.
        for (auto id = marks_.lower_bound({files_[f].id, 0});
             id != marks_.end() && id->file == files_[f].id; ++id) {
            // Marks are set independently of the files, so a number this file has no record for is
            // passed over.
            if (id->number >= 0 && static_cast<std::size_t>(id->number) < marks.size()) {
                marks[static_cast<std::size_t>(id->number)] = true;
            }
        }
        if (marks == changed_[f]) {
            continue;
        }
        changed_[f] = std::move(marks);
        if (!notify) {
            continue;
        }
        const QModelIndex file = fileIndex(static_cast<int>(f));
        // The rows under the filter, not the records of the file: the range told to the views must
        // exist in the tree as it is shown now.
        const int rows = rowCount(file);
        if (rows > 0) {
            emit dataChanged(index(0, 0, file), index(rows - 1, kNumberColumn, file));
        }
    }
}

void RecordBrowserModel::setFilter(const QString& text) {
    // A line feed would match across two names: a filter text is one line.
    filter_ = QString(text).remove(QChar(kSeparator));
    applyFilter();
}

void RecordBrowserModel::applyFilter() {
    std::vector<Shown> shown = kept();
    // A reset makes views drop their selection and what they had expanded, so there is none when
    // the filter keeps the same records as before.
    const bool same = std::ranges::equal(shown, shown_, [](const Shown& a, const Shown& b) {
        return a.all == b.all && a.records == b.records;
    });
    if (same) {
        return;
    }
    beginResetModel();
    shown_ = std::move(shown);
    endResetModel();
}

// The records each inner file keeps under the filter: those whose key holds the folded filter
// text, or whose name holds the filter text as typed or made traditional (a phrase may have
// another simplified form of its own).
std::vector<RecordBrowserModel::Shown> RecordBrowserModel::kept() const {
    // Each entry starts with all set, which is already the answer for an empty filter.
    std::vector<Shown> shown(files_.size());
    if (filter_.isEmpty()) {
        return shown;
    }
    QStringList asTyped{filter_};
    QString key;
    try {
        asTyped << traditional(filter_);
        key = foldedKey(filter_);
        // Without the keys there is no simplified text to search, so the simplified form of the
        // filter is looked for in the names themselves.
        if (!keysReady_) {
            asTyped << simplified(filter_);
        }
    } catch (const encoding::EncodingError&) {
        // No OpenCC configuration: the filter text as typed.
    }
    // By now names_ holds case-folded names, and a needle must be folded alike to be found. Until
    // the keys come, the search minds the case.
    if (keysReady_) {
        for (QString& n : asTyped) {
            n = n.toCaseFolded();
        }
    }
    asTyped.removeDuplicates();
    // markHits must not be given an empty needle.
    asTyped.removeAll(QString());
    for (std::size_t f = 0; f < files_.size(); ++f) {
        // One flag per record merges the needles' hits without duplicates and leaves the kept
        // numbers in ascending order, which the binary search in indexOf depends on. Hits on
        // records 3 and 1 give the list 1, 3.
        std::vector<char> hit(files_[f].index.count(), 0);
        if (keysReady_ && !key.isEmpty()) {
            markHits(keys_[f].joined, keys_[f].starts, key, hit);
        }
        for (const QString& needle : std::as_const(asTyped)) {
            markHits(names_[f].joined, names_[f].starts, needle, hit);
        }
        shown[f].all = false;
        for (std::size_t n = 0; n < hit.size(); ++n) {
            if (hit[n] != 0) {
                shown[f].records.push_back(static_cast<int>(n));
            }
        }
    }
    return shown;
}

int RecordBrowserModel::recordOfRow(int file, int row) const {
    const Shown& s = shown_[static_cast<std::size_t>(file)];
    // With the records 1 and 3 kept, row 1 is record 3; without a filter, row and number are the
    // same.
    return s.all ? row : s.records[static_cast<std::size_t>(row)];
}

std::optional<records::RecordId> RecordBrowserModel::recordAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() == 0) {
        return std::nullopt;
    }
    const int file = static_cast<int>(index.internalId()) - 1;
    return records::RecordId{files_[static_cast<std::size_t>(file)].id,
                             recordOfRow(file, index.row())};
}

QModelIndex RecordBrowserModel::indexOf(const records::RecordId& id) const {
    for (std::size_t f = 0; f < files_.size(); ++f) {
        if (files_[f].id != id.file) {
            continue;
        }
        if (id.number < 0 || static_cast<std::size_t>(id.number) >= files_[f].index.count()) {
            return {};
        }
        const Shown& s = shown_[f];
        if (s.all) {
            return createIndex(id.number, 0, static_cast<quintptr>(f + 1));
        }
        // Turns recordOfRow around: with 1 and 3 kept, record 3 is found at row 1, while the
        // search for record 2 stops at 3 and gives an invalid index.
        const auto at = std::ranges::lower_bound(s.records, id.number);
        if (at == s.records.end() || *at != id.number) {
            return {};
        }
        return createIndex(static_cast<int>(at - s.records.begin()), 0,
                           static_cast<quintptr>(f + 1));
    }
    return {};
}

QModelIndex RecordBrowserModel::fileIndex(int file) const {
    return index(file, 0);
}

int RecordBrowserModel::shownRecordCount() const {
    int count = 0;
    for (int f = 0; f < static_cast<int>(files_.size()); ++f) {
        count += rowCount(fileIndex(f));
    }
    return count;
}

QModelIndex RecordBrowserModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent)) {
        return {};
    }
    // An inner file's rows carry 0, a record's the number of its file plus one.
    return createIndex(row, column, parent.isValid() ? static_cast<quintptr>(parent.row() + 1) : 0);
}

QModelIndex RecordBrowserModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) {
        return {};
    }
    // Column 0 whatever the child's column, as rowCount gives children to that column alone.
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr{0});
}

int RecordBrowserModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(files_.size());
    }
    // Records have no children, and neither has the number column of a file.
    if (parent.internalId() != 0 || parent.column() != 0) {
        return 0;
    }
    const auto file = static_cast<std::size_t>(parent.row());
    const Shown& s = shown_[file];
    return s.all ? static_cast<int>(files_[file].index.count())
                 : static_cast<int>(s.records.size());
}

int RecordBrowserModel::columnCount(const QModelIndex&) const {
    return 2;
}

bool RecordBrowserModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant RecordBrowserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (index.internalId() == 0) {
        const auto file = static_cast<std::size_t>(index.row());
        const int count = static_cast<int>(files_[file].index.count());
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == kNumberColumn) {
                // Asked of column 0, because the number column itself has no rows. A file of 5
                // records shows "5", or "2/5" when the filter keeps 2 of them.
                const int shown = rowCount(index.siblingAtColumn(0));
                return shown == count ? QString::number(count)
                                      : QStringLiteral("%1/%2").arg(shown).arg(count);
            }
            return index.row() < titles_.size() ? titles_[index.row()]
                                                : QString::fromStdString(files_[file].id);
        case RecordCountRole:
            return count;
        case FileIdRole:
            return QString::fromStdString(files_[file].id);
        default:
            return {};
        }
    }
    const int file = static_cast<int>(index.internalId()) - 1;
    const auto f = static_cast<std::size_t>(file);
    const int number = recordOfRow(file, index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The number as the table and velmo-pack write it: digits only, no group separators.
        return index.column() == kNumberColumn
                   ? QString::number(number)
                   : qstring(files_[f].index.names[static_cast<std::size_t>(number)]);
    case Qt::TextAlignmentRole:
        return index.column() == kNumberColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                               : QVariant();
    case ChangedRole:
        return !changed_[f].empty() && changed_[f][static_cast<std::size_t>(number)];
    case FileIdRole:
        return QString::fromStdString(files_[f].id);
    default:
        return {};
    }
}

Qt::ItemFlags RecordBrowserModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    if (index.internalId() != 0) {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
    // A file the filter keeps no record of is there, greyed.
    return rowCount(index.siblingAtColumn(0)) > 0 || filter_.isEmpty()
               ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
               : Qt::NoItemFlags;
}

} // namespace velmo::editor
