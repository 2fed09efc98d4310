#pragma once

#include "Mods.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace velmo::dialogs {

// What several patches would do to the open pack's records, as `mods check` finds it: a row per
// record (inner file, number, name), a column per patch after those three, each cell the patch's
// outcome on the record in load order (clean, merged, conflict; empty where the patch does not
// touch it), told by its text, its colour and its accessible description alike.
class ModConflictsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kFirstPatchColumn = 3;

    explicit ModConflictsModel(QObject* parent = nullptr);

    // The outcomes checkMods gave for the patches named `patchNames` (in load order).
    void setChecks(std::vector<modding::ModCheck> checks, QStringList patchNames);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    [[nodiscard]] const records::RecordId& recordAt(int row) const;
    // Some patch conflicts on the row's record.
    [[nodiscard]] bool conflictAt(int row) const;
    // The words for an outcome: "无冲突", "合并", "冲突".
    [[nodiscard]] static QString kindText(modding::MergeKind kind);

private:
    struct Row {
        records::RecordId id;
        QString name;
        std::vector<const modding::ModCheck*> byPatch; // null: the patch leaves it alone
    };
    [[nodiscard]] const modding::ModCheck* checkAt(const QModelIndex& index) const;
    [[nodiscard]] QString describe(const QModelIndex& index) const;

    std::vector<modding::ModCheck> checks_;
    QStringList patchNames_;
    std::vector<Row> rows_;
};

} // namespace velmo::dialogs
