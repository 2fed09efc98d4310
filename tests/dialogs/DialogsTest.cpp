/*
 * Drives the code conversion, About and input method windows through their child widgets, and the
 * conversion document and text helpers directly. A window test queues answers in the scripted
 * prompts, clicks controls found by object name, then looks at the widgets, the document, the
 * files written or the messages the prompts recorded. The queue must be filled before the click
 * that uses it, since the click runs the handler to its end. Settings, prompts and the temporary
 * folder are shared members, made anew before each test, so no test depends on what another left
 * there.
 */
#include "AboutDialog.h"
#include "AskingPrompts.h"
#include "CodeConversionDialog.h"
#include "ConversionDocument.h"
#include "ConvertedText.h"
#include "FixedSystem.h"
#include "Fonts.h"
#include "InputMethodDialog.h"
#include "InputMethods.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "Settings.h"
#include "TextConversion.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTest>
#include <memory>

using namespace velmo;
using testsupport::converted;
using velmo::dialogs::SystemFacts;
using velmo::editor::ConversionDocument;
using velmo::editor::TextEncoding;
using velmo::encoding::CodePage;
using velmo::encoding::TextConversion;

namespace {

// Only the bytes of the encoding result are kept, so whatever else it reports is dropped. Pass
// text that GBK can hold.
QByteArray gbk(std::u16string_view text) {
    return QByteArray::fromStdString(velmo::encoding::encode(CodePage::Gbk, text).bytes);
}

} // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which it calls around each of
// them. The object names used here, such as Button5 or LabelCode, are part of what is tested:
// renaming a widget in a window breaks its lookup.
class DialogsTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can give each test a new folder and cleanup can drop it before
    // the next.
    std::unique_ptr<testsupport::TempDir> dir;
    settings::Settings settings;
    // Handed to the windows and read afterwards by the tests: answers go in through it, and
    // messages and proposals come out.
    ScriptedPrompts prompts;

