#include "CodeConversionDialog.h"

#include "ConversionTexts.h"
#include "EditorFiles.h"
#include "FileDrops.h"
#include "Fonts.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <utility>

namespace velmo::dialogs {
namespace {

using editor::ConversionDocument;
using editor::LineEnding;
using editor::TextEncoding;
using encoding::TextConversion;

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Read out without its mnemonic: "撤销", not "撤销(&U)".
    b->setAccessibleName(QString(caption).remove(QRegularExpression(QStringLiteral("\\(&.\\)|&"))));
    QFont f(ui::installedFamily("宋体"));
    f.setPixelSize(19);
    b->setFont(f);
    // At least the design size; a wider stand-in font or a longer caption gets what it needs.
    b->setMinimumHeight(41);
    return b;
}

} // namespace

// The order matters: layout, connections and drops use the controls made first, and showDocument()
// fills them last. `settings` and `prompts` are kept by reference and must outlive the window.
CodeConversionDialog::CodeConversionDialog(const settings::Settings& settings, ui::Prompts& prompts,
                                           QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
    setObjectName(QStringLiteral("TFrm_changecode"));
    // Closing hides the window without deleting it, so the object can be shown again with its
    // place and state.
    setAttribute(Qt::WA_DeleteOnClose, false);

    createControls();
    createLayout();
    connectControls();
    acceptDroppedFiles();
    showDocument();
}

void CodeConversionDialog::createControls() {
    textPane_ = new QPlainTextEdit(this);
    textPane_->setObjectName(QStringLiteral("Memo1"));
    textPane_->setAccessibleName(tr("转换内容"));
    QFont paneFont(ui::installedFamily("MS Sans Serif"));
    paneFont.setPixelSize(16);
    textPane_->setFont(paneFont);
    textPane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab and Shift+Tab move on to the buttons, as in the main window's editor; a pane that
    // kept them would hold the keyboard there for good. Tabs in an opened file stay as they are.
    textPane_->setTabChangesFocus(true);
    textPane_->installEventFilter(this);

    openButton_ = button(this, "Button5", tr("打开文件"));
    openButton_->setToolTip(tr("打开一个文本文件（Ctrl+O）"));
    saveButton_ = button(this, "Button6", tr("保存文件"));
    saveButton_->setToolTip(tr("按现在的编码和换行符保存（Ctrl+S）"));
    // Each button says what it does; the object names are the design's.
    gbkToBig5Button_ =
        button(this, "Button1", conversion::conversionName(TextConversion::GbkToBig5));
    big5ToGbkButton_ =
        button(this, "Button2", conversion::conversionName(TextConversion::Big5ToGbk));
    traditionalToSimplifiedButton_ = button(
        this, "Button3", conversion::conversionName(TextConversion::TraditionalToSimplified));
    simplifiedToTraditionalButton_ = button(
        this, "Button4", conversion::conversionName(TextConversion::SimplifiedToTraditional));
    undoButton_ = button(this, "ButtonUndo", tr("撤销(&U)"));
    undoButton_->setShortcut(QKeySequence::Undo);
    redoButton_ = button(this, "ButtonRedo", tr("重做(&R)"));
    redoButton_->setShortcut(QKeySequence::Redo);
    for (QPushButton* b : {undoButton_, redoButton_}) {
        b->setFont(font());
        b->setMinimumHeight(0);
    }

    encodingListLabel_ = new QLabel(tr("编码(&E)："), this);
    encodingList_ = new QComboBox(this);
    encodingList_->setObjectName(QStringLiteral("ComboCode"));
    encodingList_->setAccessibleName(tr("编码"));
    encodingList_->setToolTip(tr("按所选编码重新读取文本（不转换）"));
    for (const TextEncoding e : {TextEncoding::Big5, TextEncoding::Gbk, TextEncoding::Utf8}) {
        encodingList_->addItem(editor::encodingName(e), static_cast<int>(e));
    }
    encodingListLabel_->setBuddy(encodingList_);

    lineEndingLabel_ = new QLabel(tr("换行符(&L)："), this);
    lineEndingList_ = new QComboBox(this);
    lineEndingList_->setObjectName(QStringLiteral("ComboLineEnds"));
    lineEndingList_->setAccessibleName(tr("换行符"));
    lineEndingList_->setToolTip(tr("保存时每行的结尾；打开的文件保持它自己的换行符"));
    for (const LineEnding e : {LineEnding::CrLf, LineEnding::Lf, LineEnding::Mixed}) {
        lineEndingList_->addItem(conversion::lineEndingText(e), static_cast<int>(e));
    }
    lineEndingList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lineEndingLabel_->setBuddy(lineEndingList_);

    saveUtf8Button_ = button(this, "ButtonSaveUtf8", tr("另存为UTF-8"));
    saveUtf8Button_->setFont(font());
    saveUtf8Button_->setMinimumHeight(0);
    saveUtf8Button_->setToolTip(tr("把文本另存为 UTF-8 文件，本窗口的文本不变"));

    encodingLabel_ = new QLabel(this);
    encodingLabel_->setObjectName(QStringLiteral("LabelCode"));
    encodingLabel_->setWordWrap(true);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("LabelStatus"));
    statusLabel_->setAccessibleName(tr("状态"));
    statusLabel_->setWordWrap(true);
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A line is kept for it: a status that comes and goes does not move the controls.
    statusLabel_->setMinimumHeight(statusLabel_->fontMetrics().height());

    openAction_ = new QAction(this);
    openAction_->setShortcut(QKeySequence::Open);
    addAction(openAction_);
    saveAction_ = new QAction(this);
    saveAction_->setShortcut(QKeySequence::Save);
    addAction(saveAction_);
}

