#include "PackSearchFeature.h"

#include "Docks.h"
#include "PackSearchPanel.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <filesystem>

namespace velmo::shell {

// The dock is there from the start, for the window's saved state to place it; the panel in it
// is made when the dock is first shown. Made before the first frame, the hidden panel took 7.9 M
// of the editor's 124 M instructions: making it (2.5 M), and the skin restyling its list, whose
// header measured itself in a bold font that nothing else in the frame uses.
PackSearchFeature::PackSearchFeature(WindowSession& hub, const settings::Settings& stored)
    : QObject(&hub), hub_(hub) {
    auto* dock = new ui::DockMadeWhenShown(
        tr("在数据包中查找"), [this] { createPanel(); }, hub_.window());
    dock_ = dock;
    dock_->setObjectName(QStringLiteral("PackSearchResults"));
    dock_->setAccessibleName(tr("在数据包中查找"));
    if (ui::savedStateShows(stored.WindowState, dock_->objectName())) {
        // The saved state lays the window out as it was only with the panel in the dock.
        dock->make();
    }
    dock_->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    dock_->hide();
    showAction_ = new QAction(themeIcon("edit-find", QStyle::SP_FileDialogInfoView),
                              tr("在数据包中查找(&P)…"), hub_.window());
    showAction_->setObjectName(QStringLiteral("Nfindinpack"));
    showAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    showAction_->setIconText(tr("在数据包中查找"));
    connect(showAction_, &QAction::triggered, this, &PackSearchFeature::showPackSearch);
}

void PackSearchFeature::createPanel() {
    panel_ = new PackSearchPanel(
        [this] {
            if (!hub_.session().hasPack()) {
                throw std::runtime_error(tr("当前没有打开数据包，请选择").toStdString());
            }
            // The panel's workers open the pack for each read, waiting for it as the window does.
            const std::filesystem::path path(
                QFile::encodeName(hub_.session().packPath()).toStdString());
            pack::PackOptions options;
            options.lockWait = WindowSession::kLockWait;
            return records::PackReader([path, options](const auto& read) {
                pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::Read, options);
                read(pack);
            });
        },
        [this](const HitPlace& place) { openSearchHit(place); });
    if (hub_.skin() != nullptr) {
        // Made under the skinned window, a widget takes the application's font rather than the
        // window's: the panel is given the window's, as it had it when made before the skin.
        panel_->setFont(hub_.window()->font());
    }
    dock_->setWidget(panel_);
    ui::joinTabOrder(dock_, panel_);
}

void PackSearchFeature::showPackSearch() {
    dock_->show(); // makes the panel the first time
    dock_->raise();
    ui::giveRoomTo(hub_.window(), dock_);
    panel_->focusQuery();
}

void PackSearchFeature::openSearchHit(const HitPlace& place) {
    hub_.run([this, place] {
        if (!hub_.openRecord(place.id)) {
            return;
        }
        hub_.setMessage(QString());
        QPlainTextEdit* editor = hub_.editor();
        const QTextBlock line = editor->document()->findBlockByNumber(place.line);
        if (line.isValid()) {
            QTextCursor caret(line);
            caret.setPosition(line.position() + place.start);
            caret.setPosition(line.position() + place.start + place.length,
                              QTextCursor::KeepAnchor);
            editor->setTextCursor(caret);
            editor->centerCursor();
        }
        editor->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace velmo::shell
