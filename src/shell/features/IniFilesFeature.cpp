/*
 * Loads an unpacked INI file into the editor and writes the editor's text out to a file in either
 * of two code pages. Each command has a button and a menu action bound to the same slot, and the
 * slots do their work inside hub_.run. Opening, whether from the dialog or from the hub's
 * fileOpenRequested signal, ends in openIniFileNamed, which relies on the editor having been
 * settled already. Both saves end in saveEditorText, which asks the session only for a name to
 * propose and takes the text from the hub.
 */
#include "IniFilesFeature.h"

#include "EditingSession.h"
#include "EditorFiles.h"
#include "FileDialogScope.h"
#include "VelmoApplication.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace velmo::shell {

IniFilesFeature::IniFilesFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    openButton_ = button("Bopenini", tr("打开INI文件(&I)"), tr("打开INI文件按钮"));
    saveAsGbkButton_ = button("Bsavefile", tr("保存到文件(&T)"), tr("保存到文件按钮"));
    saveAsBig5Button_ = button("Bsavebig5", tr("以BIG5保存到文件(&B)"), tr("以BIG5保存到文件按钮"));
    QMainWindow* window = hub_.window();
    openAction_ = new QAction(tr("打开解包INI文件(&I)"), window);
    openAction_->setObjectName(QStringLiteral("Nopenini"));
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    saveAsGbkAction_ = new QAction(QIcon::fromTheme(QStringLiteral("document-save-as")),
                                   tr("保存到文件(&A)"), window);
    saveAsGbkAction_->setObjectName(QStringLiteral("Nsavefile"));
    saveAsBig5Action_ = new QAction(tr("以BIG5保存(&B)"), window);
    saveAsBig5Action_->setObjectName(QStringLiteral("Nsavebig5"));

    connect(openButton_, &QPushButton::clicked, this, &IniFilesFeature::openIniFile);
    connect(openAction_, &QAction::triggered, this, &IniFilesFeature::openIniFile);
    connect(saveAsGbkButton_, &QPushButton::clicked, this, &IniFilesFeature::saveAsGbk);
    connect(saveAsGbkAction_, &QAction::triggered, this, &IniFilesFeature::saveAsGbk);
    connect(saveAsBig5Button_, &QPushButton::clicked, this, &IniFilesFeature::saveAsBig5);
    connect(saveAsBig5Action_, &QAction::triggered, this, &IniFilesFeature::saveAsBig5);
    // A recent or dropped INI file (the hub has settled the editor before).
    connect(&hub_, &WindowSession::fileOpenRequested, this, [this](const QString& path) {
        // Paths without an INI file name are passed over here, as the signal is not limited to INI
        // files.
        if (WindowSession::isIniFileName(path)) {
            hub_.run([this, path] { openIniFileNamed(path); });
        }
    });
}

void IniFilesFeature::openIniFile() {
    hub_.run([this] {
        hub_.startDialogsInOpenFolder();
        const dialogs::FileDialogScope titled(hub_.prompts(), {}, tr("打开解包的INI文件"));
        const QString path = hub_.prompts().openFileName(hub_.window(), tr("解包INI文件 (*.ini)"));
        // Settling waits until a path has been chosen, so closing the dialog costs the user no
        // question about unsaved edits. A cancelled settle returns before the session has loaded
        // anything.
        if (path.isEmpty() || hub_.settleEditor() == WindowSession::Unsaved::Cancelled) {
            return;
        }
        openIniFileNamed(path);
    });
}

void IniFilesFeature::openIniFileNamed(const QString& path) {
    const QString before = hub_.messageText();
    hub_.setMessage(tr("正在处理，请稍候……"));
    // openIniFile runs on this thread, so a scheduled update would not be painted until it had
    // returned; repaint() draws the waiting message at once.
    hub_.messagePanel()->repaint();
    try {
        hub_.session().openIniFile(path);
    } catch (...) {
        // A file that cannot be opened changes nothing, the panel's text included.
        hub_.setMessage(before);
        // Passed on so that the code below, which shows the loaded text and announces the file, is
        // skipped after a failure.
        throw;
    }
    hub_.showLoadedText();
    hub_.setMessage(tr("处理完毕"));
    emit hub_.iniFileOpened(path);
}

void IniFilesFeature::saveAsGbk() {
    hub_.run([this] { saveEditorText(encoding::CodePage::Gbk, editor::LineEnds::AsShown); });
}

void IniFilesFeature::saveAsBig5() {
    hub_.run(
        [this] { saveEditorText(encoding::CodePage::Big5, editor::LineEnds::AfterEveryLine); });
}

void IniFilesFeature::saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds) {
    hub_.startDialogsInOpenFolder();
    const dialogs::FileDialogScope titled(
        hub_.prompts(), {}, page == encoding::CodePage::Big5 ? tr("以BIG5另存为") : tr("以GBK另存为"));
    // The INI file's own name, or the held record's: what the text is.
    QString proposed;
    // An open INI file comes before a held record; with neither, the proposed name stays empty. A
    // file at dir/a.ini proposes "a.ini", and a record whose entry name is "a" proposes the same.
    if (const editor::HeldIniFile* ini = hub_.session().iniFile()) {
        proposed = QFileInfo(ini->path).fileName();
    } else if (const editor::HeldRecord* held = hub_.session().record()) {
        const QString name = editor::entryNameOf(held->nameLine);
        // Without the check, a record with no name would be proposed as a bare ".ini".
        proposed = name.isEmpty() ? QString() : name + QStringLiteral(".ini");
    }
    const QString path = hub_.prompts().saveFileName(hub_.window(), tr("INI文件 (*.ini)"),
                                                     QStringLiteral("ini"), proposed);
    if (path.isEmpty()) {
        return;
    }
    // The whole text is converted before the file is written, so a refusal leaves a file already
    // at that path as it was.
    const editor::FileBytes file = editor::fileBytes(hub_.editorText(), page, lineEnds);
    if (!file.refusal.isEmpty()) {
        hub_.showError(file.refusal);
        return;
    }
    try {
        editor::writeWholeFile(path, file.bytes);
    } catch (const editor::FileError& e) {
        hub_.showError(ui::phraseText(e.phrase()));
    }
}

} // namespace velmo::shell