// The commands on the left, the text on the right with its encoding and line ends under it.
void CodeConversionDialog::createLayout() {
    auto* commands = new QVBoxLayout;
    commands->addWidget(openButton_);
    commands->addWidget(saveButton_);
    commands->addSpacing(12);
    for (QPushButton* b : {gbkToBig5Button_, big5ToGbkButton_, traditionalToSimplifiedButton_,
                           simplifiedToTraditionalButton_}) {
        commands->addWidget(b);
    }
    auto* steps = new QHBoxLayout;
    steps->addWidget(undoButton_);
    steps->addWidget(redoButton_);
    commands->addSpacing(12);
    commands->addLayout(steps);
    commands->addStretch(1);

    auto* textForms = new QHBoxLayout;
    textForms->addWidget(encodingListLabel_);
    textForms->addWidget(encodingList_);
    textForms->addSpacing(12);
    textForms->addWidget(lineEndingLabel_);
    textForms->addWidget(lineEndingList_);
    textForms->addStretch(1);
    textForms->addWidget(saveUtf8Button_);

    auto* text = new QVBoxLayout;
    text->addWidget(textPane_, 1);
    text->addWidget(encodingLabel_);
    text->addLayout(textForms);
    text->addWidget(statusLabel_);

    auto* window = new QHBoxLayout(this);
    window->addLayout(commands);
    window->addLayout(text, 1);
}

void CodeConversionDialog::connectControls() {
    connect(textPane_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingDocument_ && !edited_) {
            edited_ = true;
            showCaption();
        }
    });
    connect(openAction_, &QAction::triggered, this, &CodeConversionDialog::openFile);
    connect(saveAction_, &QAction::triggered, this, &CodeConversionDialog::saveFile);
    connect(undoButton_, &QPushButton::clicked, this, &CodeConversionDialog::undo);
    connect(redoButton_, &QPushButton::clicked, this, &CodeConversionDialog::redo);
    connect(saveUtf8Button_, &QPushButton::clicked, this, &CodeConversionDialog::saveAsUtf8);
    connect(encodingList_, &QComboBox::activated, this, &CodeConversionDialog::chooseEncoding);
    connect(lineEndingList_, &QComboBox::activated, this, &CodeConversionDialog::chooseLineEnding);
    connect(openButton_, &QPushButton::clicked, this, &CodeConversionDialog::openFile);
    connect(saveButton_, &QPushButton::clicked, this, &CodeConversionDialog::saveFile);
    connect(gbkToBig5Button_, &QPushButton::clicked, this, &CodeConversionDialog::convertGbkToBig5);
    connect(big5ToGbkButton_, &QPushButton::clicked, this, &CodeConversionDialog::convertBig5ToGbk);
    connect(traditionalToSimplifiedButton_, &QPushButton::clicked, this,
            &CodeConversionDialog::convertTraditionalToSimplified);
    connect(simplifiedToTraditionalButton_, &QPushButton::clicked, this,
            &CodeConversionDialog::convertSimplifiedToTraditional);
}

