#include "CodeConversionDialog.h"

#include "EditorFiles.h"
#include "Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <utility>

namespace velmo::dialogs {
namespace {

using editor::ConversionDocument;
using editor::TextEncoding;
using encoding::TextConversion;

QString captionError() {
    return CodeConversionDialog::tr("错误");
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int top) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    QFont f(ui::installedFamily("宋体"));
    f.setPixelSize(19);
    b->setFont(f);
    // The design width fits the narrow design font; a wider stand-in font gets the room it needs.
    const int textWidth = QFontMetrics(f).horizontalAdvance(b->text());
    b->setGeometry(16, top, std::max({89, b->sizeHint().width(), textWidth + 28}), 41);
    return b;
}

// “国”、“后” for a message.
QString quoted(const std::vector<char32_t>& characters) {
    QStringList parts;
    for (const char32_t c : characters) {
        parts.append(CodeConversionDialog::tr("“%1”").arg(QString::fromUcs4(&c, 1)));
    }
    return parts.join(CodeConversionDialog::tr("、"));
}

} // namespace

CodeConversionDialog::CodeConversionDialog(const settings::Settings& settings, ui::Prompts& prompts,
                                           QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
    setObjectName(QStringLiteral("TFrm_changecode"));
    setWindowTitle(QStringLiteral("Frm_changecode"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(599, 480);
    move(245, 114);

    createControls();
    connectControls();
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
    textPane_->setGeometry(112, 24, 465, 393);

    openButton_ = button(this, "Button5", tr("打开文件"), 48);
    saveButton_ = button(this, "Button6", tr("保存文件"), 112);
    gbkToBig5Button_ = button(this, "Button1", QStringLiteral("GBT2BIG5"), 176);
    big5ToGbkButton_ = button(this, "Button2", QStringLiteral("BIG52GBT"), 240);
    traditionalToSimplifiedButton_ = button(this, "Button3", QStringLiteral("GBT2GBS"), 304);
    simplifiedToTraditionalButton_ = button(this, "Button4", QStringLiteral("GBS2GBT"), 368);
    undoButton_ = button(this, "ButtonUndo", tr("撤销"), 424);
    undoButton_->setShortcut(QKeySequence::Undo);
    // The pane starts right of the widest button.
    int buttonsRight = 0;
    for (const QPushButton* b :
         {gbkToBig5Button_, big5ToGbkButton_, traditionalToSimplifiedButton_,
          simplifiedToTraditionalButton_, openButton_, saveButton_, undoButton_}) {
        buttonsRight = std::max(buttonsRight, b->geometry().right());
    }
    const int paneLeft = std::max(112, buttonsRight + 8);
    textPane_->setGeometry(paneLeft, 24, 577 - paneLeft, 361);
    textPane_->installEventFilter(this);
    encodingLabel_ = new QLabel(this);
    encodingLabel_->setObjectName(QStringLiteral("LabelCode"));
    encodingLabel_->setGeometry(paneLeft, 390, 577 - paneLeft, 24);
    encodingList_ = new QComboBox(this);
    encodingList_->setObjectName(QStringLiteral("ComboCode"));
    encodingList_->setAccessibleName(tr("编码"));
    encodingList_->setToolTip(tr("按所选编码重新读取文本（不转换）"));
    for (const TextEncoding e : {TextEncoding::Big5, TextEncoding::Gbk, TextEncoding::Utf8}) {
        encodingList_->addItem(editor::encodingName(e), static_cast<int>(e));
    }
    encodingList_->setGeometry(paneLeft, 432, 100, 26);
    saveUtf8Button_ = button(this, "ButtonSaveUtf8", tr("另存为UTF-8"), 424);
    saveUtf8Button_->move(paneLeft + 110, 424);
}

void CodeConversionDialog::connectControls() {
    connect(textPane_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingDocument_) {
            edited_ = true;
        }
    });
    connect(undoButton_, &QPushButton::clicked, this, &CodeConversionDialog::undoConversion);
    connect(saveUtf8Button_, &QPushButton::clicked, this, &CodeConversionDialog::saveAsUtf8);
    connect(encodingList_, &QComboBox::activated, this, &CodeConversionDialog::chooseEncoding);
    connect(openButton_, &QPushButton::clicked, this, &CodeConversionDialog::openFile);
    connect(saveButton_, &QPushButton::clicked, this, &CodeConversionDialog::saveFile);
    connect(gbkToBig5Button_, &QPushButton::clicked, this, &CodeConversionDialog::convertGbkToBig5);
    connect(big5ToGbkButton_, &QPushButton::clicked, this, &CodeConversionDialog::convertBig5ToGbk);
    connect(traditionalToSimplifiedButton_, &QPushButton::clicked, this,
            &CodeConversionDialog::convertTraditionalToSimplified);
    connect(simplifiedToTraditionalButton_, &QPushButton::clicked, this,
            &CodeConversionDialog::convertSimplifiedToTraditional);
}

void CodeConversionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    applySettingsFont();
}

void CodeConversionDialog::applySettingsFont() {
    ui::applyFont(textPane_, settings_.FontName, settings_.FontSize);
}

