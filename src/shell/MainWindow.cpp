#include "MainWindow.h"

#include "AboutDialog.h"
#include "CodeConversionDialog.h"
#include "DataFiles.h"
#include "EditorFiles.h"
#include "FileDrops.h"
#include "Files.h"
#include "Fitting.h"
#include "Fonts.h"
#include "InputMethodDialog.h"
#include "Layout.h"
#include "LengthFitting.h"
#include "ModdingError.h"
#include "ModsDialog.h"
#include "OriginalComparisonDialog.h"
#include "PackError.h"
#include "PackSearchPanel.h"
#include "Patch.h"
#include "PatchPreviewDialog.h"
#include "Plans.h"
#include "VelmoApplication.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <set>
#include <utility>

namespace velmo::shell {
namespace {

using Answer = ui::Prompts::Answer;

QFont fontOf(const char* family, int pixels) {
    QFont f(ui::installedFamily(family));
    f.setPixelSize(pixels);
    return f;
}

template <class Widget>
Widget* named(Widget* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// A label's accessible text is its current text: it gets no name of its own.
QLabel* label(const char* objectName, const QString& text = {}) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(objectName));
    return l;
}

QPushButton* button(const char* objectName, const QString& caption, const QString& accessibleName) {
    return named(new QPushButton(caption), objectName, accessibleName);
}

QComboBox* list(const char* objectName, const QString& accessibleName, const QStringList& entries) {
    auto* box = named(new QComboBox, objectName, accessibleName);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Typed text chooses nothing: no completion picks an entry for it.
    box->setCompleter(nullptr);
    box->addItems(entries);
    box->setCurrentIndex(-1);
    return box;
}

void showEntries(QComboBox* box, const pack::RecordIndex& index) {
    bool same = box->count() == static_cast<int>(index.count());
    for (int n = 0; same && n < box->count(); ++n) {
        same =
            box->itemText(n) == QString::fromStdU16String(index.names[static_cast<std::size_t>(n)]);
    }
    if (same) {
        return;
    }
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::u16string& name : index.names) {
        box->addItem(QString::fromStdU16String(name));
    }
}

void showChosen(QComboBox* box, std::optional<std::size_t> entry) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(entry ? static_cast<int>(*entry) : -1);
    // Text typed into the field stays only while the user is typing there.
    if (!box->lineEdit()->hasFocus()) {
        box->lineEdit()->setText(box->currentIndex() >= 0 ? box->currentText() : QString());
    }
}

// The field of a list shows the entry chosen in it (nothing when none is).
void showChosenText(QComboBox* box) {
    const QString chosen =
        box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
    if (box->lineEdit()->text() != chosen) {
        const QSignalBlocker quiet(box->lineEdit());
        box->lineEdit()->setText(chosen);
    }
}

// A dock that makes what it holds when it is first shown, before it shows: by its menu entry,
// the window's saved state or its tab.
class DockMadeWhenShown final : public QDockWidget {
public:
    DockMadeWhenShown(const QString& title, std::function<void()> make, QWidget* parent = nullptr)
        : QDockWidget(title, parent), make_(std::move(make)) {}

    void setVisible(bool visible) override {
        if (visible) {
            make();
        }
        QDockWidget::setVisible(visible);
    }

    void make() {
        if (make_) {
            std::exchange(make_, {})();
        }
    }

private:
    std::function<void()> make_;
};

// Whether a window state that QMainWindow::saveState wrote shows the dock named `dockName`: it
// writes each dock as its object name (a QDataStream string) and a byte of flags, the lowest
// for shown.
bool savedStateShows(const QByteArray& state, const QString& dockName) {
    QByteArray name;
    QDataStream out(&name, QIODevice::WriteOnly);
    out << dockName;
    const qsizetype at = state.indexOf(name);
    return at >= 0 && at + name.size() < state.size() && (state[at + name.size()] & 1) != 0;
}

// `content`, just put in `dock`, joins the Tab order where it stood when it was made with the
// window: the controls made since, which now come between the dock and it, come after it again.
void joinTabOrder(QWidget* dock, QWidget* content) {
    QWidget* window = dock->window();
    QWidget* last = nullptr;
    for (QWidget* w = content; w == content || content->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0) {
            last = w;
        }
    }
    QList<QWidget*> later;
    for (QWidget* w = dock; w != content && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0) {
            later << w;
        }
    }
    for (QWidget* w : std::as_const(later)) {
        if (last != nullptr) {
            QWidget::setTabOrder(last, w);
        }
        last = w;
    }
}

} // namespace

MainWindow::MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
                       ui::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), settings_(settings), settingsFile_(std::move(settingsFile)),
      prompts_(prompts) {
    settings::Settings stored;
    try {
        settingsFile_.readInto(stored);
    } catch (...) {
        // An unreadable settings file leaves the design place.
    }
    createControls(stored);
    arrangeControls();
    createMenu();
    createShortcuts();
    setFocusOrder();
    connectControls();
    createPackSearch(stored);
    acceptDroppedFiles();
    placeWindow(stored);
    inputMethods_ = &ui::systemInputMethods();
    skin_ = new ui::SkinLayer(this);
    skin_->setObjectName(QStringLiteral("SkinData1"));
    skin_->skin(this);
    // The pack path and its six places reach velmo.ini in one write, before the session
    // switches to the pack; a failed write leaves both as they were.
    // A path with a line break cannot be a value of velmo.ini (one line each): such a pack is
    // opened, but not remembered.
    session_.setPersistPack([this](const QString& path, const pack::PackLayout& layout) {
        if (!canRememberPack(path)) {
            return;
        }
        settingsFile_.writePack(path, layout);
        settings_.setPack(path, layout);
    });
    // A pack held by another program is waited for briefly, with a busy cursor, before the
    // command reports who holds it.
    session_.setLockWait(kLockWait, [this](const QString& what) {
        setMessage(what);
        messagePanel_->repaint();
        if (!waitingForLock_) {
            waitingForLock_ = true;
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
    });
    ui::setUnhandledErrorReporter([this](const QString& text) {
        prompts_.message(this, ui::Prompts::Icon::Error, ui::applicationTitle(), text);
    });
}

MainWindow::~MainWindow() {
    if (recordTable_->parent() == nullptr) {
        delete recordTable_; // its dock was never shown
    }
}

void MainWindow::createControls(const settings::Settings& stored) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(ui::applicationTitle() + QStringLiteral("[*]"));
    setFont(fontOf("MS Serif", 11));

    recordEditor_ = named(new QPlainTextEdit, "Memo1", tr("记录编辑区"));
    recordEditor_->setFont(fontOf("黑体", 16));
    recordEditor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    recordEditor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A record holds no tabs: Tab and Shift+Tab move on to the next control.
    recordEditor_->setTabChangesFocus(true);

    helpPane_ = named(new QPlainTextEdit, "Memo2", tr("帮助窗格"));
    helpPane_->setToolTip(tr("此为新窗体，双击会消失"));
    // The help is there to be read: keys scroll it and change nothing, Tab moves on.
    helpPane_->setReadOnly(true);
    helpPane_->setTabChangesFocus(true);
    helpPane_->hide();

    itemHeading_ = label("Label4", tr("请选择物品"));
    itemList_ = list("ComboBox1", tr("物品列表"), {"兵符", "武器", "书籍", "马匹", "阵形", "宝物"});
    openPackButton_ = button("Bopenpak", tr("打开数据包"), tr("打开数据包按钮"));
    openPackButton_->setFont(fontOf("宋体", 16));
    openPackButton_->setEnabled(false);
    saveButton_ = button("Bsave", tr("保存修改"), tr("保存修改按钮"));
    saveButton_->setFont(fontOf("宋体", 14));
    findField_ = named(new QLineEdit(QStringLiteral("SEQUENCE")), "Edit1", tr("查找内容"));
    findButton_ = button("Bpos", tr("定位"), tr("查找下一个按钮"));

    periodHeading_ = label("Label3", tr("请选择时期"));
    QStringList periods;
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        periods << editor::periodName(k);
    }
    periodList_ = list("ComboBox3", tr("时期列表"), periods);
    periodRecordList_ = list("ComboBox2", tr("时期记录列表"), {});
    openIniButton_ = button("Bopenini", tr("打开INI文件"), tr("打开INI文件按钮"));
    saveAsShownButton_ = button("Bsavefile", tr("保存到文件"), tr("保存到文件按钮"));
    saveAsShownButton_->setFont(fontOf("宋体", 14));
    saveAsBig5Button_ = button("Bsavebig5", tr("以BIG5保存到文件"), tr("以BIG5保存到文件按钮"));
    saveAsBig5Button_->setFont(fontOf("宋体", 14));

    originalLengthLabel_ = label("Label1");
    originalLengthLabel_->setFont(fontOf("MS Serif", 16));
    currentLengthLabel_ = label("Label2");
    currentLengthLabel_->setFont(fontOf("MS Serif", 16));

    replaceBar_ = new QWidget;
    replaceBar_->setObjectName(QStringLiteral("ReplaceBar"));
    replaceFindField_ = named(new QLineEdit, "ReplaceFind", tr("查找内容"));
    replaceField_ = named(new QLineEdit, "ReplaceWith", tr("替换为"));
    replaceButton_ = button("Breplace", tr("替换(&R)"), tr("替换并查找下一个按钮"));
    replaceAllButton_ = button("Breplaceall", tr("全部替换(&A)"), tr("全部替换按钮"));
    closeReplaceButton_ = button("Bclosereplace", tr("关闭"), tr("关闭替换栏按钮"));
    replaceLengthLabel_ = label("ReplaceLength");
    replaceBar_->hide();

    statusBar_ = named(new QStatusBar, "StatusBar1", tr("状态栏"));
    auto* caption = new QLabel(tr("当前状态："));
    caption->setMinimumWidth(100);
    messagePanel_ = label("MessagePanel");
    // A long message (a pack's path) never widens the window.
    messagePanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    messagePanel_->setMinimumWidth(1);
    statusBar_->addWidget(caption);
    statusBar_->addWidget(messagePanel_, 1);
    statusBar_->setSizeGripEnabled(true);
    setStatusBar(statusBar_);

    // The table goes into its dock when the dock is first shown: in the hidden dock, the skin's
    // restyling of it cost the first frame 5.6 M of the editor's 116 M instructions.
    recordTable_ = new RecordTableView;
    tableDock_ = new DockMadeWhenShown(tr("表格视图"), [this] {
        if (skin_ == nullptr) {
            tableDock_->setWidget(recordTable_); // as the window is made
            return;
        }
        // Put under the skinned window, it would take the application's font, not the window's.
        recordTable_->setFont(font());
        tableDock_->setWidget(recordTable_);
        joinTabOrder(tableDock_, recordTable_);
    });
    tableDock_->setObjectName(QStringLiteral("RecordTable"));
    tableDock_->setAccessibleName(tr("表格视图"));
    tableDock_->setToolTip(tr("一个文件的全部记录，每行一条"));
    if (savedStateShows(stored.WindowState, tableDock_->objectName())) {
        // The saved state lays the window out as it was only with the table in the dock.
        static_cast<DockMadeWhenShown*>(tableDock_)->make();
    }
    tableDock_->hide();
}

