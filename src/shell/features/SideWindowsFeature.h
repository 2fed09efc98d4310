#pragma once

#include "WindowSession.h"

#include <QFont>
#include <QObject>
#include <optional>

class QAction;

namespace velmo::shell {

// The 系统 menu's windows: the input method, About, the editor's font and the code conversion.
class SideWindowsFeature : public QObject {
    Q_OBJECT
public:
    explicit SideWindowsFeature(WindowSession& hub);

    [[nodiscard]] QAction* inputMethodAction() const { return inputMethodAction_; }
    [[nodiscard]] QAction* aboutAction() const { return aboutAction_; }
    [[nodiscard]] QAction* fontAction() const { return fontAction_; }
    [[nodiscard]] QAction* conversionAction() const { return conversionAction_; }

    void chooseInputMethod();
    void showAbout();
    void chooseFont();
    void openCodeConversion();

private:
    WindowSession& hub_;
    QAction* inputMethodAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* fontAction_ = nullptr;
    QAction* conversionAction_ = nullptr;
    // The font dialog starts from the font chosen last in this run, or else the editor's.
    std::optional<QFont> lastChosenFont_;
};

} // namespace velmo::shell
