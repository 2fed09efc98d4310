#include "RecordEditorFeature.h"

#include "FileDialogScope.h"
#include "Fonts.h"
#include "InputMethods.h"
#include "Layout.h"
#include "LengthFitting.h"
#include "PackError.h"
#include "RecordLists.h"
#include "ReportText.h"
#include "VelmoApplication.h"
#include "WidgetMaking.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>

namespace velmo::shell {
namespace {
using Answer = ui::Prompts::Answer;
using Unsaved = WindowSession::Unsaved;

} // namespace

RecordEditorFeature::RecordEditorFeature(WindowSession& hub)
    : QObject(&hub), hub_(hub), session_(hub.session()) {
    createControls();
    connectControls();
    hub_.setEditorSave([this] { return trySave(); });
}

void RecordEditorFeature::createControls() {
    QPlainTextEdit* editor = hub_.editor();
    editor->setFont(fontOf("黑体", 16));
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A record holds no tabs: Tab and Shift+Tab move on to the next control.
    editor->setTabChangesFocus(true);

    itemHeading_ = label("Label4", tr("请选择物品"));
    itemList_ =
        recordList("ComboBox1", tr("物品列表"), {"兵符", "武器", "书籍", "马匹", "阵形", "宝物"});
    itemHeading_->setBuddy(itemList_);
    openPackButton_ = button("Bopenpak", tr("打开数据包(&P)"), tr("打开数据包按钮"));
    openPackButton_->setEnabled(false);
    saveButton_ = button("Bsave", tr("保存修改(&M)"), tr("保存修改按钮"));

    periodHeading_ = label("Label3", tr("请选择时期"));
    QStringList periods;
    for (int k = 1; k <= pack::kPeriodCount; ++k) {
        periods << editor::periodName(k);
    }
    periodList_ = recordList("ComboBox3", tr("时期列表"), periods);
    periodHeading_->setBuddy(periodList_);
    periodRecordList_ = recordList("ComboBox2", tr("时期记录列表"), {});

    lengthRow_ = new QWidget;
    lengthRow_->setObjectName(QStringLiteral("LengthRow"));
    originalLengthLabel_ = label("Label1");
    currentLengthLabel_ = label("Label2");
    auto* lengths = new QHBoxLayout(lengthRow_);
    lengths->setContentsMargins(0, 0, 0, 0);
    lengths->addWidget(originalLengthLabel_);
    lengths->addSpacing(24);
    lengths->addWidget(currentLengthLabel_, 1);
    // The current length changes as the user types: it never resizes the window.
    currentLengthLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    keepLengthsOnOneLine();

    QMainWindow* window = hub_.window();
    openPackAction_ = new QAction(themeIcon("document-open", QStyle::SP_DialogOpenButton),
                                  tr("打开PAK包(&O)"), window);
    openPackAction_->setObjectName(QStringLiteral("Nopenpak"));
    openPackAction_->setShortcut(QKeySequence::Open);
    openPackAction_->setIconText(tr("打开数据包"));
    saveAction_ = new QAction(themeIcon("document-save", QStyle::SP_DialogSaveButton),
                              tr("保存修改(&S)"), window);
    saveAction_->setObjectName(QStringLiteral("Nsave"));
    saveAction_->setShortcut(QKeySequence::Save);
    saveAction_->setIconText(tr("保存修改"));
    fitAction_ = new QAction(themeIcon("format-justify-fill", QStyle::SP_FileDialogContentsView),
                             tr("补齐长度(&L)"), window);
    fitAction_->setObjectName(QStringLiteral("Nfit"));
    fitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    fitAction_->setIconText(tr("补齐长度"));
}

void RecordEditorFeature::connectControls() {
    connect(openPackAction_, &QAction::triggered, this, [this] { openPack(); });
    connect(saveAction_, &QAction::triggered, this, &RecordEditorFeature::saveChanges);
    connect(fitAction_, &QAction::triggered, this, &RecordEditorFeature::fitLength);
    connect(openPackButton_, &QPushButton::clicked, this, [this] { openPack(); });
    connect(saveButton_, &QPushButton::clicked, this, &RecordEditorFeature::saveChanges);
    // A choice the user makes, also of the entry already chosen (which reloads it).
    connect(itemList_, &QComboBox::activated, this, &RecordEditorFeature::chooseItem);
    connect(periodRecordList_, &QComboBox::activated, this,
            &RecordEditorFeature::choosePeriodRecord);
    connect(periodList_, &QComboBox::activated, this, &RecordEditorFeature::choosePeriod);
    connect(hub_.editor(), &QPlainTextEdit::textChanged, this,
            &RecordEditorFeature::showCurrentLength);
    for (auto signal :
         {&WindowSession::recordLoaded, &WindowSession::recordSaved, &WindowSession::packWritten,
          &WindowSession::periodChosen, &WindowSession::changedRecordsChanged}) {
        connect(&hub_, signal, this, &RecordEditorFeature::showSession);
    }
    connect(&hub_, &WindowSession::packOpened, this, &RecordEditorFeature::showSession);
    connect(&hub_, &WindowSession::iniFileOpened, this, &RecordEditorFeature::showSession);
    // A recent or dropped pack.
    connect(&hub_, &WindowSession::fileOpenRequested, this, [this](const QString& path) {
        if (!WindowSession::isIniFileName(path)) {
            openPack(path);
        }
    });
    hub_.editor()->installEventFilter(this);
}

bool RecordEditorFeature::eventFilter(QObject* watched, QEvent* event) {
    QPlainTextEdit* editor = hub_.editor();
    if (watched == editor && event->type() == QEvent::FocusIn &&
        !hub_.settings().ImeName.isEmpty()) {
        // The chosen input method comes on with the focus, as the platform binds it.
        hub_.inputMethods().switchTo(hub_.settings().ImeName);
    }
    if (watched == editor && event->type() == QEvent::KeyPress) {
        // Alt with a letter is meant for a menu: one that opens no menu types nothing into the
        // record either (AltGr, which types characters, does not arrive as Alt).
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
            !key->text().isEmpty()) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RecordEditorFeature::run(const std::function<void()>& command) {
    hub_.run(command);
    showSession();
}

bool RecordEditorFeature::packRecordMode() const {
    return !originalLengthLabel_->isHidden();
}

// The lists, their choices and the labels, as the session has them.
void RecordEditorFeature::showSession() {
    if (session_.hasPack()) {
        showEntries(itemList_, session_.itemIndex());
    }
    showEntries(periodRecordList_, session_.periodIndex());
    markChangedEntries(itemList_, records::itemRecord(0).file, hub_.changedRecords());
    if (session_.period() > 0) {
        markChangedEntries(periodRecordList_, records::periodFileId(session_.period()),
                           hub_.changedRecords());
    }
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
    keepLengthsOnOneLine();
    showCurrentLength();
    showWhereTheUserIs();
}

void RecordEditorFeature::keepLengthsOnOneLine() {
    // The two lengths stay on one line, up to the largest a record has: the editor is at least
    // as wide (and the window's least width follows). The difference after the current length
    // is cut where the window is narrower than it (its tooltip says it whole).
    constexpr int kLongest = 99999;
    const QFontMetrics metrics = lengthRow_->fontMetrics();
    lengthRow_->setMinimumWidth(
        metrics.horizontalAdvance(tr("原长度：") + QString::number(kLongest)) + 24 +
        metrics.horizontalAdvance(editor::currentLengthLabel(kLongest, kLongest)));
}

// The title names what the editor holds and where it is from; the empty lists and the empty
// editor say what to do next.
void RecordEditorFeature::showWhereTheUserIs() {
    // What is edited comes first, with the mark of an unsaved change after its name:
    // "青龍偃月刀* — demo.pak — Qelvar2资料包修改程序".
    QStringList parts;
    if (const editor::HeldIniFile* file = session_.iniFile()) {
        parts << QFileInfo(file->path).fileName();
    } else if (session_.hasPack()) {
        if (const editor::HeldRecord* record = session_.record()) {
            parts << editor::entryNameOf(record->nameLine);
        }
        parts << QFileInfo(session_.packPath()).fileName();
    }
    parts << ui::applicationTitle();
    parts.first() += QStringLiteral("[*]");
    const QString title = parts.join(QStringLiteral(" — "));
    hub_.window()->setWindowTitle(title);

    const auto count = [](const pack::RecordIndex& index) {
        return static_cast<int>(index.count());
    };
    itemList_->setPlaceholderText(
        session_.hasPack() ? tr("共 %n 件物品，请选择", nullptr, count(session_.itemIndex()))
                           : QString());
    periodList_->setPlaceholderText(session_.hasPack() ? tr("请选择时期") : QString());
    periodRecordList_->setPlaceholderText(
        session_.period() > 0 ? tr("共 %n 条记录，请选择", nullptr, count(session_.periodIndex()))
                              : QString());

    QPlainTextEdit* editor = hub_.editor();
    const QString openPackKeys =
        QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
    if (session_.record() != nullptr || session_.iniFile() != nullptr) {
        editor->setPlaceholderText(QString());
    } else if (session_.hasPack()) {
        editor->setPlaceholderText(
            tr("请在左边的物品列表中选择一件物品，或者在右边选择时期和其中的一条记录。"));
    } else {
        editor->setPlaceholderText(
            tr("还没有打开数据包。\n\n请按 %1（文件 → 打开PAK包）打开Qelvar2的数据包（*.pak），"
               "或者用 文件 → 打开解包INI文件 打开解包的INI文件。")
                .arg(openPackKeys));
    }
}

void RecordEditorFeature::showCurrentLength() {
    const QString text = hub_.editorText();
    hub_.window()->setWindowModified(session_.isModified(text));
    std::vector<encoding::UnheldCharacter> unheld;
    if (session_.packRecordMode()) {
        // An empty editor holds no bytes: measuring it would build the code page tables at
        // start-up, where a restored pack leaves the editor empty.
        editor::RecordLength length =
            text.isEmpty() ? editor::RecordLength{} : editor::recordLength(text);
        const editor::HeldRecord* record = session_.record();
        // Before anything is loaded the label stays empty; typed text is measured from its first
        // character.
        currentLengthLabel_->setText(
            record != nullptr
                ? editor::currentLengthLabel(length.bytes, record->place.length)
                : (text.isEmpty() ? QString() : tr("当前长度：%1").arg(length.bytes)));
        currentLengthLabel_->setToolTip(currentLengthLabel_->text());
        unheld = std::move(length.unheld);
    }
    // The characters BIG5 cannot hold.
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 200, 200));
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    format.setToolTip(tr("BIG5中没有这个字符，不能保存"));
    for (const encoding::UnheldCharacter& u : unheld) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(hub_.editor()->document());
        mark.cursor.setPosition(static_cast<int>(u.position));
        mark.cursor.setPosition(static_cast<int>(u.position) + (u.character > 0xFFFF ? 2 : 1),
                                QTextCursor::KeepAnchor);
        mark.format = format;
        marks.append(mark);
    }
    hub_.setMarks(WindowSession::MarkLayer::Unheld, std::move(marks));
    unheldCount_ = static_cast<int>(unheld.size());
}

