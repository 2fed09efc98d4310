#include "MainWindow.h"

#include "DataCheckFeature.h"
#include "EditActionsFeature.h"
#include "EditorStatusFeature.h"
#include "HelpFeature.h"
#include "HistoryFeature.h"
#include "IniFilesFeature.h"
#include "ModsFeature.h"
#include "OriginalPackFeature.h"
#include "PackSearchFeature.h"
#include "PatchesFeature.h"
#include "RecentFilesFeature.h"
#include "RecordBrowserFeature.h"
#include "RecordBrowserModel.h"
#include "RecordEditorFeature.h"
#include "RecordTableFeature.h"
#include "SearchReplaceFeature.h"
#include "SideWindowsFeature.h"
#include "SkinLayer.h"
#include "VelmoApplication.h"
#include "WidgetMaking.h"
#include "WindowPlacement.h"
#include "WindowSession.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmo::shell {

MainWindow::MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
                       ui::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), settings_(settings), settingsFile_(std::move(settingsFile)) {
    settings::Settings stored;
    try {
        settingsFile_.readInto(stored);
    } catch (...) {
        // An unreadable settings file leaves the first start's place.
    }
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(ui::applicationTitle() + QStringLiteral("[*]"));
    editor_ = named(new QPlainTextEdit, "Memo1", tr("记录编辑区"));
    hub_ = new WindowSession(settings_, settingsFile_, prompts, this, editor_);
    records_ = new RecordEditorFeature(*hub_);
    iniFiles_ = new IniFilesFeature(*hub_);
    search_ = new SearchReplaceFeature(*hub_);
    help_ = new HelpFeature(*hub_);
    table_ = new RecordTableFeature(*hub_, stored);
    packSearch_ = new PackSearchFeature(*hub_, stored);
    original_ = new OriginalPackFeature(*hub_);
    patches_ = new PatchesFeature(*hub_);
    mods_ = new ModsFeature(*hub_);
    sideWindows_ = new SideWindowsFeature(*hub_);
    recent_ = new RecentFilesFeature(*hub_);
    status_ = new EditorStatusFeature(*hub_);
    browser_ = new RecordBrowserFeature(this);
    arrangeControls();
    arrangeDocks();
    // These two make their docks when first shown, among those arranged already.
    hub_->setDockPlacement([this](QDockWidget* dock) { placeLaterDock(dock); });
    history_ = new HistoryFeature(*hub_, stored);
    dataCheck_ = new DataCheckFeature(*hub_, stored);
    browser_->prepareFor(stored.WindowState);
    connectRecordBrowser();
    createMenus();
    createToolBar();
    setFocusOrder();
    auto* skin = new ui::SkinLayer(this);
    skin->setObjectName(QStringLiteral("SkinData1"));
    skin->skin(this);
    hub_->setSkin(skin);
    // Placed once the skin has given the controls their sizes: the least window is known.
    placement_ = new WindowPlacement(this, settingsFile_);
    placement_->place(stored);
    ui::setUnhandledErrorReporter([this, &prompts](const QString& text) {
        prompts.message(this, ui::Prompts::Icon::Error, ui::applicationTitle(), text);
    });
}

MainWindow::~MainWindow() = default;

// The item side, the editor with the lengths and the replace bar under it, the period side:
// the sides keep their natural width, every other pixel goes to the editor.
void MainWindow::arrangeControls() {
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    auto* left = new QVBoxLayout;
    left->addWidget(records_->itemHeading());
    left->addWidget(records_->itemList());
    left->addSpacing(left->spacing() * 2);
    left->addWidget(records_->openPackButton());
    left->addWidget(records_->saveButton());
    left->addSpacing(left->spacing() * 2);
    left->addWidget(search_->findField());
    left->addWidget(search_->findButton());
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(records_->periodHeading());
    right->addWidget(records_->periodList());
    right->addWidget(records_->periodRecordList());
    right->addSpacing(right->spacing() * 2);
    right->addWidget(iniFiles_->openButton());
    right->addWidget(iniFiles_->saveAsGbkButton());
    right->addWidget(iniFiles_->saveAsBig5Button());
    right->addStretch(1);

    auto* middle = new QVBoxLayout;
    middle->addWidget(editor_, 1);
    middle->addWidget(records_->lengthRow());
    middle->addWidget(search_->replaceBar());

    auto* row = new QHBoxLayout(central);
    row->addLayout(left, 0);
    row->addLayout(middle, 1);
    row->addLayout(right, 0);
    setCentralWidget(central);
}

