#pragma once

#include "PackRecords.h"
#include "RecordIndex.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <string>

class QComboBox;

namespace velmo::shell {

// The lists that choose a record (the item list, the period list, the period's records): each
// shows the chosen entry, opens on a click anywhere, and chooses only in its open popup.
[[nodiscard]] QComboBox* recordList(const char* objectName, const QString& accessibleName,
                                    const QStringList& entries);
// The list holds the index's names (left as it is when it holds them already).
void showEntries(QComboBox* box, const pack::RecordIndex& index);
void showChosen(QComboBox* box, std::optional<std::size_t> entry);
// The entries of `file`'s records among `changedRecords` are marked as changed.
void markChangedEntries(QComboBox* list, const std::string& file,
                        const std::set<records::RecordId>& changedRecords);

} // namespace velmo::shell
