// The commands of the code conversion window: opening, converting, undoing and redoing,
// saving, and the long jobs they run away from the window.
#include "CodeConversionDialog.h"
#include "ConversionTexts.h"
#include "EditorFiles.h"
#include "FileDialogScope.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <utility>

namespace velmo::dialogs {

using editor::ConversionDocument;
using editor::LineEnding;
using editor::TextEncoding;
using encoding::TextConversion;
using Answer = ui::Prompts::Answer;

// edited_ marks text typed in the pane that document_ does not hold yet. Commands that work on
// document_ call this first and stop on false. After a refusal edited_ stays set, so the next
// command tries again.
bool CodeConversionDialog::takeEdits() {
    if (!edited_) {
        return true;
    }
    const QString refusal = document_.takeTypedText(textPane_->toPlainText());
    if (!refusal.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, conversion::captionError(), refusal);
        return false;
    }
    edited_ = false;
    return true;
}

// Runs `work` on a pool thread while a nested event loop keeps the window alive, and returns only
// when the work has ended; that is why callers may let it capture their locals by reference. False
// means that the work returned false or raised, and a raised error has already been shown. busy_
// makes the commands that check it do nothing meanwhile.
bool CodeConversionDialog::runLong(
    const QString& label, const std::function<bool(const ConversionDocument::Progress&)>& work) {
    busy_ = true;
    updateCommands();
    const bool wasReadOnly = textPane_->isReadOnly();
    // The work may read or change document_, so typing is held off until it ends; the pane then
    // gets back the state it had.
    textPane_->setReadOnly(true);
    std::atomic<qint64> done{0};
    // Starts at 1 and is never set lower, because the ticker divides by it.
    std::atomic<qint64> total{1};
    std::atomic<bool> cancelled{false};
    QString failure;
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    // Connected before setFuture(), so that the end of even a very short job is not missed.
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            return work([&](qint64 d, qint64 t) {
                done = d;
                total = std::max<qint64>(t, 1);
                // Cancelling only raises a flag; the work learns of it from this return value and
                // has to stop by itself.
                return !cancelled.load();
            });
        } catch (const std::exception& e) {
            // An exception is turned into text on the worker's side. `failure` needs no lock, as
            // the window's thread reads it only after the job has finished.
            failure = QString::fromUtf8(e.what());
            return false;
        }
    }));
    QProgressDialog progress(label, tr("取消"), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    QTimer ticker;
    // The worker only stores numbers, and this timer moves the bar from the window's thread, where
    // widgets must be used. 300 done of 1200 sets it to 250 of 1000.
    connect(&ticker, &QTimer::timeout, &progress,
            [&] { progress.setValue(static_cast<int>(done * 1000 / total)); });
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancelled = true; });
    ticker.start(100);
    // quit() has no effect on a loop that has not started, so entering the loop after the job has
    // finished could wait forever.
    if (!watcher.isFinished()) {
        loop.exec();
    }
    ticker.stop();
    textPane_->setReadOnly(wasReadOnly);
    // Cleared before any message, so the commands are already usable again when the user reads it.
    busy_ = false;
    updateCommands();
    if (!failure.isEmpty()) {
        prompts_.message(this, ui::Prompts::Icon::Error, conversion::captionError(), failure);
        return false;
    }
    return watcher.result();
}

void CodeConversionDialog::reject() {
    // While a job runs its progress dialog has the keyboard and the cancel.
    if (!busy_ && settleUnsavedWork()) {
        QDialog::reject();
    }
}

// True means that the caller may drop the document: there was nothing to lose, the user gave it
// up, or it was saved. Choosing to save and then cancelling the file dialog, or a failed write,
// gives false and keeps the work.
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
        return saveBytes([this] { return document_.bytes(); }, false);
    case Answer::Discard:
        return true;
    default:
        return false;
    }
}

// The text, its detection, path and suffix go together, so that no later save can aim at the
// earlier file.
void CodeConversionDialog::clearDocument() {
    document_.setText({}, TextEncoding::Gbk);
    detected_.reset();
    filePath_.clear();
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
    // This empties filePath_, which is why the old path was copied first for the file dialog.
    // Cancelling that dialog leaves the window empty.
    clearDocument();
    QString path;
    {
        const FileDialogScope scope(prompts_, previous, tr("打开要转换的文本文件"));
        path = prompts_.openFileName(
            this, tr("文本文件(*.txt,*.ini) (*.txt *.ini);;PAS文件(*.pas) (*.pas);;"
                     "C语言文件(*.c,*.cpp) (*.c *.cpp);;网页文件(*.htm,*.html) (*.htm *.html);;"
                     "所有文件(*.*) (*)"));
    }
    if (!path.isEmpty()) {
        loadFile(path);
    }
}

