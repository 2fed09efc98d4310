#include "AboutDialog.h"

#include "DataFiles.h"
#include "Fonts.h"
#include "VelmoApplication.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace velmo::dialogs {
namespace {

QFont songti12() {
    QFont f(ui::installedFamily("宋体"));
    f.setPixelSize(12);
    return f;
}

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

SystemFacts LinuxSystemInformation::read() const {
    SystemFacts facts;
    facts.family = SystemFacts::Family::Linux;
    facts.name = QSysInfo::prettyProductName();
    facts.extra = QSysInfo::kernelVersion();
    if (facts.name.isEmpty() || facts.extra.isEmpty()) {
        throw std::runtime_error("no system name or kernel version");
    }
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
    facts.physicalMemory = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    return facts;
}

QString operatingSystemText(const SystemFacts& f) {
    using Family = SystemFacts::Family;
    if (f.family == Family::Other) {
        return QStringLiteral("%1 %2.%3").arg(f.name).arg(f.major).arg(f.minor);
    }
    const QString name = f.family == Family::Linux ? f.name : windowsName(f);
    const int build = f.family == Family::Windows9x ? (f.build & 0xFFFF) : f.build;
    QString text = QStringLiteral("%1 版本 %2.%3 （内部版本 %4")
                       .arg(name)
                       .arg(f.major)
                       .arg(f.minor)
                       .arg(build);
    if (!f.extra.isEmpty()) {
        text += QStringLiteral(": ") + f.extra;
    }
    return text + QStringLiteral("）");
}

QString memoryText(std::uint64_t bytes, QLocale locale) {
    // Thousands always grouped, in the locale's own way ("1,048,576 KB"); the C locale groups
    // with commas too.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qulonglong>(bytes >> 10)) + QStringLiteral(" KB");
}

AboutDialog::AboutDialog(const SystemInformation& system, ui::Prompts& prompts,
                         const ui::SkinLayer* skin, QWidget* parent)
    : QDialog(parent), prompts_(prompts), skin_(skin) {
    setObjectName(QStringLiteral("TFrm_about"));
    resize(494, 293);
    move(393, 248);
    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setGeometry(0, 0, 494, 293);

    Author = new CreditsArea(*this, panel1);
    Author->setObjectName(QStringLiteral("Author"));
    Author->setGeometry(8, 8, 473, 261);
    QFont credits = songti12();
    Author->setFont(credits);

    Panel2 = new QWidget(panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 0, 489, 262);
    Panel2->setAutoFillBackground(true);
    const auto label = [this](const char* name, const char* caption, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(caption), Panel2);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(songti12());
        l->move(x, y);
        l->setMinimumWidth(400);
        return l;
    };
    ProductName = label("ProductName", "系统名称：", 72, 21);
    version = label("version", "版    本：", 72, 61);
    auto* holder = label("Holder", "版权所有：", 72, 85);
    lblOs = label("lblOs", "操作系统：", 7, 118);
    lblMemory = label("lblMemory", "物理内存：", 8, 157);
    others = label("others", "", 72, 181);
    ProgramIcon = new QLabel(Panel2);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(18, 34, 32, 32);
    ProgramIcon->setCursor(Qt::PointingHandCursor);
    ProgramIcon->setToolTip(QStringLiteral("点击查看制作人员"));
    ProgramIcon->installEventFilter(this);
    holder->setText(holder->text() + QStringLiteral("Velmo 开发组 2026"));

    frames_ = new QTimer(this);
    frames_->setInterval(50);
    connect(frames_, &QTimer::timeout, this, &AboutDialog::nextFrame);

    FormCreate(system);
}

void AboutDialog::FormCreate(const SystemInformation& system) {
    const QString title = QString::fromUtf8(ui::VelmoApplication::kTitle);
    setWindowTitle(title + QStringLiteral(" - ") + QStringLiteral("关于本软件"));
    QIcon icon(ui::dataFile(QString::fromLatin1(ui::kIconFileName)));
    if (icon.isNull()) {
        icon = QApplication::windowIcon();
    }
    if (icon.isNull()) {
        icon = style()->standardIcon(QStyle::SP_FileDialogInfoView);
    }
    ProgramIcon->setPixmap(icon.pixmap(32, 32));
    ProductName->setText(ProductName->text() + title);
    version->setText(version->text() + QStringLiteral(VELMO_VERSION));
    others->setText(QStringLiteral("本程序用于修改游戏资料包，修改前请先备份数据包。"));
    try {
        const SystemFacts facts = system.read();
        lblMemory->setText(lblMemory->text() + memoryText(facts.physicalMemory));
        lblOs->setText(lblOs->text() + operatingSystemText(facts));
    } catch (...) {
        prompts_.message(this, ui::Prompts::Icon::Information, QStringLiteral("提示"),
                         QStringLiteral("在提取系统信息时某些信息不能取得"));
    }
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void AboutDialog::FormShow() {
    if (skin_ != nullptr && skin_->active()) {
        skin_->skin(this);
    }
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ProgramIcon && event->type() == QEvent::MouseButtonRelease) {
        ProgramIconClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int AboutDialog::creditsFrames() const {
    // One pixel a frame until the last of the 14 lines has left the top, and never fewer than
    // the 247 frames that a 12-pixel font gave (the 8-bit count 8 * h - 105 is a handful of
    // frames for most other heights).
    const int h = QFontMetrics(Author->font()).height();
    return std::max(247, 100 + static_cast<int>(creditLines().size()) * h);
}

void AboutDialog::setFrameInterval(int milliseconds) {
    frames_->setInterval(milliseconds);
}

bool AboutDialog::creditsRunning() const {
    return frames_->isActive();
}

QStringList AboutDialog::creditLines() const {
    const QString title = QString::fromUtf8(ui::VelmoApplication::kTitle);
    return {QStringLiteral("感谢您使用【") + title + QStringLiteral("】系统！"),
            QString(),
            QStringLiteral("系统说明——"),
            QStringLiteral("  打开游戏数据包，按名称查看和修改物品与武将记录，"),
            QStringLiteral("  修改后按原长度以BIG5写回数据包；"),
            QStringLiteral("  另可转换BIG5与GBK、繁体与简体文本。"),
            QStringLiteral("  每次保存都有恢复日志保护。"),
            QString(),
            QStringLiteral("技术支持——"),
            QStringLiteral("热线支持：--"),
            QStringLiteral("手机支持：--"),
            QStringLiteral("  程序：Velmo 开发组"),
            QStringLiteral("  测试：Qelvar2 玩家社区"),
            QStringLiteral("  谢谢所有提出意见的朋友！")};
}

void AboutDialog::ProgramIconClick() {
    if (frames_->isActive()) {
        return;
    }
    frameCount_ = creditsFrames();
    frame_ = 0;
    Panel2->hide();
    frames_->start();
    Author->update();
}

void AboutDialog::nextFrame() {
    if (++frame_ >= frameCount_) {
        frames_->stop();
        Panel2->show();
        update();
    }
    Author->update();
}

} // namespace velmo::dialogs
