/*
 * Converts text between encodings and between traditional and simplified characters, with
 * document_ holding the text and the pane showing it. Opening, converting, undoing and saving go
 * through runLong(), which works on another thread while busy_ keeps the commands disabled;
 * showDocument() then copies the document into the controls. Typing stays in the pane, flagged by
 * edited_, until takeEdits() moves it into the document, so conversions, saves and the two lists
 * call that first. Closing the window or opening another file passes through settleUnsavedWork().
 */
#include "CodeConversionDialog.h"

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
using Answer = ui::Prompts::Answer;

// A function rather than a constant, so that tr() runs when a message is shown, in the translation
// installed by then.
QString captionError() {
    return CodeConversionDialog::tr("错误");
}

// The caption serves as the accessible name too. Font and minimum height are defaults that a
// caller may replace afterwards, as is done for saveUtf8Button_.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    QFont f(ui::installedFamily("宋体"));
    f.setPixelSize(19);
    b->setFont(f);
    // At least the design size; a wider stand-in font or a longer caption gets what it needs.
    b->setMinimumHeight(41);
    return b;
}

// “国”、“后” for a message.
QString quoted(const std::vector<char32_t>& characters) {
    QStringList parts;
    for (const char32_t c : characters) {
        // Converted from UCS-4 because a character beyond U+FFFF takes two QChars and could not be
        // held in one.
        parts.append(CodeConversionDialog::tr("“%1”").arg(QString::fromUcs4(&c, 1)));
    }
    return parts.join(CodeConversionDialog::tr("、"));
}

// A conversion's short name: "GBK → BIG5".
QString conversionName(TextConversion conversion) {
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // conversion is added.
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return QStringLiteral("GBK → BIG5");
    case TextConversion::Big5ToGbk:
        return QStringLiteral("BIG5 → GBK");
    case TextConversion::TraditionalToSimplified:
        return CodeConversionDialog::tr("繁體 → 简体");
    case TextConversion::SimplifiedToTraditional:
        return CodeConversionDialog::tr("简体 → 繁體");
    }
    return {};
}

// What a conversion does, for its button's tooltip.
QString conversionText(TextConversion conversion) {
    QString what;
    switch (conversion) {
    case TextConversion::GbkToBig5:
        what = CodeConversionDialog::tr("把 GBK（或 UTF-8）文本转换为 BIG5 编码");
        break;
    case TextConversion::Big5ToGbk:
        what = CodeConversionDialog::tr("把 BIG5 文本转换为 GBK 编码，字形不变");
        break;
    case TextConversion::TraditionalToSimplified:
        what = CodeConversionDialog::tr("把繁体字转换为简体字，编码不变");
        break;
    case TextConversion::SimplifiedToTraditional:
        what = CodeConversionDialog::tr("把简体字转换为繁体字，编码不变");
        break;
    }
    return conversionName(conversion) + u'\n' + what;
}

// Why a conversion does not apply to text in `encoding`.
QString whyNot(TextConversion conversion, TextEncoding encoding) {
    // Each answer names one cause, which has to agree with the rules of
    // ConversionDocument::applies(); updateCommands() asks only when that has said no.
    switch (conversion) {
    case TextConversion::GbkToBig5:
        return CodeConversionDialog::tr("文本已经是 BIG5 编码。");
    case TextConversion::Big5ToGbk:
        return CodeConversionDialog::tr("只转换 BIG5 文本，现在的文本是 %1 编码。")
            .arg(editor::encodingName(encoding));
    case TextConversion::TraditionalToSimplified:
    case TextConversion::SimplifiedToTraditional:
        return CodeConversionDialog::tr("BIG5 文本不能直接转换繁简：请先用 BIG52GBT 转换为 GBK。");
    }
    return {};
}

QString lineEndingText(LineEnding ending) {
    switch (ending) {
    case LineEnding::CrLf:
        return CodeConversionDialog::tr("CR LF（Windows）");
    case LineEnding::Lf:
        return CodeConversionDialog::tr("LF（Linux）");
    case LineEnding::Mixed:
        return CodeConversionDialog::tr("混合（保持原样）");
    }
    return {};
}

