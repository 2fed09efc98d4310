#include "MainWindow.h"

#include "AboutDialog.h"
#include "CodeConversionDialog.h"
#include "CodePage.h"
#include "InputMethodDialog.h"
#include "Layout.h"
#include "PackError.h"
#include "Record.h"
#include "Save.h"
#include "VelmoApplication.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace velmo::shell {
namespace {

const QString kCaptionError = QStringLiteral("错误");
const QString kCaptionNotice = QStringLiteral("提示");

QFont fontOf(const char* family, int pixels) {
    QFont f(ui::installedFamily(family));
    f.setPixelSize(pixels);
    return f;
}

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The editor holds lines ending in "\n"; the pack's text ends every line with CR LF.
std::u16string packText(const QString& editorText) {
    QString text = editorText;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toStdU16String();
}

template <class Widget>
Widget* named(Widget* widget, const char* objectName, const char* accessibleName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(QString::fromUtf8(accessibleName));
    return widget;
}

QPushButton* button(const char* objectName, const char* caption, const char* accessibleName) {
    return named(new QPushButton(QString::fromUtf8(caption)), objectName, accessibleName);
}

QComboBox* list(const char* objectName, const char* accessibleName, const QStringList& entries) {
    auto* box = named(new QComboBox, objectName, accessibleName);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(entries);
    box->setCurrentIndex(-1);
    return box;
}

// The first characters of a line that make up its five-byte key ("NAME=").
int keyLength(const QString& line) {
    int bytes = 0;
    int chars = 0;
    while (chars < line.size() && bytes < 5) {
        bytes += line[chars].unicode() < 0x80 ? 1 : 2;
        ++chars;
    }
    return chars;
}

} // namespace

MainWindow::MainWindow(settings::Settings& settings, settings::SettingsFile settingsFile,
                       ui::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), settings_(settings), settingsFile_(std::move(settingsFile)),
      prompts_(prompts) {
    createControls();
    arrangeControls();
    createMenu();
    setFocusOrder();
    connectHandlers();
    lastChosenFont_ = fontOf("MS Sans Serif", 11);
    inputMethods_ = &ui::systemInputMethods();
    SkinData1 = new ui::SkinLayer(this);
    SkinData1->setObjectName(QStringLiteral("SkinData1"));
    SkinData1->skin(this);
    ui::setUnhandledErrorReporter([this](const QString& text) {
        prompts_.message(this, ui::Prompts::Icon::Error,
                         QString::fromUtf8(ui::VelmoApplication::kTitle), text);
    });
}

void MainWindow::createControls() {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QString::fromUtf8(ui::VelmoApplication::kTitle));
    setFont(fontOf("MS Serif", 11));
    move(251, 110);
    resize(688, 569);

    Memo1 = named(new QPlainTextEdit, "Memo1", "记录编辑区");
    Memo1->setFont(fontOf("黑体", 16));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Memo2 = named(new QPlainTextEdit, "Memo2", "帮助窗格");
    Memo2->setToolTip(QStringLiteral("此为新窗体，双击会消失"));
    Memo2->hide();

    Label4 = named(new QLabel(QStringLiteral("请选择物品")), "Label4", "物品列表标题");
    ComboBox1 = list("ComboBox1", "物品列表", {"兵符", "武器", "书籍", "马匹", "阵形", "宝物"});
    Bopenpak = button("Bopenpak", "打开数据包", "打开数据包按钮");
    Bopenpak->setFont(fontOf("宋体", 16));
    Bopenpak->setEnabled(false);
    Bsave = button("Bsave", "保存修改", "保存修改按钮");
    Bsave->setFont(fontOf("宋体", 14));
    Edit1 = named(new QLineEdit(QStringLiteral("SEQUENCE")), "Edit1", "查找内容");
    Bpos = button("Bpos", "定位", "查找下一个按钮");

    Label3 = named(new QLabel(QStringLiteral("请选择时期")), "Label3", "时期列表标题");
    ComboBox3 =
        list("ComboBox3", "时期列表", {"黄巾之乱", "讨伐董卓", "群雄割据", "赤壁之战", "三国归魏"});
    ComboBox2 = list("ComboBox2", "时期记录列表", {});
    Bopenini = button("Bopenini", "打开INI文件", "打开INI文件按钮");
    Bsavefile = button("Bsavefile", "保存到文件", "保存到文件按钮");
    Bsavefile->setFont(fontOf("宋体", 14));
    Bsavebig5 = button("Bsavebig5", "以BIG5保存到文件", "以BIG5保存到文件按钮");
    Bsavebig5->setFont(fontOf("宋体", 14));

    Label1 = named(new QLabel, "Label1", "原长度");
    Label1->setFont(fontOf("MS Serif", 16));
    Label2 = named(new QLabel, "Label2", "当前长度");
    Label2->setFont(fontOf("MS Serif", 16));

    StatusBar1 = named(new QStatusBar, "StatusBar1", "状态栏");
    auto* caption = new QLabel(QStringLiteral("当前状态："));
    caption->setFixedWidth(100);
    messagePanel_ = named(new QLabel, "MessagePanel", "状态信息");
    StatusBar1->addWidget(caption);
    StatusBar1->addWidget(messagePanel_, 1);
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);
}

