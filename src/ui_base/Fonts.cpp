#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <algorithm>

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

// Whether the font system has `family`, asked once for each family: each question has fontconfig
// resolve the name, and the design fonts share stand-ins.
bool hasFamily(const QString& family) {
    static QHash<QString, bool> answers;
    auto answer = answers.constFind(family);
    if (answer == answers.cend()) {
        answer = answers.insert(family, QFontDatabase::hasFamily(family));
    }
    return *answer;
}

// The design font itself when it is installed, or else the first of its stand-ins that is.
QString standInFor(const QString& design) {
    for (const auto& [name, candidates] : standIns()) {
        if (name != design || hasFamily(design)) {
            continue;
        }
        const auto standIn = std::find_if(candidates.cbegin(), candidates.cend(), hasFamily);
        return standIn != candidates.cend() ? *standIn : design;
    }
    return design;
}

} // namespace

QString installedFamily(const char* designFamily) {
    // Each design font is resolved when first asked for: the first window needs only some.
    static QHash<QString, QString> chosen;
    const QString design = QString::fromUtf8(designFamily);
    auto known = chosen.constFind(design);
    if (known == chosen.cend()) {
        known = chosen.insert(design, standInFor(design));
    }
    return *known;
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
