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

namespace velmo::dialogs {
namespace {

using editor::Conversion;
using editor::ConversionDocument;
using editor::TextEncoding;

const QString kCaptionError = QStringLiteral("错误");

QPushButton* button(QWidget* parent, const char* name, const char* caption, int top) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString::fromUtf8(caption));
    QFont f(ui::installedFamily("宋体"));
    f.setPixelSize(19);
    b->setFont(f);
    // The design width fits the narrow design font; a wider stand-in font gets the room it needs.
    const int textWidth = QFontMetrics(f).horizontalAdvance(b->text());
    b->setGeometry(16, top, std::max({89, b->sizeHint().width(), textWidth + 28}), 41);
    return b;
}

const struct {
    Conversion conversion;
    QPushButton* CodeConversionDialog::*button;
} kConversionButtons[] = {{Conversion::GbtToBig5, &CodeConversionDialog::Button1},
                          {Conversion::Big5ToGbt, &CodeConversionDialog::Button2},
                          {Conversion::GbtToGbs, &CodeConversionDialog::Button3},
                          {Conversion::GbsToGbt, &CodeConversionDialog::Button4}};

// “国”、“后” for a message.
QString quoted(const std::vector<char32_t>& characters) {
    QStringList parts;
    for (const char32_t c : characters) {
        parts.append(QStringLiteral("“") + QString::fromUcs4(&c, 1) + QStringLiteral("”"));
    }
    return parts.join(u'、');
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

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("转换内容"));
    QFont paneFont(ui::installedFamily("MS Sans Serif"));
    paneFont.setPixelSize(16);
    Memo1->setFont(paneFont);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setGeometry(112, 24, 465, 393);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!showingDocument_) {
            edited_ = true;
        }
    });

    Button5 = button(this, "Button5", "打开文件", 48);
    Button6 = button(this, "Button6", "保存文件", 112);
    Button1 = button(this, "Button1", "GBT2BIG5", 176);
    Button2 = button(this, "Button2", "BIG52GBT", 240);
    Button3 = button(this, "Button3", "GBT2GBS", 304);
    Button4 = button(this, "Button4", "GBS2GBT", 368);
    ButtonUndo = button(this, "ButtonUndo", "撤销", 424);
    ButtonUndo->setShortcut(QKeySequence::Undo);
    // The pane starts right of the widest button.
    int buttonsRight = 0;
    for (const QPushButton* b :
         {Button1, Button2, Button3, Button4, Button5, Button6, ButtonUndo}) {
        buttonsRight = std::max(buttonsRight, b->geometry().right());
    }
    const int paneLeft = std::max(112, buttonsRight + 8);
    Memo1->setGeometry(paneLeft, 24, 577 - paneLeft, 361);
    Memo1->installEventFilter(this);
    LabelCode = new QLabel(this);
    LabelCode->setObjectName(QStringLiteral("LabelCode"));
    LabelCode->setGeometry(paneLeft, 390, 577 - paneLeft, 24);
    ComboCode = new QComboBox(this);
    ComboCode->setObjectName(QStringLiteral("ComboCode"));
    ComboCode->setAccessibleName(QStringLiteral("编码"));
    ComboCode->setToolTip(QStringLiteral("按所选编码重新读取文本（不转换）"));
    for (const TextEncoding e : {TextEncoding::Big5, TextEncoding::Gbk, TextEncoding::Utf8}) {
        ComboCode->addItem(editor::encodingName(e), static_cast<int>(e));
    }
    ComboCode->setGeometry(paneLeft, 432, 100, 26);
    ButtonSaveUtf8 = button(this, "ButtonSaveUtf8", "另存为UTF-8", 424);
    ButtonSaveUtf8->move(paneLeft + 110, 424);

    connect(ButtonUndo, &QPushButton::clicked, this, &CodeConversionDialog::undoConversion);
    connect(ButtonSaveUtf8, &QPushButton::clicked, this, &CodeConversionDialog::saveAsUtf8);
    connect(ComboCode, &QComboBox::activated, this, &CodeConversionDialog::chooseEncoding);
    connect(Button5, &QPushButton::clicked, this, &CodeConversionDialog::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &CodeConversionDialog::Button6Click);
    connect(Button1, &QPushButton::clicked, this, &CodeConversionDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &CodeConversionDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &CodeConversionDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &CodeConversionDialog::Button4Click);
    showDocument();
}

void CodeConversionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void CodeConversionDialog::FormShow() {
    QFont f = Memo1->font();
    if (!settings_.FontName.isEmpty()) {
        f.setFamily(settings_.FontName);
    }
    if (settings_.FontSize > 0) {
        f.setPointSize(settings_.FontSize);
    }
    Memo1->setFont(f);
}

