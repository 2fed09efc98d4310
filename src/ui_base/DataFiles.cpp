/*
 * Finds a data file by trying a list of folders in order of precedence and returning the first
 * path that is a regular file.
 */
#include "DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace velmo::ui {

QString dataFile(const QString& name, DataSearch search) {
    QStringList folders;
    if (search == DataSearch::CurrentFolderFirst) {
        folders << QDir::currentPath();
    }
    // Without an application object applicationDirPath() is empty, and "help.txt" would be looked
    // for as "/help.txt", at the root of the file system.
    if (QCoreApplication::instance() != nullptr) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        folders << programFolder
                << QDir::cleanPath(programFolder + u'/' +
                                   QStringLiteral(VELMO_DATA_DIR_FROM_PROGRAM));
    }
    folders << QStringLiteral(VELMO_DATA_DIR) << QStringLiteral(":/velmo");
    for (const QString& folder : folders) {
        const QString path = folder + u'/' + name;
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return {};
}

} // namespace velmo::ui
