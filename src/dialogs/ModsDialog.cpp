/*
 * Builds the mods window and connects it: one page for installed mods, one for patches compared
 * with each other. The constructor creates both pages first, since connecting the controls and
 * filling the installed list need widgets that the pages create. Dropped patch files go to the
 * page in front, which installs them or adds them to the comparison. Actions wrapped in run have
 * their exceptions turned into an error message, so that a failed step leaves the window usable.
 */
#include "ModsDialog.h"

#include "PackError.h"
#include "VelmoApplication.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace velmo::dialogs {
namespace {

// A control with its object name, accessible name and tooltip.
template <class Widget>
Widget* named(Widget* widget, const char* objectName, const QString& accessibleName,
              const QString& tip) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    widget->setToolTip(tip);
    // Returned with its own type, so a control can be created, named and stored in its member in
    // one expression.
    return widget;
}

// The .vpatch files among dropped URLs.
QStringList droppedPatches(const QMimeData* data) {
    QStringList paths;
    // Also covers a drag that carries no data at all.
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        // Only local files count, since the path is read from disk later. Other files in the same
        // drop are passed over.
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".vpatch"))) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

// Shared by the list of installed mods and the table of contested values. It starts without rows;
// the column count is a start too, as showResolution widens its table by one column for each
// patch.
QTableWidget* readOnlyTable(int columns) {
    auto* table = new QTableWidget(0, columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    // Arrow keys move through the rows; Tab goes on to the next control.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

ModsDialog::ModsDialog(editor::EditingSession& session, ui::Prompts& prompts, QWidget* parent)
    : QDialog(parent), session_(session), prompts_(prompts) {
    setObjectName(QStringLiteral("ModsWindow"));
    setWindowTitle(tr("模组"));
    setAccessibleName(tr("模组窗口"));
    setAcceptDrops(true);

    pages_ = named(new QTabWidget, "pages", tr("模组窗口的页面"),
                   tr("已安装的模组，或几个补丁之间的冲突（Ctrl+Tab 切换）"));
    // The installed page has to stay first: dropEvent and installMergedPatch refer to it as page
    // 0.
    pages_->addTab(createInstalledPage(), tr("已安装(&L)"));
    pages_->addTab(createConflictsPage(), tr("冲突(&O)"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    closeButton_ = named(buttons->button(QDialogButtonBox::Close), "closeButton", tr("关闭按钮"),
                         tr("关闭模组窗口（Esc）"));
    closeButton_->setText(tr("关闭"));
    // The close button has the reject role, so it takes the same way out as Esc.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons);

    connectControls();
    showInstalled();
    // The designed size, or what the screen has room for (a large scale on a small screen):
    // the tables give way, the controls keep their least size.
    QSize size(760, 520);
    if (const QScreen* shown = screen()) {
        // With 1000 × 500 available, 95% is 950 × 475, and the designed 760 × 520 becomes 760 ×
        // 475: each side is limited on its own.
        size = size.boundedTo(shown->availableGeometry().size() * 0.95);
    }
    // The least size is applied last and wins over the screen limit, so the controls are not
    // squeezed together.
    resize(size.expandedTo(minimumSizeHint()));
}

// The page is created without a parent; addTab in the constructor takes it over, and its layout
// takes over the controls.
QWidget* ModsDialog::createInstalledPage() {
    auto* page = new QWidget;
    installedList_ = named(readOnlyTable(4), "installedList", tr("已安装的模组"),
                           tr("按安装顺序列出的模组：名称、记录数、改动的键、安装时间"));
    installedList_->setHorizontalHeaderLabels(
        {tr("模组"), tr("记录"), tr("改动的键"), tr("安装时间")});
    emptyNote_ = new QLabel;
    emptyNote_->setObjectName(QStringLiteral("emptyNote"));
    emptyNote_->setAlignment(Qt::AlignCenter);
    emptyNote_->setWordWrap(true);
    emptyNote_->setFrameShape(QFrame::StyledPanel);
    installButton_ = named(new QPushButton(tr("安装(&I)…")), "installButton", tr("安装按钮"),
                           tr("选择一个 .vpatch 补丁，按键合并后安装（全部或全不）；"
                              "也可以把补丁文件拖到这个窗口上"));
    uninstallButton_ = named(new QPushButton(tr("卸载(&U)")), "uninstallButton", tr("卸载按钮"),
                             tr("卸载所选的模组：它改过的每个键恢复为原来的值"));
    checkButton_ = named(new QPushButton(tr("检查(&C)…")), "checkButton", tr("检查按钮"),
                         tr("选择一个补丁，报告安装它会怎样，不写入"));
    reportView_ = named(new QPlainTextEdit, "reportView", tr("结果"),
                        tr("上一次安装、卸载或检查的结果，逐条记录"));
    reportView_->setReadOnly(true);
    // Tab moves on to the next control; otherwise keyboard users could get stuck in the report.
    reportView_->setTabChangesFocus(true);

    auto* actions = new QHBoxLayout;
    actions->addWidget(installButton_);
    actions->addWidget(uninstallButton_);
    actions->addWidget(checkButton_);
    actions->addStretch(1);
    // The list, or in its place while no mod is installed, how to install one.
    listOrNote_ = new QStackedLayout;
    listOrNote_->addWidget(installedList_);
    listOrNote_->addWidget(emptyNote_);
    auto* layout = new QVBoxLayout(page);
    // The list gets two parts of the spare height and the report one.
    layout->addLayout(listOrNote_, 2);
    layout->addLayout(actions);
    auto* reportLabel = new QLabel(tr("结果(&R)："));
    reportLabel->setBuddy(reportView_);
    layout->addWidget(reportLabel);
    layout->addWidget(reportView_, 1);
    return page;
}

QWidget* ModsDialog::createConflictsPage() {
    auto* page = new QWidget;
    patchList_ = named(new QListWidget, "patchList", tr("要检查的补丁"),
                       tr("按加载顺序排列的补丁；也可以把补丁文件拖到这个窗口上"));
    addPatchButton_ = named(new QPushButton(tr("添加补丁(&A)…")), "addPatchButton",
                            tr("添加补丁按钮"), tr("再选择一个 .vpatch 补丁，放在最后加载"));
    removePatchButton_ = named(new QPushButton(tr("移除补丁(&E)")), "removePatchButton",
                               tr("移除补丁按钮"), tr("从列表中去掉所选的补丁（不删除文件）"));
    // A view does not own its model, so the dialog is made its parent and deletes it.
    conflicts_ = new ModConflictsModel(this);
    conflictsTable_ = named(new QTableView, "conflictsTable", tr("记录与补丁的冲突"),
                            tr("每条记录（行）在每个补丁（列）下的结果：无冲突、合并或冲突"));
    // This gives the table the selection model that connectControls listens to. Setting another
    // model later would replace it, and showResolution would no longer follow the current row.
    conflictsTable_->setModel(conflicts_);
    conflictsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    conflictsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    conflictsTable_->verticalHeader()->hide();
    conflictsTable_->setTabKeyNavigation(false);
    conflictsTable_->horizontalHeader()->setStretchLastSection(true);

    resolutionHeading_ = new QLabel(tr("选择一条有冲突的记录，逐个键选择要用的值。"));
    resolutionHeading_->setObjectName(QStringLiteral("resolutionHeading"));
    resolutionHeading_->setWordWrap(true);
    valuesTable_ = named(readOnlyTable(2), "valuesTable", tr("冲突的键的各个值"),
                         tr("每个冲突的键：数据包中现在的值，和每个补丁要改成的值"));
    valuesTable_->setHorizontalHeaderLabels({tr("键"), tr("数据包中的值")});
    choicesPanel_ = new QWidget;
    choicesPanel_->setObjectName(QStringLiteral("choicesPanel"));
    // Starts out empty. showResolution adds a row for each contested key and removes them all when
    // another record is chosen.
    choicesForm_ = new QFormLayout(choicesPanel_);
    auto* choicesScroll = new QScrollArea;
    choicesScroll->setWidget(choicesPanel_);
    // Lets the panel follow its contents as rows are added and removed; otherwise it would keep
    // its old size inside the scroll area.
    choicesScroll->setWidgetResizable(true);
    // Keeps the scroll area itself out of the tab order, so Tab goes straight from the values
    // table to the first box.
    choicesScroll->setFocusPolicy(Qt::NoFocus);

    // The name is used twice: for the installed mod, and with .vpatch added as the suggested file
    // name when saving.
    mergedNameField_ = named(new QLineEdit(QStringLiteral("merged")), "mergedNameField",
                             tr("合并后的模组名"), tr("安装合并的补丁时登记的模组名"));
    saveMergedButton_ = named(
        new QPushButton(tr("保存合并的补丁(&S)…")), "saveMergedButton", tr("保存合并的补丁按钮"),
        tr("把这些补丁按所选的值合并成一个第 2 版补丁，针对数据包现在的记录"));
    installMergedButton_ =
        named(new QPushButton(tr("安装合并的补丁(&N)")), "installMergedButton",
              tr("安装合并的补丁按钮"), tr("把按所选的值合并的补丁作为一个模组安装"));

    auto* patchButtons = new QVBoxLayout;
    patchButtons->addWidget(addPatchButton_);
    patchButtons->addWidget(removePatchButton_);
    patchButtons->addStretch(1);
    auto* patchesRow = new QHBoxLayout;
    patchesRow->addWidget(patchList_, 1);
    patchesRow->addLayout(patchButtons);

    auto* nameLabel = new QLabel(tr("模组名(&M)："));
    nameLabel->setBuddy(mergedNameField_);
    auto* mergedRow = new QHBoxLayout;
    mergedRow->addWidget(nameLabel);
    mergedRow->addWidget(mergedNameField_, 1);
    mergedRow->addWidget(saveMergedButton_);
    mergedRow->addWidget(installMergedButton_);

    auto* resolution = new QWidget;
    auto* resolutionLayout = new QVBoxLayout(resolution);
    resolutionLayout->setContentsMargins(0, 0, 0, 0);
    resolutionLayout->addWidget(resolutionHeading_);
    resolutionLayout->addWidget(valuesTable_, 1);
    resolutionLayout->addWidget(choicesScroll, 1);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(conflictsTable_);
    split->addWidget(resolution);
    // Neither half can be dragged down to nothing, so the table and the choices both stay
    // reachable.
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    // The records and their conflicts get most of the room; the list of patches is short.
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(patchesRow, 1);
    layout->addWidget(split, 4);
    layout->addLayout(mergedRow);
    return page;
}

void ModsDialog::connectControls() {
    connect(installButton_, &QPushButton::clicked, this, &ModsDialog::chooseAndInstall);
    connect(uninstallButton_, &QPushButton::clicked, this, &ModsDialog::uninstallChosen);
    connect(checkButton_, &QPushButton::clicked, this, &ModsDialog::chooseAndCheck);
    connect(addPatchButton_, &QPushButton::clicked, this, &ModsDialog::choosePatches);
    connect(removePatchButton_, &QPushButton::clicked, this, &ModsDialog::removeChosenPatch);
    connect(saveMergedButton_, &QPushButton::clicked, this, &ModsDialog::saveMergedPatch);
    connect(installMergedButton_, &QPushButton::clicked, this, &ModsDialog::installMergedPatch);
    // The current cell is followed and not the clicks, so moving with the arrow keys shows a
    // record's keys as well.
    connect(conflictsTable_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ModsDialog::showResolution);
}

// Exceptions must not leave a slot, because Qt's event loop does not handle them. A failing action
// is cut short where it threw, but the caller goes on after run, so it has to cope with results
// that are only partly filled in.
void ModsDialog::run(const std::function<void()>& action) {
    try {
        action();
    } catch (const messages::PhraseError& e) { // a PackError too
        // Handled before the general case, so the message comes from the phrase and not from
        // what().
        showError(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void ModsDialog::showError(const QString& text) {
    prompts_.message(this, ui::Prompts::Icon::Error, tr("错误"), text);
}

void ModsDialog::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here gets no drop event. One patch among the dragged files is
    // enough.
    if (!droppedPatches(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void ModsDialog::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPatches(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // On the conflicts page the files join the list in the order of the drop, which becomes their
    // load order. Each one that can be read starts a new comparison, so three files mean three.
    for (const QString& path : paths) {
        if (pages_->currentIndex() == 0) {
            installDropped(path);
        } else {
            addPatch(path);
        }
    }
}

} // namespace velmo::dialogs
