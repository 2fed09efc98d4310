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
// shows the chosen entry; text typed into its field chooses nothing.
[[nodiscard]] QComboBox* recordList(const char* objectName, const QString& accessibleName,
                                    const QStringList& entries);
// The list holds the index's names (left as it is when it holds them already).
void showEntries(QComboBox* box, const pack::RecordIndex& index);
void showChosen(QComboBox* box, std::optional<std::size_t> entry);
// The field of a list shows the entry chosen in it (nothing when none is).
void showChosenText(QComboBox* box);
// The entries of `file`'s records among `changedRecords` are marked as changed.
void markChangedEntries(QComboBox* list, const std::string& file,
                        const std::set<records::RecordId>& changedRecords);

} // namespace velmo::shell