void CodeConversionDialog::showDocument() {
    const bool whole = document_.bytes().size() <= kShownWhole;
    showingDocument_ = true;
    Memo1->setReadOnly(!whole);
    Memo1->setPlainText(document_.shownText(kShownWhole));
    showingDocument_ = false;
    edited_ = false;
    const TextEncoding encoding = document_.encoding();
    ComboCode->setCurrentIndex(ComboCode->findData(static_cast<int>(encoding)));
    QString label = QStringLiteral("当前编码：") + editor::encodingName(encoding);
    if (detected_) {
        label += QStringLiteral("　检测结果：%1（可信度 %2%）")
                     .arg(detected_->name)
                     .arg(detected_->confidence);
    }
    if (!whole) {
        label += QStringLiteral("（文件较大，这里只显示开头部分；转换和保存针对整个文件）");
    }
    LabelCode->setText(label);
    LabelCode->setToolTip(label);
    updateCommands();
}

void CodeConversionDialog::updateCommands() {
    for (const auto& b : kConversionButtons) {
        (this->*b.button)
            ->setEnabled(!busy_ && ConversionDocument::applies(b.conversion, document_.encoding()));
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{Button5, Button6, ButtonSaveUtf8, ComboCode}) {
        w->setEnabled(!busy_);
    }
    ButtonUndo->setEnabled(!busy_ && document_.canUndo());
}

bool CodeConversionDialog::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Z in the pane undoes typing first, then the last conversion.
    if (watched == Memo1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) &&
        !Memo1->document()->isUndoAvailable() && ButtonUndo->isEnabled()) {
        undoConversion();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CodeConversionDialog::takeEdits() {
    if (!edited_) {
        return true;
    }
    const QString refusal = document_.takeTypedText(Memo1->toPlainText());
    if (!refusal.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, kCaptionError, refusal);
        return false;
    }
    edited_ = false;
    return true;
}

bool CodeConversionDialog::runLong(
    const QString& label, const std::function<bool(const ConversionDocument::Progress&)>& work) {
    busy_ = true;
    updateCommands();
    const bool wasReadOnly = Memo1->isReadOnly();
    Memo1->setReadOnly(true);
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
    QProgressDialog progress(label, QStringLiteral("取消"), 0, 1000, this);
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
    Memo1->setReadOnly(wasReadOnly);
    busy_ = false;
    updateCommands();
    if (!failure.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, kCaptionError, failure);
        return false;
    }
    return watcher.result();
}

void CodeConversionDialog::Button5Click() {
    // The pane, and with it the save target, belong to the file opened now or to none.
    document_.setText({}, TextEncoding::Gbk);
    detected_.reset();
    saveProposal_.clear();
    saveSuffix_.clear();
    showDocument();
    const QString path = prompts_.openFileName(
        this,
        QStringLiteral("文本文件(*.txt,*.ini) (*.txt *.ini);;PAS文件(*.pas) (*.pas);;"
                       "C语言文件(*.c,*.cpp) (*.c *.cpp);;网页文件(*.htm,*.html) (*.htm *.html);;"
                       "所有文件(*.*) (*)"));
    if (path.isEmpty()) {
        return;
    }
    QByteArray text;
    editor::Detection detection;
    const bool opened =
        runLong(QStringLiteral("正在打开文件……"), [&](const ConversionDocument::Progress&) {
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
    document_.setEncoding(static_cast<TextEncoding>(ComboCode->itemData(index).toInt()));
    showDocument();
}

bool CodeConversionDialog::askAboutSubstitutes(const encoding::Substitutes& substitutes) {
    if (substitutes.count == 0) {
        return true;
    }
    QString text = QStringLiteral("转换后有 %1 个字符无法保留，将变成“?”或相近的字符：%2")
                       .arg(substitutes.count)
                       .arg(quoted(substitutes.first));
    if (substitutes.count > substitutes.first.size()) {
        text += QStringLiteral("等");
    }
    text += QStringLiteral("。仍要转换吗？");
    using Answer = ui::Prompts::Answer;
    return prompts_.question(this, QStringLiteral("提示"), text, {Answer::Yes, Answer::No}) ==
           Answer::Yes;
}

void CodeConversionDialog::convert(Conversion conversion) {
    if (!ConversionDocument::applies(conversion, document_.encoding()) || !takeEdits()) {
        return;
    }
    encoding::Substitutes substitutes;
    const bool finished =
        runLong(QStringLiteral("正在转换……"), [&](const ConversionDocument::Progress& p) {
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
    runLong(QStringLiteral("正在撤销……"), [&](const ConversionDocument::Progress&) {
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
    runLong(QStringLiteral("正在保存……"), [&](const ConversionDocument::Progress&) {
        editor::writeWholeFile(path, bytes());
        return true;
    });
}

void CodeConversionDialog::Button6Click() {
    saveBytes([this] { return document_.bytes(); });
}

void CodeConversionDialog::saveAsUtf8() {
    saveBytes([this] { return document_.utf8Bytes(); });
}

} // namespace velmo::dialogs
