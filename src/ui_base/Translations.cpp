#include "Translations.h"

#include "Catalogue.h"
#include "DataFiles.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmo::ui {
namespace {

// Names the translators this file installs, so that a later call finds and replaces them.
const QString kTranslatorName = QStringLiteral("velmo-translator");

void removeTranslators(QCoreApplication& app) {
    for (QTranslator* t :
         app.findChildren<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

bool install(QCoreApplication& app, const QString& path) {
    auto* translator = new QTranslator(&app);
    translator->setObjectName(kTranslatorName);
    if (path.isEmpty() || !translator->load(path)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace

UiLanguage uiLanguageFor(const QStringList& preferred) {
    // "C", "POSIX" and names QLocale does not know read as the C locale, which is no English.
    return !preferred.isEmpty() && QLocale(preferred.front()).language() == QLocale::English
               ? UiLanguage::English
               : UiLanguage::Chinese;
}

UiLanguage systemUiLanguage() {
    return uiLanguageFor(QLocale::system().uiLanguages());
}

bool installTranslators(QCoreApplication& app, UiLanguage language) {
    removeTranslators(app);
    // The messages of the layers below the windows come from their own catalogue.
    messages::setLanguage(language == UiLanguage::English ? messages::Language::English
                                                         : messages::Language::Chinese);
    if (language == UiLanguage::English) {
        return install(app, dataFile(QString::fromLatin1(kEnglishTranslation)));
    }
    return install(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                            QStringLiteral("/qtbase_zh_CN.qm"));
}

} // namespace velmo::ui
