#pragma once

#include "Prompts.h"
#include "SkinLayer.h"

#include <QDialog>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;
class QTimer;
class QWidget;

namespace velmo::dialogs {

// What the About window tells of the system it runs on.
struct SystemFacts {
    enum class Family { Windows9x, WindowsNt, Linux, Other };
    Family family = Family::Other;
    QString name; // the system's own name where the family does not fix it
    int major = 0;
    int minor = 0;
    int build = 0;
    QString extra;                    // service pack text, or the kernel release
    std::uint64_t physicalMemory = 0; // bytes
};

// Where those facts come from; read() raises when some cannot be had.
class SystemInformation {
public:
    virtual ~SystemInformation() = default;
    [[nodiscard]] virtual SystemFacts read() const = 0;
};

// The running system as QSysInfo names it (the distribution's name, the kernel's version), the
// kernel's build, the installed memory.
class LinuxSystemInformation final : public SystemInformation {
public:
    [[nodiscard]] SystemFacts read() const override;
};

// "Windows XP 版本 5.1 （内部版本 2600: Service Pack 2）" and its variants.
[[nodiscard]] QString operatingSystemText(const SystemFacts& facts);
// In the unit that suits it, in the locale's form: "23.5 GiB", "512.0 MiB".
[[nodiscard]] QString memoryText(std::uint64_t bytes, const QLocale& locale = QLocale());

// The About window: the program's name, version, Qt version, licence and copyright, the system
// and its memory, and the credits on clicking the icon.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const SystemInformation& system, ui::Prompts& prompts, const ui::SkinLayer* skin,
                QWidget* parent = nullptr);

    // Frames of the credits and how long each shows.
    [[nodiscard]] int creditsFrames() const;
    void setFrameInterval(int milliseconds);
    [[nodiscard]] bool creditsRunning() const;
    [[nodiscard]] int creditsFrame() const { return frame_; }
    [[nodiscard]] QStringList creditLines() const;

public slots:
    // Hides the facts and scrolls the credits up once; nothing while they run.
    void runCredits();
    void applySkin();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void showFacts(const SystemInformation& system);
    void nextFrame();

    QLabel* productNameLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* systemLabel_ = nullptr;
    QLabel* memoryLabel_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QLabel* iconLabel_ = nullptr;  // clicked, it runs the credits
    QWidget* infoPanel_ = nullptr; // the facts, hidden while the credits run
    QWidget* creditsArea_ = nullptr;

    ui::Prompts& prompts_;
    const ui::SkinLayer* skin_;
    QTimer* frames_ = nullptr;
    int frame_ = 0;
    int frameCount_ = 0;
};

} // namespace velmo::dialogs
