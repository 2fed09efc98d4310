#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velmo::ui {

// An input method of a running input method framework.
struct InputMethod {
    QString displayName;
    QString id;                  // the framework's own name for it
    QString language;            // "zh_CN", "en", ...; empty when the framework does not say
    bool keyboardLayout = false; // a keyboard layout (IBus "xkb:…", Fcitx "keyboard-…")

    // An input method for Chinese: its language is Chinese and it is not a mere layout.
    [[nodiscard]] bool isChinese() const {
        return !keyboardLayout && (language == u"zh" || language.startsWith(u"zh_"));
    }
};

// One framework (IBus, Fcitx 5), reached over D-Bus. Without it running, it lists nothing.
class InputMethodFramework {
public:
    virtual ~InputMethodFramework() = default;
    [[nodiscard]] virtual QList<InputMethod> list() = 0;
    // Makes `id` the input method in use; false when the framework did not take it.
    virtual bool activate(const QString& id) = 0;
};

// IBus: its engines, over the daemon's own bus (found again each time the engines are listed,
// so that a daemon started or restarted since is reached).
class IbusFramework final : public InputMethodFramework {
public:
    QList<InputMethod> list() override;
    bool activate(const QString& id) override;
};

// Fcitx 5: its input methods, through its controller on the session bus.
class Fcitx5Framework final : public InputMethodFramework {
public:
    QList<InputMethod> list() override;
    bool activate(const QString& id) override;
};

// The input methods installed on the system, as the program shows and binds them.
class InputMethods {
public:
    InputMethods(); // IBus and Fcitx 5
    explicit InputMethods(std::vector<std::unique_ptr<InputMethodFramework>> frameworks);

    // Display names, sorted, each once. Asks the frameworks afresh.
    [[nodiscard]] QStringList names();
    // The input methods, each display name once, as the window offers them: Chinese input
    // methods first, then the other input methods, then the keyboard layouts, each group
    // sorted by name. Asks the frameworks afresh.
    [[nodiscard]] QList<InputMethod> offered();
    // Switches the framework that has an input method of this display name to it; nothing
    // happens for a name no framework has (such as the default "MS Serif").
    bool switchTo(const QString& displayName);

private:
    struct Found {
        InputMethodFramework* framework;
        QString id;
    };
    [[nodiscard]] std::vector<Found> find(const QString& displayName);
    void listAll();

    std::vector<std::unique_ptr<InputMethodFramework>> frameworks_;
    bool listed_ = false;
    std::vector<std::pair<InputMethod, InputMethodFramework*>> cache_;
};

// The process's input methods, for the window that chooses one and for the editor's binding.
[[nodiscard]] InputMethods& systemInputMethods();

} // namespace velmo::ui