void MainWindow::arrangeControls() {
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    auto* left = new QVBoxLayout;
    left->addSpacing(24);
    left->addWidget(Label4);
    left->addWidget(ComboBox1);
    left->addSpacing(50);
    left->addWidget(Bopenpak);
    left->addSpacing(24);
    left->addWidget(Bsave);
    left->addStretch(1);
    left->addWidget(Edit1);
    left->addSpacing(20);
    left->addWidget(Bpos, 0, Qt::AlignHCenter);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addSpacing(40);
    right->addWidget(Label3);
    right->addWidget(ComboBox3);
    right->addSpacing(24);
    right->addWidget(ComboBox2);
    right->addSpacing(50);
    right->addWidget(Bopenini);
    right->addSpacing(16);
    right->addWidget(Bsavefile);
    right->addSpacing(16);
    right->addWidget(Bsavebig5);
    right->addStretch(1);

    auto* lengths = new QHBoxLayout;
    lengths->addWidget(Label1, 1);
    lengths->addWidget(Label2, 1);

    auto* grid = new QGridLayout(central);
    grid->addLayout(left, 0, 0);
    grid->addWidget(Memo1, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->addLayout(lengths, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnMinimumWidth(2, 130);
    for (QWidget* side : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Bopenpak),
                          static_cast<QWidget*>(Bsave), static_cast<QWidget*>(Edit1),
                          static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(ComboBox2),
                          static_cast<QWidget*>(Bopenini), static_cast<QWidget*>(Bsavefile),
                          static_cast<QWidget*>(Bsavebig5)}) {
        side->setFixedWidth(129);
    }
    Bopenpak->setFixedHeight(33);
    Bsave->setFixedHeight(33);
    Bopenini->setFixedHeight(41);
    Bsavefile->setFixedHeight(33);
    Bsavebig5->setFixedHeight(33);
    // The help pane lies over the editor when shown; it is not part of the layout.
    Memo2->setParent(central);
    setCentralWidget(central);
}

void MainWindow::createMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    const auto entry = [](QMenu* menu, const char* objectName, const char* text) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(objectName));
        return a;
    };
    openPakAction_ = entry(file, "Nopenpak", "打开PAK包");
    connect(openPakAction_, &QAction::triggered, this,
            [this] { handle(&MainWindow::BopenpakClick); });
    connect(entry(file, "Nopenini", "打开解包INI文件"), &QAction::triggered, this,
            [this] { handle(&MainWindow::BopeniniClick); });
    file->addSeparator();
    connect(entry(file, "Nsavefile", "保存到文件"), &QAction::triggered, this,
            [this] { handle(&MainWindow::BsavefileClick); });
    connect(entry(file, "Nsavebig5", "以BIG5保存"), &QAction::triggered, this,
            [this] { handle(&MainWindow::Bsavebig5Click); });
    QAction* save = entry(file, "Nsave", "保存修改");
    connect(save, &QAction::triggered, this, [this] { handle(&MainWindow::BsaveClick); });

    QMenu* system = bar->addMenu(QStringLiteral("系统"));
    connect(entry(system, "N3", "设置输入法"), &QAction::triggered, this,
            [this] { handle(&MainWindow::N3Click); });
    connect(entry(system, "N4", "关于"), &QAction::triggered, this,
            [this] { handle(&MainWindow::N4Click); });
    connect(entry(system, "N5", "帮助"), &QAction::triggered, this,
            [this] { handle(&MainWindow::N5Click); });
    connect(entry(system, "N11", "设置字体"), &QAction::triggered, this,
            [this] { handle(&MainWindow::N11Click); });
    system->addSeparator();
    connect(entry(system, "N8", "内码转换"), &QAction::triggered, this,
            [this] { handle(&MainWindow::N8Click); });
}

