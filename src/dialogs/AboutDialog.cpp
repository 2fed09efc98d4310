/*
 * Builds the About window and plays its scrolling credits. The constructor makes the controls,
 * then the frame timer, then fills in the facts; that order matters, as the facts are appended to
 * labels that must exist already. LinuxSystemInformation gathers the system's facts, and
 * operatingSystemText() and memoryText() turn them into label text. The facts panel lies over the
 * credits area in the same layout cell. A click on the icon hides the panel and starts the timer,
 * each tick moves the frame count on, and the credits area reads that count back from the dialog
 * as it paints.
 */
#include "AboutDialog.h"

#include "DataFiles.h"
#include "Fonts.h"
#include "VelmoApplication.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace velmo::dialogs {
namespace {

// The credits' font, as designed.
QFont creditsFont() {
    QFont f(ui::installedFamily("宋体"));
    f.setPixelSize(12);
    return f;
}

// Reached for the two Windows families only; operatingSystemText() deals with the others. In the
// 9x family 4.10 gives "Windows 98" and any other version "Windows 95". In the NT family 5.1 gives
// "Windows XP", and a pair that is not in the table, such as 6.1, falls back to "Windows NT".
QString windowsName(const SystemFacts& f) {
    if (f.family == SystemFacts::Family::Windows9x) {
        return f.major == 4 && f.minor == 10 ? QStringLiteral("Windows 98")
                                             : QStringLiteral("Windows 95");
    }
    static const struct {
        int major, minor;
        const char* name;
    } kNt[] = {{5, 0, "Windows 2000"},
               {5, 1, "Windows XP"},
               {5, 2, "Windows 2003"},
               {5, 3, "LongHorn"},
               {4, 0, "Windows NT 4.0"}};
    for (const auto& nt : kNt) {
        if (nt.major == f.major && nt.minor == f.minor) {
            return QString::fromLatin1(nt.name);
        }
    }
    return QStringLiteral("Windows NT");
}

// The painting area of the credits: the lines scroll up one pixel a frame.
class CreditsArea final : public QWidget {
public:
    // Keeps a reference to the dialog that owns it and asks it for the frame and the lines at each
    // paint, so it has no scroll state of its own.
    CreditsArea(const AboutDialog& about, QWidget* parent) : QWidget(parent), about_(about) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xCF, 0xCF, 0xCF));
        if (!about_.creditsRunning()) {
            return;
        }
        painter.setFont(font());
        painter.setPen(Qt::blue);
        const int h = QFontMetrics(font()).height();
        const QStringList lines = about_.creditLines();
        for (int k = 0; k < lines.size(); ++k) {
            painter.drawText(25, 100 - about_.creditsFrame() + k * h, lines[k]);
        }
    }

private:
    const AboutDialog& about_;
};

} // namespace

// Raises when the name, the kernel version or the memory cannot be had; a missing build number is
// let pass as 0.
SystemFacts LinuxSystemInformation::read() const {
    SystemFacts facts;
    facts.family = SystemFacts::Family::Linux;
    facts.name = QSysInfo::prettyProductName();
    facts.extra = QSysInfo::kernelVersion();
    if (facts.name.isEmpty() || facts.extra.isEmpty()) {
        throw std::runtime_error("no system name or kernel version");
    }
    // "6.8.0-45-generic" splits into "6", "8" and "0-45-generic", which gives 6 and 8. value()
    // returns an empty string for a missing part, and toInt() makes 0 of it.
    const QStringList release = facts.extra.split(u'.');
    facts.major = release.value(0).toInt();
    facts.minor = release.value(1).toInt();
    // The kernel's build: "#1 SMP PREEMPT_DYNAMIC ..." gives 1 (QSysInfo does not tell it).
    utsname uts{};
    if (::uname(&uts) == 0) {
        const QString build = QString::fromLocal8Bit(uts.version).section(u' ', 0, 0);
        facts.build = build.startsWith(u'#') ? build.mid(1).toInt() : 0;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        throw std::runtime_error("sysinfo");
    }
    // totalram counts units of mem_unit bytes. Widening before the multiplication keeps the
    // product from overflowing where unsigned long has 32 bits: 2097152 units of 4096 bytes are
    // 8589934592 bytes, or 8 GiB.
    facts.physicalMemory = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    return facts;
}

