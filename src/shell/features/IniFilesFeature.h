#pragma once

#include "LineBreaks.h"
#include "WindowSession.h"

#include <QObject>

class QAction;
class QPushButton;

namespace velmo::shell {

// Unpacked INI files: opening one into the editor, and saving what the editor holds to a file,
// as GBK the way it is shown or as BIG5 with a line break after every line.
class IniFilesFeature : public QObject {
    Q_OBJECT
public:
    explicit IniFilesFeature(WindowSession& hub);

    [[nodiscard]] QPushButton* openButton() const { return openButton_; }
    [[nodiscard]] QPushButton* saveAsGbkButton() const { return saveAsGbkButton_; }
    [[nodiscard]] QPushButton* saveAsBig5Button() const { return saveAsBig5Button_; }
    [[nodiscard]] QAction* openAction() const { return openAction_; }
    [[nodiscard]] QAction* saveAsGbkAction() const { return saveAsGbkAction_; }
    [[nodiscard]] QAction* saveAsBig5Action() const { return saveAsBig5Action_; }

    void openIniFile();
    void saveAsGbk();
    void saveAsBig5();

private:
    // Opens the INI file `path` into the editor, what it held settled before; inside run().
    void openIniFileNamed(const QString& path);
    void saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds);

    WindowSession& hub_;
    QPushButton* openButton_ = nullptr;
    QPushButton* saveAsGbkButton_ = nullptr;
    QPushButton* saveAsBig5Button_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAsGbkAction_ = nullptr;
    QAction* saveAsBig5Action_ = nullptr;
};

} // namespace velmo::shell