private slots:
    // Qt Test calls this before each test function. Settings and prompts are assigned over, not
    // added to, so unused answers and old messages are gone and a count such as messages.size()
    // starts from zero.
    void init() {
        dir = std::make_unique<testsupport::TempDir>();
        settings = settings::Settings{};
        prompts = ScriptedPrompts{};
    }
    void cleanup() { dir.reset(); }

    // Follows one file through open, convert and save: Button5 opens it and its encoding is
    // recognised from the bytes, Button2 converts to GBK, Button6 saves. The shown text must stay
    // the same across the conversion while the label and the bytes change, because both code pages
    // hold 中文.
    void aBig5FileConvertedToGbkAndSaved() {
        // 中文 in BIG5, then in GBK.
        std::ofstream(*dir / "in.txt", std::ios::binary) << "NAME=\xA4\xA4\xA4\xE5\n";
        dialogs::CodeConversionDialog window(settings, prompts);
        window.show();
        prompts.openAnswers = {qpath(*dir / "in.txt")};
        control<QPushButton>(window, "Button5")->click();
        QCOMPARE(window.document().encoding(), TextEncoding::Big5);
        QVERIFY(control<QLabel>(window, "LabelCode")->text().contains(QStringLiteral("BIG5")));
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(),
                 QStringLiteral("NAME=中文\n"));
        control<QPushButton>(window, "Button2")->click();
        QVERIFY(control<QLabel>(window, "LabelCode")->text().contains(QStringLiteral("GBK")));
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(),
                 QStringLiteral("NAME=中文\n"));
        prompts.saveAnswers = {qpath(*dir / "out.txt")};
        control<QPushButton>(window, "Button6")->click();
        // The proposal is the path of the opened file, even though the scripted answer then sends
        // the text to out.txt.
        QCOMPARE(prompts.lastSaveProposal, qpath(*dir / "in.txt"));
        // The file's own line end, LF, is kept.
        QVERIFY(testsupport::readWholeFile(*dir / "out.txt") == "NAME=\xD6\xD0\xCE\xC4\n");
        QVERIFY(prompts.messages.isEmpty());
    }

    void theFourConversionsOnATable() {
        // One conversion: the input bytes with the encoding they are declared to be in, and the
        // bytes and encoding expected afterwards. The encoding is a column of its own because only
        // the code page conversions change it; the two script conversions stay in GBK.
        struct Row {
            QByteArray in;
            TextEncoding from;
            TextConversion conversion;
            QByteArray out;
            TextEncoding to;
        };
        // The first two rows are each other's reverse. Simplified 发 answers to both 發 and 髮, and
        // the fourth row expects 髮, the form that belongs in the word 頭髮. The last row is plain
        // ASCII with CR LF and must come out byte for byte as it went in.
        const Row rows[] = {
            {"\xD6\xD0\xCE\xC4", TextEncoding::Gbk, TextConversion::GbkToBig5, "\xA4\xA4\xA4\xE5",
             TextEncoding::Big5},
            {"\xA4\xA4\xA4\xE5", TextEncoding::Big5, TextConversion::Big5ToGbk, "\xD6\xD0\xCE\xC4",
             TextEncoding::Gbk},
            // 頭髮 -> 头发 and back, in GBK.
            {gbk(u"頭髮"), TextEncoding::Gbk, TextConversion::TraditionalToSimplified, gbk(u"头发"),
             TextEncoding::Gbk},
            {gbk(u"头发"), TextEncoding::Gbk, TextConversion::SimplifiedToTraditional, gbk(u"頭髮"),
             TextEncoding::Gbk},
            {"abc\r\n", TextEncoding::Gbk, TextConversion::SimplifiedToTraditional, "abc\r\n",
             TextEncoding::Gbk},
        };
        for (const Row& row : rows) {
            ConversionDocument doc;
            doc.setText(row.in, row.from);
            // Outcomes other than Stopped are accepted here; whether the conversion was right is
            // judged by the bytes and the encoding below.
            QVERIFY(doc.convert(row.conversion) != editor::ConversionOutcome::Stopped);
            QCOMPARE(doc.bytes(), row.out);
            QCOMPARE(doc.encoding(), row.to);
        }
    }

    void aLongConversionCanBeStoppedAndLeavesTheText() {
        QByteArray text;
        // The shift binds tighter than the comparison, so the limit is 10 × 2^20 = 10485760 bytes.
        // A line is 5 + 4 + 2 = 11 bytes, so the loop ends after 953251 lines with 10485761 bytes.
        while (text.size() < 10 << 20) {
            text += "NAME=\xA4\xA4\xA4\xE5\r\n";
        }
        // Two threads, so that the 10 MB take several rounds of pieces on any machine: the stop
        // at the second round leaves converted pieces behind to be put back.
        ConversionDocument::setConversionThreads(2);
        // The thread count is static and would outlast this test. A failing QCOMPARE returns from
        // the function at once, so the value is put back by a guard and not by a last line that
        // might be skipped.
        const auto allThreads = qScopeGuard([] { ConversionDocument::setConversionThreads(0); });
        ConversionDocument doc;
        doc.setText(text, TextEncoding::Big5);
        int calls = 0;
        // The callback returns true to go on and false to stop. The first call gives 1 < 2 and the
        // second 2 < 2, so the second call stops the conversion.
        QCOMPARE(
            doc.convert(TextConversion::Big5ToGbk, [&](qint64, qint64) { return ++calls < 2; }),
            editor::ConversionOutcome::Stopped);
        // Exactly two: after a refusal the callback is not asked again.
        QCOMPARE(calls, 2);
        // A stop is all or nothing: neither the bytes nor the encoding may show that part of the
        // text had already been converted.
        QCOMPARE(doc.bytes(), text);
        QCOMPARE(doc.encoding(), TextEncoding::Big5);
        // Pieces cut after line breaks give what one conversion of the whole gives.
        QVERIFY(doc.convert(TextConversion::Big5ToGbk) != editor::ConversionOutcome::Stopped);
        // The same document is used again after the stop, so this also shows that a stopped
        // conversion can be started afresh. The expected value comes from a single library call
        // over the whole text, with no pieces at all.
        QCOMPARE(converted(TextConversion::Big5ToGbk, text), doc.bytes());
    }

    void theEncodingOfAnOpenedTextIsRecognised() {
        const auto big5 = [](std::u16string_view t) {
            return QByteArray::fromStdString(velmo::encoding::encode(CodePage::Big5, t).bytes);
        };
        // The same sentence in both scripts, so that the script and the code page can be varied
        // separately.
        const std::u16string traditional = u"NAME=關羽\r\nDESC=此物為上古名匠所鑄，鋒利無比。\r\n";
        const std::u16string simplified = u"NAME=关羽\r\nDESC=此物为上古名匠所铸，锋利无比。\r\n";
        QCOMPARE(ConversionDocument::detect(big5(traditional)).encoding, TextEncoding::Big5);
        QCOMPARE(ConversionDocument::detect(gbk(simplified)).encoding, TextEncoding::Gbk);
        // GBK holds traditional characters too, so the script alone doesn't tell the encoding:
        // this very text counts as BIG5 above and as GBK here, by its bytes.
        QCOMPARE(ConversionDocument::detect(gbk(traditional)).encoding, TextEncoding::Gbk);
        // Plain ASCII reads the same in both code pages, so only the name reported for it is
        // checked.
        QCOMPARE(ConversionDocument::detect("abc").name, QStringLiteral("ASCII"));
    }

    // The queue holds one answer. The first click uses it and loads the file; the second finds
    // none and counts as cancelled, which must clear both the pane and the document behind it.
    void cancellingTheOpenDialogLeavesAnEmptyPane() {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the window reads it.
        std::ofstream(*dir / "in.txt") << "abc";
        dialogs::CodeConversionDialog window(settings, prompts);
        prompts.openAnswers = {qpath(*dir / "in.txt")};
        control<QPushButton>(window, "Button5")->click();
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), QStringLiteral("abc"));
        control<QPushButton>(window, "Button5")->click(); // cancelled
        QVERIFY(control<QPlainTextEdit>(window, "Memo1")->toPlainText().isEmpty());
        QVERIFY(window.document().bytes().isEmpty());
        // The empty pane does not propose to overwrite the file it no longer shows.
        prompts.saveAnswers = {QString()};
        control<QPushButton>(window, "Button6")->click();
        QVERIFY(!prompts.lastSaveProposal.contains(QStringLiteral("in.txt")));
    }

    // The folder no-folder is never created, so the file can't be opened for writing. The failure
    // must give exactly one message, and its text must hold the path so that the user sees which
    // file was meant.
    void aFailedSaveIsReported() {
        dialogs::CodeConversionDialog window(settings, prompts);
        prompts.saveAnswers = {qpath(*dir / "no-folder" / "out.txt")};
        control<QPushButton>(window, "Button6")->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("no-folder")));
    }

    void typedTextIsConvertedAndUnencodableTextRefused() {
        AskingPrompts asking(prompts, {ui::Prompts::Answer::Yes});
        dialogs::CodeConversionDialog window(settings, asking);
        // Text set in the editor has to reach the document before it is converted: no file is
        // opened in this test.
        control<QPlainTextEdit>(window, "Memo1")->setPlainText(QStringLiteral("国王"));
        control<QPushButton>(window, "Button1")
            ->click(); // GBK text to BIG5: 国 has no BIG5 form, the result shows "?"
        // Three bytes: the question mark in place of 国, then the two BIG5 bytes of 王.
        QCOMPARE(window.document().bytes(), QByteArray("?\xA4\xFD"));
        // U+EEB8 lies in Unicode's private use area, U+E000 to U+F8FF. Neither this text nor the
        // substituted 国 may bring up a message.
        control<QPlainTextEdit>(window, "Memo1")
            ->setPlainText(QStringLiteral("\uEEB8"));     // typed into a BIG5 pane: fine
        control<QPushButton>(window, "Button2")->click(); // to GBK: not held, but not typed
        QVERIFY(prompts.messages.isEmpty());
    }

    // The document must hold the whole file while the editor shows a part of it. The pane is then
    // read-only, so the partial text can't be edited as if it were the whole, and the label says
    // that only the beginning is shown.
    void aLargeTextShowsItsBeginningOnly() {
        QByteArray big;
        // The loop runs while the size is at or below the limit, so the text ends up above it by
        // at most one line of 18 bytes.
        while (big.size() <= dialogs::CodeConversionDialog::kShownWhole) {
            big += "0123456789abcdef\r\n";
        }
        std::ofstream(*dir / "big.txt", std::ios::binary) << big.toStdString();
        dialogs::CodeConversionDialog window(settings, prompts);
        prompts.openAnswers = {qpath(*dir / "big.txt")};
        control<QPushButton>(window, "Button5")->click();
        QCOMPARE(window.document().bytes().size(), big.size());
        QVERIFY(control<QPlainTextEdit>(window, "Memo1")->isReadOnly());
        QVERIFY(control<QLabel>(window, "LabelCode")
                    ->text()
                    .contains(QStringLiteral("只显示开头部分")));
    }

    void theFontComesFromSettings() {
        // The name is resolved to an installed family first, so the comparison below doesn't
        // depend on a font called 宋体 being present.
        settings.FontName = ui::installedFamily("宋体");
        settings.FontSize = 14;
        dialogs::CodeConversionDialog window(settings, prompts);
        window.show();
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->font().family(), settings.FontName);
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->font().pointSize(), 14);
    }

    // One choice in the font dialog has to arrive in four places: the editor, the search field,
    // the ini file and the settings object from which the conversion window is built later.
    void theChosenFontReachesEditorSearchFieldSettingsAndConversionWindow() {
        shell::MainWindow form(settings, settings::SettingsFile(qpath(*dir / "velmo.ini")),
                               prompts);
        form.show();
        QFont chosen(QStringLiteral("DejaVu Sans"));
        chosen.setPointSize(13);
        prompts.fontAnswer = chosen;
        form.findChild<QAction*>(QStringLiteral("N11"))->trigger();
        QCOMPARE(Memo1(form)->font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(Edit1(form)->font().pointSize(), 13);
        // A fresh object, so that the chosen values can only have come from the file and not from
        // the settings the main window works with.
        settings::Settings reread;
        settings::SettingsFile(qpath(*dir / "velmo.ini")).readInto(reread);
        QCOMPARE(reread.FontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(reread.FontSize, 13);
        dialogs::CodeConversionDialog window(settings, prompts);
        window.show();
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->font().family(),
                 QStringLiteral("DejaVu Sans"));
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->font().pointSize(), 13);
        // A cancelled dialog changes nothing.
        prompts.fontAnswer.reset();
        // With the answer reset, the same action acts as a cancelled dialog; the size stays at the
        // 13 chosen before.
        form.findChild<QAction*>(QStringLiteral("N11"))->trigger();
        QCOMPARE(Memo1(form)->font().pointSize(), 13);
    }

    void designFontsResolveToFacesOfTheirKind() {
        // Must come before the fonts are looked up, since the design names are resolved through
        // the substitutions it sets.
        ui::substituteDesignFonts();
        // QFontInfo gives the family that is really used, where QFont::family() would only repeat
        // the name asked for.
        const QString sans = QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family();
        const QString serif = QFontInfo(QFont(QStringLiteral("MS Serif"))).family();
        QVERIFY2(!sans.contains(QStringLiteral("Serif")), qPrintable(sans));
        QVERIFY2(serif != sans, qPrintable(serif));
        QCOMPARE(ui::installedFamily("MS Sans Serif"), sans);
        // Which face is found depends on the machine, so the exact name is demanded only where
        // DejaVu Sans is installed.
        if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
            QCOMPARE(sans, QStringLiteral("DejaVu Sans"));
        }
    }

    void operatingSystemAndMemoryTexts() {
        using Family = SystemFacts::Family;
        // The Windows names come from the version numbers and the others from the name field. In
        // 0x40A08AE the low word 0x08AE is 2222, the build shown, and the high word holds 4 and 10
        // again. The extra text follows a colon and a space, so " A" leaves two spaces. NT 6.1
        // gets the general name Windows NT, and the Other family shows no build.
        const struct {
            Family family;
            const char* name;
            int major, minor, build;
            const char* extra;
            const char* text;
        } rows[] = {
            {Family::Windows9x, "", 4, 10, 0x40A08AE, "", "Windows 98 版本 4.10 （内部版本 2222）"},
            {Family::Windows9x, "", 4, 0, 950, " A", "Windows 95 版本 4.0 （内部版本 950:  A）"},
            {Family::WindowsNt, "", 5, 1, 2600, "Service Pack 2",
             "Windows XP 版本 5.1 （内部版本 2600: Service Pack 2）"},
            {Family::WindowsNt, "", 5, 0, 2195, "", "Windows 2000 版本 5.0 （内部版本 2195）"},
            {Family::WindowsNt, "", 6, 1, 7601, "", "Windows NT 版本 6.1 （内部版本 7601）"},
            {Family::Linux, "Debian GNU/Linux 12 (bookworm)", 6, 1, 1, "6.1.0-18-amd64",
             "Debian GNU/Linux 12 (bookworm) 版本 6.1 （内部版本 1: 6.1.0-18-amd64）"},
            {Family::Other, "Haiku", 1, 0, 0, "", "Haiku 1.0"},
        };
        for (const auto& row : rows) {
            SystemFacts f;
            f.family = row.family;
            f.name = QString::fromUtf8(row.name);
            f.major = row.major;
            f.minor = row.minor;
            f.build = row.build;
            f.extra = QString::fromUtf8(row.extra);
            QCOMPARE(dialogs::operatingSystemText(f), QString::fromUtf8(row.text));
        }
        // Memory in the unit that suits it, as people read it, in the locale's form.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The locale is passed in, so the results don't depend on the machine's own; the same 23.5
        // GiB is written with a comma in German. Exactly 2^30 bytes already count as 1.0 GiB,
        // while half of that is shown as 512.0 MiB.
        const struct {
            std::uint64_t bytes;
            QLocale locale;
            const char* text;
        } memory[] = {
            {1024ull * 1024 * 1024, english, "1.0 GiB"},
            {25232932864ull, english, "23.5 GiB"}, // 23.5 × 2^30
            {512ull * 1024 * 1024, english, "512.0 MiB"},
            {25232932864ull, QLocale(QLocale::German), "23,5 GiB"},
        };
        for (const auto& m : memory) {
            QCOMPARE(dialogs::memoryText(m.bytes, m.locale), QString::fromUtf8(m.text));
        }
    }

    void theAboutWindowShowsTheSystem() {
        const FixedSystem system;
        dialogs::AboutDialog about(system, prompts, nullptr);
        QCOMPARE(about.windowTitle(), QStringLiteral("Qelvar2资料包修改程序 - 关于本软件"));
        // The expected text is built with the default locale, as the label's is, so the test
        // passes under any locale; the next check pins the unit.
        QCOMPARE(control<QLabel>(about, "lblMemory")->text(),
                 QStringLiteral("物理内存：") + dialogs::memoryText(1024ull * 1024 * 1024));
        QVERIFY(control<QLabel>(about, "lblMemory")->text().contains(QStringLiteral("GiB")));
        // The program's facts: its Qt and its licence.
        QVERIFY(control<QLabel>(about, "lblQt")->text().contains(QString::fromLatin1(qVersion())));
        QVERIFY(control<QLabel>(about, "lblLicence")->text().contains(QStringLiteral("MIT")));
        QVERIFY(control<QLabel>(about, "lblOs")
                    ->text()
                    .startsWith(QStringLiteral("操作系统：Debian GNU/Linux 12")));
        QVERIFY(control<QLabel>(about, "version")->text().endsWith(QStringLiteral(VELMO_VERSION)));
        QVERIFY(prompts.messages.isEmpty());
        // The program's own icon, not a stock one.
        const QImage shown = control<QLabel>(about, "ProgramIcon")->pixmap().toImage();
        QVERIFY(!shown.isNull());
        // Both sides are rendered at 48 by 48 and compared as images, so a change of the icon's
        // size in the window has to be made here too.
        QCOMPARE(shown,
                 QIcon(QStringLiteral(":/velmo/org.velmo.Velmo.svg")).pixmap(48, 48).toImage());
        // The real system's facts, as QSysInfo tells them.
        const dialogs::LinuxSystemInformation real;
        // Reads the machine the test runs on, so the values are compared with what Qt reports
        // there and not with fixed texts.
        const SystemFacts facts = real.read();
        QVERIFY(facts.physicalMemory > 0);
        QCOMPARE(facts.name, QSysInfo::prettyProductName());
        QCOMPARE(facts.extra, QSysInfo::kernelVersion());
    }

    void aFailureToReadTheSystemIsSaidAndTheWindowStillOpens() {
        const FixedSystem failing(true);
        dialogs::AboutDialog about(failing, prompts, nullptr);
        // Checked before show(): the system is read while the window is being built, and the
        // failure is reported at that point.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("提示"));
        QCOMPARE(prompts.messages[0].text, QStringLiteral("在提取系统信息时某些信息不能取得"));
        about.show();
        QVERIFY(about.isVisible());
    }

    void theCreditsRunOnATimerAndBringThePanelBack() {
        const FixedSystem system;
        dialogs::AboutDialog about(system, prompts, nullptr);
        about.show();
        // A short interval lets the whole run end well within the timeout below; the number of
        // frames is not changed by it.
        about.setFrameInterval(1);
        // Long enough to be read: at least 247 frames, and until every line has passed.
        const int h = QFontMetrics(control<QWidget>(about, "Author")->font()).height();
        // The run must meet both bounds. With 14 lines the second is 100 + 14 × h: a line height
        // of 10 gives 240, below 247, and from 11 on it gives 254 or more and becomes the stricter
        // one.
        QVERIFY(about.creditsFrames() >= 247);
        QVERIFY(about.creditsFrames() >= 100 + 14 * h);
        QTest::mouseClick(control<QLabel>(about, "ProgramIcon"), Qt::LeftButton);
        // isHidden() asks whether the panel itself was hidden, whatever the state of the window
        // around it.
        QVERIFY(control<QWidget>(about, "Panel2")->isHidden());
        QVERIFY(about.creditsRunning());
        // The wait keeps the event loop running, without which the timer would never fire and the
        // credits would stand still.
        QTRY_VERIFY_WITH_TIMEOUT(!about.creditsRunning(), 10000);
        QVERIFY(!control<QWidget>(about, "Panel2")->isHidden());
        QCOMPARE(about.creditLines().size(), 14);
        // Closing during the credits is fine.
        QTest::mouseClick(control<QLabel>(about, "ProgramIcon"), Qt::LeftButton);
        about.close();
        QVERIFY(!about.isVisible());
    }

    // Without a running input method framework the window says so and how to get one; 取消
    // keeps the choice as it was, and with nothing to choose there is nothing to save.
    void theInputMethodWindowExplainsAnEmptyListAndCancels() {
        ui::InputMethods none{{}};
        // Hides the member of the same name: the window works on this object, and the checks below
        // read it.
        settings::Settings settings;
        QCOMPARE(settings.ImeName, QString());
        // A choice made earlier, so that a cancel or a save that touched it would show.
        settings.ImeName = QStringLiteral("Rime");
        {
            dialogs::InputMethodDialog window(settings, none);
            window.show();
            auto* note = control<QLabel>(window, "NoFrameworkNote");
            QVERIFY(note->isVisible());
            QVERIFY(note->text().contains(QStringLiteral("Fcitx 5")));
            auto* cancel = control<QPushButton>(window, "Button2");
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            cancel->click();
            QVERIFY(!window.isVisible());
            QCOMPARE(window.result(), static_cast<int>(QDialog::Rejected));
        }
        QCOMPARE(settings.ImeName, QStringLiteral("Rime"));
        dialogs::InputMethodDialog window(settings, none);
        window.show();
        QVERIFY(!control<QPushButton>(window, "Button1")->isEnabled());
        // Qt ignores click() on a disabled button, so the handler doesn't run and the stored
        // choice stays.
        control<QPushButton>(window, "Button1")->click();
        QCOMPARE(settings.ImeName, QStringLiteral("Rime"));
    }

    // Each time the window opens it asks the framework again: an input method installed since
    // is offered. Without a Chinese one, it says how to get one.
    void theInputMethodWindowAsksTheFrameworkEachTimeItOpens() {
        // A framework whose list the test can change from outside: it reads through a pointer at
        // each request, so a method appended later is seen, and it counts the requests. The list
        // must outlive it, which holds because installed is declared before methods.
        struct Listed final : ui::InputMethodFramework {
            QList<ui::InputMethod>* methods;
            int asked = 0;
            explicit Listed(QList<ui::InputMethod>* m) : methods(m) {}
            QList<ui::InputMethod> list() override {
                ++asked;
                return *methods;
            }
            bool activate(const QString&) override { return false; }
        };
        QList<ui::InputMethod> installed{{QStringLiteral("English (US)"),
                                          QStringLiteral("xkb:us::eng"), QStringLiteral("en"),
                                          true}};
        auto framework = std::make_unique<Listed>(&installed);
        // Ownership moves into the vector and then into methods; this plain pointer keeps the
        // counter readable and is valid as long as methods lives.
        Listed* asked = framework.get();
        std::vector<std::unique_ptr<ui::InputMethodFramework>> frameworks;
        frameworks.push_back(std::move(framework));
        ui::InputMethods methods(std::move(frameworks));
        settings::Settings settings;
        dialogs::InputMethodDialog window(settings, methods);
        window.show();
        auto* list = control<QComboBox>(window, "ComboBox1");
        QCOMPARE(list->count(), 0); // a layout, behind 全部显示
        QVERIFY(control<QLabel>(window, "NoFrameworkNote")->isVisible());
        QVERIFY(control<QLabel>(window, "NoFrameworkNote")
                    ->text()
                    .contains(QStringLiteral("没有中文输入法")));
        window.hide();
        installed.append(
            {QStringLiteral("拼音"), QStringLiteral("pinyin"), QStringLiteral("zh_CN"), false});
        window.show();
        // Two requests in total for two openings: the list is neither kept from the first time nor
        // fetched more often than needed.
        QCOMPARE(asked->asked, 2);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemText(0), QStringLiteral("拼音"));
        QVERIFY(!control<QLabel>(window, "NoFrameworkNote")->isVisible());
    }

    // The About window closes by its button.
    void theAboutWindowHasACloseButton() {
        dialogs::AboutDialog about(FixedSystem(), prompts, nullptr);
        about.show();
        auto* close = control<QPushButton>(about, "Bclose");
        // A child counts as visible only once its window is shown, so show() has to come first.
        QVERIFY(close->isVisible());
        close->click();
        QVERIFY(!about.isVisible());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