QString operatingSystemText(const SystemFacts& f) {
    using Family = SystemFacts::Family;
    if (f.family == Family::Other) {
        return QStringLiteral("%1 %2.%3").arg(f.name).arg(f.major).arg(f.minor);
    }
    const QString name = f.family == Family::Linux ? f.name : windowsName(f);
    // Windows 9x packs the version into the high word of the build number: 0x040A08AE masked with
    // 0xFFFF leaves 0x08AE, which is 2222.
    const int build = f.family == Family::Windows9x ? (f.build & 0xFFFF) : f.build;
    // As strings, all the values fit into one arg() call, which replaces them in a single pass; a
    // "%1" inside the name or the extra text is then left as it is.
    const QString major = QString::number(f.major);
    const QString minor = QString::number(f.minor);
    if (f.extra.isEmpty()) {
        return AboutDialog::tr("%1 版本 %2.%3 （内部版本 %4）")
            .arg(name, major, minor, QString::number(build));
    }
    return AboutDialog::tr("%1 版本 %2.%3 （内部版本 %4: %5）")
        .arg(name, major, minor, QString::number(build), f.extra);
}

QString memoryText(std::uint64_t bytes, const QLocale& locale) {
    // One decimal, in powers of 1024: 1610612736 bytes give "1.5 GiB" in a locale with a decimal
    // point.
    return locale.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeIecFormat);
}

// `system` is read during construction only, while `prompts` and `skin` are kept and must outlive
// the dialog. `skin` may be null.
AboutDialog::AboutDialog(const SystemInformation& system, ui::Prompts& prompts,
                         const ui::SkinLayer* skin, QWidget* parent)
    : QDialog(parent), prompts_(prompts), skin_(skin) {
    setObjectName(QStringLiteral("TFrm_about"));
    createControls();

    frames_ = new QTimer(this);
    // At 50 ms a frame, a run of 296 frames lasts 14.8 seconds.
    frames_->setInterval(50);
    connect(frames_, &QTimer::timeout, this, &AboutDialog::nextFrame);

    showFacts(system);
}

