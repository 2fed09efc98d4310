/*
 * Turns a flat list of outcomes, one for a patch on a record, into a table of records against
 * patches. setChecks takes over the outcomes and groups them into rows, whose cells point into the
 * stored list; the list and the rows must therefore be replaced together. The table functions then
 * only read: data gets a cell's outcome from checkAt, and describe puts the same outcome into a
 * sentence for the tooltip and for screen readers.
 */
#include "ModConflictsModel.h"

#include "RecordLabels.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <map>

namespace velmo::dialogs {

using modding::MergeKind;

ModConflictsModel::ModConflictsModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ModConflictsModel::kindText(MergeKind kind) {
    switch (kind) {
    case MergeKind::Clean:
        return tr("无冲突");
    case MergeKind::Merged:
        return tr("合并");
    case MergeKind::Conflict:
        return tr("冲突");
    }
    return {};
}

void ModConflictsModel::setChecks(std::vector<modding::ModCheck> checks, QStringList patchNames) {
    // A full reset, because the number of columns changes with the patches as well as the number
    // of rows.
    beginResetModel();
    // The outcomes are moved into the member before the rows are built, since the rows keep the
    // addresses of its elements.
    checks_ = std::move(checks);
    patchNames_ = std::move(patchNames);
    rows_.clear();
    // Maps a record to its row number, so rows keep the order in which their records first appear.
    // Outcomes for A by patch 0, B by patch 0 and A by patch 1 give two rows: A with both cells
    // filled, and B with its second cell null.
    std::map<records::RecordId, std::size_t> at;
    for (const modding::ModCheck& c : checks_) {
        const auto [where, added] = at.emplace(c.id, rows_.size());
        if (added) {
            rows_.push_back({c.id, QString::fromStdU16String(c.name),
                             std::vector<const modding::ModCheck*>(
                                 static_cast<std::size_t>(patchNames_.size()), nullptr)});
        }
        // A patch number without a name has no column. With two names the numbers 0 and 1 fit, and
        // an outcome numbered 2 is left out.
        if (c.patch < rows_[where->second].byPatch.size()) {
            rows_[where->second].byPatch[c.patch] = &c;
        }
    }
    endResetModel();
}

int ModConflictsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModConflictsModel::columnCount(const QModelIndex& parent) const {
    // Two patches give 3 + 2 = 5 columns. A valid parent has no children, since this is a table
    // and not a tree.
    return parent.isValid() ? 0 : kFirstPatchColumn + static_cast<int>(patchNames_.size());
}

// The reference points into the rows and lasts until the next setChecks. A row out of range
// throws.
const records::RecordId& ModConflictsModel::recordAt(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).id;
}

bool ModConflictsModel::conflictAt(int row) const {
    const Row& r = rows_.at(static_cast<std::size_t>(row));
    return std::any_of(r.byPatch.begin(), r.byPatch.end(), [](const modding::ModCheck* c) {
        return c != nullptr && c->kind == MergeKind::Conflict;
    });
}

// Null has two meanings: the column belongs to the record itself, or the patch does not touch the
// record. data tells them apart by testing the column first. Column 4 is patch 4 - 3 = 1.
const modding::ModCheck* ModConflictsModel::checkAt(const QModelIndex& index) const {
    if (!index.isValid() || index.column() < kFirstPatchColumn) {
        return nullptr;
    }
    return rows_.at(static_cast<std::size_t>(index.row()))
        .byPatch.at(static_cast<std::size_t>(index.column() - kFirstPatchColumn));
}

// "物品 1 青龍偃月刀，rival.vpatch：冲突（PRICE 原为…）" — what a screen reader says of a cell.
QString ModConflictsModel::describe(const QModelIndex& index) const {
    const Row& r = rows_.at(static_cast<std::size_t>(index.row()));
    const QString record = recordLabel(r.id, r.name.toStdU16String());
    const modding::ModCheck* c = checkAt(index);
    const QString patch = patchNames_.value(index.column() - kFirstPatchColumn);
    if (c == nullptr) {
        return tr("%1，%2：不涉及这条记录").arg(record, patch);
    }
    // A refusal takes precedence over the list of conflicting keys. With neither, the reason stays
    // empty and no brackets are added.
    const std::string why = c->refusal ? messages::text(modding::modRefusalPhrase(*c->refusal))
                            : c->conflicts.empty()
                                ? std::string()
                                : messages::text(modding::conflictsPhrase(c->conflicts));
    QString text = tr("%1，%2：%3").arg(record, patch, kindText(c->kind));
    if (!why.empty()) {
        text += tr("（%1）").arg(QString::fromStdString(why));
    }
    return text;
}

QVariant ModConflictsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const Row& r = rows_.at(static_cast<std::size_t>(index.row()));
    if (index.column() < kFirstPatchColumn) {
        if (role != Qt::DisplayRole) {
            return {};
        }
        switch (index.column()) {
        case 0:
            return fileLabel(r.id.file);
        case 1:
            return r.id.number;
        default:
            return r.name;
        }
    }
    const modding::ModCheck* c = checkAt(index);
    switch (role) {
    case Qt::DisplayRole:
        return c == nullptr ? QString() : kindText(c->kind);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return describe(index);
    case Qt::BackgroundRole:
        if (c == nullptr) {
            return {};
        }
        switch (c->kind) {
        case MergeKind::Clean:
            return QBrush(QColor(0xd8, 0xf0, 0xd8));
        case MergeKind::Merged:
            return QBrush(QColor(0xff, 0xf0, 0xc0));
        case MergeKind::Conflict:
            return QBrush(QColor(0xf8, 0xc8, 0xc8));
        }
        return {};
    case Qt::ForegroundRole:
        // The cell colours above are fixed and pale, so the text is fixed to black; a dark theme's
        // light text would be hard to read on them. Cells without an outcome have neither colour
        // and follow the theme.
        return c == nullptr ? QVariant() : QVariant(QBrush(Qt::black));
    default:
        return {};
    }
}

QVariant ModConflictsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case 0:
        return tr("文件");
    case 1:
        return tr("编号");
    case 2:
        return tr("名称");
    default:
        // value() gives an empty heading for a section beyond the patches instead of failing.
        return patchNames_.value(section - kFirstPatchColumn);
    }
}

} // namespace velmo::dialogs