void MainWindow::arrangeDocks() {
    addDockWidget(Qt::BottomDockWidgetArea, table_->dock());
    addDockWidget(Qt::BottomDockWidgetArea, packSearch_->dock());
    // The panels under the editor share its width as tabs.
    tabifyDockWidget(table_->dock(), packSearch_->dock());
    // The records to choose from lie left of the item side.
    addDockWidget(Qt::LeftDockWidgetArea, browser_->dock());
    // The help lies beside the editor, so that the record stays in view.
    addDockWidget(Qt::RightDockWidgetArea, help_->dock());
    keepDockTabsOutOfTabOrder();
}

// A dock made when first shown (the history, the check) goes where the window's saved state
// had it, else among the panels under the editor as one more tab.
void MainWindow::placeLaterDock(QDockWidget* dock) {
    if (!restoreDockWidget(dock)) {
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        tabifyDockWidget(packSearch_->dock(), dock);
    }
    keepDockTabsOutOfTabOrder();
}

// The tabs of the docks are chosen with the mouse or by the docks' menu entries: a tab bar in
// the Tab order (one that the hidden docks leave behind too) would be a stop the user cannot
// see.
void MainWindow::keepDockTabsOutOfTabOrder() {
    for (QTabBar* tabs : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
        tabs->setFocusPolicy(Qt::NoFocus);
    }
}

void MainWindow::connectRecordBrowser() {
    connect(browser_, &RecordBrowserFeature::openRequested, this,
            [this](const records::RecordId& id) {
                hub_->run([this, id] {
                    if (hub_->openRecord(id)) {
                        hub_->setMessage(QString());
                        editor_->setFocus(Qt::OtherFocusReason);
                    }
                });
            });
    connect(browser_, &RecordBrowserFeature::indexesWanted, this, [this] {
        hub_->run([this] {
            if (browser_->setPackIndexes(editor::readBrowsedFiles(hub_->session()))) {
                browser_->setMarks(hub_->changedRecords());
                emit hub_->shownRecordsChanged();
            }
        });
    });
    const auto showPack = [this] {
        browser_->showPack(hub_->session().packPath());
    };
    connect(hub_, &WindowSession::packOpened, browser_, showPack);
    connect(hub_, &WindowSession::packWritten, browser_, showPack);
    connect(hub_, &WindowSession::recordSaved, browser_, showPack);
    connect(hub_, &WindowSession::changedRecordsChanged, browser_,
            [this] { browser_->setMarks(hub_->changedRecords()); });
    hub_->addShownRecords([this] {
        std::vector<editor::ShownRecords> shown;
        for (const editor::BrowsedFile& file : browser_->files()) {
            shown.push_back({file.id, &file.index});
        }
        return shown;
    });
}

