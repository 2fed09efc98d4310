// The user interface in its two languages: Chinese as written (with Qt's own dialogs in Chinese
// too) and English from the program's translation. Every test installs the language it checks.
#include "AboutDialog.h"
#include "CodeConversionDialog.h"
#include "EditingSession.h"
#include "FixedSystem.h"
#include "InputMethodDialog.h"
#include "InputMethods.h"
#include "LengthFitting.h"
#include "ModsDialog.h"
#include "PatchPreviewDialog.h"
#include "Prompts.h"
#include "ScriptedPrompts.h"
#include "Settings.h"
#include "Translations.h"
#include "VelmoApplication.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

using namespace velmo;
using ui::UiLanguage;

namespace {

// Stops at the first character in either range. "保" (U+4FDD) falls in the first and "：" (U+FF1A)
// in the second, while the "…" (U+2026) of an English menu entry lies in neither and passes. An
// empty text gives false.
bool hasChinese(const QString& text) {
    for (const QChar c : text) {
        // CJK punctuation, ideographs, and the full-width forms ("：", "（").
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
            (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// Every text of `window` a user sees or hears that holds Chinese, named by its control: the
// caption, each control's text, tool tip and accessible name, and the menus with their entries.
// The entries of lists are the game's data and stay as the pack has them.
QStringList chineseTexts(const QWidget& window) {
    QStringList found;
    // Appends to `found` only on a hit, so an empty list at the end means the window passed. The
    // three values go into one arg() call, which fills the places in a single pass: a "%1" inside
    // a checked text is not taken for a placeholder.
    const auto check = [&](const QObject& owner, const char* what, const QString& text) {
        if (hasChinese(text)) {
            found << QStringLiteral("%1 %2: %3").arg(owner.objectName(), what, text);
        }
    };
    check(window, "caption", window.windowTitle());
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // findChildren returns descendants at any depth but not the window itself, so it is put in
    // front to have its own tool tip and accessible name checked. The const_cast only fits the
    // list's element type; nothing is modified.
    widgets.prepend(const_cast<QWidget*>(&window));
    for (const QWidget* w : widgets) {
        check(*w, "tool tip", w->toolTip());
        check(*w, "accessible name", w->accessibleName());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            check(*w, "text", b->text());
        }
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            check(*w, "text", l->text());
        }
    }
    // Actions are not widgets and need a search of their own. An action without a tool tip of its
    // own returns its text there, so one Chinese entry can be listed twice.
    for (const QAction* a : window.findChildren<QAction*>()) {
        check(*a, "menu entry", a->text());
        check(*a, "tool tip", a->toolTip());
    }
    return found;
}

// The button texts of the question DesktopPrompts asks, read from the box on the screen,
// sorted.
QStringList questionButtons() {
    QStringList texts;
    // Queued before the question is asked, because question() does not return until the box is
    // answered: the timer fires in the event loop that runs meanwhile, when the box is the active
    // modal widget. Capturing `texts` by reference works since the function is still waiting in
    // question() at that point.
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        for (const QAbstractButton* b : box->buttons()) {
            texts << b->text();
        }
        // Closes the box so that question() returns; the answer is thrown away, as just the button
        // texts matter here.
        box->reject();
    });
    ui::DesktopPrompts prompts;
    using Answer = ui::Prompts::Answer;
    (void)prompts.question(nullptr, QStringLiteral("?"), QStringLiteral("?"),
                           {Answer::Save, Answer::Discard, Answer::Cancel});
    // Sorting goes by character code, accelerator marks included: 保 (4FDD), 取 (53D6), 放 (653E) in
    // Chinese, and "&Cancel", "&Discard", "&Save" in English. The last entry of each row in
    // eachLanguageShowsItsTexts_data is written in this order.
    texts.sort(); // the order of the buttons is the platform style's
    return texts;
}

} // namespace

// Lets a UiLanguage be kept in a test data column and fetched again. It stands outside any
// namespace because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(velmo::ui::UiLanguage)

class LanguageTest : public QObject {
    Q_OBJECT

    settings::Settings settings;
    // Handed to the dialogs that need prompts; questionButtons() uses the real DesktopPrompts
    // instead, since it has to read a box on the screen.
    ScriptedPrompts prompts;
    ui::InputMethods noInputMethods{{}};
    WindowFixture window; // the main window, in a folder of its own

private slots:
    // Runs before each test function and, where there is a data table, before each of its rows, so
    // the two languages do not share a window folder.
    void init() { window.setUp(false); }
    // Runs after a failed check too. The test's own `form` is a local and is gone by then, so the
    // window is destroyed before its folder is torn down.
    void cleanup() { window.tearDown(); }
    // Translators belong to the application object and outlast a single test, so Chinese is put
    // back once the last one has run.
    void cleanupTestCase() { ui::installTranslators(*qApp, UiLanguage::Chinese); }

