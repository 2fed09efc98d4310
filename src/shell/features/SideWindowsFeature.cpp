/*
 * Builds four menu actions and opens the modal dialog behind each. The constructor parents the
 * actions to the main window and ties each one to a method, which hands its work to hub_.run as a
 * lambda, so the dialog's exec blocks inside that call. The input method and font choices go to
 * the settings file; a chosen font also reaches the editor and the settings in memory.
 */
#include "SideWindowsFeature.h"

#include "AboutDialog.h"
#include "CodeConversionDialog.h"
#include "InputMethodDialog.h"
#include "SkinLayer.h"

#include <QAction>
#include <QFontInfo>
#include <QMainWindow>
#include <QPlainTextEdit>

namespace velmo::shell {

SideWindowsFeature::SideWindowsFeature(WindowSession& hub) : QObject(&hub), hub_(hub) {
    QMainWindow* window = hub_.window();
    const auto entry = [&](const char* objectName, const QString& text, const char* icon,
                           void (SideWindowsFeature::*slot)()) {
        auto* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), text, window);
        a->setObjectName(QString::fromLatin1(objectName));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    inputMethodAction_ = entry("N3", tr("设置输入法(&I)"), "preferences-desktop-keyboard",
                               &SideWindowsFeature::chooseInputMethod);
    aboutAction_ = entry("N4", tr("关于(&A)"), "help-about", &SideWindowsFeature::showAbout);
    fontAction_ = entry("N11", tr("设置字体(&F)"), "preferences-desktop-font",
                        &SideWindowsFeature::chooseFont);
    conversionAction_ = entry("N8", tr("内码转换(&C)"), "format-text-direction-ltr",
                              &SideWindowsFeature::openCodeConversion);
}

void SideWindowsFeature::chooseInputMethod() {
    // The inner scope ends the dialog before the name is written. The write does not look at what
    // exec returned: it takes whatever ImeName the settings hold by then.
    hub_.run([this] {
        {
            dialogs::InputMethodDialog window(hub_.settings(), hub_.inputMethods(), hub_.window());
            window.exec();
        }
        hub_.settingsFile().writeImeName(hub_.settings().ImeName);
    });
}

void SideWindowsFeature::showAbout() {
    hub_.run([this] {
        const dialogs::LinuxSystemInformation system;
        dialogs::AboutDialog window(system, hub_.prompts(), hub_.skin(), hub_.window());
        window.exec();
    });
}

void SideWindowsFeature::openCodeConversion() {
    hub_.run([this] {
        dialogs::CodeConversionDialog window(hub_.settings(), hub_.prompts(), hub_.window());
        hub_.skin()->skin(&window);
        window.exec();
    });
}

void SideWindowsFeature::chooseFont() {
    hub_.run([this] {
        const std::optional<QFont> chosen =
            hub_.prompts().font(hub_.window(), lastChosenFont_.value_or(hub_.editor()->font()));
        if (!chosen) {
            return;
        }
        // A font sized in pixels reports a pointSize() of -1, so QFontInfo supplies the point size
        // of the font actually matched.
        const int points =
            chosen->pointSize() > 0 ? chosen->pointSize() : QFontInfo(*chosen).pointSize();
        // The file comes first: should this write throw, the editor, the remembered font and the
        // settings in memory all keep their former values.
        hub_.settingsFile().writeFont(chosen->family(), points);
        lastChosenFont_ = *chosen;
        hub_.setEditorFont(*chosen);
        hub_.settings().FontName = chosen->family();
        hub_.settings().FontSize = points;
    });
}

} // namespace velmo::shell