void MainWindow::setFocusOrder() {
    const QWidget* order[] = {Memo1,    Bsave,     ComboBox1, ComboBox2, Memo2, ComboBox3,
                              Bopenpak, Bsavefile, Bsavebig5, Bopenini,  Bpos,  Edit1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void MainWindow::connectHandlers() {
    const auto guarded = [this](void (MainWindow::*handler)()) {
        return [this, handler] {
            handle(handler);
        };
    };
    connect(Bopenpak, &QPushButton::clicked, this, guarded(&MainWindow::BopenpakClick));
    connect(Bsave, &QPushButton::clicked, this, guarded(&MainWindow::BsaveClick));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            guarded(&MainWindow::ComboBox1Change));
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
            guarded(&MainWindow::ComboBox2Change));
    connect(ComboBox3, &QComboBox::currentIndexChanged, this,
            guarded(&MainWindow::ComboBox3Change));
    connect(Memo1, &QPlainTextEdit::textChanged, this, guarded(&MainWindow::Memo1Change));
    connect(Bopenini, &QPushButton::clicked, this, guarded(&MainWindow::BopeniniClick));
    connect(Bsavefile, &QPushButton::clicked, this, guarded(&MainWindow::BsavefileClick));
    connect(Bsavebig5, &QPushButton::clicked, this, guarded(&MainWindow::Bsavebig5Click));
    connect(Bpos, &QPushButton::clicked, this, guarded(&MainWindow::BposClick));
    Edit1->installEventFilter(this);
    Memo1->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Memo1 || watched == Edit1) && event->type() == QEvent::FocusIn) {
        // The chosen input method comes on with the focus, as the platform binds it.
        if (inputMethods_ != nullptr) {
            inputMethods_->switchTo(settings_.ImeName);
        }
    }
    if (watched == Edit1 && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            handle(&MainWindow::BposClick);
        }
    } else if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        handle(&MainWindow::Edit1Exit);
    } else if (watched == Memo2->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        handle(&MainWindow::Memo2DblClick);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!Memo2->isHidden()) {
        Memo2->setGeometry(Memo1->geometry());
    }
}

void MainWindow::handle(void (MainWindow::*handler)()) {
    ui::runGuarded([this, handler] { (this->*handler)(); });
    reportRecoveries();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        handle(&MainWindow::FormShow);
    }
}

QString MainWindow::messagePanelText() const {
    return messagePanel_->text();
}

bool MainWindow::packRecordMode() const {
    return !Label1->isHidden();
}

void MainWindow::setMessage(const QString& text) {
    messagePanel_->setText(text);
}

void MainWindow::showError(const QString& text) {
    prompts_.message(nullptr, ui::Prompts::Icon::Error, kCaptionError, text);
}

void MainWindow::showNotice(const QString& text) {
    prompts_.message(this, ui::Prompts::Icon::Information, kCaptionNotice, text);
}

void MainWindow::FormShow() {
    try {
        settingsFile_.readInto(settings_);
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    if (!settings_.PakPath.isEmpty()) {
        try {
            addwupin();
            setMessage(QStringLiteral("当前数据包是") + settings_.PakPath);
        } catch (const std::exception& e) {
            showError(QString::fromUtf8(e.what()));
        }
    } else {
        Bopenpak->setEnabled(true);
        setMessage(QStringLiteral("当前没有打开数据包，请选择"));
    }
    for (QWidget* w : {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Edit1)}) {
        QFont f = w->font();
        if (!settings_.FontName.isEmpty()) {
            f.setFamily(settings_.FontName);
        }
        if (settings_.FontSize > 0) {
            f.setPointSize(settings_.FontSize);
        }
        w->setFont(f);
    }
    search_.FindFromTop = true;
}

pack::OpenPack MainWindow::openPack(pack::Access access) {
    pack::OpenPack pack = pack::OpenPack::open(nativePath(settings_.PakPath), access);
    noteRecoveries(pack);
    return pack;
}

