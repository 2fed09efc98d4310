#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace velmo::ui {

// Everything the program asks the user or tells the user through a dialog, behind one seam so
// that tests can answer the dialogs and read the messages.
class Prompts {
public:
    enum class Icon { Error, Information };
    // The answers a question may offer, each with its button text.
    enum class Answer {
        Save,    // "保存"
        Discard, // "放弃"
        Cancel,  // "取消"
        Reload,  // "重新读取"
        Yes,     // "是"
        No,      // "否"
        Fit,     // "补齐长度"
        // A key changed since the write that is being taken back:
        KeepPack,    // "保留数据包的值": the pack's value stays
        TakeBackAll, // "也改回这些键": the value before the write comes back
    };

    virtual ~Prompts() = default;
    // The folder the file dialogs start in (the open pack's or file's); the user's home when
    // empty.
    void setStartFolder(const QString& folder) { startFolder_ = folder; }
    [[nodiscard]] const QString& startFolder() const { return startFolder_; }
    // The title of the file dialogs, saying what they choose ("选择原版数据包"); the desktop's
    // own ("打开", "保存") when empty.
    void setFileDialogTitle(const QString& title) { fileDialogTitle_ = title; }
    [[nodiscard]] const QString& fileDialogTitle() const { return fileDialogTitle_; }
    // An empty name when the user cancels. `filter` is in Qt's form ("名称 (*.pak)").
    [[nodiscard]] virtual QString openFileName(QWidget* parent, const QString& filter) = 0;
    [[nodiscard]] virtual QString saveFileName(QWidget* parent, const QString& filter,
                                               const QString& defaultSuffix,
                                               const QString& proposed) = 0;
    [[nodiscard]] virtual std::optional<QFont> font(QWidget* parent, const QFont& initial) = 0;
    virtual void message(QWidget* parent, Icon icon, const QString& caption,
                         const QString& text) = 0;
    // Asks the user to choose one of `answers`; closing the question answers Cancel.
    [[nodiscard]] virtual Answer question(QWidget* parent, const QString& caption,
                                          const QString& text, const QList<Answer>& answers) = 0;
    // Asks the user to choose one of the ways forward in `choices` (button texts, the first the
    // default) or to cancel; the index of the one chosen, or -1 for cancel (also closing).
    [[nodiscard]] virtual int choose(QWidget* parent, const QString& caption, const QString& text,
                                     const QStringList& choices) = 0;
    // A line of text the user types after `label`; nothing when the user cancels.
    [[nodiscard]] virtual std::optional<QString> textLine(QWidget* parent, const QString& caption,
                                                          const QString& label) = 0;

private:
    QString startFolder_;
    QString fileDialogTitle_;
};

// The standard dialogs of the desktop.
class DesktopPrompts final : public Prompts {
public:
    QString openFileName(QWidget* parent, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                         const QString& proposed) override;
    std::optional<QFont> font(QWidget* parent, const QFont& initial) override;
    void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) override;
    Answer question(QWidget* parent, const QString& caption, const QString& text,
                    const QList<Answer>& answers) override;
    int choose(QWidget* parent, const QString& caption, const QString& text,
               const QStringList& choices) override;
    std::optional<QString> textLine(QWidget* parent, const QString& caption,
                                    const QString& label) override;
};

} // namespace velmo::ui
