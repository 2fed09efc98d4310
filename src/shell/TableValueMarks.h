#pragma once

#include "Schema.h"

#include <QString>
#include <QVariant>
#include <map>
#include <optional>

class QModelIndex;

namespace velmo::shell {

// The table's marks of values outside their key's schema (a warning, never a refusal: saves go
// on), and the schema of each key for the column headings' tool tips.
class TableValueMarks {
public:
    void setSchema(modding::FileSchema schema);
    [[nodiscard]] const modding::FileSchema& schema() const { return schema_; }

    // What a cell of column `key` holding `value` shows under `role` when the value breaks its
    // key's schema; nothing when it keeps to it (or the role is none of the marks').
    [[nodiscard]] std::optional<QVariant> cellData(const QString& key, const QString& value,
                                                   int role) const;
    // Why the value breaks its key's schema, in words; empty when it does not.
    [[nodiscard]] QString warning(const QString& key, const QString& value) const;
    // The heading's tool tip of column `key`: the key and its schema.
    [[nodiscard]] QString headingToolTip(const QString& key) const;

private:
    modding::FileSchema schema_;
    std::map<QString, const modding::KeySchema*> keys_;
};

} // namespace velmo::shell
