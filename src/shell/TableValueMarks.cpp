/*
 * Checks cell values against the schema of their column's key and turns a broken rule into an
 * icon, a colour and an explanation. setSchema builds an index by key that every lookup uses;
 * cellData asks warning for the reason and answers only the roles it marks. Keys absent from the
 * schema give no warning.
 */
#include "TableValueMarks.h"

#include "ChangedMarks.h"
#include "RecordTableQuery.h"

#include <QCoreApplication>
#include <QIcon>

namespace velmo::shell {
namespace {} // namespace

void TableValueMarks::setSchema(modding::FileSchema schema) {
    schema_ = std::move(schema);
    // The index points into schema_.keys, so it is rebuilt after the move and must be rebuilt
    // whenever schema_ changes. If a key occurs twice, emplace keeps the first.
    keys_.clear();
    for (const modding::KeySchema& key : schema_.keys) {
        keys_.emplace(QString::fromStdString(key.key), &key);
    }
}

QString TableValueMarks::warning(const QString& key, const QString& value) const {
    const auto found = keys_.find(key);
    if (found == keys_.end()) {
        return {};
    }
    const std::optional<modding::Rule> rule =
        modding::brokenRule(*found->second, value.toStdU16String());
    // One arg call fills all three places in a single pass, so a "%1" inside the value stays as it
    // is.
    return rule ? QCoreApplication::translate("velmo::shell::TableValueMarks", "%1 的值“%2”%3")
                      .arg(key, value, editor::brokenRuleText(*found->second, *rule))
                : QString();
}

std::optional<QVariant> TableValueMarks::cellData(const QString& key, const QString& value,
                                                  int role) const {
    // Other roles leave before the value is checked, which spares the rule check for them.
    if (role != Qt::DecorationRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole &&
        role != Qt::AccessibleDescriptionRole) {
        return std::nullopt;
    }
    const QString why = warning(key, value);
    if (why.isEmpty()) {
        return std::nullopt;
    }
    switch (role) {
    case Qt::DecorationRole:
        return QVariant(ui::warningMark());
    case Qt::ForegroundRole:
        return QVariant(ui::warningColour());
    // Only the tool tip and accessible description roles can get here.
    default:
        return QVariant(QCoreApplication::translate("velmo::shell::TableValueMarks",
                                                    "超出数据的规律：%1（只是提醒，仍可保存）")
                            .arg(why));
    }
}

QString TableValueMarks::headingToolTip(const QString& key) const {
    const auto found = keys_.find(key);
    return found == keys_.end()
               ? key
               : QCoreApplication::translate("velmo::shell::TableValueMarks", "%1：%2")
                     .arg(key, editor::keySchemaText(*found->second));
}

} // namespace velmo::shell