void CodeConversionDialog::openDroppedFile(const QString& path) {
    if (busy_ || !settleUnsavedWork()) {
        return;
    }
    clearDocument();
    loadFile(path);
}

void CodeConversionDialog::loadFile(const QString& path) {
    // The worker fills these locals only; document_ and the window's fields change after it has
    // succeeded. A file that cannot be read therefore leaves the cleared window as it is.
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
    saveSuffix_ = QFileInfo(path).suffix();
    showDocument();
}

void CodeConversionDialog::chooseEncoding(int index) {
    // Typed text is taken under the old encoding before the new one is set. When it is refused the
    // encoding stays, and the document is shown again.
    if (!takeEdits()) {
        showDocument();
        return;
    }
    // Each list entry carries its TextEncoding value as an integer, so the order of the list does
    // not matter.
    document_.setEncoding(static_cast<TextEncoding>(encodingList_->itemData(index).toInt()));
    showDocument();
}

void CodeConversionDialog::chooseLineEnding(int index) {
    if (!takeEdits()) {
        showDocument();
        return;
    }
    document_.setLineEnding(static_cast<LineEnding>(lineEndingList_->itemData(index).toInt()));
    showDocument();
}

bool CodeConversionDialog::askAboutSubstitutes(const encoding::Substitutes& substitutes) {
    if (substitutes.count == 0) {
        return true;
    }
    // `first` may hold fewer characters than `count` tells of: with 12 lost and 5 kept, the 5 are
    // listed and followed by "等".
    const QString shown = substitutes.count > substitutes.first.size()
                              ? tr("%1等").arg(conversion::quoted(substitutes.first))
                              : conversion::quoted(substitutes.first);
    const QString text = tr("转换后有 %1 个字符无法保留，将变成“?”或相近的字符：%2。仍要转换吗？")
                             .arg(substitutes.count)
                             .arg(shown);
    return prompts_.question(this, tr("提示"), text, {Answer::Yes, Answer::No}) == Answer::Yes;
}

// Asks only when the conversion would read the bytes in another encoding than the one shown now.
// The confidence is given only while the detected encoding is still in use, as it says nothing
// about one the user chose.
bool CodeConversionDialog::askAboutReading(TextConversion conversion) {
    const TextEncoding reading = document_.encoding();
    const TextEncoding source = ConversionDocument::sourceEncoding(conversion, reading);
    if (source == reading) {
        return true;
    }
    const QString how = detected_ && detected_->encoding == reading
                            ? tr("文本现在按 %1 读取（检测结果，可信度 %2%）。")
                                  .arg(editor::encodingName(reading))
                                  .arg(detected_->confidence)
                            : tr("文本现在按 %1 读取。").arg(editor::encodingName(reading));
    const QString text =
        how + tr("“%1”按 %2 读取这些字节再转换。要转换吗？")
                  .arg(conversion::conversionName(conversion), editor::encodingName(source));
    return prompts_.question(this, tr("提示"), text, {Answer::Yes, Answer::No}) == Answer::Yes;
}

void CodeConversionDialog::convert(TextConversion conversion) {
    if (busy_ || !takeEdits() || !askAboutReading(conversion)) {
        return;
    }
    encoding::Substitutes substitutes;
    // Stays Stopped if the work raises, so a failed conversion is reported in the status as one
    // that left the text unchanged.
    editor::ConversionOutcome outcome = editor::ConversionOutcome::Stopped;
    (void)runLong(tr("正在转换……"), [&](const ConversionDocument::Progress& p) {
        outcome = document_.convert(conversion, p, &substitutes);
        return outcome != editor::ConversionOutcome::Stopped;
    });
    const QString name = conversion::conversionName(conversion);
    QString status;
    switch (outcome) {
    case editor::ConversionOutcome::Stopped:
        status = tr("转换已取消，文本未改变");
        break;
    case editor::ConversionOutcome::Unchanged:
        status = tr("%1：没有需要转换的字符，文本未改变").arg(name);
        break;
    case editor::ConversionOutcome::Changed:
        // Which characters are lost is known only once the conversion is done, so the question
        // comes after it, and a no takes the conversion back.
        if (askAboutSubstitutes(substitutes)) {
            status = tr("已转换（%1），还没有保存").arg(name);
        } else {
            document_.dropLastConversion();
            status = tr("没有转换（%1），文本未改变").arg(name);
        }
        break;
    }
    showDocument();
    showStatus(status);
}

