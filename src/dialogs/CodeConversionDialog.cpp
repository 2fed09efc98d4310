#include "CodeConversionDialog.h"

#include "EditorFiles.h"
#include "Fonts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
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

using encoding::CodePage;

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

QString pageName(CodePage page) {
    return page == CodePage::Big5 ? QStringLiteral("BIG5") : QStringLiteral("GBK");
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
    // The pane starts right of the widest button.
    int buttonsRight = 0;
    for (const QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6}) {
        buttonsRight = std::max(buttonsRight, b->geometry().right());
    }
    const int paneLeft = std::max(112, buttonsRight + 8);
    Memo1->setGeometry(paneLeft, 24, 577 - paneLeft, 393);
    LabelCode = new QLabel(this);
    LabelCode->setObjectName(QStringLiteral("LabelCode"));
    LabelCode->setGeometry(paneLeft, 424, 577 - paneLeft, 24);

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
    const QByteArray& bytes = document_.bytes();
    const bool whole = bytes.size() <= kShownWhole;
    const std::string_view shown(bytes.constData(),
                                 static_cast<std::size_t>(whole ? bytes.size() : kShownWhole));
    QString text = QString::fromStdU16String(encoding::decode(document_.encoding(), shown));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    showingDocument_ = true;
    Memo1->setReadOnly(!whole);
    Memo1->setPlainText(text);
    showingDocument_ = false;
    edited_ = false;
    QString label = QStringLiteral("当前编码：") + pageName(document_.encoding());
    if (!whole) {
        label += QStringLiteral("（文件较大，这里只显示开头部分；转换和保存针对整个文件）");
    }
    LabelCode->setText(label);
}

bool CodeConversionDialog::takeEdits() {
    if (!edited_) {
        return true;
    }
    const editor::FileBytes typed =
        editor::fileBytes(Memo1->toPlainText(), document_.encoding(), editor::LineEnds::AsShown);
    if (!typed.refusal.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, kCaptionError, typed.refusal);
        return false;
    }
    document_.setText(typed.bytes, document_.encoding());
    edited_ = false;
    return true;
}

bool CodeConversionDialog::runLong(
    const QString& label,
    const std::function<bool(const editor::ConversionDocument::Progress&)>& work) {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{1};
    std::atomic<bool> cancelled{false};
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        return work([&](qint64 d, qint64 t) {
            done = d;
            total = std::max<qint64>(t, 1);
            return !cancelled.load();
        });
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
    return watcher.result();
}

void CodeConversionDialog::Button5Click() {
    document_.setText({}, CodePage::Gbk);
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
    QString failure;
    runLong(QStringLiteral("正在打开文件……"), [&](const editor::ConversionDocument::Progress&) {
        try {
            text = editor::ConversionDocument::textOfFile(editor::readWholeFile(path));
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        return true;
    });
    if (!failure.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, kCaptionError, failure);
        return;
    }
    const CodePage encoding = editor::ConversionDocument::likelyEncoding(text);
    document_.setText(std::move(text), encoding);
    showDocument();
    saveProposal_ = path;
    saveSuffix_ = QFileInfo(path).suffix();
}

void CodeConversionDialog::convert(editor::Conversion conversion) {
    if (!takeEdits()) {
        return;
    }
    editor::ConversionDocument converted = document_;
    const bool finished =
        runLong(QStringLiteral("正在转换……"), [&](const editor::ConversionDocument::Progress& p) {
            return converted.convert(conversion, p);
        });
    if (finished) {
        document_ = std::move(converted);
        showDocument();
    }
}

void CodeConversionDialog::Button6Click() {
    if (!takeEdits()) {
        return;
    }
    const QString path = prompts_.saveFileName(this, QString(), saveSuffix_, saveProposal_);
    if (path.isEmpty()) {
        return;
    }
    QString failure;
    runLong(QStringLiteral("正在保存……"), [&](const editor::ConversionDocument::Progress&) {
        try {
            editor::writeWholeFile(path, document_.bytes());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        return true;
    });
    if (!failure.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, kCaptionError, failure);
    }
}

} // namespace velmo::dialogs
