#pragma once

#include "Prompts.h"

#include <QFileInfo>
#include <QString>

namespace velmo::dialogs {

// While it lives, the file dialogs of `prompts` start in the folder of `file` (when there is
// one) and are titled with what they choose; afterwards they are as they were.
class FileDialogScope {
public:
    FileDialogScope(ui::Prompts& prompts, const QString& file, const QString& title)
        : prompts_(prompts), folder_(prompts.startFolder()), title_(prompts.fileDialogTitle()) {
        if (!file.isEmpty()) {
            prompts_.setStartFolder(QFileInfo(file).absolutePath());
        }
        prompts_.setFileDialogTitle(title);
    }
    ~FileDialogScope() {
        prompts_.setStartFolder(folder_);
        prompts_.setFileDialogTitle(title_);
    }
    FileDialogScope(const FileDialogScope&) = delete;
    FileDialogScope& operator=(const FileDialogScope&) = delete;

private:
    ui::Prompts& prompts_;
    QString folder_;
    QString title_;
};

} // namespace velmo::dialogs