    void theFirstPreferredLanguageChooses_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("english");
        // A braced list cannot be an operand of <<; passing it as a parameter turns it into a
        // QStringList first.
        const auto row = [](const char* name, QStringList preferred, bool english) {
            QTest::newRow(name) << preferred << english;
        };
        row("en_US", {"en-US", "en-Latn-US", "en"}, true);
        row("en_GB", {"en-GB", "en-Latn-GB"}, true);
        row("LANGUAGE=en:zh", {"en", "zh-CN"}, true);
        row("zh_CN", {"zh-CN", "zh-Hans-CN", "zh"}, false);
        row("zh_TW", {"zh-TW", "zh-Hant-TW", "zh"}, false);
        row("LANGUAGE=zh_CN:en", {"zh-CN", "en"}, false);
        // Only the first entry counts: English in second place does not win over German, just as
        // "en" after "zh-CN" does not in the row above.
        row("de_DE then English", {"de-DE", "en-US"}, false);
        row("C", {"C"}, false);
        row("POSIX", {"POSIX"}, false);
        // An empty list has no first entry and must still give an answer, which is not English.
        row("nothing", {}, false);
    }
    void theFirstPreferredLanguageChooses() {
        QFETCH(QStringList, preferred);
        QFETCH(bool, english);
        QCOMPARE(ui::uiLanguageFor(preferred) == UiLanguage::English, english);
    }

    // What each language shows, Qt's own texts included: the Chinese as written, byte for byte.
    void eachLanguageShowsItsTexts_data() {
        QTest::addColumn<UiLanguage>("language");
        // The texts are matched by position with the `shown` list in the test, so a text added,
        // removed or moved there needs the same change in both rows here.
        QTest::addColumn<QStringList>("texts");
        // The "[*]" in the second text is Qt's placeholder for the modified mark; windowTitle()
        // returns it as set, not as the title bar shows it.
        QTest::newRow("Chinese")
            << UiLanguage::Chinese
            << QStringList{"Qelvar2资料包修改程序",
                           "Qelvar2资料包修改程序[*]",
                           "打开数据包(&P)",
                           "保存修改按钮",
                           "文件(&F)",
                           "打开PAK包(&O)",
                           "系统(&S)",
                           "当前没有打开数据包，请选择",
                           "输入法设置",
                           "保存",
                           "输入法列表",
                           "打开文件",
                           "转换内容",
                           "撤销",
                           "Qelvar2资料包修改程序 - 关于本软件",
                           "操作系统：Debian GNU/Linux 12 (bookworm) 版本 6.1 （内部版本 1: "
                           "6.1.0-18-amd64）",
                           "感谢您使用【Qelvar2资料包修改程序】系统！",
                           "当前长度：305（多 3 字节）",
                           "数据长度不正确：记录 302 字节，文本 300 字节（少 2 字节）",
                           "确定 取消",
                           "保存(&S) 取消(&C) 放弃(&D)"};
        QTest::newRow("English")
            << UiLanguage::English
            << QStringList{"Qelvar2 Data Pack Editor",
                           "Qelvar2 Data Pack Editor[*]",
                           "Open &Pack",
                           "Save changes button",
                           "&File",
                           "&Open Pack…",
                           "&System",
                           "No pack is open; please choose one",
                           "Input Method Settings",
                           "Save",
                           "Input methods",
                           "Open File",
                           "Text to convert",
                           "Undo",
                           "Qelvar2 Data Pack Editor - About",
                           "Operating system: Debian GNU/Linux 12 (bookworm) version 6.1 (build 1: "
                           "6.1.0-18-amd64)",
                           "Thank you for using Qelvar2 Data Pack Editor!",
                           "Current length: 305 (3 bytes too many)",
                           "The data length is wrong: the record has 302 bytes, the text 300 "
                           "bytes (2 bytes too few)",
                           "OK Cancel",
                           "&Cancel &Discard &Save"};
    }
    void eachLanguageShowsItsTexts() {
        QFETCH(UiLanguage, language);
        QFETCH(QStringList, texts);
        // Comes before any window or dialog is built, so that texts set in their constructors are
        // already translated. A translation that fails to install ends the test here instead of
        // showing up as a list of wrong texts.
        QVERIFY(ui::installTranslators(*qApp, language));

        const auto form = window.startWindow();
        const auto menuTitle = [&form](const char* name) {
            return control<QMenu>(*form, name)->title();
        };
        dialogs::InputMethodDialog ime(settings, noInputMethods);
        dialogs::CodeConversionDialog conversion(settings, prompts);
        // The temporary FixedSystem lives only until the end of this statement, so the dialog has
        // to read the facts while it is constructed. Major 6, minor 1 and build 1 become "version
        // 6.1 (build 1: 6.1.0-18-amd64)" in the expected text.
        dialogs::AboutDialog about(FixedSystem(), prompts, nullptr);
        // Never shown: its two standard buttons get their texts from Qt, which tells whether Qt's
        // own translation is installed as well.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The text's length comes first, the record's second: 300 against 302 is 2 bytes too few.
        // currentLengthLabel(305, 302) below covers the other direction, 3 bytes too many.
        const QString wrongLength =
            QString::fromStdString(messages::text(records::wrongLengthPhrase(300, 302)));
        const QStringList shown{ui::applicationTitle(),
                                form->windowTitle(),
                                Bopenpak(*form)->text(),
                                Bsave(*form)->accessibleName(),
                                menuTitle("fileMenu"),
                                control<QAction>(*form, "Nopenpak")->text(),
                                menuTitle("systemMenu"),
                                control<QLabel>(*form, "MessagePanel")->text(),
                                ime.windowTitle(),
                                control<QPushButton>(ime, "Button1")->text(),
                                control<QComboBox>(ime, "ComboBox1")->accessibleName(),
                                control<QPushButton>(conversion, "Button5")->text(),
                                control<QPlainTextEdit>(conversion, "Memo1")->accessibleName(),
                                control<QPushButton>(conversion, "ButtonUndo")->accessibleName(),
                                about.windowTitle(),
                                control<QLabel>(about, "lblOs")->text(),
                                about.creditLines().front(),
                                editor::currentLengthLabel(305, 302),
                                wrongLength,
                                box.button(QDialogButtonBox::Ok)->text() + u' ' +
                                    box.button(QDialogButtonBox::Cancel)->text(),
                                questionButtons().join(u' ')};
        // On a mismatch QCOMPARE names the first index that differs, which counts from 0 in both
        // lists.
        QCOMPARE(shown, texts);
    }

    // No text of a window is left in Chinese in the English interface.
    void theEnglishUiLeavesNoChineseText() {
        QVERIFY(ui::installTranslators(*qApp, UiLanguage::English));
        const auto form = window.startWindow();
        // The panels under the editor are made when they are first shown.
        form->showPackSearch();
        form->findChild<QAction*>(QStringLiteral("Ntable"))->trigger();
        // The help is the English guide, its title a heading.
        form->findChild<QAction*>(QStringLiteral("N5"))->trigger();
        // The guide's text is checked here because chineseTexts() reads the labels and buttons of
        // a window, not the contents of its text editors.
        const auto* help = form->findChild<QTextEdit*>(QStringLiteral("Memo2"));
        QVERIFY(help != nullptr && help->isVisible());
        // Level 1 shows that the guide was loaded as formatted text; plain text would give 0.
        QVERIFY(help->document()->firstBlock().blockFormat().headingLevel() == 1);
        QVERIFY2(!hasChinese(help->document()->firstBlock().text()),
                 qPrintable(help->document()->firstBlock().text()));
        dialogs::InputMethodDialog ime(settings, noInputMethods);
        dialogs::CodeConversionDialog conversion(settings, prompts);
        dialogs::AboutDialog about(FixedSystem(), prompts, nullptr);
        dialogs::PatchPreviewDialog preview(QStringLiteral("/tmp/mod.vpatch"), records::Plan{});
        // Declared before the dialog that is given it, and so destroyed after it.
        editor::EditingSession noPack;
        dialogs::ModsDialog mods(noPack, prompts);
        // The element type is spelled out because the pointers are of different classes and none
        // could be deduced. The main window is scanned last of all the steps above, when its
        // panels and the help exist.
        for (const QWidget* w : std::initializer_list<const QWidget*>{form.get(), &ime, &conversion,
                                                                      &about, &preview, &mods}) {
            const QStringList left = chineseTexts(*w);
            QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
        }
        // These lines are asked of the dialog directly, so they are checked whether or not a label
        // holds them.
        for (const QString& line : about.creditLines()) {
            QVERIFY2(!hasChinese(line), qPrintable(line));
        }
    }
};

// Creates the application object before the first test runs, which installTranslators(*qApp, ...)
// relies on.
QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
