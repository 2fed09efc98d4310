#include "MainWindow.h"

#include "AboutDialog.h"
#include "CodeConversionDialog.h"
#include "DataFiles.h"
#include "EditorFiles.h"
#include "Fonts.h"
#include "InputMethodDialog.h"
#include "Layout.h"
#include "LengthFitting.h"
#include "ModdingError.h"
#include "Patch.h"
#include "PatchPreviewDialog.h"
#include "Plans.h"
#include "VelmoApplication.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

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
}

} // namespace

MainWindow::MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
                       ui::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), settings_(settings), settingsFile_(std::move(settingsFile)),
      prompts_(prompts) {
    createControls();
    arrangeControls();
    createMenu();
    createShortcuts();
    setFocusOrder();
    connectControls();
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

void MainWindow::createControls() {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(ui::applicationTitle() + QStringLiteral("[*]"));
    setFont(fontOf("MS Serif", 11));
    move(251, 110);
    resize(688, 569);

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

    statusBar_ = named(new QStatusBar, "StatusBar1", tr("状态栏"));
    auto* caption = new QLabel(tr("当前状态："));
    caption->setFixedWidth(100);
    messagePanel_ = label("MessagePanel");
    statusBar_->addWidget(caption);
    statusBar_->addWidget(messagePanel_, 1);
    statusBar_->setSizeGripEnabled(true);
    setStatusBar(statusBar_);
}

void MainWindow::arrangeControls() {
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    auto* left = new QVBoxLayout;
    left->addSpacing(24);
    left->addWidget(itemHeading_);
    left->addWidget(itemList_);
    left->addSpacing(50);
    left->addWidget(openPackButton_);
    left->addSpacing(24);
    left->addWidget(saveButton_);
    left->addStretch(1);
    left->addWidget(findField_);
    left->addSpacing(20);
    left->addWidget(findButton_, 0, Qt::AlignHCenter);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addSpacing(40);
    right->addWidget(periodHeading_);
    right->addWidget(periodList_);
    right->addSpacing(24);
    right->addWidget(periodRecordList_);
    right->addSpacing(50);
    right->addWidget(openIniButton_);
    right->addSpacing(16);
    right->addWidget(saveAsShownButton_);
    right->addSpacing(16);
    right->addWidget(saveAsBig5Button_);
    right->addStretch(1);

    auto* lengths = new QHBoxLayout;
    lengths->addWidget(originalLengthLabel_, 1);
    lengths->addWidget(currentLengthLabel_, 1);

    auto* grid = new QGridLayout(central);
    grid->addLayout(left, 0, 0);
    grid->addWidget(recordEditor_, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->addLayout(lengths, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnMinimumWidth(2, 130);
    for (QWidget* side : std::initializer_list<QWidget*>{
             itemList_, openPackButton_, saveButton_, findField_, periodList_, periodRecordList_,
             openIniButton_, saveAsShownButton_, saveAsBig5Button_}) {
        side->setFixedWidth(129);
    }
    openPackButton_->setFixedHeight(33);
    saveButton_->setFixedHeight(33);
    openIniButton_->setFixedHeight(41);
    saveAsShownButton_->setFixedHeight(33);
    saveAsBig5Button_->setFixedHeight(33);
    // The help pane lies over the editor when shown; it is not part of the layout.
    helpPane_->setParent(central);
    setCentralWidget(central);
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
    file->addSeparator();
    entry(file, "Nsavefile", tr("保存到文件(&A)"), &MainWindow::saveAsShown);
    entry(file, "Nsavebig5", tr("以BIG5保存(&B)"), &MainWindow::saveAsBig5);
    entry(file, "Nsave", tr("保存修改(&S)"), &MainWindow::saveChanges, QKeySequence::Save);
    file->addSeparator();
    entry(file, "Napplypatch", tr("应用补丁(&P)…"), &MainWindow::applyPatch);
    entry(file, "Nexportpatch", tr("导出补丁(&E)…"), &MainWindow::exportPatch);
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
    closeHelpAction_->setShortcut(QKeySequence(Qt::Key_Escape));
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
    connect(recordEditor_, &QPlainTextEdit::textChanged, this, &MainWindow::showCurrentLength);
    connect(openIniButton_, &QPushButton::clicked, this, &MainWindow::openIniFile);
    connect(saveAsShownButton_, &QPushButton::clicked, this, &MainWindow::saveAsShown);
    connect(saveAsBig5Button_, &QPushButton::clicked, this, &MainWindow::saveAsBig5);
    connect(findButton_, &QPushButton::clicked, this, &MainWindow::findNext);
    findField_->installEventFilter(this);
    recordEditor_->installEventFilter(this);
    helpPane_->viewport()->installEventFilter(this);
    for (QComboBox* box : {itemList_, periodRecordList_, periodList_}) {
        box->lineEdit()->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == recordEditor_ || watched == findField_) && event->type() == QEvent::FocusIn) {
        // The chosen input method comes on with the focus, as the platform binds it.
        if (inputMethods_ != nullptr) {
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
        if (watched == box->lineEdit() && enter) {
            // Enter in a list's edit field would choose the entry of that name: typed text
            // chooses nothing.
            return true;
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
    run([&] { settled = settleUnsavedChanges(); });
    if (settled == Unsaved::Cancelled) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::run(const std::function<void()>& command) {
    ui::runGuarded(command);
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
        return;
    }
    // An empty editor holds no bytes: measuring it would build the code page tables at start-up,
    // where a restored pack leaves the editor empty.
    const editor::RecordLength length =
        text.isEmpty() ? editor::RecordLength{} : editor::recordLength(text);
    const editor::HeldRecord* record = session_.record();
    currentLengthLabel_->setText(
        record != nullptr ? editor::currentLengthLabel(length.bytes, record->place.length)
                          : tr("当前长度：%1").arg(length.bytes));

    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat unheld;
    unheld.setBackground(QColor(255, 200, 200));
    unheld.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    unheld.setUnderlineColor(Qt::red);
    unheld.setToolTip(tr("BIG5中没有这个字符，不能保存"));
    for (const encoding::UnheldCharacter& u : length.unheld) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(recordEditor_->document());
        mark.cursor.setPosition(static_cast<int>(u.position));
        mark.cursor.setPosition(static_cast<int>(u.position) + (u.character > 0xFFFF ? 2 : 1),
                                QTextCursor::KeepAnchor);
        mark.format = unheld;
        marks.append(mark);
    }
    recordEditor_->setExtraSelections(marks);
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
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

MainWindow::Unsaved MainWindow::settleUnsavedChanges() {
    if (!session_.isModified(editorText())) {
        return Unsaved::None;
    }
    const Answer answer =
        prompts_.question(this, tr("提示"), tr("编辑区的内容已经修改，还没有保存。要保存修改吗？"),
                          {Answer::Save, Answer::Discard, Answer::Cancel});
    switch (answer) {
    case Answer::Save:
        return trySave() ? Unsaved::Saved : Unsaved::Cancelled;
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
        setMessage(tr("数据保存成功"));
        showCurrentLength();
        if (!outcome.warnings.isEmpty()) {
            showNotice(tr("数据保存成功，但是：") + outcome.warnings.join(u'\n'));
        }
        return true;
    case Kind::NothingHeld:
        showNotice(outcome.message);
        return false;
    case Kind::Refused:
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
        if (settleUnsavedChanges() == Unsaved::Cancelled) {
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
        const Unsaved settled = settleUnsavedChanges();
        if (settled == Unsaved::Cancelled) {
            return;
        }
        session_.choosePeriod(entry + 1);
        if (settled == Unsaved::Discarded) {
            showLoadedText();
        }
        setMessage(tr("数据读取成功"));
    });
}

void MainWindow::saveChanges() {
    run([this] { (void)trySave(); });
}

void MainWindow::openIniFile() {
    run([this] {
        const QString path = prompts_.openFileName(this, tr("解包INI文件 (*.ini)"));
        if (path.isEmpty() || settleUnsavedChanges() == Unsaved::Cancelled) {
            return;
        }
        session_.openIniFile(path);
        showLoadedText();
        setMessage(tr("处理完毕"));
    });
}

void MainWindow::saveAsShown() {
    run([this] { saveEditorText(encoding::CodePage::Gbk, editor::LineEnds::AsShown); });
}

void MainWindow::saveAsBig5() {
    run([this] { saveEditorText(encoding::CodePage::Big5, editor::LineEnds::AfterEveryLine); });
}

void MainWindow::saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds) {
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
        showError(QString::fromUtf8(e.what()));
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
    const editor::TextSearch::Step step = search_.next(editorText(), findField_->text());
    using Outcome = editor::TextSearch::Step::Outcome;
    switch (step.outcome) {
    case Outcome::Nothing:
        return false;
    case Outcome::NotFound:
        setMessage(tr("没有找到，下次将从文件头重新查找"));
        return false;
    case Outcome::Absent:
    case Outcome::Found: {
        QTextCursor caret = recordEditor_->textCursor();
        caret.clearSelection();
        if (step.outcome == Outcome::Found) {
            caret.setPosition(step.position);
        }
        recordEditor_->setTextCursor(caret);
        setMessage(QString());
        return true;
    }
    }
    return false;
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
        closeHelpAction_->setEnabled(true);
    });
}

void MainWindow::hideHelp() {
    helpPane_->clear();
    helpPane_->hide();
    closeHelpAction_->setEnabled(false);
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
    run([this] {
        const editor::HeldRecord* record = session_.record();
        if (record == nullptr) {
            setMessage(tr("补齐长度只用于数据包中的记录：编辑区里没有载入记录。"));
            return;
        }
        const QString text = editorText();
        QTextCursor caret = recordEditor_->textCursor();
        const editor::EditorFitting fitting =
            editor::fitEditorLine(text, caret.blockNumber(), record->place.length);
        if (!fitting.fitted()) {
            setMessage(fitting.refusal);
            return;
        }
        // Only the filler between the common beginning and end changes, in one undo step, and
        // the caret stays where it was.
        qsizetype head = 0;
        while (head < text.size() && head < fitting.text.size() &&
               text[head] == fitting.text[head]) {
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
        setMessage(tr("已补齐长度"));
    });
}

void MainWindow::applyPatch() {
    run([this] {
        if (!session_.hasPack()) {
            showNotice(tr("当前没有打开数据包，请先打开要应用补丁的数据包。"));
            return;
        }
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
                          .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
            return;
        } catch (const editor::FileError& e) {
            showError(QString::fromUtf8(e.what()));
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
        const QString done = tr("补丁应用成功：写入了 %1 条记录").arg(outcome.changed);
        setMessage(done);
        if (!outcome.warnings.isEmpty()) {
            showNotice(done + tr("，但是：") + outcome.warnings.join(u'\n'));
        }
    });
}

void MainWindow::exportPatch() {
    run([this] {
        if (!session_.hasPack()) {
            showNotice(tr("当前没有打开数据包，请先打开修改过的数据包。"));
            return;
        }
        const QString original = prompts_.openFileName(this, tr("原始的Qelvar2打包文件 (*.pak)"));
        if (original.isEmpty()) {
            return;
        }
        if (QFileInfo(original).canonicalFilePath() ==
            QFileInfo(session_.packPath()).canonicalFilePath()) {
            showNotice(tr("%1 就是当前的数据包：请选择修改之前的原始数据包。")
                           .arg(QDir::toNativeSeparators(original)));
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
            showError(tr("不能导出补丁：%1").arg(QString::fromUtf8(e.what())));
            return;
        }
        if (records == 0) {
            showNotice(tr("这个数据包的记录与 %1 的相同，没有可以导出的补丁。")
                           .arg(QDir::toNativeSeparators(original)));
            return;
        }
        const QString path =
            prompts_.saveFileName(this, tr("Velmo补丁 (*.vpatch)"), QStringLiteral("vpatch"),
                                  QStringLiteral("mod.vpatch"));
        if (path.isEmpty()) {
            return;
        }
        try {
            editor::writeWholeFile(path, QByteArray::fromStdString(patch));
        } catch (const editor::FileError& e) {
            showError(QString::fromUtf8(e.what()));
            return;
        }
        setMessage(tr("补丁导出成功：%1 条记录").arg(records));
    });
}

} // namespace velmo::shell
