#include "RecordLabels.h"

#include "EditingSession.h"

#include <QCoreApplication>
#include <algorithm>

namespace velmo::dialogs {

QString fileLabel(const std::string& file) {
    const auto& ids = records::kInnerFileIds;
    const auto at = std::find(ids.begin(), ids.end(), file);
    if (at == ids.begin()) {
        return QCoreApplication::translate("velmo::dialogs::RecordLabels", "物品");
    }
    if (at != ids.end()) {
        return editor::periodName(static_cast<int>(at - ids.begin()));
    }
    return QString::fromStdString(file);
}

QString recordPlace(const records::RecordId& id) {
    return fileLabel(id.file) + u' ' + QString::number(id.number);
}

QString recordLabel(const records::RecordId& id, const std::u16string& name) {
    return name.empty() ? recordPlace(id)
                        : recordPlace(id) + u' ' + QString::fromStdU16String(name);
}

} // namespace velmo::dialogs