void MainWindow::noteRecoveries(const pack::OpenPack& pack) {
    pendingRecoveries_.insert(pendingRecoveries_.end(), pack.recoveries().begin(),
                              pack.recoveries().end());
}

void MainWindow::reportRecoveries() {
    const std::vector<pack::Recovery> recoveries = std::move(pendingRecoveries_);
    pendingRecoveries_.clear();
    for (const pack::Recovery& r : recoveries) {
        QString text = QString::fromStdString(r.message);
        for (const pack::RecordIndex* index : {&ItemStarts, &PeriodRecordStarts}) {
            for (std::size_t n = 0; n < index->count(); ++n) {
                if (index->starts[n] == r.record.offset) {
                    text += QStringLiteral("（记录“%1”）")
                                .arg(QString::fromStdU16String(index->names[n]));
                }
            }
        }
        showNotice(text);
    }
}

void MainWindow::BopenpakClick() {
    const QString path = prompts_.openFileName(this, QStringLiteral("Qelvar2打包文件 (*.pak)"));
    if (path.isEmpty()) {
        return;
    }
    Memo1->clear();
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3}) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
    }
    setPackRecordMode(true);

    std::optional<pack::PackLayout> layout;
    {
        pack::OpenPack pack = pack::OpenPack::open(nativePath(path), pack::Access::Read);
        noteRecoveries(pack);
        layout = pack::locateDirectory(pack);
    }
    if (!layout) {
        // Switching to a pack whose inner files are unknown would aim later saves elsewhere.
        showError(
            QStringLiteral("在 %1 中没有找到数据包的目录（%2），它不是Qelvar2的数据包或已经损坏。"
                           "仍使用原来的数据包。")
                .arg(QDir::toNativeSeparators(path),
                     QString::fromLatin1(pack::kDirectoryMarker.data(),
                                         pack::kDirectoryMarker.size())));
        return;
    }
    settings::Settings next = settings_;
    next.PakPath = path;
    next.ItemFileOffset = static_cast<std::int32_t>(layout->item.offset);
    next.ItemFileSize = static_cast<std::int32_t>(layout->item.size);
    for (int k = 0; k < pack::kPeriodCount; ++k) {
        next.PeriodOffset[k] = static_cast<std::int32_t>(layout->periods[k].offset);
        next.PeriodSize[k] = static_cast<std::int32_t>(layout->periods[k].size);
    }
    settingsFile_.writePakPath(next.PakPath);
    settingsFile_.writeLayout(next);
    settings_ = next;
    addwupin();
    setMessage(QStringLiteral("打开数据包成功"));
}

void MainWindow::addwupin() {
    struct EnableOpenPak {
        QPushButton* button;
        ~EnableOpenPak() { button->setEnabled(true); }
    } enableOnEveryWayOut{Bopenpak};
    pack::OpenPack pack = openPack(pack::Access::Read);
    ItemStarts = pack::buildItemIndex(pack, settings_.itemFile());
    fillList(ComboBox1, ItemStarts);
}

void MainWindow::fillList(QComboBox* box, const pack::RecordIndex& index) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::u16string& name : index.names) {
        box->addItem(QString::fromStdU16String(name));
    }
    box->setCurrentIndex(-1);
}

void MainWindow::ComboBox3Change() {
    const int k = ComboBox3->currentIndex();
    if (k < 0 || settings_.PakPath.isEmpty()) {
        return;
    }
    pack::OpenPack pack = openPack(pack::Access::Read);
    PeriodRecordStarts = pack::buildPeriodIndex(pack, settings_.periodFile(k + 1));
    fillList(ComboBox2, PeriodRecordStarts);
    setMessage(QStringLiteral("数据读取成功"));
}

void MainWindow::ComboBox1Change() {
    const int n = ComboBox1->currentIndex();
    if (n >= 0 && static_cast<std::size_t>(n) < ItemStarts.count()) {
        loadRecord(ItemStarts, n, false);
    }
}

void MainWindow::ComboBox2Change() {
    const int n = ComboBox2->currentIndex();
    if (n >= 0 && static_cast<std::size_t>(n) < PeriodRecordStarts.count()) {
        loadRecord(PeriodRecordStarts, n, true);
    }
}

