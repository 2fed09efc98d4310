#pragma once

#include "WindowSession.h"

#include <QObject>

class QAction;
class QDockWidget;
class QTextBrowser;

namespace velmo::shell {

// 系统 → 帮助 (F1): the user's guide in a dock beside the editor, so that the record stays in
// view. The guide is Markdown (help.md, or the English help_en.md under an English interface),
// or else the plain help.txt, from the data folders. Esc or a double click closes it.
class HelpFeature : public QObject {
    Q_OBJECT
public:
    explicit HelpFeature(WindowSession& hub);

    [[nodiscard]] QDockWidget* dock() const { return dock_; }
    [[nodiscard]] QAction* showAction() const { return showAction_; }
    [[nodiscard]] QTextBrowser* pane() const { return pane_; }
    [[nodiscard]] bool helpShown() const;
    // The help file to show instead of the data folders' (a test's).
    void setHelpFile(const QString& path) { helpFile_ = path; }

    void showHelp();
    void hideHelp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The help file of the interface's language, Markdown first; empty when there is none.
    [[nodiscard]] QString helpFilePath() const;

    WindowSession& hub_;
    QDockWidget* dock_ = nullptr;
    QTextBrowser* pane_ = nullptr;
    QAction* showAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QString helpFile_;
};

} // namespace velmo::shell