void RecordEditorFeature::restoreSession() {
    struct EnableOpenPack {
        QPushButton* button;
        ~EnableOpenPack() { button->setEnabled(true); }
    } onEveryWayOut{openPackButton_};
    settings::Settings& settings = hub_.settings();
    try {
        hub_.settingsFile().readInto(settings);
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    hub_.settingsReadAgain();
    ui::applyFont(hub_.editor(), settings.FontName, settings.FontSize);
    hub_.setEditorFont(hub_.editor()->font());
    if (settings.PakPath.isEmpty()) {
        hub_.setMessage(tr("当前没有打开数据包，请选择"));
        showSession();
        return;
    }
    const QString path = hub_.settingsFile().absolutePackPath(settings.PakPath);
    try {
        session_.restorePack(path, settings.layout());
        hub_.setMessage(tr("当前数据包是%1").arg(QDir::toNativeSeparators(path)));
        emit hub_.packOpened(path, true);
    } catch (const messages::PhraseError& e) { // a PackError too
        hub_.showError(ui::phraseText(e.phrase()));
    } catch (const std::exception& e) {
        hub_.showError(QString::fromUtf8(e.what()));
    }
    showSession();
}

bool RecordEditorFeature::trySave() {
    const QString text = hub_.editorText();
    const editor::SaveOutcome outcome = session_.save(text);
    const editor::ReportText said = editor::reportText(outcome.report);
    using Reason = pack::SaveRefusal::Reason;
    if (outcome.saved()) {
        hub_.setTransientMessage(tr("数据保存成功"));
        showCurrentLength();
        emit hub_.recordSaved();
        if (!said.warnings.isEmpty()) {
            hub_.showNotice(said.withWarnings(tr("数据保存成功")));
        }
        return true;
    }
    // One document, the one in the editor: its refusal is why, without a summary (as velmo-pack
    // import says it).
    const QString why =
        outcome.report.records.empty()
            ? QString()
            : QString::fromStdString(messages::text(outcome.report.records.front().message));
    if (outcome.document == editor::SaveOutcome::Document::None) {
        hub_.showNotice(why);
        return false;
    }
    if (outcome.refusedFor(Reason::WrongLength)) {
        // The way out is named and offered: the filler is fitted, and the record saved when it
        // then fits.
        const QString keys = fitAction_->shortcut().toString(QKeySequence::NativeText);
        if (hub_.prompts().question(
                hub_.window(), tr("错误"),
                why + u'\n' +
                    tr("可以用 编辑 → 补齐长度（%1）调整填充字符，使长度正好，然后再保存。")
                        .arg(keys),
                {Answer::Fit, Answer::Cancel}) == Answer::Fit &&
            fitCaretLine()) {
            return trySave();
        }
        return false;
    }
    if (outcome.refusedFor(Reason::ChangedSinceLoaded)) {
        if (hub_.prompts().question(hub_.window(), tr("错误"),
                                    why + u'\n' +
                                        tr("要重新读取吗？重新读取会放弃编辑区里的修改。"),
                                    {Answer::Reload, Answer::Cancel}) == Answer::Reload) {
            session_.reload();
            hub_.showLoadedText();
            hub_.setMessage(tr("数据读取成功"));
        }
        return false;
    }
    hub_.showError(why);
    return false;
}

void RecordEditorFeature::openPack() {
    hub_.startDialogsInOpenFolder();
    const dialogs::FileDialogScope titled(hub_.prompts(), {}, tr("打开数据包"));
    const QString path = hub_.prompts().openFileName(hub_.window(), tr("Qelvar2打包文件 (*.pak)"));
    if (!path.isEmpty()) {
        openPack(path);
    }
}

void RecordEditorFeature::openPack(const QString& name) {
    // Remembered as an absolute path: a name relative to where the program was started would
    // name another file at the next start from elsewhere.
    const QString path = name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
    run([this, path] {
        if (hub_.settleAll() == Unsaved::Cancelled) {
            return;
        }
        if (!session_.openPack(path)) {
            // Switching to a pack whose inner files are unknown would aim later saves elsewhere.
            hub_.showError(
                tr("在 %1 中没有找到数据包的目录（%2），它不是Qelvar2的数据包或已经损坏。"
                   "仍使用原来的数据包。")
                    .arg(QDir::toNativeSeparators(path),
                         QString::fromLatin1(pack::kDirectoryMarker.data(),
                                             pack::kDirectoryMarker.size())));
            return;
        }
        hub_.showLoadedText();
        hub_.setMessage(tr("打开数据包成功"));
        emit hub_.packOpened(path, false);
        if (path.contains(u'\n') || path.contains(u'\r')) {
            hub_.showNotice(tr("数据包 %1 的路径中有换行符，velmo.ini 无法记住它："
                               "下次启动时请重新打开这个数据包。")
                                .arg(QDir::toNativeSeparators(path)));
        }
    });
}

void RecordEditorFeature::loadEntry(editor::RecordList list, int entry) {
    run([this, list, entry] {
        const pack::RecordIndex& index =
            list == editor::RecordList::Items ? session_.itemIndex() : session_.periodIndex();
        if (entry < 0 || static_cast<std::size_t>(entry) >= index.count() ||
            hub_.settleEditor() == Unsaved::Cancelled) {
            return;
        }
        if (list == editor::RecordList::Items) {
            session_.loadItem(static_cast<std::size_t>(entry));
        } else {
            session_.loadPeriodRecord(static_cast<std::size_t>(entry));
        }
        hub_.showLoadedText();
        hub_.setMessage(QString());
    });
}

void RecordEditorFeature::chooseItem(int entry) {
    loadEntry(editor::RecordList::Items, entry);
}

void RecordEditorFeature::choosePeriodRecord(int entry) {
    loadEntry(editor::RecordList::PeriodRecords, entry);
}

void RecordEditorFeature::choosePeriod(int entry) {
    run([this, entry] {
        if (entry < 0 || !session_.hasPack()) {
            return;
        }
        // The held record stays in the editor and stays saveable: nothing to settle.
        session_.choosePeriod(entry + 1);
        emit hub_.periodChosen();
        hub_.setMessage(tr("数据读取成功"));
    });
}

void RecordEditorFeature::saveChanges() {
    run([this] { (void)trySave(); });
}

void RecordEditorFeature::fitLength() {
    run([this] { (void)fitCaretLine(); });
}

bool RecordEditorFeature::fitCaretLine() {
    const editor::HeldRecord* record = session_.record();
    if (record == nullptr) {
        hub_.setMessage(tr("补齐长度只用于数据包中的记录：编辑区里没有载入记录。"));
        return false;
    }
    QPlainTextEdit* editor = hub_.editor();
    const QString text = hub_.editorText();
    const int caretLine = editor->textCursor().blockNumber();
    const editor::EditorFitting fitting =
        editor::fitForCaret(text, caretLine, record->place.length);
    if (!fitting.fitted()) {
        hub_.setMessage(fitting.refusal);
        return false;
    }
    // Only the filler changes, in one undo step, and the caret stays where it was.
    const editor::TextChange filler = editor::changeBetween(text, fitting.text);
    QTextCursor change(editor->document());
    change.setPosition(static_cast<int>(filler.from));
    change.setPosition(static_cast<int>(filler.to), QTextCursor::KeepAnchor);
    change.beginEditBlock();
    change.insertText(filler.with);
    change.endEditBlock();
    const QString line = fitting.key.isEmpty()
                             ? tr("第 %1 行").arg(fitting.line + 1)
                             : tr("第 %1 行（%2）").arg(fitting.line + 1).arg(fitting.key);
    hub_.setTransientMessage(
        fitting.line == caretLine
            ? tr("已补齐长度：%1").arg(line)
            : tr("光标所在的第 %1 行没有填充字符，已补齐%2的长度").arg(caretLine + 1).arg(line));
    return true;
}

} // namespace velmo::shell