void CodeConversionDialog::showDocument() {
    const bool whole = document_.bytes().size() <= kShownWhole;
    showingDocument_ = true;
    textPane_->setReadOnly(!whole);
    textPane_->setPlainText(document_.shownText(kShownWhole));
    showingDocument_ = false;
    edited_ = false;
    const TextEncoding encoding = document_.encoding();
    encodingList_->setCurrentIndex(encodingList_->findData(static_cast<int>(encoding)));
    QString label = tr("当前编码：%1").arg(editor::encodingName(encoding));
    if (detected_) {
        label += tr("　检测结果：%1（可信度 %2%）").arg(detected_->name).arg(detected_->confidence);
    }
    if (!whole) {
        label += tr("（文件较大，这里只显示开头部分；转换和保存针对整个文件）");
    }
    encodingLabel_->setText(label);
    encodingLabel_->setToolTip(label);
    updateCommands();
}

void CodeConversionDialog::updateCommands() {
    const std::pair<TextConversion, QPushButton*> conversionButtons[] = {
        {TextConversion::GbkToBig5, gbkToBig5Button_},
        {TextConversion::Big5ToGbk, big5ToGbkButton_},
        {TextConversion::TraditionalToSimplified, traditionalToSimplifiedButton_},
        {TextConversion::SimplifiedToTraditional, simplifiedToTraditionalButton_}};
    for (const auto& [conversion, button] : conversionButtons) {
        button->setEnabled(!busy_ && ConversionDocument::applies(conversion, document_.encoding()));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{openButton_, saveButton_, saveUtf8Button_,
                                                      encodingList_}) {
        w->setEnabled(!busy_);
    }
    undoButton_->setEnabled(!busy_ && document_.canUndo());
}

bool CodeConversionDialog::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z in the pane undoes typing first, then the last conversion.
    if (watched == textPane_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) &&
        !textPane_->document()->isUndoAvailable() && undoButton_->isEnabled()) {
        undoConversion();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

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

bool CodeConversionDialog::runLong(
    const QString& label, const std::function<bool(const ConversionDocument::Progress&)>& work) {
    busy_ = true;
    updateCommands();
    const bool wasReadOnly = textPane_->isReadOnly();
    textPane_->setReadOnly(true);
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{1};
    std::atomic<bool> cancelled{false};
    QString failure;
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            return work([&](qint64 d, qint64 t) {
                done = d;
                total = std::max<qint64>(t, 1);
                return !cancelled.load();
            });
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            return false;
        }
    }));
    QProgressDialog progress(label, tr("取消"), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    QTimer ticker;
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

void CodeConversionDialog::openFile() {
    // The pane, and with it the save target, belong to the file opened now or to none.
    document_.setText({}, TextEncoding::Gbk);
    detected_.reset();
    saveProposal_.clear();
    saveSuffix_.clear();
    showDocument();
    const QString path = prompts_.openFileName(
        this, tr("文本文件(*.txt,*.ini) (*.txt *.ini);;PAS文件(*.pas) (*.pas);;"
                 "C语言文件(*.c,*.cpp) (*.c *.cpp);;网页文件(*.htm,*.html) (*.htm *.html);;"
                 "所有文件(*.*) (*)"));
    if (path.isEmpty()) {
        return;
    }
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
    saveProposal_ = path;
    saveSuffix_ = QFileInfo(path).suffix();
    showDocument();
}

void CodeConversionDialog::chooseEncoding(int index) {
    if (!takeEdits()) {
        showDocument();
        return;
    }
    document_.setEncoding(static_cast<TextEncoding>(encodingList_->itemData(index).toInt()));
    showDocument();
}

bool CodeConversionDialog::askAboutSubstitutes(const encoding::Substitutes& substitutes) {
    if (substitutes.count == 0) {
        return true;
    }
    const QString shown = substitutes.count > substitutes.first.size()
                              ? tr("%1等").arg(quoted(substitutes.first))
                              : quoted(substitutes.first);
    const QString text = tr("转换后有 %1 个字符无法保留，将变成“?”或相近的字符：%2。仍要转换吗？")
                             .arg(substitutes.count)
                             .arg(shown);
    using Answer = ui::Prompts::Answer;
    return prompts_.question(this, tr("提示"), text, {Answer::Yes, Answer::No}) == Answer::Yes;
}

void CodeConversionDialog::convert(TextConversion conversion) {
    if (!ConversionDocument::applies(conversion, document_.encoding()) || !takeEdits()) {
        return;
    }
    encoding::Substitutes substitutes;
    const bool finished = runLong(tr("正在转换……"), [&](const ConversionDocument::Progress& p) {
        return document_.convert(conversion, p, &substitutes);
    });
    if (finished && !askAboutSubstitutes(substitutes)) {
        document_.undo();
    }
    showDocument();
}

void CodeConversionDialog::undoConversion() {
    if (busy_ || !document_.canUndo()) {
        return;
    }
    runLong(tr("正在撤销……"), [&](const ConversionDocument::Progress&) {
        document_.undo();
        return true;
    });
    showDocument();
}

void CodeConversionDialog::saveBytes(const std::function<QByteArray()>& bytes) {
    if (!takeEdits()) {
        return;
    }
    const QString path = prompts_.saveFileName(this, QString(), saveSuffix_, saveProposal_);
    if (path.isEmpty()) {
        return;
    }
    runLong(tr("正在保存……"), [&](const ConversionDocument::Progress&) {
        editor::writeWholeFile(path, bytes());
        return true;
    });
}

void CodeConversionDialog::saveFile() {
    saveBytes([this] { return document_.bytes(); });
}

void CodeConversionDialog::saveAsUtf8() {
    saveBytes([this] { return document_.utf8Bytes(); });
}

} // namespace velmo::dialogs
