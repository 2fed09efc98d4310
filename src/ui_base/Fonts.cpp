#include "Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <QWidget>

namespace velmo::ui {

QString installedFamily(const char* designFamily) {
    static const QHash<QString, QString> families = [] {
        const QStringList cjk = {
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
            QStringLiteral("Droid Sans Fallback")};
        const QStringList latin = {QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans")};
        const auto firstInstalled = [](const QString& design, const QStringList& standIns) {
            if (QFontDatabase::hasFamily(design)) {
                return design;
            }
            for (const QString& f : standIns) {
                if (QFontDatabase::hasFamily(f)) {
                    return f;
                }
            }
            return design;
        };
        QHash<QString, QString> map;
        for (const char* design : {"黑体", "宋体"}) {
            map.insert(QString::fromUtf8(design), firstInstalled(QString::fromUtf8(design), cjk));
        }
        for (const char* design : {"MS Serif", "MS Sans Serif"}) {
            map.insert(QString::fromUtf8(design),
                       firstInstalled(QString::fromUtf8(design), latin + cjk));
        }
        return map;
    }();
    const QString design = QString::fromUtf8(designFamily);
    return families.value(design, design);
}

void applyFont(QWidget* widget, const QString& family, int points) {
    QFont f = widget->font();
    if (!family.isEmpty()) {
        f.setFamily(family);
    }
    if (points > 0) {
        f.setPointSize(points);
    }
    widget->setFont(f);
}

} // namespace velmo::ui
