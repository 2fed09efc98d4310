#include "HelpFeature.h"

#include "DataFiles.h"
#include "EditorFiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextBrowser>

namespace velmo::shell {

HelpFeature::HelpFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    QMainWindow* window = hub_.window();
    dock_ = new QDockWidget(tr("帮助"), window);
    dock_->setObjectName(QStringLiteral("HelpDock"));
    pane_ = new QTextBrowser;
    pane_->setObjectName(QStringLiteral("Memo2"));
    pane_->setAccessibleName(tr("帮助窗格"));
    pane_->setToolTip(tr("此为新窗体，双击会消失"));
    pane_->setOpenExternalLinks(true);
    // The help is there to be read: keys scroll it and change nothing, Tab moves on.
    pane_->setTabChangesFocus(true);
    dock_->setWidget(pane_);
    dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock_->hide();
    pane_->hide();
    pane_->viewport()->installEventFilter(this);

    showAction_ =
        new QAction(QIcon::fromTheme(QStringLiteral("help-contents")), tr("帮助(&H)"), window);
    showAction_->setObjectName(QStringLiteral("N5"));
    showAction_->setShortcut(QKeySequence(Qt::Key_F1));
    connect(showAction_, &QAction::triggered, this, &HelpFeature::showHelp);
    closeAction_ = new QAction(tr("关闭帮助"), window);
    closeAction_->setObjectName(QStringLiteral("closeHelp"));
    // Esc belongs to the help only while it is shown (a disabled shortcut would still take the
    // key from every other control).
    closeAction_->setEnabled(false);
    connect(closeAction_, &QAction::triggered, this, &HelpFeature::hideHelp);
    window->addAction(closeAction_);
    // Closed by its title bar's button as well.
    connect(dock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && dock_->isHidden() && closeAction_->isEnabled()) {
            hideHelp();
        }
    });
}

bool HelpFeature::helpShown() const {
    return !dock_->isHidden();
}

QString HelpFeature::helpFilePath() const {
    if (!helpFile_.isEmpty()) {
        return helpFile_;
    }
    // The help file of the interface's language: its name is translated with the program.
    for (const QString& name :
         {tr("help.md"), QStringLiteral("help.md"), QStringLiteral("help.txt")}) {
        const QString path = ui::dataFile(name);
        if (!path.isEmpty()) {
            return path;
        }
    }
    return {};
}

void HelpFeature::showHelp() {
    hub_.run([this] {
        // A help text that none of the data folders holds is named by its plain place in the
        // error.
        QString path = helpFilePath();
        if (path.isEmpty()) {
            path = QCoreApplication::applicationDirPath() + QStringLiteral("/help.txt");
        }
        // The guide built into the program is a resource, which only Qt's files read.
        QByteArray bytes;
        if (QFile built(path);
            path.startsWith(QStringLiteral(":/")) && built.open(QIODevice::ReadOnly)) {
            bytes = built.readAll();
        } else {
            bytes = editor::readWholeFile(path);
        }
        const QString text = editor::textOfUtf8OrGbk(bytes);
        if (path.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive)) {
            pane_->setMarkdown(text);
        } else {
            pane_->setPlainText(text);
        }
        pane_->show();
        dock_->show();
        dock_->raise();
        // Wide enough to read a line of the guide, and no more than a third of the window.
        QMainWindow* window = hub_.window();
        const int want =
            std::min(pane_->fontMetrics().averageCharWidth() * 48, window->width() / 3);
        if (dock_->width() < want) {
            window->resizeDocks({dock_}, {want}, Qt::Horizontal);
        }
        pane_->setFocus(Qt::OtherFocusReason);
        closeAction_->setShortcut(QKeySequence(Qt::Key_Escape));
        closeAction_->setEnabled(true);
    });
}

void HelpFeature::hideHelp() {
    const bool hadFocus = pane_->hasFocus() || QApplication::focusWidget() == nullptr ||
                          dock_->isAncestorOf(QApplication::focusWidget());
    closeAction_->setEnabled(false);
    closeAction_->setShortcut(QKeySequence());
    pane_->clear();
    pane_->hide();
    dock_->hide();
    if (hadFocus) {
        hub_.editor()->setFocus(Qt::OtherFocusReason);
    }
}

bool HelpFeature::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        hideHelp();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmo::shell
