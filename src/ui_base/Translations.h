#pragma once

#include <QStringList>

class QCoreApplication;

namespace velmo::ui {

// The languages the user interface speaks. The program's texts are written in Chinese; English
// comes from the program's own translation.
enum class UiLanguage { Chinese, English };

// The language for the user's preferred languages, most preferred first, as
// QLocale::uiLanguages() gives them ("en-US", "zh-CN", "C"): English when the first is English,
// Chinese otherwise.
[[nodiscard]] UiLanguage uiLanguageFor(const QStringList& preferred);

// The language the system's locale asks for (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
[[nodiscard]] UiLanguage systemUiLanguage();

// Makes `app` speak `language`, replacing what an earlier call installed:
//   Chinese: Qt's own Simplified Chinese translations (qtbase_zh_CN.qm in Qt's translations
//            folder), so that Qt's dialogs and standard buttons speak Chinese too;
//   English: the program's English translation (the data file kEnglishTranslation).
// Returns false when the file is missing; the texts then stay as written.
bool installTranslators(QCoreApplication& app, UiLanguage language);

// The program's English translation, as a data file (see dataFile()).
inline constexpr const char* kEnglishTranslation = "translations/velmo_en.qm";

} // namespace velmo::ui