void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The "&" letters open a menu with Alt and choose an entry in it; the titles still read
    // "文件" and "系统", with the letter after them as Chinese programs show it.
    QMenu* file = bar->addMenu(tr("文件(&F)"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(records_->openPackAction());
    file->addAction(iniFiles_->openAction());
    file->addMenu(recent_->menu());
    file->addSeparator();
    file->addAction(iniFiles_->saveAsGbkAction());
    file->addAction(iniFiles_->saveAsBig5Action());
    file->addAction(records_->saveAction());
    file->addAction(table_->saveAllAction());
    file->addSeparator();
    file->addAction(patches_->applyAction());
    file->addAction(patches_->exportAction());
    file->addAction(original_->chooseAction());
    file->addAction(mods_->showAction());
    file->addSeparator();
    QAction* quit =
        file->addAction(QIcon::fromTheme(QStringLiteral("application-exit")), tr("退出(&X)"));
    quit->setObjectName(QStringLiteral("Nquit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu(tr("编辑(&E)"));
    edit->setObjectName(QStringLiteral("editMenu"));
    auto* editActions = new EditActionsFeature(this);
    edit->addActions(editActions->actions());
    connect(edit, &QMenu::aboutToShow, editActions, &EditActionsFeature::refresh);
    edit->addSeparator();
    edit->addAction(records_->fitAction());
    edit->addSeparator();
    edit->addAction(search_->findAction());
    edit->addAction(search_->findAgainAction());
    edit->addAction(search_->replaceAction());
    edit->addAction(original_->restoreAction());
    edit->addSeparator();
    edit->addAction(history_->showAction());
    edit->addAction(history_->takeBackLastAction());
    edit->addSeparator();
    edit->addAction(packSearch_->showAction());
    edit->addAction(dataCheck_->showAction());

    QMenu* view = bar->addMenu(tr("视图(&V)"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->addAction(table_->showAction());
    view->addAction(browser_->toggleAction());
    view->addAction(original_->compareAction());

    QMenu* system = bar->addMenu(tr("系统(&S)"));
    system->setObjectName(QStringLiteral("systemMenu"));
    system->addAction(sideWindows_->inputMethodAction());
    system->addAction(sideWindows_->aboutAction());
    system->addAction(help_->showAction());
    system->addAction(sideWindows_->fontAction());
    system->addSeparator();
    system->addAction(sideWindows_->conversionAction());
}

void MainWindow::createToolBar() {
    QToolBar* tools = addToolBar(tr("主工具栏"));
    tools->setObjectName(QStringLiteral("MainToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setFocusPolicy(Qt::NoFocus);
    tools->addAction(records_->openPackAction());
    tools->addAction(records_->saveAction());
    tools->addAction(records_->fitAction());
    tools->addSeparator();
    tools->addAction(packSearch_->showAction());
    tools->addAction(table_->showAction());
    tools->addAction(original_->compareAction());
    setStatusBar(status_->statusBar());
}

// Tab goes through the controls in the order they are seen: the item side from the top, the
// editor, the period side, the help beside it.
void MainWindow::setFocusOrder() {
    QWidget* const order[] = {
        records_->itemList(),         records_->openPackButton(),    records_->saveButton(),
        search_->findField(),         search_->findButton(),         editor_,
        records_->periodList(),       records_->periodRecordList(),  iniFiles_->openButton(),
        iniFiles_->saveAsGbkButton(), iniFiles_->saveAsBig5Button(), help_->pane()};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    // The editor has the focus when the window opens (left alone, Qt gives it to the first
    // control).
    editor_->setFocus();
}

const editor::EditingSession& MainWindow::session() const {
    return hub_->session();
}

QString MainWindow::messagePanelText() const {
    return hub_->messageText();
}

bool MainWindow::packRecordMode() const {
    return records_->packRecordMode();
}

int MainWindow::unheldCharacterCount() const {
    return records_->unheldCharacterCount();
}

const editor::TextSearch& MainWindow::search() const {
    return search_->search();
}

bool MainWindow::helpShown() const {
    return help_->helpShown();
}

void MainWindow::setInputMethods(ui::InputMethods* inputMethods) {
    hub_->setInputMethods(inputMethods);
}

void MainWindow::setHelpFile(const QString& path) {
    help_->setHelpFile(path);
}

void MainWindow::openPack() {
    records_->openPack();
}

void MainWindow::openPack(const QString& name) {
    records_->openPack(name);
}

void MainWindow::showPackSearch() {
    packSearch_->showPackSearch();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        hub_->run([this] { records_->restoreSession(); });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    WindowSession::Unsaved settled = WindowSession::Unsaved::Cancelled;
    hub_->run([&] { settled = hub_->settleAll(); });
    if (settled == WindowSession::Unsaved::Cancelled) {
        event->ignore();
        return;
    }
    placement_->remember();
    event->accept();
}

} // namespace velmo::shell
