/*
 * Holds the state that the window's features share and carries events between them as signals.
 * Commands go through run, which words the pack's refusals, ends a lock wait's busy cursor and
 * shows recovery notices. Before the editor's text is replaced, the settle methods ask about
 * unsaved work, and Cancelled means the caller must stop. Features plug in their parts as
 * callbacks: the editor's save, pending work, shown and focused records. The two schemas are
 * inferred on demand and cached until a signal about the pack or its original drops them.
 */
#include "WindowSession.h"

#include "FileDialogScope.h"
#include "InputMethods.h"
#include "PackError.h"
#include "VelmoApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <iterator>

namespace velmo::shell {

using Answer = ui::Prompts::Answer;

namespace {
// velmo.ini holds one line per value: a path with a line break cannot be one of them.
bool canRemember(const QString& path) {
    return !path.contains(u'\n') && !path.contains(u'\r');
}
} // namespace

WindowSession::WindowSession(settings::Settings& settings, settings::SettingsFile& settingsFile,
                             ui::Prompts& prompts, QMainWindow* window, QPlainTextEdit* editor)
    : QObject(window), settings_(settings), settingsFile_(settingsFile), prompts_(prompts),
      window_(window), editor_(editor) {
    messagePanel_ = new QLabel;
    messagePanel_->setObjectName(QStringLiteral("MessagePanel"));
    // The pack path and its six places reach velmo.ini in one write, before the session
    // switches to the pack; a failed write leaves both as they were. Such a pack with a line
    // break in its path is opened, but not remembered.
    session_.setPersistPack([this](const QString& path, const pack::PackLayout& layout) {
        if (!canRemember(path)) {
            return;
        }
        settingsFile_.writePack(path, layout);
        settings_.setPack(path, layout);
    });
    // A pack held by another program is waited for briefly, with a busy cursor, before the
    // command reports who holds it.
    session_.setLockWait(kLockWait, [this](const QString& what) {
        setMessage(what);
        // repaint() draws the message immediately instead of leaving it to the event loop.
        messagePanel_->repaint();
        // Override cursors stack, so the flag lets only the first report of a wait push one; run()
        // pops it.
        if (!waitingForLock_) {
            waitingForLock_ = true;
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
    });
    // The schemas follow the pack and its original; connected first, so that every feature
    // that follows these signals asks again.
    const auto dropSchemas = [this](bool original) {
        // Writing to the open pack changes only its own schema. The original's is dropped only
        // when a pack is opened or another original is set.
        packSchema_.reset();
        if (original) {
            originalSchema_.reset();
        }
        emit schemaChanged();
    };
    connect(this, &WindowSession::packOpened, this, [dropSchemas] { dropSchemas(true); });
    connect(this, &WindowSession::originalChanged, this, [dropSchemas] { dropSchemas(true); });
    connect(this, &WindowSession::packWritten, this, [dropSchemas] { dropSchemas(false); });
    connect(this, &WindowSession::recordSaved, this, [dropSchemas] { dropSchemas(false); });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        // The panel is cleared only while it still shows the transient text; a different message
        // there stays. The transient text is forgotten either way.
        if (!transientMessage_.isEmpty() && messageText() == transientMessage_) {
            setMessage(QString());
        }
        transientMessage_.clear();
    });
}

ui::InputMethods& WindowSession::inputMethods() const {
    return inputMethods_ != nullptr ? *inputMethods_ : ui::systemInputMethods();
}

QString WindowSession::editorText() const {
    return editor_->toPlainText();
}