// The design size and place, or what the layout needs, within the screen it opens on. Done when
// it is first shown: the style sheet that skins the window comes after it was made.
void CodeConversionDialog::placeWindow() {
    // Each list is as wide as its longest entry in the style the window is shown in (a style
    // sheet's frame and arrow take more than the list's own size hint leaves them).
    for (QComboBox* list : {encodingList_, lineEndingList_}) {
        int widest = 0;
        for (int k = 0; k < list->count(); ++k) {
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(k)));
        }
        // The 32 pixels are a margin for frame and padding: a longest entry of 60 and a scroll bar
        // of 16 give 108.
        list->setMinimumWidth(widest + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 32);
    }
    // The new minimum widths must be worked into the layout before minimumSizeHint() is asked on
    // the next line.
    layout()->activate();
    // Each dimension takes the larger value: a hint of 640 by 400 gives 640 by 480.
    resize(QSize(599, 480).expandedTo(minimumSizeHint()));
    move(245, 114);
    const QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The frame (title bar, borders) is not known before the window is shown: leave room for it.
    const QRect available = screen->availableGeometry().adjusted(10, 30, -10, -10);
    // A 1920 by 1080 area at the origin leaves 1900 by 1040 from (10, 30), and a larger window is
    // cut down to that.
    resize(size().boundedTo(available.size()));
    // std::clamp needs its lower bound not above its upper one, which the inner max ensures. With
    // left 10, right 1909 and a width of 1900, right - width is 9, so the bound becomes 10.
    move(
        std::clamp(x(), available.left(), std::max(available.left(), available.right() - width())),
        std::clamp(y(), available.top(), std::max(available.top(), available.bottom() - height())));
}

void CodeConversionDialog::showEvent(QShowEvent* event) {
    // Placed on the first showing only, so that later ones keep the size and position the user
    // gave it. The font is applied at every showing, to follow settings changed in between.
    if (!placed_) {
        placed_ = true;
        placeWindow();
    }
    QDialog::showEvent(event);
    applySettingsFont();
}

void CodeConversionDialog::applySettingsFont() {
    ui::applyFont(textPane_, settings_.FontName, settings_.FontSize);
}

bool CodeConversionDialog::hasUnsavedWork() const {
    // Two kinds of unsaved work: typing that is still only in the pane, and changes the document
    // already has.
    return edited_ || document_.isModified();
}

// Makes every control follow document_. Typing not yet taken is replaced here, so a caller that
// wants to keep it calls takeEdits() beforehand.
void CodeConversionDialog::showDocument() {
    const bool whole = document_.bytes().size() <= kShownWhole;
    // setPlainText() sends textChanged; the flag keeps that from being counted as typing.
    showingDocument_ = true;
    // A text over the limit is shown in part. Were the pane editable, takeEdits() would put that
    // part in place of the whole text.
    textPane_->setReadOnly(!whole);
    textPane_->setPlainText(document_.shownText(kShownWhole));
    showingDocument_ = false;
    edited_ = false;
    const TextEncoding encoding = document_.encoding();
    encodingList_->setCurrentIndex(encodingList_->findData(static_cast<int>(encoding)));
    QString label = tr("当前编码：%1").arg(editor::encodingName(encoding));
    // This is what was found when the file was opened. It stays after a conversion, so it can
    // differ from the current encoding named before it.
    if (detected_) {
        label += tr("　检测结果：%1（可信度 %2%）").arg(detected_->name).arg(detected_->confidence);
    }
    if (!whole) {
        label += tr("（文件较大，这里只显示开头部分；转换和保存针对整个文件）");
    }
    encodingLabel_->setText(label);
    showLineEnding();
    showCaption();
    updateCommands();
}