// Serves undo and redo alike. Typed text is taken first, so that the step starts from what the
// pane shows.
void CodeConversionDialog::step(bool forward) {
    if (busy_ || !(forward ? document_.canRedo() : document_.canUndo()) || !takeEdits()) {
        return;
    }
    const bool done = runLong(forward ? tr("正在重做……") : tr("正在撤销……"),
                              [&](const ConversionDocument::Progress&) {
                                  forward ? document_.redo() : document_.undo();
                                  return true;
                              });
    showDocument();
    if (done) {
        showStatus(forward ? tr("已重做一步") : tr("已撤销一步"));
    }
}

void CodeConversionDialog::undo() {
    step(false);
}

void CodeConversionDialog::redo() {
    step(true);
}

// For "a.txt" this gives "a.txt" itself, or "a-UTF-8.txt" in the same folder when saving as UTF-8.
// Without a file it gives "转换结果.txt" or "转换结果-UTF-8.txt", with no folder. A file without a suffix
// gets "txt" in its UTF-8 name.
QString CodeConversionDialog::proposedName(bool asUtf8) const {
    const QFileInfo file(filePath_);
    const QString suffix = saveSuffix_.isEmpty() ? QStringLiteral("txt") : saveSuffix_;
    const QString base = filePath_.isEmpty() ? tr("转换结果") : file.completeBaseName();
    // Saved as UTF-8, the text goes beside its file, not over it.
    if (asUtf8 || filePath_.isEmpty()) {
        const QString name =
            base + (asUtf8 ? QStringLiteral("-UTF-8.") : QStringLiteral(".")) + suffix;
        return filePath_.isEmpty() ? name : file.dir().filePath(name);
    }
    return filePath_;
}

// `bytes` is a function and not the data, so that the encoding too is done on the worker thread.
// Returns true only after the file was written; refused edits, a cancelled dialog or a failed
// write return false before anything is marked as saved.
bool CodeConversionDialog::saveBytes(const std::function<QByteArray()>& bytes, bool asUtf8) {
    if (!takeEdits()) {
        return false;
    }
    const TextEncoding savedAs = asUtf8 ? TextEncoding::Utf8 : document_.encoding();
    QString path;
    {
        // The inner block ends the scope object as soon as the dialog has closed, before the
        // writing starts.
        const FileDialogScope scope(prompts_, filePath_,
                                    tr("以%1另存为").arg(editor::encodingName(savedAs)));
        path = prompts_.saveFileName(this, QString(), saveSuffix_, proposedName(asUtf8));
    }
    if (path.isEmpty()) {
        return false;
    }
    const bool saved = runLong(tr("正在保存……"), [&](const ConversionDocument::Progress&) {
        editor::writeWholeFile(path, bytes());
        return true;
    });
    if (!saved) {
        return false;
    }
    // The text is on disk: in its own form, which the window now belongs to, or as UTF-8.
    document_.markSaved();
    // A UTF-8 copy does not become the window's file: after saving "a-UTF-8.txt", a plain save
    // still proposes "a.txt".
    if (!asUtf8) {
        filePath_ = path;
        saveSuffix_ = QFileInfo(path).suffix();
    }
    showCaption();
    const QString where = QDir::toNativeSeparators(path);
    showStatus(asUtf8 ? tr("已另存为 UTF-8：%1").arg(where) : tr("已保存到 %1").arg(where));
    return true;
}

void CodeConversionDialog::saveFile() {
    // The result is not needed here, as saveBytes() shows success and failure itself;
    // settleUnsavedWork() is the caller that depends on it.
    if (!busy_) {
        saveBytes([this] { return document_.bytes(); }, false);
    }
}

void CodeConversionDialog::saveAsUtf8() {
    if (!busy_) {
        saveBytes([this] { return document_.utf8Bytes(); }, true);
    }
}

} // namespace velmo::dialogs