void MainWindow::loadRecord(const pack::RecordIndex& index, int n, bool periodRecord) {
    const pack::RecordPlace place = index.place(static_cast<std::size_t>(n));
    pack::LoadedRecord record;
    {
        pack::OpenPack pack = openPack(pack::Access::Read);
        record = pack::loadRecord(pack, place);
    }
    BlockLength = static_cast<std::int32_t>(place.length);
    BlockOffset = static_cast<std::int32_t>(place.offset);
    QString text = QString::fromStdU16String(record.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo2->setPlainText(text);
    setPackRecordMode(true);
    Memo1->setPlainText(text);
    Memo1->verticalScrollBar()->setValue(0);
    {
        QComboBox* other = periodRecord ? ComboBox1 : ComboBox2;
        const QSignalBlocker quiet(other);
        other->setCurrentIndex(-1);
    }
    Label1->setText(QStringLiteral("原长度：") + QString::number(BlockLength));
    rememberedNameLine_ = nameLine();
    setMessage(QString());
}

void MainWindow::setPackRecordMode(bool on) {
    Label1->setVisible(on);
    Label2->setVisible(on);
    if (on) {
        Memo1Change();
    }
}

void MainWindow::Memo1Change() {
    if (!packRecordMode()) {
        return;
    }
    const QString text = Memo1->toPlainText();
    const encoding::Encoded big5 =
        encoding::encode(encoding::CodePage::Big5, text.toStdU16String());
    // Every line break is CR LF in the pack: one byte more than the editor's "\n".
    const qsizetype length = static_cast<qsizetype>(big5.bytes.size()) + text.count(u'\n');
    Label2->setText(QStringLiteral("当前长度：") + QString::number(length));

    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat unheld;
    unheld.setBackground(QColor(255, 200, 200));
    unheld.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    unheld.setUnderlineColor(Qt::red);
    unheld.setToolTip(QStringLiteral("BIG5中没有这个字符，不能保存"));
    for (const encoding::UnheldCharacter& u : big5.unheld) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(Memo1->document());
        mark.cursor.setPosition(static_cast<int>(u.position));
        mark.cursor.setPosition(static_cast<int>(u.position) + (u.character > 0xFFFF ? 2 : 1),
                                QTextCursor::KeepAnchor);
        mark.format = unheld;
        marks.append(mark);
    }
    Memo1->setExtraSelections(marks);
    unheldCount_ = static_cast<int>(big5.unheld.size());
}

QString MainWindow::nameLine() const {
    return Memo1->toPlainText().split(u'\n').value(2);
}

void MainWindow::BsaveClick() {
    if (packRecordMode()) {
        saveRecordToPack();
    } else {
        writeIniFileBack();
    }
}

void MainWindow::saveRecordToPack() {
    const std::u16string text = packText(Memo1->toPlainText());
    pack::OpenPack pack = openPack(pack::Access::ReadWrite);
    const pack::SaveResult result = pack::saveRecord(pack, {BlockOffset, BlockLength}, text);
    pack.close();
    if (result.refusal) {
        showError(QString::fromStdString(result.refusal->message));
        return;
    }
    Memo2->setPlainText(Memo1->toPlainText());
    setMessage(QStringLiteral("数据保存成功"));
    renameListEntry();
}

void MainWindow::BopeniniClick() {
    const QString path = prompts_.openFileName(this, QStringLiteral("解包INI文件 (*.ini)"));
    if (path.isEmpty()) {
        return;
    }
    setMessage(QStringLiteral("正在处理，请稍候……"));
    Memo1->clear();
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
    }
    setPackRecordMode(false);
    const editor::OpenedText opened = editor::textOfBig5File(editor::readWholeFile(path));
    iniFileName_ = path;
    iniUnstableByte_ = opened.unstableByte;
    Memo1->setPlainText(opened.text);
    setMessage(QStringLiteral("处理完毕"));
}

void MainWindow::writeIniFileBack() {
    if (iniFileName_.isEmpty()) {
        return;
    }
    if (iniUnstableByte_) {
        // Bytes that are not valid BIG5 show as stand-ins; writing those back would change
        // bytes the user never touched.
        showError(QStringLiteral("文件 %1 在第 %2 个字节处含有不是有效BIG5的字节，写回会改变它们，"
                                 "因此没有保存。可以用“以BIG5保存到文件”另存一份。")
                      .arg(QDir::toNativeSeparators(iniFileName_))
                      .arg(*iniUnstableByte_ + 1));
        return;
    }
    const editor::FileBytes big5 = editor::fileBytes(Memo1->toPlainText(), encoding::CodePage::Big5,
                                                     editor::LineEnds::AfterEveryLine);
    if (!big5.refusal.isEmpty()) {
        showError(big5.refusal);
        return;
    }
    editor::writeWholeFile(iniFileName_, big5.bytes);
    setMessage(QStringLiteral("数据保存成功"));
}