// The file dialogs start in the folder of the window's file while it asks, and in the main
// window's folder again afterwards.
class StartFolder {
public:
    // The old folder is read before it is changed. An empty `file` leaves the folder alone;
    // "/home/u/a.txt" sets "/home/u".
    StartFolder(ui::Prompts& prompts, const QString& file)
        : prompts_(prompts), before_(prompts.startFolder()) {
        if (!file.isEmpty()) {
            prompts_.setStartFolder(QFileInfo(file).absolutePath());
        }
    }
    // Done in the destructor so that the folder also comes back when the file dialog is cancelled
    // or raises.
    ~StartFolder() { prompts_.setStartFolder(before_); }
    // A copy would put the folder back a second time, at a moment nobody chose.
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

private:
    ui::Prompts& prompts_;
    QString before_;
};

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
    // Lets eventFilter() see Ctrl+Z before the pane does.
    textPane_->installEventFilter(this);

    openButton_ = button(this, "Button5", tr("打开文件"));
    openButton_->setToolTip(tr("打开一个文本文件（Ctrl+O）"));
    saveButton_ = button(this, "Button6", tr("保存文件"));
    saveButton_->setToolTip(tr("按现在的编码和换行符保存（Ctrl+S）"));
    gbkToBig5Button_ = button(this, "Button1", QStringLiteral("GBT2BIG5"));
    big5ToGbkButton_ = button(this, "Button2", QStringLiteral("BIG52GBT"));
    traditionalToSimplifiedButton_ = button(this, "Button3", QStringLiteral("GBT2GBS"));
    simplifiedToTraditionalButton_ = button(this, "Button4", QStringLiteral("GBS2GBT"));
    undoButton_ = button(this, "ButtonUndo", tr("撤销"));
    // An editable pane that has the keyboard claims this key for itself, so the shortcut does not
    // reach the button from there; eventFilter() covers that case.
    undoButton_->setShortcut(QKeySequence::Undo);

    encodingListLabel_ = new QLabel(tr("编码(&E)："), this);
    encodingList_ = new QComboBox(this);
    encodingList_->setObjectName(QStringLiteral("ComboCode"));
    encodingList_->setAccessibleName(tr("编码"));
    encodingList_->setToolTip(tr("按所选编码重新读取文本（不转换）"));
    for (const TextEncoding e : {TextEncoding::Big5, TextEncoding::Gbk, TextEncoding::Utf8}) {
        // The encoding travels as item data, so the order of the list need not follow the enum's
        // values. The same holds for the line endings below.
        encodingList_->addItem(editor::encodingName(e), static_cast<int>(e));
    }
    encodingListLabel_->setBuddy(encodingList_);

    lineEndingLabel_ = new QLabel(tr("换行符(&L)："), this);
    lineEndingList_ = new QComboBox(this);
    lineEndingList_->setObjectName(QStringLiteral("ComboLineEnds"));
    lineEndingList_->setAccessibleName(tr("换行符"));
    lineEndingList_->setToolTip(tr("保存时每行的结尾；打开的文件保持它自己的换行符"));
    // Mixed is listed although it cannot be chosen freely; showLineEnding() decides when it is
    // visible.
    for (const LineEnding e : {LineEnding::CrLf, LineEnding::Lf, LineEnding::Mixed}) {
        lineEndingList_->addItem(lineEndingText(e), static_cast<int>(e));
    }
    lineEndingList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lineEndingLabel_->setBuddy(lineEndingList_);

    saveUtf8Button_ = button(this, "ButtonSaveUtf8", tr("另存为UTF-8"));
    // Takes back the large font and the height that button() gave, as this one sits in the row of
    // lists.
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

    // The actions belong to the window, so their keys work from any of its controls. They are
    // independent of the buttons and have to be disabled separately while a job runs.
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
                           simplifiedToTraditionalButton_, undoButton_}) {
        commands->addWidget(b);
    }
    // The stretch takes the spare height, which keeps the buttons together at the top.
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
        // Text put in by showDocument() is not an edit. After the first typed change the flag is
        // already set, so further typing does not rebuild the caption.
        if (!showingDocument_ && !edited_) {
            edited_ = true;
            showCaption();
        }
    });
    connect(openAction_, &QAction::triggered, this, &CodeConversionDialog::openFile);
    connect(saveAction_, &QAction::triggered, this, &CodeConversionDialog::saveFile);
    connect(undoButton_, &QPushButton::clicked, this, &CodeConversionDialog::undoConversion);
    connect(saveUtf8Button_, &QPushButton::clicked, this, &CodeConversionDialog::saveAsUtf8);
    // activated is sent for the user's choices only. With currentIndexChanged, the
    // setCurrentIndex() calls in showDocument() would come back here as if the user had chosen.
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