void MainWindow::arrangeControls() {
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    // A gap of the designed height that gives way when the window is short of room: a panel
    // open below, or a large scale on a small screen.
    const auto gap = [](QBoxLayout* column, int height) {
        column->addItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Maximum));
    };
    auto* left = new QVBoxLayout;
    gap(left, 24);
    left->addWidget(itemHeading_);
    left->addWidget(itemList_);
    gap(left, 50);
    left->addWidget(openPackButton_);
    gap(left, 24);
    left->addWidget(saveButton_);
    left->addStretch(1);
    left->addWidget(findField_);
    gap(left, 20);
    left->addWidget(findButton_, 0, Qt::AlignHCenter);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    gap(right, 40);
    right->addWidget(periodHeading_);
    right->addWidget(periodList_);
    gap(right, 24);
    right->addWidget(periodRecordList_);
    gap(right, 50);
    right->addWidget(openIniButton_);
    gap(right, 16);
    right->addWidget(saveAsShownButton_);
    gap(right, 16);
    right->addWidget(saveAsBig5Button_);
    right->addStretch(1);

    auto* lengths = new QHBoxLayout;
    lengths->addWidget(originalLengthLabel_);
    lengths->addSpacing(24);
    lengths->addWidget(currentLengthLabel_, 1);

    auto* replaceRow = new QGridLayout(replaceBar_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    auto* findCaption = new QLabel(tr("查找内容(&N)："));
    findCaption->setBuddy(replaceFindField_);
    auto* withCaption = new QLabel(tr("替换为(&W)："));
    withCaption->setBuddy(replaceField_);
    replaceRow->addWidget(findCaption, 0, 0);
    replaceRow->addWidget(replaceFindField_, 0, 1);
    replaceRow->addWidget(withCaption, 0, 2);
    replaceRow->addWidget(replaceField_, 0, 3);
    replaceRow->addWidget(replaceButton_, 0, 4);
    replaceRow->addWidget(replaceAllButton_, 0, 5);
    replaceRow->addWidget(closeReplaceButton_, 0, 6);
    replaceRow->addWidget(replaceLengthLabel_, 1, 0, 1, 7);
    replaceRow->setColumnStretch(1, 1);
    replaceRow->setColumnStretch(3, 1);

    auto* grid = new QGridLayout(central);
    grid->addLayout(left, 0, 0);
    grid->addWidget(recordEditor_, 0, 1);
    grid->addLayout(right, 0, 2);
    // Under the editor, and on under the right side when the difference needs the room.
    grid->addLayout(lengths, 1, 1, 1, 2);
    grid->addWidget(replaceBar_, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnMinimumWidth(2, 130);
    // The design widths are the least: a longer caption (English, a larger font) widens its
    // column instead of being cut.
    for (QWidget* side : std::initializer_list<QWidget*>{
             itemList_, openPackButton_, saveButton_, findField_, periodList_, periodRecordList_,
             openIniButton_, saveAsShownButton_, saveAsBig5Button_}) {
        side->setMinimumWidth(129);
    }
    for (QComboBox* box : {itemList_, periodList_, periodRecordList_}) {
        // A long entry name does not widen the window; the open list shows it whole.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    openPackButton_->setMinimumHeight(33);
    saveButton_->setMinimumHeight(33);
    openIniButton_->setMinimumHeight(41);
    saveAsShownButton_->setMinimumHeight(33);
    saveAsBig5Button_->setMinimumHeight(33);
    // Labels whose text changes as the user works never resize the window.
    for (QLabel* changing : {originalLengthLabel_, currentLengthLabel_, replaceLengthLabel_}) {
        changing->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        changing->setWordWrap(true);
    }
    originalLengthLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    originalLengthLabel_->setWordWrap(false);
    // The help pane lies over the editor when shown; it is not part of the layout.
    helpPane_->setParent(central);
    setCentralWidget(central);
    addDockWidget(Qt::BottomDockWidgetArea, tableDock_);
}

// 在数据包中查找: a panel under the editor, hidden until asked for. The dock is there from the
// start, for the window's saved state to place it; the panel in it is made when the dock is first
// shown. Made before the first frame, the hidden panel took 7.9 M of the editor's 124 M
// instructions: making it (2.5 M), and the skin restyling its list, whose header measured itself
// in a bold font that nothing else in the frame uses.
void MainWindow::createPackSearch(const settings::Settings& stored) {
    packSearchDock_ = new DockMadeWhenShown(
        tr("在数据包中查找"), [this] { createPackSearchPanel(); }, this);
    packSearchDock_->setObjectName(QStringLiteral("PackSearchResults"));
    packSearchDock_->setAccessibleName(tr("在数据包中查找"));
    if (savedStateShows(stored.WindowState, packSearchDock_->objectName())) {
        // The saved state lays the window out as it was only with the panel in the dock.
        static_cast<DockMadeWhenShown*>(packSearchDock_)->make();
    }
    packSearchDock_->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, packSearchDock_);
    // The two panels under the editor share its width as tabs.
    tabifyDockWidget(tableDock_, packSearchDock_);
    packSearchDock_->hide();
}

// Made once, by its dock (DockMadeWhenShown).
void MainWindow::createPackSearchPanel() {
    packSearch_ = new PackSearchPanel(
        [this] {
            if (!session_.hasPack()) {
                throw std::runtime_error(tr("当前没有打开数据包，请选择").toStdString());
            }
            // The panel's workers open the pack for each read, waiting for it as the window does.
            const std::filesystem::path path(QFile::encodeName(session_.packPath()).toStdString());
            pack::PackOptions options;
            options.lockWait = kLockWait;
            return records::PackReader([path, options](const auto& read) {
                pack::OpenPack pack = pack::OpenPack::open(path, pack::Access::Read, options);
                read(pack);
            });
        },
        [this](const HitPlace& place) { openSearchHit(place); });
    if (skin_ != nullptr) {
        // Made under the skinned window, a widget takes the application's font rather than the
        // window's: the panel is given the window's, as it had it when made before the skin.
        packSearch_->setFont(font());
    }
    packSearchDock_->setWidget(packSearch_);
    joinTabOrder(packSearchDock_, packSearch_);
}

void MainWindow::showPackSearch() {
    packSearchDock_->show(); // makes the panel the first time
    packSearchDock_->raise();
    giveRoomTo(packSearchDock_);
    packSearch_->focusQuery();
}

// A panel under the editor gets room for a dozen rows: the window grows while the screen has
// room, and the editor gives up the rest.
void MainWindow::giveRoomTo(QDockWidget* dock) {
    QMetaObject::invokeMethod(
        this,
        [this, dock] {
            const int want = fontMetrics().height() * 26;
            if (dock->isHidden() || dock->height() >= want) {
                return;
            }
            const QScreen* screen = this->screen();
            const int room = screen != nullptr
                                 ? screen->availableGeometry().bottom() - frameGeometry().bottom()
                                 : 0;
            // The window grows by what the panel wants and by what the controls above it have
            // given up (their gaps give way when the screen has no more room).
            const int squeezed =
                std::max(0, centralWidget()->sizeHint().height() - centralWidget()->height());
            const int grow = std::min(want - dock->height() + squeezed, std::max(room, 0));
            if (grow > 0 && !isMaximized() && !isFullScreen()) {
                resize(width(), height() + grow);
            }
            resizeDocks({dock}, {want}, Qt::Vertical);
            // Once the window manager has given the window its new height.
            QTimer::singleShot(100, this,
                               [this, dock, want] { resizeDocks({dock}, {want}, Qt::Vertical); });
        },
        Qt::QueuedConnection);
}

// The record of a hit, after the unsaved-changes question, with the hit selected.
void MainWindow::openSearchHit(const HitPlace& place) {
    run([this, place] {
        if (!session_.hasPack() || settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        const std::size_t number = static_cast<std::size_t>(place.id.number);
        if (place.id.file == "item") {
            session_.loadItem(number);
        } else {
            const int period = place.id.file.back() - '0';
            if (session_.period() != period) {
                session_.choosePeriod(period);
                findChangedRecords();
            }
            session_.loadPeriodRecord(number);
        }
        showLoadedText();
        setMessage(QString());
        const QTextBlock line = recordEditor_->document()->findBlockByNumber(place.line);
        if (line.isValid()) {
            QTextCursor caret(line);
            caret.setPosition(line.position() + place.start);
            caret.setPosition(line.position() + place.start + place.length,
                              QTextCursor::KeepAnchor);
            recordEditor_->setTextCursor(caret);
            recordEditor_->centerCursor();
        }
        recordEditor_->setFocus(Qt::OtherFocusReason);
    });
}

void MainWindow::createMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto entry = [this](QMenu* menu, const char* objectName, const QString& text,
                              void (MainWindow::*slot)(), const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(objectName));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The "&" letters open a menu with Alt and choose an entry in it; the titles still read
    // "文件" and "系统", with the letter after them as Chinese programs show it.
    QMenu* file = bar->addMenu(tr("文件(&F)"));
    file->setObjectName(QStringLiteral("fileMenu"));
    entry(file, "Nopenpak", tr("打开PAK包(&O)"), &MainWindow::openPack, QKeySequence::Open);
    entry(file, "Nopenini", tr("打开解包INI文件(&I)"), &MainWindow::openIniFile,
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    recentMenu_ = file->addMenu(tr("最近打开(&R)"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    showRecentFiles();
    file->addSeparator();
    entry(file, "Nsavefile", tr("保存到文件(&A)"), &MainWindow::saveAsShown);
    entry(file, "Nsavebig5", tr("以BIG5保存(&B)"), &MainWindow::saveAsBig5);
    entry(file, "Nsave", tr("保存修改(&S)"), &MainWindow::saveChanges, QKeySequence::Save);
    entry(file, "Nsaveall", tr("保存全部(&L)"), &MainWindow::saveTableRows,
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S))
        ->setToolTip(tr("把表格视图中所有修改过的行作为一次写入保存到数据包"));
    file->addSeparator();
    entry(file, "Napplypatch", tr("应用补丁(&P)…"), &MainWindow::applyPatch);
    entry(file, "Nexportpatch", tr("导出补丁(&E)…"), &MainWindow::exportPatch);
    entry(file, "Nsetoriginal", tr("设置原版数据包(&G)…"), &MainWindow::chooseOriginal);
    entry(file, "Nmods", tr("模组(&M)…"), &MainWindow::showMods);
    file->addSeparator();
    QAction* quit = file->addAction(tr("退出(&X)"));
    quit->setObjectName(QStringLiteral("Nquit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu(tr("编辑(&E)"));
    edit->setObjectName(QStringLiteral("editMenu"));
    fitAction_ = entry(edit, "Nfit", tr("补齐长度(&L)"), &MainWindow::fitLength,
                       QKeySequence(Qt::CTRL | Qt::Key_L));
    edit->addSeparator();
    entry(edit, "Nfind", tr("查找(&F)"), &MainWindow::focusSearchField, QKeySequence::Find);
    entry(edit, "Nfindnext", tr("查找下一个(&N)"), &MainWindow::findAgain,
          QKeySequence(Qt::Key_F3));
    entry(edit, "Nreplace", tr("替换(&R)…"), &MainWindow::showReplaceBar,
          QKeySequence(Qt::CTRL | Qt::Key_H));
    entry(edit, "Nrestoreoriginal", tr("恢复原版(&O)"), &MainWindow::restoreOriginal);
    edit->addSeparator();
    entry(edit, "Nfindinpack", tr("在数据包中查找(&P)…"), &MainWindow::showPackSearch,
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    QMenu* view = bar->addMenu(tr("视图(&V)"));
    view->setObjectName(QStringLiteral("viewMenu"));
    QAction* table = tableDock_->toggleViewAction();
    table->setText(tr("表格视图(&T)"));
    table->setObjectName(QStringLiteral("Ntable"));
    table->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    view->addAction(table);
    entry(view, "Ncompareoriginal", tr("与原版对照(&O)"), &MainWindow::compareWithOriginal,
          QKeySequence(Qt::Key_F7));

    QMenu* system = bar->addMenu(tr("系统(&S)"));
    system->setObjectName(QStringLiteral("systemMenu"));
    entry(system, "N3", tr("设置输入法(&I)"), &MainWindow::chooseInputMethod);
    entry(system, "N4", tr("关于(&A)"), &MainWindow::showAbout);
    entry(system, "N5", tr("帮助(&H)"), &MainWindow::showHelp, QKeySequence(Qt::Key_F1));
    entry(system, "N11", tr("设置字体(&F)"), &MainWindow::chooseFont);
    system->addSeparator();
    entry(system, "N8", tr("内码转换(&C)"), &MainWindow::openCodeConversion);
}

// Keys that belong to no menu entry.
void MainWindow::createShortcuts() {
    closeHelpAction_ = new QAction(tr("关闭帮助"), this);
    closeHelpAction_->setObjectName(QStringLiteral("closeHelp"));
    // Esc belongs to the help pane only while it is shown (a disabled shortcut would still
    // take the key from every other control).
    closeHelpAction_->setEnabled(false);
    connect(closeHelpAction_, &QAction::triggered, this, &MainWindow::hideHelp);
    addAction(closeHelpAction_);
}

void MainWindow::setFocusOrder() {
    QWidget* const order[] = {recordEditor_,     saveButton_,        itemList_,
                              periodRecordList_, helpPane_,          periodList_,
                              openPackButton_,   saveAsShownButton_, saveAsBig5Button_,
                              openIniButton_,    findButton_,        findField_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    // The first of them has the focus when the window opens (left alone, Qt gives it to the
    // search field, the last of them).
    recordEditor_->setFocus();
}

void MainWindow::connectControls() {
    connect(openPackButton_, &QPushButton::clicked, this, qOverload<>(&MainWindow::openPack));
    connect(saveButton_, &QPushButton::clicked, this, &MainWindow::saveChanges);
    // A choice the user makes, also of the entry already chosen (which reloads it).
    connect(itemList_, &QComboBox::activated, this, &MainWindow::chooseItem);
    connect(periodRecordList_, &QComboBox::activated, this, &MainWindow::choosePeriodRecord);
    connect(periodList_, &QComboBox::activated, this, &MainWindow::choosePeriod);
    connect(recordEditor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!transientMessage_.isEmpty() && messagePanelText() == transientMessage_) {
            setMessage(QString());
        }
        transientMessage_.clear();
    });
    connect(recordEditor_, &QPlainTextEdit::textChanged, this, &MainWindow::showCurrentLength);
    connect(openIniButton_, &QPushButton::clicked, this, &MainWindow::openIniFile);
    connect(saveAsShownButton_, &QPushButton::clicked, this, &MainWindow::saveAsShown);
    connect(saveAsBig5Button_, &QPushButton::clicked, this, &MainWindow::saveAsBig5);
    connect(findButton_, &QPushButton::clicked, this, &MainWindow::findNext);
    // The replace bar's search text is the search field's.
    connect(findField_, &QLineEdit::textChanged, replaceFindField_, [this](const QString& text) {
        if (replaceFindField_->text() != text) {
            replaceFindField_->setText(text);
        }
        showReplaceLength();
    });
    connect(replaceFindField_, &QLineEdit::textEdited, findField_, [this](const QString& text) {
        findField_->setText(text);
        search_.fieldLeft(text);
    });
    connect(replaceField_, &QLineEdit::textChanged, this, &MainWindow::showReplaceLength);
    connect(recordEditor_, &QPlainTextEdit::textChanged, this, &MainWindow::showReplaceLength);
    connect(replaceButton_, &QPushButton::clicked, this, &MainWindow::replaceNext);
    connect(replaceAllButton_, &QPushButton::clicked, this, &MainWindow::replaceAll);
    connect(closeReplaceButton_, &QPushButton::clicked, this, &MainWindow::hideReplaceBar);
    connect(replaceField_, &QLineEdit::returnPressed, this, &MainWindow::replaceNext);
    connect(replaceFindField_, &QLineEdit::returnPressed, this, &MainWindow::findAgain);
    // Esc inside the replace bar closes it.
    auto* closeReplace = new QAction(tr("关闭替换栏"), replaceBar_);
    closeReplace->setObjectName(QStringLiteral("closeReplace"));
    closeReplace->setShortcut(QKeySequence(Qt::Key_Escape));
    closeReplace->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeReplace, &QAction::triggered, this, &MainWindow::hideReplaceBar);
    replaceBar_->addAction(closeReplace);
    // The table reads the pack when it is first shown (the dock shows itself on `triggered`
    // before this).
    connect(tableDock_->toggleViewAction(), &QAction::triggered, this, [this](bool shown) {
        if (shown && session_.hasPack()) {
            run([this] { loadTableIfShown(false); });
        }
        if (shown) {
            tableDock_->raise();
            giveRoomTo(tableDock_);
            recordTable_->grid()->setFocus(Qt::ShortcutFocusReason);
        }
    });
    connect(recordTable_, &RecordTableView::fileChosen, this, &MainWindow::showTableFile);
    connect(recordTable_, &RecordTableView::saveAllRequested, this, &MainWindow::saveTableRows);
    connect(recordTable_, &RecordTableView::restoreRequested, this, &MainWindow::restoreOriginal);
    connect(recordTable_, &RecordTableView::message, this, &MainWindow::setMessage);
    findField_->installEventFilter(this);
    recordEditor_->installEventFilter(this);
    recordEditor_->viewport()->installEventFilter(this);
    helpPane_->viewport()->installEventFilter(this);
    for (QComboBox* box : {itemList_, periodRecordList_, periodList_}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == recordEditor_ || watched == findField_) && event->type() == QEvent::FocusIn) {
        // The chosen input method comes on with the focus, as the platform binds it.
        if (inputMethods_ != nullptr && !settings_.ImeName.isEmpty()) {
            inputMethods_->switchTo(settings_.ImeName);
        }
    }
    const bool enter = event->type() == QEvent::KeyPress &&
                       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (watched == recordEditor_ && event->type() == QEvent::KeyPress) {
        // Alt with a letter is meant for a menu: one that opens no menu types nothing into the
        // record either (AltGr, which types characters, does not arrive as Alt).
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
            !key->text().isEmpty()) {
            return true;
        }
    }
    for (QComboBox* box : {itemList_, periodRecordList_, periodList_}) {
        // The list has the focus and hands its keys and focus changes to its field directly;
        // the field itself can have them too.
        if (watched != box->lineEdit() && watched != box) {
            continue;
        }
        if (enter) {
            // Enter in a list's edit field would choose the entry of that name: typed text
            // chooses nothing.
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field (Tab, a click elsewhere, another window, the list's own popup)
            // would choose the entry whose name equals the field's text: the field shows the
            // chosen entry again first, so that nothing typed or erased there chooses anything.
            showChosenText(box);
        }
    }
    if (watched == findField_ && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter searches again and leaves the focus in the field, so that the next Enter
            // searches on instead of breaking a line of the record.
            (void)moveToNextOccurrence();
        }
    } else if (watched == findField_ && event->type() == QEvent::FocusOut) {
        search_.fieldLeft(findField_->text());
    } else if (watched == helpPane_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        hideHelp();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!helpPane_->isHidden()) {
        helpPane_->setGeometry(recordEditor_->geometry());
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        run([this] { restoreSession(); });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Unsaved settled = Unsaved::Cancelled;
    run([&] {
        settled = settleUnsavedChanges();
        if (settled != Unsaved::Cancelled) {
            settled = settleTableChanges();
        }
    });
    if (settled == Unsaved::Cancelled) {
        event->ignore();
        return;
    }
    try {
        settingsFile_.writeWindow(saveGeometry(), saveState());
    } catch (const settings::SettingsError&) {
        // The window's size is a convenience: a settings file that cannot be written does not
        // keep the program open.
    }
    event->accept();
}

// Where the window was, or else its design size within the screen it opens on.
void MainWindow::placeWindow(const settings::Settings& stored) {
    if (!stored.WindowGeometry.isEmpty() && restoreGeometry(stored.WindowGeometry)) {
        restoreState(stored.WindowState);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame (title bar, borders) is not known before the window is shown: leave room.
    const QSize room(40, 60);
    const QSize size = QSize(688, 569).boundedTo(available.size() - room);
    resize(size.expandedTo(minimumSizeHint()).boundedTo(available.size()));
    QPoint place(251, 110);
    place.setX(std::min(place.x(), available.right() - width() - room.width() / 2));
    place.setY(std::min(place.y(), available.bottom() - height() - room.height()));
    move(std::max(place.x(), available.left()), std::max(place.y(), available.top()));
}

void MainWindow::startDialogsInOpenFolder() {
    QString file;
    if (const editor::HeldIniFile* ini = session_.iniFile()) {
        file = ini->path;
    } else if (session_.hasPack()) {
        file = session_.packPath();
    } else if (!settings_.RecentFiles.isEmpty()) {
        file = settings_.RecentFiles.first();
    }
    prompts_.setStartFolder(file.isEmpty() ? QString() : QFileInfo(file).absolutePath());
}

void MainWindow::rememberRecent(const QString& path) {
    if (!canRememberPack(path)) {
        return;
    }
    const QStringList recent = settings::withRecent(settings_.RecentFiles, path);
    settings_.RecentFiles = recent;
    showRecentFiles();
    try {
        settingsFile_.writeRecentFiles(recent);
    } catch (const settings::SettingsError& e) {
        // The file is open all the same: the menu keeps it for this run, and the status text
        // says why the next start will not.
        setMessage(tr("%1（最近打开的文件无法记入设置文件：%2）")
                       .arg(messagePanelText(), QString::fromStdString(e.what())));
    }
}

void MainWindow::showRecentFiles() {
    recentMenu_->clear();
    int n = 0;
    for (const QString& path : settings_.RecentFiles) {
        ++n;
        QAction* a = recentMenu_->addAction(
            QStringLiteral("&%1 %2").arg(n).arg(QDir::toNativeSeparators(path)));
        a->setObjectName(QStringLiteral("Nrecent%1").arg(n));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    if (n == 0) {
        recentMenu_->addAction(tr("（没有）"))->setEnabled(false);
    }
}

void MainWindow::openRecent(const QString& path) {
    run([this, path] {
        if (!QFileInfo::exists(path)) {
            QStringList recent = settings_.RecentFiles;
            recent.removeAll(path);
            settingsFile_.writeRecentFiles(recent);
            settings_.RecentFiles = recent;
            showRecentFiles();
            showNotice(
                tr("%1 已经不存在，已从“最近打开”中去掉。").arg(QDir::toNativeSeparators(path)));
            return;
        }
        openFile(path);
    });
}

// A pack, or else an INI file (by its name), as the user chose it from the recent files or
// dropped it on the window.
void MainWindow::openFile(const QString& path) {
    if (isIniFileName(path)) {
        if (settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        openIniFileNamed(path);
    } else {
        openPack(path);
    }
}

bool MainWindow::isIniFileName(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("ini"), Qt::CaseInsensitive) == 0;
}

// A pack or INI file dragged onto the window, or onto the editor (where it would otherwise be
// typed in as its name), is opened.
void MainWindow::acceptDroppedFiles() {
    auto* drops = new ui::FileDrops(
        this,
        [](const QString& path) {
            return isIniFileName(path) || QFileInfo(path).suffix().compare(
                                              QStringLiteral("pak"), Qt::CaseInsensitive) == 0;
        },
        [this](const QString& path) { run([this, path] { openFile(path); }); });
    drops->watch(this);
    drops->watch(recordEditor_->viewport());
}

void MainWindow::run(const std::function<void()>& command) {
    ui::runGuarded([&command] {
        try {
            command();
        } catch (const pack::PackError& e) {
            // The pack's refusal is put into words here, in the window's language.
            ui::reportError(ui::phraseText(e.phrase()));
        }
    });
    if (waitingForLock_) {
        waitingForLock_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    reportRecoveries();
    showSession();
}

void MainWindow::reportRecoveries() {
    for (const QString& notice : session_.takeRecoveryNotices()) {
        showNotice(notice);
    }
}

QString MainWindow::messagePanelText() const {
    return messagePanel_->text();
}

bool MainWindow::packRecordMode() const {
    return !originalLengthLabel_->isHidden();
}

QString MainWindow::editorText() const {
    return recordEditor_->toPlainText();
}

void MainWindow::setMessage(const QString& text) {
    messagePanel_->setText(text);
    transientMessage_.clear();
}

// A message about the editor text as it is now: the next change of the text (typing, an undo)
// takes it away.
void MainWindow::setTransientMessage(const QString& text) {
    setMessage(text);
    transientMessage_ = text;
}

void MainWindow::showError(const QString& text) {
    prompts_.message(this, ui::Prompts::Icon::Error, tr("错误"), text);
}

void MainWindow::showNotice(const QString& text) {
    prompts_.message(this, ui::Prompts::Icon::Information, tr("提示"), text);
}

// The lists, their choices and the labels, as the session has them.
void MainWindow::showSession() {
    if (session_.hasPack()) {
        showEntries(itemList_, session_.itemIndex());
    }
    showEntries(periodRecordList_, session_.periodIndex());
    markChangedEntries(itemList_, "item");
    markChangedEntries(periodRecordList_, "period" + std::to_string(session_.period()));
    std::set<int> changedRows;
    for (const records::RecordId& id : changedRecords_) {
        if (id.file == recordTable_->model().file()) {
            changedRows.insert(id.number);
        }
    }
    recordTable_->markChangedRecords(changedRows);
    showChosen(itemList_, session_.chosenItem());
    showChosen(periodRecordList_, session_.chosenPeriodRecord());
    showChosen(periodList_, session_.period() > 0
                                ? std::optional<std::size_t>(session_.period() - 1)
                                : std::nullopt);
    const bool recordMode = session_.packRecordMode();
    // Fitting is for a pack's records, whose length is fixed.
    fitAction_->setEnabled(session_.record() != nullptr);
    originalLengthLabel_->setVisible(recordMode);
    currentLengthLabel_->setVisible(recordMode);
    const editor::HeldRecord* record = session_.record();
    originalLengthLabel_->setText(
        record != nullptr ? tr("原长度：") + QString::number(record->place.length) : QString());
    showCurrentLength();
    showWhereTheUserIs();
}

// The title names what the editor holds and where it is from; the empty lists and the empty
// editor say what to do next.
void MainWindow::showWhereTheUserIs() {
    const QString separator = QStringLiteral(" — ");
    QString title = ui::applicationTitle() + QStringLiteral("[*]");
    if (const editor::HeldIniFile* file = session_.iniFile()) {
        title = QFileInfo(file->path).fileName() + separator + title;
    } else if (session_.hasPack()) {
        title = QFileInfo(session_.packPath()).fileName() + separator + title;
        if (const editor::HeldRecord* record = session_.record()) {
            title = editor::entryNameOf(record->nameLine) + separator + title;
        }
    }
    setWindowTitle(title);

    const auto count = [](const pack::RecordIndex& index) {
        return static_cast<int>(index.count());
    };
    itemList_->lineEdit()->setPlaceholderText(
        session_.hasPack() ? tr("共 %n 件物品，请选择", nullptr, count(session_.itemIndex()))
                           : QString());
    periodList_->lineEdit()->setPlaceholderText(session_.hasPack() ? tr("请选择时期") : QString());
    periodRecordList_->lineEdit()->setPlaceholderText(
        session_.period() > 0 ? tr("共 %n 条记录，请选择", nullptr, count(session_.periodIndex()))
                              : QString());

    // A placeholder is read whole: its list is at least as wide.
    for (QComboBox* box : {itemList_, periodList_, periodRecordList_}) {
        const int arrow = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 32;
        box->setMinimumWidth(std::max(
            129, box->fontMetrics().horizontalAdvance(box->lineEdit()->placeholderText()) + arrow));
    }

    const QString openPackKeys =
        QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
    if (session_.record() != nullptr || session_.iniFile() != nullptr) {
        recordEditor_->setPlaceholderText(QString());
    } else if (session_.hasPack()) {
        recordEditor_->setPlaceholderText(
            tr("请在左边的物品列表中选择一件物品，或者在右边选择时期和其中的一条记录。"));
    } else {
        recordEditor_->setPlaceholderText(
            tr("还没有打开数据包。\n\n请按 %1（文件 → 打开PAK包）打开Qelvar2的数据包（*.pak），"
               "或者用 文件 → 打开解包INI文件 打开解包的INI文件。")
                .arg(openPackKeys));
    }
}

// The editor shows what the session loaded, from the top.
void MainWindow::showLoadedText() {
    recordEditor_->setPlainText(session_.textAsLoaded());
    recordEditor_->verticalScrollBar()->setValue(0);
}

void MainWindow::showCurrentLength() {
    const QString text = editorText();
    setWindowModified(session_.isModified(text));
    if (!session_.packRecordMode()) {
        unheld_.clear();
        unheldCount_ = 0;
        showMarks();
        return;
    }
    // An empty editor holds no bytes: measuring it would build the code page tables at start-up,
    // where a restored pack leaves the editor empty.
    const editor::RecordLength length =
        text.isEmpty() ? editor::RecordLength{} : editor::recordLength(text);
    const editor::HeldRecord* record = session_.record();
    // Before anything is loaded the label stays empty; typed text is measured from its first
    // character.
    currentLengthLabel_->setText(
        record != nullptr ? editor::currentLengthLabel(length.bytes, record->place.length)
                          : (text.isEmpty() ? QString() : tr("当前长度：%1").arg(length.bytes)));

    unheld_ = length.unheld;
    showMarks();
    unheldCount_ = static_cast<int>(length.unheld.size());
}

void MainWindow::restoreSession() {
    struct EnableOpenPack {
        QPushButton* button;
        ~EnableOpenPack() { button->setEnabled(true); }
    } onEveryWayOut{openPackButton_};
    try {
        settingsFile_.readInto(settings_);
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    showRecentFiles();
    for (QWidget* w : std::initializer_list<QWidget*>{recordEditor_, findField_}) {
        ui::applyFont(w, settings_.FontName, settings_.FontSize);
    }
    search_.FindFromTop = true;
    if (settings_.PakPath.isEmpty()) {
        setMessage(tr("当前没有打开数据包，请选择"));
        return;
    }
    const QString path = settingsFile_.absolutePackPath(settings_.PakPath);
    try {
        session_.restorePack(path, settings_.layout());
        setMessage(tr("当前数据包是%1").arg(QDir::toNativeSeparators(path)));
        // Not before the first frame: the comparison reads both packs.
        if (!settings_.originalFor(path).isEmpty()) {
            QTimer::singleShot(0, this, [this] { run([this] { findChangedRecords(); }); });
        }
        loadTableIfShown(true);
    } catch (const pack::PackError& e) {
        showError(ui::phraseText(e.phrase()));
    } catch (const messages::PhraseError& e) {
        showError(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

MainWindow::Unsaved MainWindow::settleUnsavedChanges() {
    if (!session_.isModified(editorText())) {
        return Unsaved::None;
    }
    return askToSave(tr("编辑区的内容已经修改，还没有保存。要保存修改吗？"),
                     [this] { return trySave(); });
}

MainWindow::Unsaved MainWindow::askToSave(const QString& question,
                                          const std::function<bool()>& save) {
    switch (prompts_.question(this, tr("提示"), question,
                              {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        return save() ? Unsaved::Saved : Unsaved::Cancelled;
    case Answer::Discard:
        return Unsaved::Discarded;
    default:
        return Unsaved::Cancelled;
    }
}

bool MainWindow::trySave() {
    const QString text = editorText();
    const editor::SaveOutcome outcome = session_.save(text);
    using Kind = editor::SaveOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Saved:
        setTransientMessage(tr("数据保存成功"));
        showCurrentLength();
        findChangedRecords();
        refreshTable();
        if (!outcome.warnings.isEmpty()) {
            showNotice(tr("数据保存成功，但是：") + outcome.warnings.join(u'\n'));
        }
        return true;
    case Kind::NothingHeld:
        showNotice(outcome.message);
        return false;
    case Kind::Refused:
        if (outcome.wrongLength) {
            // The way out is named and offered: fitting changes only filler, and saves nothing.
            const QString keys = fitAction_->shortcut().toString(QKeySequence::NativeText);
            if (prompts_.question(this, tr("错误"),
                                  outcome.message + u'\n' +
                                      tr("可以用 编辑 → 补齐长度（%1）调整填充字符，"
                                         "使长度正好，然后再保存。")
                                          .arg(keys),
                                  {Answer::Fit, Answer::Cancel}) == Answer::Fit) {
                fitCaretLine();
            }
            return false;
        }
        showError(outcome.message);
        return false;
    case Kind::ChangedSinceLoaded:
        if (prompts_.question(this, tr("错误"),
                              outcome.message + tr("要重新读取吗？重新读取会放弃编辑区里的修改。"),
                              {Answer::Reload, Answer::Cancel}) == Answer::Reload) {
            session_.reload();
            showLoadedText();
            setMessage(tr("数据读取成功"));
        }
        return false;
    }
    return false;
}

void MainWindow::openPack() {
    startDialogsInOpenFolder();
    const QString path = prompts_.openFileName(this, tr("Qelvar2打包文件 (*.pak)"));
    if (!path.isEmpty()) {
        openPack(path);
    }
}

void MainWindow::openPack(const QString& name) {
    // Remembered as an absolute path: a name relative to where the program was started would
    // name another file at the next start from elsewhere.
    const QString path = name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    run([this, path] {
        if (settleUnsavedChanges() == Unsaved::Cancelled ||
            settleTableChanges() == Unsaved::Cancelled) {
            return;
        }
        if (!session_.openPack(path)) {
            // Switching to a pack whose inner files are unknown would aim later saves elsewhere.
            showError(tr("在 %1 中没有找到数据包的目录（%2），它不是Qelvar2的数据包或已经损坏。"
                         "仍使用原来的数据包。")
                          .arg(QDir::toNativeSeparators(path),
                               QString::fromLatin1(pack::kDirectoryMarker.data(),
                                                   pack::kDirectoryMarker.size())));
            return;
        }
        showLoadedText();
        setMessage(tr("打开数据包成功"));
        findChangedRecords();
        loadTableIfShown(true);
        rememberRecent(path);
        if (!canRememberPack(path)) {
            showNotice(tr("数据包 %1 的路径中有换行符，velmo.ini 无法记住它："
                          "下次启动时请重新打开这个数据包。")
                           .arg(QDir::toNativeSeparators(path)));
        }
    });
}

bool MainWindow::canRememberPack(const QString& path) {
    return !path.contains(u'\n') && !path.contains(u'\r');
}

void MainWindow::loadEntry(editor::RecordList list, int entry) {
    run([this, list, entry] {
        const pack::RecordIndex& index =
            list == editor::RecordList::Items ? session_.itemIndex() : session_.periodIndex();
        if (entry < 0 || static_cast<std::size_t>(entry) >= index.count() ||
            settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        if (list == editor::RecordList::Items) {
            session_.loadItem(static_cast<std::size_t>(entry));
        } else {
            session_.loadPeriodRecord(static_cast<std::size_t>(entry));
        }
        showLoadedText();
        setMessage(QString());
    });
}

void MainWindow::chooseItem(int entry) {
    loadEntry(editor::RecordList::Items, entry);
}

void MainWindow::choosePeriodRecord(int entry) {
    loadEntry(editor::RecordList::PeriodRecords, entry);
}

void MainWindow::choosePeriod(int entry) {
    run([this, entry] {
        if (entry < 0 || !session_.hasPack()) {
            return;
        }
        // The held record stays in the editor and stays saveable: nothing to settle.
        session_.choosePeriod(entry + 1);
        findChangedRecords();
        setMessage(tr("数据读取成功"));
    });
}

void MainWindow::saveChanges() {
    run([this] { (void)trySave(); });
}

void MainWindow::openIniFile() {
    run([this] {
        startDialogsInOpenFolder();
        const QString path = prompts_.openFileName(this, tr("解包INI文件 (*.ini)"));
        if (path.isEmpty() || settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        openIniFileNamed(path);
    });
}

void MainWindow::openIniFileNamed(const QString& path) {
    const QString before = messagePanelText();
    setMessage(tr("正在处理，请稍候……"));
    messagePanel_->repaint();
    try {
        session_.openIniFile(path);
    } catch (...) {
        // A file that cannot be opened changes nothing, the panel's text included.
        setMessage(before);
        throw;
    }
    showLoadedText();
    setMessage(tr("处理完毕"));
    rememberRecent(path);
}

void MainWindow::saveAsShown() {
    run([this] { saveEditorText(encoding::CodePage::Gbk, editor::LineEnds::AsShown); });
}

void MainWindow::saveAsBig5() {
    run([this] { saveEditorText(encoding::CodePage::Big5, editor::LineEnds::AfterEveryLine); });
}

void MainWindow::saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds) {
    startDialogsInOpenFolder();
    const QString path =
        prompts_.saveFileName(this, tr("INI文件 (*.ini)"), QStringLiteral("ini"), QString());
    if (path.isEmpty()) {
        return;
    }
    const editor::FileBytes file = editor::fileBytes(editorText(), page, lineEnds);
    if (!file.refusal.isEmpty()) {
        showError(file.refusal);
        return;
    }
    try {
        editor::writeWholeFile(path, file.bytes);
    } catch (const editor::FileError& e) {
        showError(ui::phraseText(e.phrase()));
    }
}

void MainWindow::findNext() {
    if (moveToNextOccurrence()) {
        recordEditor_->setFocus();
    }
}

void MainWindow::findAgain() {
    if (moveToNextOccurrence() && !findField_->hasFocus()) {
        recordEditor_->setFocus();
    }
}

void MainWindow::focusSearchField() {
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
}

bool MainWindow::moveToNextOccurrence() {
    const QString needle = findField_->text();
    const QString text = editorText();
    const editor::TextSearch::Step step = search_.next(text, needle);
    using Outcome = editor::TextSearch::Step::Outcome;
    switch (step.outcome) {
    case Outcome::Nothing:
        return false;
    case Outcome::NotFound:
        setMessage(tr("没有找到，下次将从文件头重新查找"));
        return false;
    case Outcome::Absent: {
        QTextCursor caret = recordEditor_->textCursor();
        caret.clearSelection();
        recordEditor_->setTextCursor(caret);
        highlighted_ = needle;
        showMarks();
        setMessage(needle.isEmpty() ? QString() : tr("没有找到“%1”").arg(needle));
        return !needle.isEmpty();
    }
    case Outcome::Found: {
        // The occurrence is selected and scrolled into view; every other one is highlighted.
        QTextCursor caret = recordEditor_->textCursor();
        caret.setPosition(step.position);
        caret.setPosition(step.position + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
        recordEditor_->setTextCursor(caret);
        recordEditor_->ensureCursorVisible();
        highlighted_ = needle;
        showMarks();
        const editor::TextSearch::Count count =
            editor::TextSearch::countAt(text, needle, step.position);
        setTransientMessage(tr("第 %1 处，共 %2 处").arg(count.number).arg(count.total));
        return true;
    }
    }
    return false;
}

// The characters BIG5 cannot hold, and every occurrence of the last search text.
void MainWindow::showMarks() {
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = editorText();
    if (!highlighted_.isEmpty()) {
        QTextCharFormat hit;
        hit.setBackground(QColor(255, 235, 120));
        for (const int at : editor::TextSearch::occurrences(text, highlighted_)) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(recordEditor_->document());
            mark.cursor.setPosition(at);
            mark.cursor.setPosition(at + static_cast<int>(highlighted_.size()),
                                    QTextCursor::KeepAnchor);
            mark.format = hit;
            marks.append(mark);
        }
    }
    QTextCharFormat unheld;
    unheld.setBackground(QColor(255, 200, 200));
    unheld.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    unheld.setUnderlineColor(Qt::red);
    unheld.setToolTip(tr("BIG5中没有这个字符，不能保存"));
    for (const encoding::UnheldCharacter& u : unheld_) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(recordEditor_->document());
        mark.cursor.setPosition(static_cast<int>(u.position));
        mark.cursor.setPosition(static_cast<int>(u.position) + (u.character > 0xFFFF ? 2 : 1),
                                QTextCursor::KeepAnchor);
        mark.format = unheld;
        marks.append(mark);
    }
    recordEditor_->setExtraSelections(marks);
}

void MainWindow::showReplaceBar() {
    if (helpShown()) {
        hideHelp();
    }
    replaceFindField_->setText(findField_->text());
    replaceBar_->show();
    showReplaceLength();
    QLineEdit* first = findField_->text().isEmpty() ? replaceFindField_ : replaceField_;
    first->setFocus(Qt::ShortcutFocusReason);
    first->selectAll();
}

void MainWindow::hideReplaceBar() {
    const bool hadFocus = replaceBar_->isAncestorOf(QApplication::focusWidget());
    replaceBar_->hide();
    if (hadFocus) {
        recordEditor_->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces the selected occurrence and selects the next one; the first press only selects.
void MainWindow::replaceNext() {
    const QString needle = findField_->text();
    if (needle.isEmpty() || helpShown()) {
        setMessage(tr("请先输入要查找的内容"));
        return;
    }
    QTextCursor caret = recordEditor_->textCursor();
    bool replaced = false;
    if (caret.hasSelection() && caret.selectedText() == needle) {
        caret.insertText(replaceField_->text());
        recordEditor_->setTextCursor(caret);
        replaced = true;
    }
    const QString text = editorText();
    const int next = editor::TextSearch::following(text, needle, caret.position());
    if (next < 0) {
        caret.clearSelection();
        recordEditor_->setTextCursor(caret);
        highlighted_ = needle;
        showMarks();
        setTransientMessage(replaced ? tr("已替换，后面没有“%1”了（还没有保存）").arg(needle)
                                     : tr("没有找到“%1”").arg(needle));
        return;
    }
    caret.setPosition(next);
    caret.setPosition(next + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
    recordEditor_->setTextCursor(caret);
    recordEditor_->ensureCursorVisible();
    // Find-next goes on from here.
    search_.FindText = needle;
    search_.FindPos = next;
    search_.FindFromTop = false;
    highlighted_ = needle;
    showMarks();
    const editor::TextSearch::Count count = editor::TextSearch::countAt(text, needle, next);
    setTransientMessage((replaced ? tr("已替换（还没有保存）；") : QString()) +
                        tr("第 %1 处，共 %2 处").arg(count.number).arg(count.total));
}

// Every occurrence in what the editor holds, as one undo step; nothing is saved.
void MainWindow::replaceAll() {
    const QString needle = findField_->text();
    if (needle.isEmpty() || helpShown()) {
        setMessage(tr("请先输入要查找的内容"));
        return;
    }
    const QList<int> places = editor::TextSearch::replacementPlaces(editorText(), needle);
    if (places.isEmpty()) {
        setMessage(tr("没有找到“%1”").arg(needle));
        return;
    }
    QTextCursor change(recordEditor_->document());
    change.beginEditBlock();
    for (auto place = places.crbegin(); place != places.crend(); ++place) {
        change.setPosition(*place);
        change.setPosition(*place + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
        change.insertText(replaceField_->text());
    }
    change.endEditBlock();
    search_.FindFromTop = true;
    setTransientMessage(tr("已替换 %n 处，还没有保存", nullptr, static_cast<int>(places.size())));
}

// What replacing all would make of the record's length, while the user types.
void MainWindow::showReplaceLength() {
    if (replaceBar_->isHidden()) {
        return;
    }
    const QString needle = findField_->text();
    const QString text = editorText();
    const QList<int> places = editor::TextSearch::replacementPlaces(text, needle);
    const editor::HeldRecord* record = session_.record();
    if (places.isEmpty()) {
        replaceLengthLabel_->setText(needle.isEmpty() ? QString() : tr("没有找到“%1”").arg(needle));
        return;
    }
    QString shown = tr("共 %n 处", nullptr, static_cast<int>(places.size()));
    if (record != nullptr) {
        const qsizetype after = editor::recordLength(editor::TextSearch::replacedAll(
                                                         text, needle, replaceField_->text()))
                                    .bytes;
        shown += tr("；全部替换后长度为 %1").arg(after) +
                 QString::fromStdString(
                     messages::text(records::lengthDifference(after, record->place.length)));
    }
    replaceLengthLabel_->setText(shown);
}

void MainWindow::showHelp() {
    run([this] {
        // A help text that none of the data folders holds is named by its plain place in the error.
        QString path = helpFile_.isEmpty() ? ui::dataFile(QStringLiteral("help.txt")) : helpFile_;
        if (path.isEmpty()) {
            path = QCoreApplication::applicationDirPath() + QStringLiteral("/help.txt");
        }
        const QString text = editor::textOfUtf8OrGbk(editor::readWholeFile(path));
        helpPane_->setGeometry(recordEditor_->geometry());
        helpPane_->setPlainText(text);
        helpPane_->show();
        helpPane_->raise();
        // What lies under the pane takes no keys: they go to the pane the user reads.
        recordEditor_->setEnabled(false);
        helpPane_->setFocus(Qt::OtherFocusReason);
        closeHelpAction_->setShortcut(QKeySequence(Qt::Key_Escape));
        closeHelpAction_->setEnabled(true);
    });
}

void MainWindow::hideHelp() {
    const bool hadFocus = helpPane_->hasFocus() || QApplication::focusWidget() == nullptr;
    helpPane_->clear();
    helpPane_->hide();
    closeHelpAction_->setEnabled(false);
    closeHelpAction_->setShortcut(QKeySequence());
    recordEditor_->setEnabled(true);
    if (hadFocus || helpPane_->isAncestorOf(QApplication::focusWidget())) {
        recordEditor_->setFocus(Qt::OtherFocusReason);
    }
}

bool MainWindow::helpShown() const {
    return !helpPane_->isHidden();
}

void MainWindow::chooseInputMethod() {
    run([this] {
        {
            dialogs::InputMethodDialog window(
                settings_, inputMethods_ != nullptr ? *inputMethods_ : ui::systemInputMethods(),
                this);
            window.exec();
        }
        settingsFile_.writeImeName(settings_.ImeName);
    });
}

void MainWindow::showAbout() {
    run([this] {
        const dialogs::LinuxSystemInformation system;
        dialogs::AboutDialog window(system, prompts_, skin_, this);
        window.exec();
    });
}

void MainWindow::openCodeConversion() {
    run([this] {
        dialogs::CodeConversionDialog window(settings_, prompts_, this);
        skin_->skin(&window);
        window.exec();
    });
}

void MainWindow::chooseFont() {
    run([this] {
        const std::optional<QFont> chosen =
            prompts_.font(this, lastChosenFont_.value_or(recordEditor_->font()));
        if (!chosen) {
            return;
        }
        const int points =
            chosen->pointSize() > 0 ? chosen->pointSize() : QFontInfo(*chosen).pointSize();
        settingsFile_.writeFont(chosen->family(), points);
        lastChosenFont_ = *chosen;
        recordEditor_->setFont(*chosen);
        findField_->setFont(*chosen);
        settings_.FontName = chosen->family();
        settings_.FontSize = points;
    });
}

void MainWindow::fitLength() {
    run([this] { fitCaretLine(); });
}

void MainWindow::fitCaretLine() {
    const editor::HeldRecord* record = session_.record();
    if (record == nullptr) {
        setMessage(tr("补齐长度只用于数据包中的记录：编辑区里没有载入记录。"));
        return;
    }
    if (helpShown()) {
        hideHelp();
    }
    const QString text = editorText();
    const int caretLine = recordEditor_->textCursor().blockNumber();
    const editor::EditorFitting fitting =
        editor::fitForCaret(text, caretLine, record->place.length);
    if (!fitting.fitted()) {
        setMessage(fitting.refusal);
        return;
    }
    // Only the filler between the common beginning and end changes, in one undo step, and
    // the caret stays where it was.
    qsizetype head = 0;
    while (head < text.size() && head < fitting.text.size() && text[head] == fitting.text[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < text.size() - head && tail < fitting.text.size() - head &&
           text[text.size() - 1 - tail] == fitting.text[fitting.text.size() - 1 - tail]) {
        ++tail;
    }
    QTextCursor change(recordEditor_->document());
    change.setPosition(static_cast<int>(head));
    change.setPosition(static_cast<int>(text.size() - tail), QTextCursor::KeepAnchor);
    change.beginEditBlock();
    change.insertText(fitting.text.mid(head, fitting.text.size() - head - tail));
    change.endEditBlock();
    const QString line = fitting.key.isEmpty()
                             ? tr("第 %1 行").arg(fitting.line + 1)
                             : tr("第 %1 行（%2）").arg(fitting.line + 1).arg(fitting.key);
    setTransientMessage(
        fitting.line == caretLine
            ? tr("已补齐长度：%1").arg(line)
            : tr("光标所在的第 %1 行没有填充字符，已补齐%2的长度").arg(caretLine + 1).arg(line));
}

void MainWindow::applyPatch() {
    run([this] {
        if (!session_.hasPack()) {
            showNotice(tr("当前没有打开数据包，请先打开要应用补丁的数据包。"));
            return;
        }
        startDialogsInOpenFolder();
        const QString path = prompts_.openFileName(this, tr("Velmo补丁 (*.vpatch)"));
        if (path.isEmpty()) {
            return;
        }
        records::Plan plan;
        try {
            const QByteArray text = editor::readWholeFile(path);
            const std::vector<modding::PatchRecord> patch =
                modding::parsePatch(std::string_view(text.constData(), text.size()));
            session_.readPack(
                {}, [&](pack::Storage& pack) { plan = modding::planFromPatch(pack, patch); });
        } catch (const modding::ModdingError& e) {
            showError(tr("补丁 %1 不能使用：%2")
                          .arg(QDir::toNativeSeparators(path), ui::phraseText(e.phrase())));
            return;
        } catch (const editor::FileError& e) {
            showError(ui::phraseText(e.phrase()));
            return;
        }
        {
            dialogs::PatchPreviewDialog preview(path, plan, this);
            skin_->skin(&preview);
            if (preview.exec() != QDialog::Accepted) {
                return;
            }
        }
        // The record in the editor is written by the patch: what the editor holds is settled
        // first, and loaded again afterwards.
        if (session_.holdsAnyOf(plan) && settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        const editor::WritesOutcome outcome = session_.applyPlan(plan);
        if (outcome.kind != editor::WritesOutcome::Kind::Written) {
            showError(outcome.message);
            return;
        }
        if (outcome.reloadedHeld) {
            showLoadedText();
        }
        findChangedRecords();
        refreshTable();
        const QString done = tr("补丁应用成功：写入了 %n 条记录", nullptr, outcome.changed);
        setMessage(done);
        if (!outcome.warnings.isEmpty()) {
            showNotice(done + tr("，但是：") + outcome.warnings.join(u'\n'));
        }
    });
}

// The original pack the user chooses for the open one; nothing when there is no pack open, the
// user cancels, or chooses the open pack itself (said).
QString MainWindow::askForOriginalPack() {
    if (!session_.hasPack()) {
        showNotice(tr("当前没有打开数据包，请先打开修改过的数据包。"));
        return {};
    }
    startDialogsInOpenFolder();
    const QString original = prompts_.openFileName(this, tr("原始的Qelvar2打包文件 (*.pak)"));
    if (original.isEmpty()) {
        return {};
    }
    if (QFileInfo(original).canonicalFilePath() ==
        QFileInfo(session_.packPath()).canonicalFilePath()) {
        showNotice(tr("%1 就是当前的数据包：请选择修改之前的原始数据包。")
                       .arg(QDir::toNativeSeparators(original)));
        return {};
    }
    return original;
}

// 文件 → 设置原版数据包: the game's original pack that this pack is compared with, remembered
// for this pack in velmo.ini.
void MainWindow::chooseOriginal() {
    run([this] {
        const QString original = askForOriginalPack();
        if (original.isEmpty()) {
            return;
        }
        std::set<records::RecordId> changed;
        try {
            changed = changedRecordsAgainst(original);
        } catch (const modding::ModdingError& e) {
            showError(tr("不能与 %1 比较：%2")
                          .arg(QDir::toNativeSeparators(original), ui::phraseText(e.phrase())));
            return;
        }
        const QList<settings::Settings::Original> originals =
            settings::withOriginal(settings_.Originals, session_.packPath(), original);
        settingsFile_.writeOriginals(originals);
        settings_.Originals = originals;
        changedRecords_ = std::move(changed);
        setMessage(
            tr("与原版不同的记录：%n 条", nullptr, static_cast<int>(changedRecords_.size())));
    });
}

// The records in which this pack differs from `original`.
std::set<records::RecordId> MainWindow::changedRecordsAgainst(const QString& original) {
    std::set<records::RecordId> changed;
    session_.readPack(original, [&](pack::Storage& originalPack) {
        session_.readPack({}, [&](pack::Storage& thisPack) {
            modding::forEachDifferingRecord(
                originalPack, thisPack,
                [&](const modding::DifferingRecord& record) { changed.insert(record.id); });
        });
    });
    return changed;
}

// The records that differ from `original` among those the window shows: the item list's, the
// chosen period's and the table's. They are compared through the record places the session and
// the table already hold, so that marking costs little more than reading both inner files.
std::set<records::RecordId> MainWindow::shownChangedRecords(const QString& original) {
    // The session's indexes are looked at where they are; only the table's places are made.
    std::vector<std::pair<std::string, const pack::RecordIndex*>> shown{
        {"item", &session_.itemIndex()}};
    if (session_.period() > 0) {
        shown.emplace_back("period" + std::to_string(session_.period()), &session_.periodIndex());
    }
    const editor::RecordTableModel& table = recordTable_->model();
    pack::RecordIndex tablePlaces;
    if (!table.file().empty() &&
        std::ranges::none_of(shown, [&](const auto& s) { return s.first == table.file(); })) {
        tablePlaces = table.recordPlaces();
        shown.emplace_back(table.file(), &tablePlaces);
    }
    const std::vector<records::InnerFile> files = records::innerFiles(session_.layout());
    std::set<records::RecordId> changed;
    session_.readPack(original, [&](pack::Storage& originalPack) {
        session_.readPack({}, [&](pack::Storage& thisPack) {
            for (const auto& [id, index] : shown) {
                const std::optional<records::InnerFile> file = records::innerFileNamed(files, id);
                for (const std::size_t n :
                     modding::differingRecordsIn(originalPack, thisPack, *file, *index)) {
                    changed.insert(records::RecordId{id, static_cast<int>(n)});
                }
            }
        });
    });
    return changed;
}

// The marks of the lists and the table, after anything that may have changed records, the
// original or what the window shows. An original that cannot be read any more is said in the
// status text; the marks go.
void MainWindow::findChangedRecords() {
    changedRecords_.clear();
    const QString original = settings_.originalFor(session_.packPath());
    if (!session_.hasPack() || original.isEmpty()) {
        return;
    }
    try {
        changedRecords_ = shownChangedRecords(original);
    } catch (const pack::PackError& e) {
        setMessage(tr("不能与原版数据包 %1 比较：%2")
                       .arg(QDir::toNativeSeparators(original), ui::phraseText(e.phrase())));
    } catch (const messages::PhraseError& e) {
        setMessage(tr("不能与原版数据包 %1 比较：%2")
                       .arg(QDir::toNativeSeparators(original), ui::phraseText(e.phrase())));
    } catch (const std::exception& e) {
        setMessage(tr("不能与原版数据包 %1 比较：%2")
                       .arg(QDir::toNativeSeparators(original), QString::fromUtf8(e.what())));
    }
}

// A changed record's entry is drawn in another colour with a mark before it, and says "已修改"
// to assistive tools.
void MainWindow::markChangedEntries(QComboBox* list, const std::string& file) {
    const QString changedText = tr("已修改");
    for (int n = 0; n < list->count(); ++n) {
        const bool changed = changedRecords_.contains(records::RecordId{file, n});
        if ((list->itemData(n, Qt::AccessibleDescriptionRole).toString() == changedText) ==
            changed) {
            continue;
        }
        list->setItemData(n, changed ? QVariant(changedText) : QVariant(),
                          Qt::AccessibleDescriptionRole);
        list->setItemData(n, changed ? QVariant(tr("与原版数据包不同")) : QVariant(),
                          Qt::ToolTipRole);
        list->setItemData(n, changed ? QVariant(changedColour()) : QVariant(), Qt::ForegroundRole);
        list->setItemIcon(n, changed ? changedMark() : QIcon());
    }
}

// The original pack set for this pack; empty, once the user has been told how to set one, when
// there is none.
QString MainWindow::originalPackOrNotice() {
    const QString original = settings_.originalFor(session_.packPath());
    if (original.isEmpty()) {
        showNotice(tr("还没有为这个数据包设置原版数据包（文件 → 设置原版数据包…）。"));
    }
    return original;
}

// 视图 → 与原版对照 (F7): the held record as the original has it, beside the editor's text.
void MainWindow::compareWithOriginal() {
    run([this] {
        const editor::HeldRecord* held = session_.record();
        if (held == nullptr) {
            showNotice(tr("编辑区里没有数据包中的记录。"));
            return;
        }
        const QString original = originalPackOrNotice();
        if (original.isEmpty()) {
            return;
        }
        std::string bytes;
        session_.readPack(original, [&](pack::Storage& originalPack) {
            bytes =
                originalPack.read(held->place.offset, static_cast<std::size_t>(held->place.length));
        });
        const QString originalText =
            editor::editorText(QString::fromStdU16String(records::shownText(bytes)));
        dialogs::OriginalComparisonDialog window(editor::entryNameOf(held->nameLine), originalText,
                                                 editorText(), this);
        skin_->skin(&window);
        window.exec();
    });
}

// 编辑 → 恢复原版: the held record gets the original's bytes back, through the same transaction
// as every write (so a record changed since it was read is refused, and nothing is written).
// 编辑 → 恢复原版: the records of the rows selected in the table while it has the focus, else the
// record in the editor, back to the original's bytes, as one records transaction.
void MainWindow::restoreOriginal() {
    run([this] {
        std::set<records::RecordId> ids;
        const bool fromTable = !tableDock_->isHidden() && !recordTable_->model().file().empty() &&
                               recordTable_->isAncestorOf(QApplication::focusWidget()) &&
                               !recordTable_->selectedRows().isEmpty();
        if (fromTable) {
            for (const int row : recordTable_->selectedRows()) {
                ids.insert(records::RecordId{recordTable_->model().file(), row});
            }
        } else if (const editor::HeldRecord* held = session_.record()) {
            ids.insert(records::RecordId{held->list == editor::RecordList::Items
                                             ? std::string("item")
                                             : "period" + std::to_string(held->period),
                                         static_cast<int>(held->entry)});
        } else {
            showNotice(tr("编辑区里没有数据包中的记录。"));
            return;
        }
        const QString original = originalPackOrNotice();
        if (original.isEmpty()) {
            return;
        }
        // Rows changed in the table would be saved over bytes that are no longer there.
        if ((fromTable ? settleTableChanges() : settleUnsavedChanges()) == Unsaved::Cancelled) {
            return;
        }
        std::vector<modding::PatchRecord> back;
        records::Plan plan;
        try {
            session_.readPack(original, [&](pack::Storage& originalPack) {
                session_.readPack({}, [&](pack::Storage& thisPack) {
                    modding::forEachDifferingRecord(
                        thisPack, originalPack, [&](const modding::DifferingRecord& r) {
                            if (!ids.contains(r.id)) {
                                return;
                            }
                            std::optional<std::u16string> text = modding::patchText(r.newBytes);
                            if (!text) {
                                // The window's own sentence, as it stands.
                                throw modding::ModdingError(
                                    {messages::kAsItStands,
                                     {tr("原版中的记录 %1 不是可以写回的文本")
                                          .arg(QString::fromStdString(records::toString(r.id)))
                                          .toStdString()}});
                            }
                            back.push_back({r.id.file, r.id.number, r.name,
                                            records::sha256Hex(r.oldBytes), std::move(*text),
                                            modding::patchText(r.oldBytes)});
                        });
                    if (!back.empty()) {
                        plan = modding::planFromPatch(thisPack, back);
                    }
                });
            });
        } catch (const modding::ModdingError& e) {
            showError(tr("不能恢复原版：%1").arg(ui::phraseText(e.phrase())));
            return;
        }
        if (back.empty()) {
            setMessage(ids.size() == 1 ? tr("这条记录与原版相同") : tr("所选的记录都与原版相同"));
            return;
        }
        if (fromTable && session_.holdsAnyOf(plan) &&
            settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        const editor::WritesOutcome outcome = session_.applyPlan(plan);
        if (outcome.kind != editor::WritesOutcome::Kind::Written) {
            showError(outcome.message);
            return;
        }
        showLoadedText();
        refreshTable();
        findChangedRecords();
        setMessage(fromTable ? tr("已恢复原版：%n 条记录", nullptr, static_cast<int>(back.size()))
                             : tr("已恢复原版"));
        if (!outcome.warnings.isEmpty()) {
            showNotice(tr("已恢复原版，但是：") + outcome.warnings.join(u'\n'));
        }
    });
}

void MainWindow::exportPatch() {
    run([this] {
        const QString original = askForOriginalPack();
        if (original.isEmpty()) {
            return;
        }
        std::string patch;
        std::size_t records = 0;
        try {
            session_.readPack(original, [&](pack::Storage& originalPack) {
                session_.readPack({}, [&](pack::Storage& thisPack) {
                    const std::vector<modding::PatchRecord> changed =
                        modding::diffPacks(originalPack, thisPack);
                    records = changed.size();
                    patch = modding::writePatch(changed);
                });
            });
        } catch (const modding::ModdingError& e) {
            showError(tr("不能导出补丁：%1").arg(ui::phraseText(e.phrase())));
            return;
        }
        if (records == 0) {
            showNotice(tr("这个数据包的记录与 %1 的相同，没有可以导出的补丁。")
                           .arg(QDir::toNativeSeparators(original)));
            return;
        }
        startDialogsInOpenFolder();
        const QString path =
            prompts_.saveFileName(this, tr("Velmo补丁 (*.vpatch)"), QStringLiteral("vpatch"),
                                  QStringLiteral("mod.vpatch"));
        if (path.isEmpty()) {
            return;
        }
        try {
            editor::writeWholeFile(path, QByteArray::fromStdString(patch));
        } catch (const editor::FileError& e) {
            showError(ui::phraseText(e.phrase()));
            return;
        }
        setMessage(tr("补丁导出成功：%n 条记录", nullptr, static_cast<int>(records)));
    });
}

void MainWindow::showMods() {
    run([this] {
        if (!session_.hasPack()) {
            showNotice(tr("当前没有打开数据包，请先打开要安装模组的数据包。"));
            return;
        }
        dialogs::ModsDialog mods(session_, prompts_, this);
        skin_->skin(&mods);
        // A mod writes records: an edited record is settled first, and loaded again afterwards.
        mods.setSettleEditor([this] {
            if (session_.record() == nullptr) {
                return true;
            }
            const Unsaved settled = settleUnsavedChanges();
            if (settled == Unsaved::Discarded) {
                showLoadedText();
            }
            return settled != Unsaved::Cancelled;
        });
        connect(&mods, &dialogs::ModsDialog::packWritten, this,
                [this](const editor::WritesOutcome& outcome) {
                    if (outcome.reloadedHeld) {
                        showLoadedText();
                    }
                    findChangedRecords();
                    refreshTable();
                    showSession();
                });
        mods.exec();
    });
}

void MainWindow::loadTableIfShown(bool always) {
    // A hidden table is read when it is shown next.
    tableStale_ = tableStale_ || always;
    if (tableDock_->isHidden() || !session_.hasPack()) {
        return;
    }
    editor::RecordTableModel& model = recordTable_->model();
    if (tableStale_ || model.file().empty()) {
        // At first the file of the record in the editor: a period's, or else the item file.
        std::string file = model.file();
        if (file.empty()) {
            const editor::HeldRecord* held = session_.record();
            file = held != nullptr && held->list == editor::RecordList::PeriodRecords
                       ? "period" + std::to_string(held->period)
                       : std::string("item");
        }
        model.load(session_, file);
        recordTable_->showFile(file);
        tableStale_ = false;
        findChangedRecords();
    }
}

void MainWindow::refreshTable() {
    if (!recordTable_->model().file().empty()) {
        recordTable_->model().refreshUnchanged(session_);
    }
}

void MainWindow::showTableFile(const QString& file) {
    run([this, file] {
        editor::RecordTableModel& model = recordTable_->model();
        if (session_.hasPack() && file.toStdString() != model.file() &&
            settleTableChanges() != Unsaved::Cancelled) {
            model.load(session_, file.toStdString());
            findChangedRecords();
        }
        recordTable_->showFile(model.file());
    });
}

MainWindow::Unsaved MainWindow::settleTableChanges() {
    const int changed = recordTable_->model().changedRowCount();
    if (changed == 0) {
        return Unsaved::None;
    }
    return askToSave(tr("表格视图中有 %n 行修改还没有保存。要保存这些修改吗？", nullptr, changed),
                     [this] { return trySaveTable(); });
}

void MainWindow::saveTableRows() {
    run([this] {
        if (!recordTable_->model().hasChanges()) {
            setMessage(tr("表格视图中没有修改过的行，没有要保存的内容。"));
            return;
        }
        (void)trySaveTable();
    });
}

bool MainWindow::trySaveTable() {
    editor::RecordTableModel& model = recordTable_->model();
    // The record in the editor is among the rows written: what the editor holds is settled
    // first, and loaded again afterwards.
    if (model.touchesHeldRecord(session_) && settleUnsavedChanges() == Unsaved::Cancelled) {
        return false;
    }
    const editor::RecordTableModel::SaveResult saved = model.save(session_);
    using Kind = editor::RecordTableModel::SaveResult::Kind;
    if (saved.kind == Kind::Refused) {
        showError(tr("表格中的修改没有保存，数据包没有任何改动：\n%1")
                      .arg(editor::tableSaveReport(saved.report)));
        return false;
    }
    if (saved.reloadedHeld) {
        showLoadedText();
    }
    findChangedRecords();
    const QString done = tr("表格保存成功：写入了 %n 条记录", nullptr, saved.written);
    setMessage(done);
    if (!saved.warnings.isEmpty()) {
        showNotice(done + tr("，但是：") + saved.warnings.join(u'\n'));
    }
    return true;
}

} // namespace velmo::shell