void MainWindow::BsavefileClick() {
    saveEditorText(encoding::CodePage::Gbk, editor::LineEnds::AsShown);
}

void MainWindow::Bsavebig5Click() {
    saveEditorText(encoding::CodePage::Big5, editor::LineEnds::AfterEveryLine);
}

void MainWindow::saveEditorText(encoding::CodePage page, editor::LineEnds lineEnds) {
    const QString path = prompts_.saveFileName(this, QStringLiteral("INI文件 (*.ini)"),
                                               QStringLiteral("ini"), QString());
    if (path.isEmpty()) {
        return;
    }
    const editor::FileBytes file = editor::fileBytes(Memo1->toPlainText(), page, lineEnds);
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

void MainWindow::BposClick() {
    const editor::TextSearch::Step step = search_.next(Memo1->toPlainText(), Edit1->text());
    using Outcome = editor::TextSearch::Step::Outcome;
    switch (step.outcome) {
    case Outcome::Nothing:
        return;
    case Outcome::NotFound:
        setMessage(QStringLiteral("没有找到，下次将从文件头重新查找"));
        return;
    case Outcome::Absent:
    case Outcome::Found: {
        QTextCursor caret = Memo1->textCursor();
        caret.clearSelection();
        if (step.outcome == Outcome::Found) {
            caret.setPosition(step.position);
        }
        Memo1->setTextCursor(caret);
        Memo1->setFocus();
        setMessage(QString());
        return;
    }
    }
}

void MainWindow::Edit1Exit() {
    search_.fieldLeft(Edit1->text());
}

void MainWindow::N5Click() {
    const QString path = helpFile_.isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/help.txt")
                             : helpFile_;
    Memo2->setGeometry(Memo1->geometry());
    Memo2->clear();
    Memo2->setPlainText(editor::helpText(editor::readWholeFile(path)));
    Memo2->show();
    Memo2->raise();
}

void MainWindow::N3Click() {
    {
        dialogs::InputMethodDialog window(
            settings_, inputMethods_ != nullptr ? *inputMethods_ : ui::systemInputMethods(), this);
        window.exec();
    }
    settingsFile_.writeImeName(settings_.ImeName);
}

void MainWindow::N4Click() {
    const dialogs::LinuxSystemInformation system;
    dialogs::AboutDialog window(system, prompts_, SkinData1, this);
    window.exec();
}

void MainWindow::N8Click() {
    dialogs::CodeConversionDialog window(settings_, prompts_, this);
    SkinData1->skin(&window);
    window.exec();
}

void MainWindow::N11Click() {
    const std::optional<QFont> chosen = prompts_.font(this, lastChosenFont_);
    if (!chosen) {
        return;
    }
    lastChosenFont_ = *chosen;
    Memo1->setFont(*chosen);
    Edit1->setFont(*chosen);
    const int points =
        chosen->pointSize() > 0 ? chosen->pointSize() : QFontInfo(*chosen).pointSize();
    settings_.FontName = chosen->family();
    settings_.FontSize = points;
    settingsFile_.writeFont(settings_.FontName, settings_.FontSize);
}

void MainWindow::Memo2DblClick() {
    Memo2->clear();
    Memo2->hide();
}

void MainWindow::renameListEntry() {
    const QString line = nameLine();
    if (line == rememberedNameLine_) {
        return;
    }
    const bool item = ComboBox2->currentIndex() < 0;
    QComboBox* box = item ? ComboBox1 : ComboBox2;
    const int n = box->currentIndex();
    if (n < 0) {
        return;
    }
    const QString name = line.mid(keyLength(line));
    box->setItemText(n, name);
    pack::RecordIndex& index = item ? ItemStarts : PeriodRecordStarts;
    if (static_cast<std::size_t>(n) < index.count()) {
        index.names[static_cast<std::size_t>(n)] = name.toStdU16String();
    }
}

} // namespace velmo::shell