// Has to run after each change of busy_, of the encoding or of what can be undone, as nothing else
// enables or disables these controls.
void CodeConversionDialog::updateCommands() {
    const std::pair<TextConversion, QPushButton*> conversionButtons[] = {
        {TextConversion::GbkToBig5, gbkToBig5Button_},
        {TextConversion::Big5ToGbk, big5ToGbkButton_},
        {TextConversion::TraditionalToSimplified, traditionalToSimplifiedButton_},
        {TextConversion::SimplifiedToTraditional, simplifiedToTraditionalButton_}};
    for (const auto& [conversion, button] : conversionButtons) {
        const bool applies = ConversionDocument::applies(conversion, document_.encoding());
        button->setEnabled(!busy_ && applies);
        QString tip = conversionText(conversion);
        // The reason is added only when the encoding rules the conversion out; a button disabled
        // just for a running job keeps its normal tip.
        if (!applies) {
            tip += u'\n' + tr("现在不可用：%1").arg(whyNot(conversion, document_.encoding()));
        }
        button->setToolTip(tip);
        button->setAccessibleDescription(tip);
    }
    // The list's type is spelled out because buttons and combo boxes share only a base class,
    // which the compiler would not deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{openButton_, saveButton_, saveUtf8Button_,
                                                      encodingList_, lineEndingList_}) {
        w->setEnabled(!busy_);
    }
    openAction_->setEnabled(!busy_);
    saveAction_->setEnabled(!busy_);
    undoButton_->setEnabled(!busy_ && document_.canUndo());
    QString undoTip = tr("撤销上一次转换（Ctrl+Z）");
    if (!document_.canUndo()) {
        undoTip += u'\n' + tr("现在不可用：%1").arg(tr("没有可以撤销的转换。"));
    }
    undoButton_->setToolTip(undoTip);
    undoButton_->setAccessibleDescription(undoTip);
}

bool CodeConversionDialog::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z in the pane undoes typing first, then the last conversion.
    if (watched == textPane_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) &&
        !textPane_->document()->isUndoAvailable() && undoButton_->isEnabled()) {
        // showDocument() empties the pane's own undo history, so right after a conversion the
        // first Ctrl+Z lands here; after typing, the pane undoes the typing first. The enabled
        // button implies that no job runs and there is something to undo.
        undoConversion();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false when the document refuses the typed text: the reason has been shown, edited_ stays
// set, and the caller must not go on.
bool CodeConversionDialog::takeEdits() {
    if (!edited_) {
        return true;
    }
    const QString refusal = document_.takeTypedText(textPane_->toPlainText());
    if (!refusal.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, captionError(), refusal);
        return false;
    }
    edited_ = false;
    return true;
}

// Runs `work` on a pool thread and waits in a local event loop, so the window keeps painting. It
// returns what `work` returned, or false after showing the message of an exception. Since it does
// not return before the job ends, `work` may capture the caller's locals by reference, but must
// not touch widgets.
bool CodeConversionDialog::runLong(
    const QString& label, const std::function<bool(const ConversionDocument::Progress&)>& work) {
    // Set before the event loop starts: that loop delivers clicks and keys, which could otherwise
    // start a second job on the same document.
    busy_ = true;
    updateCommands();
    // Remembered because the pane of a large text is read-only already and must still be so
    // afterwards.
    const bool wasReadOnly = textPane_->isReadOnly();
    textPane_->setReadOnly(true);
    // Written by the worker and read by the timer on this thread, or the reverse for `cancelled`,
    // hence atomic. `total` starts at 1 since it is a divisor.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{1};
    std::atomic<bool> cancelled{false};
    // Needs no lock: the worker writes it before the job finishes, and this thread reads it after.
    QString failure;
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    // Connected before the future is set, so that the end of a very short job is not missed.
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            return work([&](qint64 d, qint64 t) {
                done = d;
                // An empty text may report a total of 0, which would divide by zero in the
                // progress value.
                total = std::max<qint64>(t, 1);
                // Cancelling is only a request: `work` learns of it from this return value, and
                // work that never reports progress runs to its end.
                return !cancelled.load();
            });
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            return false;
        }
    }));
    QProgressDialog progress(label, tr("取消"), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    // Holds the dialog back so that it does not flash up for short jobs.
    progress.setMinimumDuration(400);
    QTimer ticker;
    // Scaled to thousandths: 512 of 2048 gives 250.
    connect(&ticker, &QTimer::timeout, &progress,
            [&] { progress.setValue(static_cast<int>(done * 1000 / total)); });
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancelled = true; });
    ticker.start(100);
    if (!watcher.isFinished()) {
        loop.exec();
    }
    ticker.stop();
    textPane_->setReadOnly(wasReadOnly);
    busy_ = false;
    updateCommands();
    if (!failure.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, captionError(), failure);
        return false;
    }
    return watcher.result();
}