void AboutDialog::createControls() {
    auto* panel1 = new QWidget;
    panel1->setObjectName(QStringLiteral("Panel1"));

    creditsArea_ = new CreditsArea(*this, panel1);
    creditsArea_->setObjectName(QStringLiteral("Author"));
    creditsArea_->setFont(creditsFont());
    creditsArea_->setMinimumSize(473, 261);

    // The facts lie over the credits, which show while the facts are hidden.
    infoPanel_ = new QWidget(panel1);
    infoPanel_->setObjectName(QStringLiteral("Panel2"));
    infoPanel_->setAutoFillBackground(true);
    // The icon beside the program's name and version; under them the program's facts (Qt,
    // licence, copyright), then the system's, then the notice; all in the window's font.
    auto* facts = new QGridLayout(infoPanel_);
    const int gap = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    facts->setHorizontalSpacing(2 * gap);
    facts->setColumnStretch(1, 1);
    int row = 0;
    // `row` is captured by reference, so each call takes the next row of column 1; the row++ calls
    // between the labels leave empty rows as gaps. The layout gives each label its parent.
    const auto label = [facts, &row](const char* name, const QString& caption) {
        auto* l = new QLabel(caption);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(l, row++, 1);
        return l;
    };
    productNameLabel_ = label("ProductName", tr("系统名称："));
    QFont heading = productNameLabel_->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    productNameLabel_->setFont(heading);
    versionLabel_ = label("version", tr("版    本："));
    facts->setRowMinimumHeight(row++, gap);
    label("lblQt", tr("Qt 版本：%1（编译时 %2）")
                       .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)));
    label("lblLicence", tr("许可证：MIT 许可证（随程序附带的 LICENSE 文件）"));
    auto* holder = label("Holder", tr("版权所有："));
    facts->setRowMinimumHeight(row++, gap);
    systemLabel_ = label("lblOs", tr("操作系统："));
    memoryLabel_ = label("lblMemory", tr("物理内存："));
    facts->setRowMinimumHeight(row++, gap);
    noticeLabel_ = label("others", QString());
    // The row after the last label takes the spare height, which keeps the facts together at the
    // top.
    facts->setRowStretch(row, 1);
    iconLabel_ = new QLabel;
    iconLabel_->setObjectName(QStringLiteral("ProgramIcon"));
    iconLabel_->setFixedSize(48, 48);
    iconLabel_->setCursor(Qt::PointingHandCursor);
    iconLabel_->setToolTip(tr("点击查看制作人员"));
    // QLabel has no clicked signal, so the dialog watches the icon's events in eventFilter().
    iconLabel_->installEventFilter(this);
    facts->addWidget(iconLabel_, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
    holder->setText(holder->text() + tr("Velmo 开发组 2026"));

    auto* stack = new QGridLayout(panel1);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(creditsArea_, 0, 0);
    // Both widgets share one cell, and the panel, created later, is on top. The credits area's
    // minimum size still holds the cell open when the panel is hidden.
    stack->addWidget(infoPanel_, 0, 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(tr("关闭"));
    close->setObjectName(QStringLiteral("Bclose"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel1, 1);
    layout->addWidget(buttons);
}

// Appends to the captions that createControls() set, so a second call would repeat the values.
void AboutDialog::showFacts(const SystemInformation& system) {
    const QString title = ui::applicationTitle();
    setWindowTitle(title + QStringLiteral(" - ") + tr("关于本软件"));
    QIcon icon(ui::dataFile(QString::fromLatin1(ui::kIconFileName)));
    if (icon.isNull()) {
        icon = QApplication::windowIcon();
    }
    if (icon.isNull()) {
        icon = style()->standardIcon(QStyle::SP_FileDialogInfoView);
    }
    iconLabel_->setPixmap(icon.pixmap(48, 48));
    productNameLabel_->setText(productNameLabel_->text() + title);
    versionLabel_->setText(versionLabel_->text() + QStringLiteral(VELMO_VERSION));
    noticeLabel_->setText(tr("本程序用于修改游戏资料包，修改前请先备份数据包。"));
    try {
        // Read before either label is changed: when it raises, both keep their bare captions, the
        // user is told, and the window still opens.
        const SystemFacts facts = system.read();
        memoryLabel_->setText(memoryLabel_->text() + memoryText(facts.physicalMemory));
        systemLabel_->setText(systemLabel_->text() + operatingSystemText(facts));
    } catch (...) {
        prompts_.message(this, ui::Prompts::Icon::Information, tr("提示"),
                         tr("在提取系统信息时某些信息不能取得"));
    }
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    applySkin();
}

void AboutDialog::applySkin() {
    if (skin_ != nullptr && skin_->active()) {
        skin_->skin(this);
    }
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == iconLabel_ && event->type() == QEvent::MouseButtonRelease) {
        runCredits();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int AboutDialog::creditsFrames() const {
    // One pixel a frame until the last of the 14 lines has left the top, and never fewer than
    // the 247 frames that a 12-pixel font gave (the 8-bit count 8 * h - 105 is a handful of
    // frames for most other heights).
    const int h = QFontMetrics(creditsArea_->font()).height();
    return std::max(247, 100 + static_cast<int>(creditLines().size()) * h);
}

void AboutDialog::setFrameInterval(int milliseconds) {
    frames_->setInterval(milliseconds);
}

bool AboutDialog::creditsRunning() const {
    // The timer is the only record of whether the credits run; painting and runCredits() both go
    // by it.
    return frames_->isActive();
}

QStringList AboutDialog::creditLines() const {
    return {tr("感谢您使用【%1】系统！").arg(ui::applicationTitle()),
            QString(),
            tr("系统说明——"),
            tr("  打开游戏数据包，按名称查看和修改物品与武将记录，"),
            tr("  修改后按原长度以BIG5写回数据包；"),
            tr("  另可转换BIG5与GBK、繁体与简体文本。"),
            tr("  每次保存都有恢复日志保护。"),
            QString(),
            tr("技术支持——"),
            tr("热线支持：--"),
            tr("手机支持：--"),
            tr("  程序：Velmo 开发组"),
            tr("  测试：Qelvar2 玩家社区"),
            tr("  谢谢所有提出意见的朋友！")};
}

void AboutDialog::runCredits() {
    if (frames_->isActive()) {
        return;
    }
    // Fixed at the start, so the length of a run does not change while it plays.
    frameCount_ = creditsFrames();
    frame_ = 0;
    infoPanel_->hide();
    // Started before the repaint is asked for, since the credits area paints plain grey while the
    // timer is idle.
    frames_->start();
    creditsArea_->update();
}

void AboutDialog::nextFrame() {
    // The count goes up before the test, so a run of 296 frames paints frame 295 last. The 14th
    // line's baseline is then at 100 - 295 + 182 = -13, above the top edge.
    if (++frame_ >= frameCount_) {
        frames_->stop();
        infoPanel_->show();
        update();
    }
    creditsArea_->update();
}

} // namespace velmo::dialogs
