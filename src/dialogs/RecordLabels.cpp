#include "RecordLabels.h"

#include "EditingSession.h"

#include <QCoreApplication>
#include <algorithm>

namespace velmo::dialogs {

// The editor's words for records, so that every window names them alike.
QString fileLabel(const std::string& file) {
    return editor::innerFileName(file);
}

QString recordPlace(const records::RecordId& id) {
    return editor::recordName(id);
}

QString recordLabel(const records::RecordId& id, const std::u16string& name) {
    return editor::recordLabel(id, name);
}

} // namespace velmo::dialogs