// Escape and the title bar's close button both arrive here, since QDialog's close handling calls
// reject(); not calling the base keeps the window open.
void CodeConversionDialog::reject() {
    // While a job runs its progress dialog has the keyboard and the cancel.
    if (!busy_ && settleUnsavedWork()) {
        QDialog::reject();
    }
}

// True means that the present text may be dropped: nothing was unsaved, it has been saved, or the
// user gave it up.
bool CodeConversionDialog::settleUnsavedWork() {
    if (!hasUnsavedWork()) {
        return true;
    }
    const QString text = filePath_.isEmpty() ? tr("转换内容已经修改，还没有保存。要保存吗？")
                                             : tr("“%1”的转换内容已经修改，还没有保存。要保存吗？")
                                                   .arg(QFileInfo(filePath_).fileName());
    switch (prompts_.question(this, tr("提示"), text,
                              {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        // A save that fails, or whose file dialog is cancelled, returns false and so also stops
        // the closing or opening that asked.
        return saveBytes([this] { return document_.bytes(); }, false);
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

// Forgets the file along with the text, so that the next save does not propose the old name.
// showDocument() comes last because it reads the fields reset above it.
void CodeConversionDialog::clearDocument() {
    document_.setText({}, TextEncoding::Gbk);
    detected_.reset();
    filePath_.clear();
    saveProposal_.clear();
    saveSuffix_.clear();
    showStatus({});
    showDocument();
}

void CodeConversionDialog::openFile() {
    if (busy_ || !settleUnsavedWork()) {
        return;
    }
    // The pane, and with it the save target, belong to the file opened now or to none.
    const QString previous = filePath_;
    clearDocument();
    QString path;
    {
        const StartFolder folder(prompts_, previous);
        path = prompts_.openFileName(
            this, tr("文本文件(*.txt,*.ini) (*.txt *.ini);;PAS文件(*.pas) (*.pas);;"
                     "C语言文件(*.c,*.cpp) (*.c *.cpp);;网页文件(*.htm,*.html) (*.htm *.html);;"
                     "所有文件(*.*) (*)"));
    }
    // An empty path means the dialog was cancelled; the window then stays empty.
    if (!path.isEmpty()) {
        loadFile(path);
    }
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

void CodeConversionDialog::openDroppedFile(const QString& path) {
    if (busy_ || !settleUnsavedWork()) {
        return;
    }
    clearDocument();
    loadFile(path);
}

// The callers have settled and cleared the old document. The worker fills two locals, and
// document_ changes only on this thread after success, so a file that cannot be read leaves the
// window empty.
void CodeConversionDialog::loadFile(const QString& path) {
    QByteArray text;
    editor::Detection detection;
    const bool opened = runLong(tr("正在打开文件……"), [&](const ConversionDocument::Progress&) {
        text = ConversionDocument::textOfFile(editor::readWholeFile(path));
        detection = ConversionDocument::detect(text);
        return true;
    });
    if (!opened) {
        return;
    }
    document_.setText(std::move(text), detection.encoding);
    detected_ = detection;
    filePath_ = path;
    saveProposal_ = path;
    // The suffix goes to the save dialog with the proposal: "a.txt" gives "txt".
    saveSuffix_ = QFileInfo(path).suffix();
    showDocument();
}

void CodeConversionDialog::chooseEncoding(int index) {
    if (!takeEdits()) {
        // The list already shows the user's choice; this sets it back to the encoding the document
        // still has.
        showDocument();
        return;
    }
    // The typed text had to be taken first, while the document still had the encoding it was typed
    // under.
    document_.setEncoding(static_cast<TextEncoding>(encodingList_->itemData(index).toInt()));
    showDocument();
}

void CodeConversionDialog::chooseLineEnding(int index) {
    if (!takeEdits()) {
        showDocument();
        return;
    }
    // Same order as for the encoding: typing goes in first, since showDocument() refills the pane
    // from the document.
    document_.setLineEnding(static_cast<LineEnding>(lineEndingList_->itemData(index).toInt()));
    showDocument();
}

// Returns true without asking when nothing is lost, so a clean conversion is not interrupted.
bool CodeConversionDialog::askAboutSubstitutes(const encoding::Substitutes& substitutes) {
    if (substitutes.count == 0) {
        return true;
    }
    // `first` may hold fewer characters than were counted: with 12 lost and 5 held, the five are
    // listed and followed by “等”.
    const QString shown = substitutes.count > substitutes.first.size()
                              ? tr("%1等").arg(quoted(substitutes.first))
                              : quoted(substitutes.first);
    const QString text = tr("转换后有 %1 个字符无法保留，将变成“?”或相近的字符：%2。仍要转换吗？")
                             .arg(substitutes.count)
                             .arg(shown);
    return prompts_.question(this, tr("提示"), text, {Answer::Yes, Answer::No}) == Answer::Yes;
}

// Converts first and asks afterwards, because the characters that would be lost are known only
// from the conversion itself; a "no" is carried out as an undo.
void CodeConversionDialog::convert(TextConversion conversion) {
    // The order of the two checks keeps typed text out of the document when the conversion does
    // not apply anyway.
    if (!ConversionDocument::applies(conversion, document_.encoding()) || !takeEdits()) {
        return;
    }
    encoding::Substitutes substitutes;
    const bool finished = runLong(tr("正在转换……"), [&](const ConversionDocument::Progress& p) {
        return document_.convert(conversion, p, &substitutes);
    });
    const bool kept = finished && askAboutSubstitutes(substitutes);
    // After a cancelled or failed conversion undo() is not called; it is meant for the one that
    // has just completed.
    if (finished && !kept) {
        document_.undo();
    }
    // Needed after a refusal or a cancel too, because typing taken at the start must show as part
    // of the document.
    showDocument();
    if (kept) {
        showStatus(tr("已转换（%1），还没有保存").arg(conversionName(conversion)));
    }
}

void CodeConversionDialog::undoConversion() {
    // Checked here as well as through the button's state, so that a direct call cannot touch the
    // document while a worker uses it.
    if (busy_ || !document_.canUndo()) {
        return;
    }
    runLong(tr("正在撤销……"), [&](const ConversionDocument::Progress&) {
        document_.undo();
        return true;
    });
    showDocument();
    showStatus(tr("已撤销上一次转换"));
}

// `bytes` is a function, not data, so that the bytes are made after takeEdits() has added the
// typing, and on the worker thread. True is returned only once the file is written, which
// settleUnsavedWork() relies on.
bool CodeConversionDialog::saveBytes(const std::function<QByteArray()>& bytes, bool asUtf8) {
    if (!takeEdits()) {
        return false;
    }
    QString path;
    {
        const StartFolder folder(prompts_, filePath_);
        path = prompts_.saveFileName(this, QString(), saveSuffix_, saveProposal_);
    }
    if (path.isEmpty()) {
        return false;
    }
    const bool saved = runLong(tr("正在保存……"), [&](const ConversionDocument::Progress&) {
        // A write error raises; runLong() shows it and returns false, so the text is not marked as
        // saved.
        editor::writeWholeFile(path, bytes());
        return true;
    });
    if (!saved) {
        return false;
    }
    // The text is on disk: in its own form, which the window now belongs to, or as UTF-8.
    document_.markSaved();
    // A UTF-8 copy leaves the path and the proposal alone, so the next ordinary save still offers
    // the window's own file.
    if (!asUtf8) {
        filePath_ = path;
        saveProposal_ = path;
        saveSuffix_ = QFileInfo(path).suffix();
    }
    // Comes after markSaved() and the new path, since the caption shows both the file name and the
    // modified mark.
    showCaption();
    const QString where = QDir::toNativeSeparators(path);
    showStatus(asUtf8 ? tr("已另存为 UTF-8：%1").arg(where) : tr("已保存到 %1").arg(where));
    return true;
}

void CodeConversionDialog::saveFile() {
    if (!busy_) {
        saveBytes([this] { return document_.bytes(); }, false);
    }
}

void CodeConversionDialog::saveAsUtf8() {
    if (!busy_) {
        // Only the bytes written are UTF-8; the document keeps its encoding, so the lists and
        // conversion buttons need no refresh.
        saveBytes([this] { return document_.utf8Bytes(); }, true);
    }
}

} // namespace velmo::dialogs