// The choices are CR LF and LF, and, for a text whose lines end in several ways, keeping them.
// The entries stay in the list (hidden and disabled when they do not apply) so that it keeps the
// width of the longest.
void CodeConversionDialog::showLineEnding() {
    const LineEnding ending = document_.lineEnding();
    const int mixed = lineEndingList_->findData(static_cast<int>(LineEnding::Mixed));
    // The casts rely on the model and view that QComboBox makes by itself; giving the list others
    // with setModel() or setView() would break them.
    auto* entries = static_cast<QStandardItemModel*>(lineEndingList_->model());
    entries->item(mixed)->setEnabled(ending == LineEnding::Mixed);
    // Hiding takes the row out of the popup; disabling it, above, also stops the arrow keys and
    // the wheel from selecting it.
    static_cast<QListView*>(lineEndingList_->view())
        ->setRowHidden(mixed, ending != LineEnding::Mixed);
    lineEndingList_->setCurrentIndex(lineEndingList_->findData(static_cast<int>(ending)));
}

// "内码转换 — a.txt", marked while the text is not saved.
void CodeConversionDialog::showCaption() {
    QString caption = tr("内码转换");
    if (!filePath_.isEmpty()) {
        caption += QStringLiteral(" — ") + QFileInfo(filePath_).fileName();
    }
    // Qt replaces [*] by the platform's mark while the window is modified, and by nothing
    // otherwise.
    setWindowTitle(caption + QStringLiteral("[*]"));
    setWindowModified(hasUnsavedWork());
}

void CodeConversionDialog::showStatus(const QString& text) {
    statusLabel_->setText(text);
}

void CodeConversionDialog::updateCommands() {
    const std::pair<TextConversion, QPushButton*> conversionButtons[] = {
        {TextConversion::GbkToBig5, gbkToBig5Button_},
        {TextConversion::Big5ToGbk, big5ToGbkButton_},
        {TextConversion::TraditionalToSimplified, traditionalToSimplifiedButton_},
        {TextConversion::SimplifiedToTraditional, simplifiedToTraditionalButton_}};
    const TextEncoding reading = document_.encoding();
    for (const auto& [conversion, button] : conversionButtons) {
        // Every conversion can be asked for: one that reads the bytes in another encoding than
        // the one they are read in now says so, and asks first.
        button->setEnabled(!busy_);
        QString tip = conversion::conversionText(conversion);
        const TextEncoding source = ConversionDocument::sourceEncoding(conversion, reading);
        if (source != reading) {
            tip += u'\n' + tr("文本现在按 %1 读取：这个转换先按 %2 读取它（会先询问）")
                               .arg(editor::encodingName(reading), editor::encodingName(source));
        }
        button->setToolTip(tip);
        button->setAccessibleDescription(tip);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{openButton_, saveButton_, saveUtf8Button_,
                                                      encodingList_, lineEndingList_}) {
        w->setEnabled(!busy_);
    }
    openAction_->setEnabled(!busy_);
    saveAction_->setEnabled(!busy_);
    const struct {
        QPushButton* button;
        bool can;
        QString tip;
        QString none;
    } steps[] = {
        {undoButton_, document_.canUndo(), tr("撤销上一步：转换、输入或所选的编码（Ctrl+Z）"),
         tr("没有可以撤销的步骤。")},
        {redoButton_, document_.canRedo(), tr("重做撤销的一步（Ctrl+Shift+Z）"),
         tr("没有可以重做的步骤。")},
    };
    for (const auto& s : steps) {
        s.button->setEnabled(!busy_ && s.can);
        const QString tip = s.can ? s.tip : s.tip + u'\n' + tr("现在不可用：%1").arg(s.none);
        s.button->setToolTip(tip);
        s.button->setAccessibleDescription(tip);
    }
}

bool CodeConversionDialog::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z in the pane undoes typing first, then the step before.
    // Ctrl+Shift+Z redoes typing first, then the step undone last.
    if (watched == textPane_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) && !textPane_->document()->isUndoAvailable() &&
            undoButton_->isEnabled()) {
            undo();
            return true;
        }
        if (key->matches(QKeySequence::Redo) && !textPane_->document()->isRedoAvailable() &&
            redoButton_->isEnabled()) {
            redo();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A file dropped on the window, or on the pane (where it would otherwise be typed in as its
// name), is opened.
void CodeConversionDialog::acceptDroppedFiles() {
    auto* drops = new ui::FileDrops(
        this, [this](const QString& path) { return !busy_ && QFileInfo(path).isFile(); },
        [this](const QString& path) { openDroppedFile(path); });
    drops->watch(this);
    // A scroll area receives its drags on the viewport, so watching the pane itself would not be
    // enough.
    drops->watch(textPane_->viewport());
}

} // namespace velmo::dialogs