void WindowSession::run(const std::function<void()>& command) {
    ui::runGuarded([&command] {
        try {
            command();
        } catch (const pack::PackError& e) {
            // The pack's refusal is put into words here, in the window's language.
            ui::reportError(ui::phraseText(e.phrase()));
        }
    });
    // The cursor is restored before the notices, so their message boxes do not open under a busy
    // cursor.
    if (waitingForLock_) {
        waitingForLock_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    for (const QString& notice : session_.takeRecoveryNotices()) {
        showNotice(notice);
    }
}

QString WindowSession::messageText() const {
    return messagePanel_->text();
}

void WindowSession::setMessage(const QString& text) {
    messagePanel_->setText(text);
    // An ordinary message is thus not taken away by the next keystroke.
    transientMessage_.clear();
}

void WindowSession::setTransientMessage(const QString& text) {
    setMessage(text);
    // This must follow setMessage, which clears the transient text.
    transientMessage_ = text;
}

void WindowSession::showError(const QString& text) {
    prompts_.message(window_, ui::Prompts::Icon::Error, tr("错误"), text);
}

void WindowSession::showNotice(const QString& text) {
    prompts_.message(window_, ui::Prompts::Icon::Information, tr("提示"), text);
}

// The open INI file comes first, then the open pack, then the most recent file; with none of them
// the start folder is set empty.
void WindowSession::startDialogsInOpenFolder() {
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

void WindowSession::showLoadedText() {
    // Replacing the text fires textChanged, which removes a transient message; one about the
    // loaded text has to be set after this call. recordLoaded goes out last, so its listeners find
    // the new text in the editor.
    editor_->setPlainText(session_.textAsLoaded());
    editor_->verticalScrollBar()->setValue(0);
    emit recordLoaded();
}

bool WindowSession::openRecord(const records::RecordId& id) {
    if (!session_.hasPack() || settleEditor() == Unsaved::Cancelled) {
        return false;
    }
    // The period is noted before loading, because loading a record can move the session to another
    // one, and periodChosen is emitted only then.
    const int period = session_.period();
    session_.loadRecord(id);
    if (session_.period() != period) {
        emit periodChosen();
    }
    showLoadedText();
    return true;
}

void WindowSession::openFile(const QString& path) {
    if (isIniFileName(path) && settleEditor() == Unsaved::Cancelled) {
        return;
    }
    emit fileOpenRequested(path);
}

bool WindowSession::isIniFileName(const QString& path) {
    // Only the part after the last dot counts, in any case: "a.INI" is one, "a.ini.bak" is not.
    return QFileInfo(path).suffix().compare(QStringLiteral("ini"), Qt::CaseInsensitive) == 0;
}

void WindowSession::setMarks(MarkLayer layer, QList<QTextEdit::ExtraSelection> marks) {
    // The new marks replace the whole layer, so an empty list clears it and leaves the other layer
    // alone.
    marks_[layer] = std::move(marks);
    showAllMarks();
}

void WindowSession::setEditorFont(const QFont& font) {
    editor_->setFont(font);
    emit editorFontChanged(font);
}

void WindowSession::showAllMarks() {
    QList<QTextEdit::ExtraSelection> all;
    for (const auto& [layer, marks] : marks_) {
        all += marks;
    }
    // setExtraSelections replaces everything the editor had, so the layers must be joined and set
    // together.
    editor_->setExtraSelections(all);
}

WindowSession::Unsaved WindowSession::askToSave(const QString& question,
                                                const std::function<bool()>& save) {
    switch (prompts_.question(window_, tr("提示"), question,
                              {Answer::Save, Answer::Discard, Answer::Cancel})) {
    case Answer::Save:
        // A save that fails counts as Cancelled, so the caller does not go on and lose the
        // changes.
        return save() ? Unsaved::Saved : Unsaved::Cancelled;
    case Answer::Discard:
        return Unsaved::Discarded;
    default:
        return Unsaved::Cancelled;
    }
}

WindowSession::Unsaved WindowSession::settleEditor() {
    if (!session_.isModified(editorText())) {
        return Unsaved::None;
    }
    const Unsaved settled = askToSave(tr("编辑区的内容已经修改，还没有保存。要保存修改吗？"),
                                      [this] { return editorSave_ && editorSave_(); });
    if (settled == Unsaved::Cancelled) {
        // The user goes on where the unsaved text is.
        editor_->setFocus(Qt::OtherFocusReason);
    }
    return settled;
}

void WindowSession::addPendingWork(std::function<Unsaved()> settle) {
    pending_.push_back(std::move(settle));
}

// Asks in the order the work was added. A cancel stops the round at once, but work settled before
// it stays settled. Otherwise the last answer other than None wins: Saved, None, Discarded gives
// Discarded.
WindowSession::Unsaved WindowSession::settlePending() {
    Unsaved settled = Unsaved::None;
    for (const auto& settle : pending_) {
        const Unsaved one = settle();
        if (one == Unsaved::Cancelled) {
            return one;
        }
        settled = one == Unsaved::None ? settled : one;
    }
    return settled;
}

// The other work is not asked about when the editor's question was cancelled. Its result takes
// precedence over the editor's unless it is None: an editor Saved and a table Discarded give
// Discarded.
WindowSession::Unsaved WindowSession::settleAll() {
    const Unsaved editorSettled = settleEditor();
    if (editorSettled == Unsaved::Cancelled) {
        return editorSettled;
    }
    const Unsaved others = settlePending();
    return others == Unsaved::None ? editorSettled : others;
}

QString WindowSession::askForOriginalPack() {
    if (!session_.hasPack()) {
        showNotice(tr("当前没有打开数据包，请先打开修改过的数据包。"));
        return {};
    }
    startDialogsInOpenFolder();
    const dialogs::FileDialogScope titled(prompts_, {}, tr("选择原版数据包"));
    const QString original = prompts_.openFileName(window_, tr("原始的Qelvar2打包文件 (*.pak)"));
    if (original.isEmpty()) {
        return {};
    }
    // Canonical paths resolve links and relative parts, so the open pack is recognised even when
    // it is chosen by another route.
    if (QFileInfo(original).canonicalFilePath() ==
        QFileInfo(session_.packPath()).canonicalFilePath()) {
        showNotice(tr("%1 就是当前的数据包：请选择修改之前的原始数据包。")
                       .arg(QDir::toNativeSeparators(original)));
        return {};
    }
    return original;
}

void WindowSession::setChangedRecords(std::set<records::RecordId> changed) {
    // Setting an equal set emits nothing, which spares the listeners a needless update.
    if (changed == changed_) {
        return;
    }
    changed_ = std::move(changed);
    emit changedRecordsChanged();
}

std::vector<editor::ShownRecords> WindowSession::shownRecords() const {
    std::vector<editor::ShownRecords> shown;
    for (const auto& view : shownRecords_) {
        // Each view returns its list by value, so the entries can be moved out of it.
        std::ranges::move(view(), std::back_inserter(shown));
    }
    return shown;
}

std::vector<records::CurrentRecord> WindowSession::focusedRecords() const {
    return focusedRecords_ ? focusedRecords_() : std::vector<records::CurrentRecord>{};
}

// Falls back to the record as chosen when no lookup is set or the lookup has nothing for its id.
records::CurrentRecord WindowSession::recordAsViewed(const records::CurrentRecord& chosen) const {
    if (recordAsViewed_) {
        if (std::optional<records::CurrentRecord> now = recordAsViewed_(chosen.id)) {
            return std::move(*now);
        }
    }
    return chosen;
}

} // namespace velmo::shell

namespace velmo::shell {

// The reference points into the cache, so it must not be kept past schemaChanged. With no pack
// open, an empty schema is cached, and opening a pack drops it.
const modding::PackSchema& WindowSession::packSchema() {
    if (!packSchema_) {
        modding::PackSchema schema;
        if (session_.hasPack()) {
            session_.readPack({},
                              [&](pack::Storage& pack) { schema = modding::inferSchema(pack); });
        }
        // The cache is filled only after the read has finished; if reading throws, it stays empty
        // and the next call tries again.
        packSchema_ = std::move(schema);
    }
    return *packSchema_;
}

const modding::PackSchema& WindowSession::checkSchema() {
    const QString original = settings_.originalFor(session_.packPath());
    if (original.isEmpty() || !session_.hasPack()) {
        return packSchema();
    }
    // The cache does not record which original it came from. It relies on originalChanged and
    // packOpened being emitted whenever a different original applies.
    if (!originalSchema_) {
        modding::PackSchema schema;
        session_.readPack(original,
                          [&](pack::Storage& pack) { schema = modding::inferSchema(pack); });
        originalSchema_ = std::move(schema);
    }
    return *originalSchema_;
}

} // namespace velmo::shell
