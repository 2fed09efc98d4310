#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <QWidget>

namespace velmo::ui {
namespace {

// Each design font and the installed fonts that stand in for it, best first: sans for sans,
// serif for serif, and a Chinese face behind each so that Chinese text never falls back far.
const QList<std::pair<QString, QStringList>>& standIns() {
    static const QList<std::pair<QString, QStringList>> table = [] {
        const QStringList cjkSans = {QStringLiteral("WenQuanYi Zen Hei"),
                                     QStringLiteral("Noto Sans CJK SC"),
                                     QStringLiteral("Droid Sans Fallback")};
        const QStringList cjkSerif = {QStringLiteral("AR PL UMing CN"),
                                      QStringLiteral("Noto Serif CJK SC")};
        return QList<std::pair<QString, QStringList>>{
            {QStringLiteral("黑体"), cjkSans + cjkSerif},
            {QStringLiteral("宋体"), cjkSans + cjkSerif},
            {QStringLiteral("MS Sans Serif"),
             QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                         QStringLiteral("Noto Sans")} +
                 cjkSans},
            {QStringLiteral("MS Serif"),
             QStringList{QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif"),
                         QStringLiteral("Noto Serif")} +
                 cjkSerif + cjkSans},
        };
    }();
    return table;
}

} // namespace

QString installedFamily(const char* designFamily) {
    static const QHash<QString, QString> families = [] {
        QHash<QString, QString> map;
        for (const auto& [design, candidates] : standIns()) {
            QString chosen = design;
            if (!QFontDatabase::hasFamily(design)) {
                for (const QString& f : candidates) {
                    if (QFontDatabase::hasFamily(f)) {
                        chosen = f;
                        break;
                    }
                }
            }
            map.insert(design, chosen);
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

void substituteDesignFonts() {
    static const bool done = [] {
        for (const auto& [design, candidates] : standIns()) {
            QFont::insertSubstitutions(design, candidates);
        }
        return true;
    }();
    (void)done;
}

} // namespace velmo::ui
