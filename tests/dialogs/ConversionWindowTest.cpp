// The code conversion window on the files users give it: what it detects, which conversions it
// offers, what it asks before characters are lost, and how it undoes.
#include "AskingPrompts.h"
#include "CodeConversionDialog.h"
#include "Controls.h"
#include "ConversionDocument.h"
#include "ConvertedText.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "Settings.h"
#include "TextConversion.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <memory>

using namespace velmo;
using testsupport::converted;
using velmo::editor::ConversionDocument;
using velmo::editor::TextEncoding;
using velmo::encoding::TextConversion;
using Answer = velmo::ui::Prompts::Answer;

namespace {

// fromStdString reads UTF-8 while path::string() gives the platform's narrow encoding; the two
// agree for ASCII names, so the tests name their files in ASCII.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Encoded by Python's codecs, independently of ICU: 關羽 and 此物為上古名匠所鑄 (traditional),
// 关羽 and 此物为上古名匠所铸 (simplified).
const QByteArray kBig5 = "NAME=\xC3\xF6\xA6\xD0\r\nDESC=\xA6\xB9\xAA\xAB\xAC\xB0\xA4\x57\xA5\x6A"
                         "\xA6\x57\xA6\x4B\xA9\xD2\xC5\xB1\r\n";
// The three byte texts must stay one and the same text. The tests turn kBig5 into kGbkTraditional
// by changing the page, then that into kGbk by changing the forms, and compare every byte, so a
// change to one constant needs the same change in the others.
const QByteArray kGbk = "NAME=\xB9\xD8\xD3\xF0\r\nDESC=\xB4\xCB\xCE\xEF\xCE\xAA\xC9\xCF\xB9\xC5"
                        "\xC3\xFB\xBD\xB3\xCB\xF9\xD6\xFD\r\n";
// 關羽 and 此物為上古名匠所鑄 in GBK: BIG5 → GBK changes the page, not the forms.
const QByteArray kGbkTraditional = "NAME=\xEA\x50\xD3\xF0\r\nDESC=\xB4\xCB\xCE\xEF\x9E\xE9\xC9\xCF"
                                   "\xB9\xC5\xC3\xFB\xBD\xB3\xCB\xF9\xE8\x54\r\n";
// The two shown texts end their lines with LF alone, because QPlainTextEdit::toPlainText() joins
// lines with \n whatever the file holds. A test that wants file bytes from them puts the CR back
// with replace("\n", "\r\n").
const QString kTraditional = QStringLiteral("NAME=關羽\nDESC=此物為上古名匠所鑄\n");
const QString kSimplified = QStringLiteral("NAME=关羽\nDESC=此物为上古名匠所铸\n");

} // namespace

// Qt Test runs each private slot other than init and cleanup as a test. Most drive a real window
// by object name: Button5 opens, Button6 saves, Button1 is GBK → BIG5, Button2 BIG5 → GBK, Button3
// 繁 → 简 and Button4 简 → 繁. File dialogs take their paths from the script, so openAnswers and
// saveAnswers must be filled before the click that uses them.
class ConversionWindowTest : public QObject {
    Q_OBJECT

private:
    // A pointer, so that init can make a new folder for each test although one test object serves
    // them all.
    std::unique_ptr<testsupport::TempDir> dir;
    settings::Settings settings;
    // Shared by all windows of one test: what it records adds up over the rows of a loop unless
    // the row resets it.
    ScriptedPrompts script;

    // Binary mode keeps CR LF and lone LF as given on every platform, which the byte comparisons
    // depend on. The stream is a temporary, closed at the end of its statement, so the file is
    // complete before its path is returned. An existing file is replaced; a folder in the name
    // must exist already.
    QString write(const char* name, const QByteArray& bytes) {
        std::ofstream(*dir / name, std::ios::binary) << bytes.toStdString();
        return qpath(*dir / name);
    }
    QByteArray read(const char* name) {
        return QByteArray::fromStdString(testsupport::readWholeFile(*dir / name));
    }

private slots:
    // The members live through the whole run, so folder, settings and script are made new here;
    // otherwise leftover answers or recorded questions of one test would count in the next.
    void init() {
        dir = std::make_unique<testsupport::TempDir>();
        settings = settings::Settings{};
        script = ScriptedPrompts{};
    }
    // The windows are locals of the tests and already gone here, so none of them outlives the
    // folder its file lies in.
    void cleanup() { dir.reset(); }

    // Detection picks how the text is read; it never takes a conversion away.
    void eachKindOfFileIsDetectedAndEveryConversionOffered() {
        // The encoding used and the one named are separate columns because of the ASCII row: plain
        // ASCII bytes read the same as GBK, so the label says ASCII while the document works as
        // GBK. The UTF-8 row gets its CR back, so that it too is a CR LF file.
        const struct {
            const char* file;
            QByteArray bytes;
            TextEncoding encoding;
            const char* detected;
            QString shown;
        } rows[] = {
            {"big5.txt", kBig5, TextEncoding::Big5, "BIG5", kTraditional},
            {"gbk.txt", kGbk, TextEncoding::Gbk, "GBK", kSimplified},
            {"utf8.txt", kSimplified.toUtf8().replace("\n", "\r\n"), TextEncoding::Utf8, "UTF-8",
             kSimplified},
            {"ascii.txt", "NAME=sword\r\nSIZE=3\r\n", TextEncoding::Gbk, "ASCII",
             QStringLiteral("NAME=sword\nSIZE=3\n")},
            // A short BIG5 text that reads as GBK too (as a rare character and a pinyin letter).
            {"short.txt", "NAME=\xB1\x69\xA8\xA4\r\n", TextEncoding::Big5, "BIG5",
             QStringLiteral("NAME=張角\n")},
        };
        // A new window for each row, so the undo history starts empty and one file's detection
        // cannot carry over to the next.
        for (const auto& row : rows) {
            dialogs::CodeConversionDialog window(settings, script);
            window.show();
            script.openAnswers = {write(row.file, row.bytes)};
            control<QPushButton>(window, "Button5")->click();
            QCOMPARE(window.document().encoding(), row.encoding);
            QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), row.shown);
            // The list must follow the detection, since it is where the user corrects a wrong
            // guess.
            QCOMPARE(control<QComboBox>(window, "ComboCode")->currentText(),
                     editor::encodingName(row.encoding));
            QVERIFY2(
                control<QLabel>(window, "LabelCode")
                    ->text()
                    .contains(QStringLiteral("检测结果：") + QString::fromLatin1(row.detected)),
                qPrintable(control<QLabel>(window, "LabelCode")->text()));
            // Beside the name, the label must say how sure the detection is (可信度).
            QVERIFY(
                control<QLabel>(window, "LabelCode")->text().contains(QStringLiteral("可信度")));
            for (const char* name : {"Button1", "Button2", "Button3", "Button4"}) {
                QVERIFY2(control<QPushButton>(window, name)->isEnabled(), name);
            }
            // Opening a file is not a step: there is nothing before it to go back to.
            QVERIFY(!control<QPushButton>(window, "ButtonUndo")->isEnabled());
            QVERIFY(!control<QPushButton>(window, "ButtonRedo")->isEnabled());
        }
        // The script is shared by the rows, so this one check covers all five openings: none of
        // them showed a message.
        QVERIFY(script.messages.isEmpty());
    }

    void anotherEncodingChosenRereadsTheBytes() {
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        script.openAnswers = {write("gbk.txt", kGbk)};
        control<QPushButton>(window, "Button5")->click();
        // The user says it is BIG5 after all: the same bytes, read as BIG5, a step to undo.
        control<QComboBox>(window, "ComboCode")
            ->setCurrentIndex(
                control<QComboBox>(window, "ComboCode")->findText(QStringLiteral("BIG5")));
        // QComboBox sends activated only when the user picks an entry, not for setCurrentIndex, so
        // the test sends it to make this the user's choice.
        emit control<QComboBox>(window, "ComboCode")
            ->activated(control<QComboBox>(window, "ComboCode")->currentIndex());
        QCOMPARE(window.document().encoding(), TextEncoding::Big5);
        // Rereading changes only what the bytes mean: the text shown differs, the bytes are still
        // those of the file, and so there is no unsaved work.
        QCOMPARE(window.document().bytes(), kGbk);
        QVERIFY(control<QPlainTextEdit>(window, "Memo1")->toPlainText() != kSimplified);
        QVERIFY(!window.hasUnsavedWork());
        // Button1 converts from GBK, but the text is now read as BIG5, so its tooltip must say
        // that it reads the text as GBK first.
        QVERIFY(control<QPushButton>(window, "Button1")
                    ->toolTip()
                    .contains(QStringLiteral("先按 GBK 读取")));
        // The change of reading is a step although it left nothing to save; undoing it brings back
        // the GBK reading and the text with it.
        control<QPushButton>(window, "ButtonUndo")->click();
        QCOMPARE(window.document().encoding(), TextEncoding::Gbk);
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), kSimplified);
    }

    void substitutesAreNamedAndAskedAboutBeforeTheyHappen() {
        // 国 and 们 have no BIG5 form; 王 has.
        const QByteArray gbk = "\xB9\xFA\xCD\xF5\xC3\xC7\xB9\xFA\r\n";
        // Each answer gets its own window and its own question list, so the second round starts
        // from the file again and not from the result of the first.
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            AskingPrompts asking(script, {answer});
            dialogs::CodeConversionDialog window(settings, asking);
            script.openAnswers = {write("in.txt", gbk)};
            control<QPushButton>(window, "Button5")->click();
            control<QPushButton>(window, "Button1")->click();
            QCOMPARE(asking.questions.size(), 1);
            // The count is of places, the list of distinct characters: 国王们国 loses 国 twice and 们
            // once, which makes 3, yet 国 is named only once.
            QVERIFY2(asking.questions[0].contains(QStringLiteral("3 个字符")),
                     qPrintable(asking.questions[0]));
            QVERIFY(asking.questions[0].contains(QStringLiteral("“国”、“们”")));
            // After No the bytes, the encoding and the pane must all be as before; checking one
            // alone would miss a conversion that was half applied.
            if (answer == Answer::No) {
                QCOMPARE(window.document().bytes(), gbk);
                QCOMPARE(window.document().encoding(), TextEncoding::Gbk);
                QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(),
                         QStringLiteral("国王们国\n"));
            } else {
                QCOMPARE(window.document().encoding(), TextEncoding::Big5);
                QCOMPARE(window.document().bytes(), converted(TextConversion::GbkToBig5, gbk));
            }
        }
        // A conversion that keeps every character asks nothing.
        AskingPrompts asking(script);
        dialogs::CodeConversionDialog window(settings, asking);
        script.openAnswers = {write("big5.txt", kBig5)};
        control<QPushButton>(window, "Button5")->click();
        control<QPushButton>(window, "Button2")->click();
        // No answer is scripted here, so a question would be answered No and the text would stay
        // BIG5; the byte check below would then fail as well.
        QVERIFY(asking.questions.isEmpty());
        QCOMPARE(window.document().bytes(), kGbkTraditional);
    }

    void undoBringsBackTheTextBeforeTheLastConversion() {
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        script.openAnswers = {write("big5.txt", kBig5)};
        control<QPushButton>(window, "Button5")->click();
        control<QPushButton>(window, "Button2")->click(); // BIG5 -> GBK
        // Makes sure the conversion took place, since otherwise the undo checks below would pass
        // on a text that never changed.
        QCOMPARE(window.document().bytes(), kGbkTraditional);
        QVERIFY(control<QPushButton>(window, "ButtonUndo")->isEnabled());
        control<QPushButton>(window, "ButtonUndo")->click();
        QCOMPARE(window.document().bytes(), kBig5);
        QCOMPARE(window.document().encoding(), TextEncoding::Big5);
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), kTraditional);
        // One conversion is one step: a single undo empties the history, and the conversion is on
        // offer again.
        QVERIFY(!control<QPushButton>(window, "ButtonUndo")->isEnabled());
        QVERIFY(control<QPushButton>(window, "Button2")->isEnabled());

        // Ctrl+Z in the pane: the same.
        control<QPushButton>(window, "Button2")->click();
        control<QPlainTextEdit>(window, "Memo1")->setFocus();
        // QPlainTextEdit has an undo of its own on this key. Here the key must take back the
        // document's step, so the bytes are checked as well as the text, which looks the same in
        // both encodings.
        QTest::keyClick(control<QPlainTextEdit>(window, "Memo1"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.document().bytes(), kBig5);
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), kTraditional);
        // Saved: the file holds what is shown.
        script.saveAnswers = {qpath(*dir / "out.txt")};
        // The save must write the bytes brought back by the undo, in BIG5, and not those of the
        // GBK step that was taken back.
        control<QPushButton>(window, "Button6")->click();
        QCOMPARE(read("out.txt"), kBig5);
    }

    // The keyboard alone: Tab goes from the pane through every command that applies and back,
    // Shift+Tab the other way, nothing is typed into the text on the way; Esc closes the window.
    void everyControlIsReachedWithTabAndEscCloses() {
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        QApplication::setActiveWindow(&window);
        // Tab moves the focus only in an active window, and without one
        // QApplication::focusWidget() is null, so the key presses below must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* pane = control<QPlainTextEdit>(window, "Memo1");
        // Text set without opening a file counts as unsaved, which the Esc check at the end of
        // this test relies on.
        pane->setPlainText(QStringLiteral("NAME=关羽"));
        pane->setFocus();
        // Nothing to undo or redo in a new window: every other control is a stop.
        const QStringList order{QStringLiteral("Button5"),        QStringLiteral("Button6"),
                                QStringLiteral("Button1"),        QStringLiteral("Button2"),
                                QStringLiteral("Button3"),        QStringLiteral("Button4"),
                                QStringLiteral("ComboCode"),      QStringLiteral("ComboLineEnds"),
                                QStringLiteral("ButtonSaveUtf8"), QStringLiteral("Memo1")};
        QStringList visited;
        // Each key press goes to the widget that has the focus now, so the loop follows the real
        // chain. Ten presses for ten names: nine controls, and the last press must land in the
        // pane again, which shows that the chain is closed.
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
        QTest::keyClick(pane, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ButtonSaveUtf8"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // By default a QPlainTextEdit inserts a tab character on Tab; the unchanged text shows
        // that the pane gives the key away instead.
        QCOMPARE(pane->toPlainText(), QStringLiteral("NAME=关羽"));
        // The typed text is not saved: Esc asks first.
        script.questionAnswers = {Answer::Discard};
        // Sent to the pane, where the focus is, so this also shows that the pane does not keep Esc
        // from the window.
        QTest::keyClick(pane, Qt::Key_Escape);
        QCOMPARE(script.questions.size(), 1);
        QVERIFY(window.isHidden());
    }

    void everyConversionIsUndoneExactly() {
        // BIG5 with a euro sign (two bytes in BIG5, one in GBK) cannot be converted in place;
        // GBK with 国 loses it in BIG5; the forms are not reversible: each keeps the old text.
        const QByteArray withEuro = kBig5 + "\xA3\xE1\r\n";
        const QByteArray withGuo = kGbk + "\xB9\xFA\r\n";
        // These rows use the document without a window, so no question is involved. The last one
        // gives UTF-8 text to a conversion named after GBK: a Unicode text is accepted there too,
        // and its undo must bring back UTF-8 and not GBK.
        const struct {
            QByteArray text;
            TextEncoding encoding;
            TextConversion conversion;
        } rows[] = {
            {kBig5, TextEncoding::Big5, TextConversion::Big5ToGbk},
            {withEuro, TextEncoding::Big5, TextConversion::Big5ToGbk},
            {withGuo, TextEncoding::Gbk, TextConversion::GbkToBig5},
            {kGbkTraditional, TextEncoding::Gbk, TextConversion::TraditionalToSimplified},
            {kSimplified.toUtf8(), TextEncoding::Utf8, TextConversion::SimplifiedToTraditional},
            {kSimplified.toUtf8(), TextEncoding::Utf8, TextConversion::GbkToBig5},
        };
        for (const auto& row : rows) {
            ConversionDocument doc;
            doc.setText(row.text, row.encoding);
            QVERIFY(!doc.canUndo());
            // Lost characters do not stop a conversion here: the row with 国 loses it in BIG5 and
            // still must not come back as Stopped.
            QVERIFY(doc.convert(row.conversion) != editor::ConversionOutcome::Stopped);
            // Without a change in the bytes the comparison after the undo would prove nothing.
            QVERIFY(doc.bytes() != row.text);
            QVERIFY(doc.canUndo());
            doc.undo();
            QCOMPARE(doc.bytes(), row.text);
            QCOMPARE(doc.encoding(), row.encoding);
            // One undo must be enough: the conversion may not leave a second, inner step behind.
            QVERIFY(!doc.canUndo());
        }
    }

    void utf8TextBecomesBig5() {
        AskingPrompts asking(script);
        dialogs::CodeConversionDialog window(settings, asking);
        // The LF of the constant becomes CR LF in the file, so that the result can be compared
        // with kBig5 byte for byte.
        script.openAnswers = {write("utf8.txt", kTraditional.toUtf8().replace("\n", "\r\n"))};
        control<QPushButton>(window, "Button5")->click();
        QCOMPARE(window.document().encoding(), TextEncoding::Utf8);
        // Although Button1 is named GBK → BIG5, UTF-8 text goes through it without a question, as
        // every character here has a BIG5 form and the text is not read as the wrong code page.
        control<QPushButton>(window, "Button1")->click();
        QVERIFY(asking.questions.isEmpty());
        QCOMPARE(window.document().encoding(), TextEncoding::Big5);
        QCOMPARE(window.document().bytes(), kBig5);
    }

    void savedAsUtf8() {
        dialogs::CodeConversionDialog window(settings, script);
        script.openAnswers = {write("big5.txt", kBig5)};
        control<QPushButton>(window, "Button5")->click();
        script.saveAnswers = {qpath(*dir / "out.txt")};
        control<QPushButton>(window, "ButtonSaveUtf8")->click();
        QCOMPARE(read("out.txt"),
                 QStringLiteral("NAME=關羽\r\nDESC=此物為上古名匠所鑄\r\n").toUtf8());
        QCOMPARE(window.document().bytes(), kBig5); // the text itself stays BIG5
        // Beside the file, not over it, and the dialog says how it saves.
        QCOMPARE(script.lastSaveProposal, qpath(*dir / "big5-UTF-8.txt"));
        QCOMPARE(script.dialogTitles.last(), QStringLiteral("以UTF-8另存为"));
    }

    void whileAJobRunsEveryCommandWaits() {
        QByteArray big;
        // Whole copies only, so no character or line is cut at the end. kGbk is 36 bytes long, so
        // the loop stops after 87382 copies, at 3145752 bytes, just past 3 MB (3145728).
        while (big.size() < (3 << 20)) {
            big += kGbk;
        }
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        // Two answers are queued but only the first may be used. The second is the trap: if a
        // click during the job opened a file, the queue would be empty afterwards.
        script.openAnswers = {write("big.txt", big), write("small.txt", "abc\r\n")};
        control<QPushButton>(window, "Button5")->click();
        QStringList disabled;
        bool sawRunning = false;
        // Queued before the click, because click() returns only when the job is over. The timer
        // can fire in between only if the window handles events while it works, which sawRunning
        // proves. Nothing is checked inside the callback; it only collects, and the checks follow
        // after the job.
        QTimer::singleShot(0, &window, [&] {
            sawRunning = true;
            for (QWidget* w :
                 std::initializer_list<QWidget*>{control<QPushButton>(window, "Button1"),
                                                 control<QPushButton>(window, "Button2"),
                                                 control<QPushButton>(window, "Button3"),
                                                 control<QPushButton>(window, "Button4"),
                                                 control<QPushButton>(window, "Button5"),
                                                 control<QPushButton>(window, "Button6"),
                                                 control<QPushButton>(window, "ButtonUndo"),
                                                 control<QPushButton>(window, "ButtonSaveUtf8"),
                                                 control<QComboBox>(window, "ComboCode")}) {
                if (!w->isEnabled()) {
                    disabled.append(w->objectName());
                }
            }
            // QPushButton::click() does nothing on a disabled button, so this has an effect only
            // if the open command was left enabled.
            control<QPushButton>(window, "Button5")->click(); // would open small.txt: it must not
        });
        control<QPushButton>(window, "Button3")
            ->click(); // 繁 → 简 on 3 MB: long enough to be seen running
        QVERIFY(sawRunning);
        // All nine widgets listed in the callback must have been disabled; on a failure the names
        // collected tell which were.
        QCOMPARE(disabled.size(), 9);
        QCOMPARE(script.openAnswers.size(), 1); // small.txt was never asked for
        QCOMPARE(window.document().bytes(),
                 converted(TextConversion::TraditionalToSimplified, big));
        QVERIFY(control<QPushButton>(window, "Button5")->isEnabled());
        // The save target still belongs to the text shown.
        script.saveAnswers = {QString()};
        control<QPushButton>(window, "Button6")->click();
        QCOMPARE(script.lastSaveProposal, qpath(*dir / "big.txt"));
    }

    void piecesOnEveryCoreGiveWhatOneThreadGives() {
        // Lines of traditional text with phrases; several pieces of the form conversion.
        QByteArray text;
        // Made of words that test phrases and not just single characters: 后 in 皇后 is the same in
        // both forms, while 後 in 後面 is not.
        const QByteArray gbkLine = QByteArray::fromStdString(
            encoding::encode(encoding::CodePage::Gbk, u"頭髮與皇后，為了國家；後面的乾燥\r\n")
                .bytes);
        // The text is made of whole lines, so its size divides evenly by that of one line, which
        // the last check needs. A line has 16 two-byte characters and CR LF, 34 bytes, so 30841
        // lines give 1048594 bytes, just over 1 MB (1048576).
        while (text.size() < (1 << 20)) {
            text += gbkLine;
        }
        for (const TextConversion c :
             {TextConversion::TraditionalToSimplified, TextConversion::SimplifiedToTraditional,
              TextConversion::GbkToBig5}) {
            QByteArray results[2];
            for (const int threads : {1, 4}) {
                // The thread count is static and so holds for every document, which is why it is
                // set before each one converts.
                ConversionDocument::setConversionThreads(threads);
                ConversionDocument doc;
                doc.setText(text, TextEncoding::Gbk);
                QVERIFY(doc.convert(c) != editor::ConversionOutcome::Stopped);
                // One thread's result goes to slot 0 and that of four threads to slot 1, to be
                // compared after both runs.
                results[threads == 1 ? 0 : 1] = doc.bytes();
            }
            QCOMPARE(results[0], results[1]);
        }
        // The setting outlives the loop, which leaves it at 4; it is set to 0 for the run below
        // and for the tests that follow.
        ConversionDocument::setConversionThreads(0);
        ConversionDocument doc;
        doc.setText(text, TextEncoding::Gbk);
        QVERIFY(doc.convert(TextConversion::TraditionalToSimplified) !=
                editor::ConversionOutcome::Stopped);
        // A single line is converted and then repeated, so the expected text never met a border
        // between pieces. If a border split a character or a phrase, or a piece came back out of
        // order, the whole text would differ from it.
        QCOMPARE(doc.bytes(), converted(TextConversion::TraditionalToSimplified, gbkLine)
                                  .repeated(text.size() / gbkLine.size()));
    }

    // Esc and the close button on a conversion not saved: 保存 writes the file and closes, 放弃
    // closes, 取消 (or a cancelled save dialog) keeps the window and the text. Nothing unsaved
    // closes without a question.
    void closingWithUnsavedWorkAsks() {
        // An answer of Save with saveChosen false is the user who says 保存 and then cancels the
        // file dialog: nothing is written and the window stays. onDisk is what tells the rows that
        // write from those that must not.
        const struct {
            const char* what;
            bool converted;
            bool byEsc;
            QList<Answer> answers;
            bool saveChosen;
            bool closed;
            QByteArray onDisk; // out.txt afterwards; empty when not written
        } rows[] = {
            {"save, Esc", true, true, {Answer::Save}, true, true, kGbkTraditional},
            {"save, close button", true, false, {Answer::Save}, true, true, kGbkTraditional},
            {"save dialog cancelled", true, true, {Answer::Save}, false, false, {}},
            {"discard, Esc", true, true, {Answer::Discard}, false, true, {}},
            {"discard, close button", true, false, {Answer::Discard}, false, true, {}},
            {"cancel, Esc", true, true, {Answer::Cancel}, false, false, {}},
            {"cancel, close button", true, false, {Answer::Cancel}, false, false, {}},
            {"nothing unsaved", false, true, {}, false, true, {}},
        };
        for (const auto& row : rows) {
            const QString trace = QString::fromLatin1(row.what);
            // The number of questions is checked for each row, so those recorded by the row before
            // must go.
            script = ScriptedPrompts{};
            // A file left by an earlier row would make the later rows look as if they had saved.
            // Removing a file that is not there is no error.
            std::filesystem::remove(*dir / "out.txt");
            dialogs::CodeConversionDialog window(settings, script);
            window.show();
            script.openAnswers = {write("big5.txt", kBig5)};
            control<QPushButton>(window, "Button5")->click();
            if (row.converted) {
                control<QPushButton>(window, "Button2")->click(); // BIG5 -> GBK
            }
            script.questionAnswers = row.answers;
            // In the rows that never reach the save dialog this answer stays unused.
            script.saveAnswers = {row.saveChosen ? qpath(*dir / "out.txt") : QString()};
            if (row.byEsc) {
                QTest::keyClick(control<QPlainTextEdit>(window, "Memo1"), Qt::Key_Escape);
            } else {
                // close() takes the same way as the close button of the window frame, through the
                // close event.
                window.close();
            }
            // Exactly one question after a conversion: a second would mean that the closing was
            // handled twice, for instance once for Esc and once for the close event.
            QVERIFY2(script.questions.size() == (row.converted ? 1 : 0), qPrintable(trace));
            if (row.converted) {
                // The choices offered are compared too, with their order, because a scripted
                // answer would be given even if the window did not offer it.
                QVERIFY2(script.questions[0].answers ==
                             (QList<Answer>{Answer::Save, Answer::Discard, Answer::Cancel}),
                         qPrintable(trace));
                QVERIFY2(script.questions[0].text.contains(QStringLiteral("big5.txt")),
                         qPrintable(script.questions[0].text));
            }
            QVERIFY2(window.isHidden() == row.closed, qPrintable(trace));
            QVERIFY2(QFile::exists(qpath(*dir / "out.txt")) == !row.onDisk.isEmpty(),
                     qPrintable(trace));
            if (!row.onDisk.isEmpty()) {
                QCOMPARE(read("out.txt"), row.onDisk);
            }
            QCOMPARE(read("big5.txt"), kBig5); // the opened file is written only when chosen
            // Only converted rows stay open, so the expected bytes are the GBK ones. The pane
            // shows the same text as before, since the conversion changed the page and not the
            // forms.
            if (!row.closed) {
                QCOMPARE(window.document().bytes(), kGbkTraditional);
                QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), kTraditional);
                QVERIFY(window.hasUnsavedWork());
            }
        }
    }

    // A file's own line ends come back byte for byte after a conversion; others are written only
    // when chosen.
    void aFileKeepsItsLineEndsUnlessOthersAreChosen() {
        // replace() changes the array it is called on, so each variant starts from a copy of the
        // constant.
        const QByteArray lf = QByteArray(kBig5).replace("\r\n", "\n");
        const QByteArray gbkLf = QByteArray(kGbkTraditional).replace("\r\n", "\n");
        // Only the first line end is followed by DESC, so the first line ends in LF and the last
        // keeps CR LF, which makes the file mixed.
        const QByteArray mixed = QByteArray(kBig5).replace("\r\nDESC", "\nDESC");
        const QByteArray gbkMixed = QByteArray(kGbkTraditional).replace("\r\nDESC", "\nDESC");
        const struct {
            const char* what;
            QByteArray file;
            QString shownEnding;
            QString chosen; // empty: keep
            QByteArray saved;
        } rows[] = {
            {"LF", lf, QStringLiteral("LF（Linux）"), {}, gbkLf},
            {"CR LF", kBig5, QStringLiteral("CR LF（Windows）"), {}, kGbkTraditional},
            {"mixed", mixed, QStringLiteral("混合（保持原样）"), {}, gbkMixed},
            {"LF made CR LF", lf, QStringLiteral("LF（Linux）"), QStringLiteral("CR LF（Windows）"),
             kGbkTraditional},
            {"CR LF made LF", kBig5, QStringLiteral("CR LF（Windows）"),
             QStringLiteral("LF（Linux）"), gbkLf},
        };
        for (const auto& row : rows) {
            const QString trace = QString::fromLatin1(row.what);
            dialogs::CodeConversionDialog window(settings, script);
            script.openAnswers = {write("in.txt", row.file)};
            control<QPushButton>(window, "Button5")->click();
            auto* endings = control<QComboBox>(window, "ComboLineEnds");
            QVERIFY2(endings->currentText() == row.shownEnding, qPrintable(trace));
            QVERIFY(!endings->accessibleName().isEmpty());
            // The pane looks the same in every row: line ends are invisible in it, so the list is
            // where the user sees them.
            QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), kTraditional);
            control<QPushButton>(window, "Button2")->click();
            // Chosen after the conversion, so the new line ends must reach the converted bytes:
            // the LF file, made GBK and then CR LF, ends up equal to kGbkTraditional.
            if (!row.chosen.isEmpty()) {
                endings->setCurrentIndex(endings->findText(row.chosen));
                // As with a pick by the user, activated must be sent, because setCurrentIndex does
                // not send it.
                emit endings->activated(endings->currentIndex());
            }
            script.saveAnswers = {qpath(*dir / "out.txt")};
            control<QPushButton>(window, "Button6")->click();
            // out.txt is written again by each row, so the comparison must come before the next
            // one.
            QVERIFY2(read("out.txt") == row.saved, qPrintable(trace));
            QVERIFY(!window.hasUnsavedWork());
        }
    }

    // The caption names the window and its file and marks unsaved work; a save says where it
    // wrote and makes the saved file the window's.
    void theCaptionNamesTheFileAndASaveSaysWhere() {
        dialogs::CodeConversionDialog window(settings, script);
        // [*] is Qt's placeholder for the mark of a changed window. windowTitle() returns it as it
        // stands, so the mark itself is checked through isWindowModified().
        QCOMPARE(window.windowTitle(), QStringLiteral("内码转换[*]"));
        script.openAnswers = {write("a.txt", kBig5)};
        control<QPushButton>(window, "Button5")->click();
        QCOMPARE(window.windowTitle(), QStringLiteral("内码转换 — a.txt[*]"));
        QVERIFY(!window.isWindowModified());
        control<QPushButton>(window, "Button2")->click();
        QVERIFY(window.isWindowModified());
        QVERIFY(
            control<QLabel>(window, "LabelStatus")->text().contains(QStringLiteral("BIG5 → GBK")));
        // Saved under another name than the opened one, so that the caption shows whether the
        // window has moved on to b.txt.
        script.saveAnswers = {qpath(*dir / "b.txt")};
        control<QPushButton>(window, "Button6")->click();
        QCOMPARE(window.windowTitle(), QStringLiteral("内码转换 — b.txt[*]"));
        QVERIFY(!window.isWindowModified());
        // The message shows the path in the platform's own style, with backslashes on Windows, so
        // the expected path is brought to the same style.
        QCOMPARE(control<QLabel>(window, "LabelStatus")->text(),
                 QStringLiteral("已保存到 ") + QDir::toNativeSeparators(qpath(*dir / "b.txt")));
        QCOMPARE(read("b.txt"), kGbkTraditional);
        // Typing marks the caption at once.
        QTest::keyClick(control<QPlainTextEdit>(window, "Memo1"), Qt::Key_X);
        QVERIFY(window.isWindowModified());
    }

    // Ctrl+O opens a file, Ctrl+S saves it; the file dialogs start in the main window's folder
    // until a file is open, then in that file's folder, and the main window's is left as it was.
    void ctrlOOpensAndDialogsStartInTheFilesFolder() {
        // Must exist before write() puts a file in it, since opening a stream does not create
        // folders.
        std::filesystem::create_directory(*dir / "sub");
        const QString mainFolder = qpath(dir->path());
        script.setStartFolder(mainFolder);
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The first file lies in the subfolder and the second outside it, so the folder of the
        // open file and the main window's folder can be told apart.
        script.openAnswers = {write("sub/a.txt", kBig5), write("gbk.txt", kGbk)};
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(window.filePath(), qpath(*dir / "sub/a.txt"));
        QCOMPARE(window.document().bytes(), kBig5);
        control<QPushButton>(window, "Button2")->click();
        // Saved over the opened file, which clears the unsaved work; the second Ctrl+O would
        // otherwise ask first.
        script.saveAnswers = {qpath(*dir / "sub/a.txt")};
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read("sub/a.txt"), kGbkTraditional);
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(window.filePath(), qpath(*dir / "gbk.txt"));
        const QString sub = qpath(*dir / "sub");
        // One folder for each dialog, in order: the first open starts in the main window's folder,
        // while the save and the second open start in sub, as sub/a.txt is the open file by then.
        QCOMPARE(script.dialogFolders, (QStringList{mainFolder, sub, sub}));
        // The window keeps its folder to itself: had it written it back to the shared prompts, the
        // main window's next dialog would start in sub.
        QCOMPARE(script.startFolder(), mainFolder);
        QVERIFY(script.questions.isEmpty()); // saved before the second file: nothing to ask
    }

    // Each conversion button says what it converts, and when it reads the text in another
    // encoding than the one it is read in now, says that too.
    void tooltipsSayWhatEachButtonConvertsAndHowItReads() {
        // The undo and redo rows are disabled buttons: their tooltips must still say what they do
        // and why they cannot do it now.
        const struct {
            const char* file;
            QByteArray bytes;
            const char* button;
            bool enabled;
            QString what;
            QString note; // empty when none is expected
        } rows[] = {
            {"big5.txt", kBig5, "Button2", true, QStringLiteral("BIG5 → GBK"), {}},
            {"big5.txt", kBig5, "Button1", true, QStringLiteral("GBK → BIG5"),
             QStringLiteral("文本现在按 BIG5 读取：这个转换先按 GBK 读取它")},
            {"big5.txt", kBig5, "Button3", true, QStringLiteral("繁 → 简"),
             QStringLiteral("BIG5 文本转换后为 GBK 编码")},
            {"big5.txt", kBig5, "Button4", true, QStringLiteral("简 → 繁"),
             QStringLiteral("BIG5 文本转换后为 GBK 编码")},
            {"big5.txt", kBig5, "ButtonUndo", false, QStringLiteral("撤销上一步"),
             QStringLiteral("没有可以撤销的步骤")},
            {"big5.txt", kBig5, "ButtonRedo", false, QStringLiteral("重做撤销的一步"),
             QStringLiteral("没有可以重做的步骤")},
            {"gbk.txt", kGbk, "Button2", true, QStringLiteral("BIG5 → GBK"),
             QStringLiteral("文本现在按 GBK 读取：这个转换先按 BIG5 读取它")},
            {"gbk.txt", kGbk, "Button3", true, QStringLiteral("繁 → 简"), {}},
        };
        for (const auto& row : rows) {
            dialogs::CodeConversionDialog window(settings, script);
            script.openAnswers = {write(row.file, row.bytes)};
            control<QPushButton>(window, "Button5")->click();
            const auto* b = control<QPushButton>(window, row.button);
            const QString tip = b->toolTip();
            QVERIFY2(b->isEnabled() == row.enabled, row.button);
            QVERIFY2(tip.startsWith(row.what), qPrintable(tip));
            // Where no note is expected, the tooltip may not speak of reading (读取) at all. An
            // empty note alone would pass any text, as every string contains the empty one.
            QVERIFY2(row.note.isEmpty() ? !tip.contains(QStringLiteral("读取"))
                                        : tip.contains(row.note),
                     qPrintable(tip));
        }
    }

    // Two conversions, undone and redone one step at a time; the file saved after is what the
    // pane shows.
    void everyStepIsUndoneAndRedone() {
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        script.openAnswers = {write("big5.txt", kBig5)};
        control<QPushButton>(window, "Button5")->click();
        control<QPushButton>(window, "Button2")->click(); // BIG5 → GBK
        control<QPushButton>(window, "Button3")->click(); // 繁 → 简
        // The two steps together turn the traditional BIG5 text into the simplified GBK one: first
        // the page changes, then the forms.
        QCOMPARE(window.document().bytes(), kGbk);
        QVERIFY(window.isWindowModified());
        // Each row starts where the one before ended, so the order matters. The first undo goes
        // from simplified back to traditional, the second only from GBK to BIG5, with the same
        // text shown. At that point the bytes are those of the file, so the mark goes away, and it
        // returns with the first redo.
        const struct {
            const char* button;
            QByteArray bytes;
            QString shown;
            bool modified;
        } steps[] = {
            {"ButtonUndo", kGbkTraditional, kTraditional, true},
            {"ButtonUndo", kBig5, kTraditional, false},
            {"ButtonRedo", kGbkTraditional, kTraditional, true},
            {"ButtonRedo", kGbk, kSimplified, true},
        };
        for (const auto& step : steps) {
            control<QPushButton>(window, step.button)->click();
            QCOMPARE(window.document().bytes(), step.bytes);
            QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), step.shown);
            QCOMPARE(window.isWindowModified(), step.modified);
        }
        // Both steps are redone, so none is left to redo, and the two key presses below have two
        // steps to take back.
        QVERIFY(!control<QPushButton>(window, "ButtonRedo")->isEnabled());
        // Ctrl+Z twice in the pane: back to the file as it was opened.
        control<QPlainTextEdit>(window, "Memo1")->setFocus();
        QTest::keyClick(control<QPlainTextEdit>(window, "Memo1"), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(control<QPlainTextEdit>(window, "Memo1"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.document().bytes(), kBig5);
        QVERIFY(!window.hasUnsavedWork());
        script.saveAnswers = {qpath(*dir / "out.txt")};
        control<QPushButton>(window, "Button6")->click();
        QCOMPARE(read("out.txt"), kBig5);
        // The title names the encoding the save will write, which after the undos is BIG5 again.
        QCOMPARE(script.dialogTitles.last(), QStringLiteral("以BIG5另存为"));
    }

    // 否 to the question about lost characters leaves the text and its steps as they were.
    void decliningTheLossKeepsTheSteps() {
        // 國王们国 -> 国王们国 (繁 → 简); to BIG5, 国 and 们 would be lost.
        const QByteArray mixed = "\x87\xF8\xCD\xF5\xC3\xC7\xB9\xFA\r\n";
        // Only the first character differs from mixed: 國 has become 国, the same two bytes as the
        // last character.
        const QByteArray simplified = "\xB9\xFA\xCD\xF5\xC3\xC7\xB9\xFA\r\n";
        AskingPrompts asking(script, {Answer::No});
        dialogs::CodeConversionDialog window(settings, asking);
        script.openAnswers = {write("in.txt", mixed)};
        control<QPushButton>(window, "Button5")->click();
        control<QPushButton>(window, "Button3")->click(); // 繁 → 简
        QCOMPARE(window.document().bytes(), simplified);
        // All of 国, 们 and 国 would be lost, so the question comes up and the scripted No is used.
        control<QPushButton>(window, "Button1")->click(); // GBK → BIG5, declined
        QCOMPARE(asking.questions.size(), 1);
        // Compared with the simplified text, not with the file: declining must take back only the
        // conversion asked about, not the step before it.
        QCOMPARE(window.document().bytes(), simplified);
        QCOMPARE(window.document().encoding(), TextEncoding::Gbk);
        QVERIFY(control<QPushButton>(window, "ButtonUndo")->isEnabled());
        // One undo leads straight to the opened bytes, so the declined conversion left no step of
        // its own in between.
        control<QPushButton>(window, "ButtonUndo")->click();
        QCOMPARE(window.document().bytes(), mixed);
        QVERIFY(!window.hasUnsavedWork());
    }

    // A conversion that finds nothing to change changes nothing: no step, no mark, and it says
    // so.
    void aConversionThatChangesNothingLeavesTheFileUnmarked() {
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        script.openAnswers = {write("gbk.txt", kGbk)};
        control<QPushButton>(window, "Button5")->click();
        control<QPushButton>(window, "Button3")->click(); // 繁 → 简 on simplified text
        // The text has no traditional forms, so the result equals the input. Recording it as a
        // step would give the user an undo that does nothing and a question on closing about work
        // that does not exist.
        QCOMPARE(window.document().bytes(), kGbk);
        QVERIFY(!window.hasUnsavedWork());
        QVERIFY(!window.isWindowModified());
        QVERIFY(!control<QPushButton>(window, "ButtonUndo")->isEnabled());
        QVERIFY2(control<QLabel>(window, "LabelStatus")
                     ->text()
                     .contains(QStringLiteral("没有需要转换的字符")),
                 qPrintable(control<QLabel>(window, "LabelStatus")->text()));
    }

    // The text read in another encoding than the conversion converts from: it asks, and 是
    // converts the bytes as the conversion names them; 否 leaves them.
    void aConversionAgainstTheReadingAsksAndConverts() {
        // Short enough to be valid in both encodings, which is what makes a wrong reading by the
        // user possible at all.
        const QByteArray shortBig5 = "NAME=\xB1\x69\xA8\xA4\r\n"; // 張角
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            AskingPrompts asking(script, {answer});
            dialogs::CodeConversionDialog window(settings, asking);
            script.openAnswers = {write("short.txt", shortBig5)};
            control<QPushButton>(window, "Button5")->click();
            auto* list = control<QComboBox>(window, "ComboCode");
            list->setCurrentIndex(list->findText(QStringLiteral("GBK")));
            // Puts the text into the wrong reading on purpose: it was detected as BIG5 and is now
            // read as GBK, while the conversion below starts from BIG5.
            emit list->activated(list->currentIndex());
            control<QPushButton>(window, "Button2")->click(); // BIG5 → GBK
            QCOMPARE(asking.questions.size(), 1);
            QVERIFY2(asking.questions[0].contains(QStringLiteral("按 BIG5 读取")),
                     qPrintable(asking.questions[0]));
            // Yes must convert from the original bytes, B1 69 A8 A4 read as BIG5, which gives 張角
            // in GBK as 8F 88 BD C7. Going through the wrong GBK reading would give other
            // characters.
            QCOMPARE(window.document().bytes(),
                     answer == Answer::Yes ? QByteArray("NAME=\x8F\x88\xBD\xC7\r\n") : shortBig5);
            // GBK after both answers, for different reasons: with No it is the reading the user
            // chose, with Yes it is what the conversion made.
            QCOMPARE(window.document().encoding(), TextEncoding::Gbk);
            // After No the bytes are still those on disk, so the changed reading alone is not
            // unsaved work.
            QCOMPARE(window.hasUnsavedWork(), answer == Answer::Yes);
        }
    }

    // The open dialog says what it opens; a text without a file is proposed a name of its own.
    void fileDialogsSayWhatTheyChoose() {
        dialogs::CodeConversionDialog window(settings, script);
        // No answer is scripted, so the dialog is cancelled, but its title has been recorded by
        // then.
        control<QPushButton>(window, "Button5")->click(); // cancelled
        QCOMPARE(script.dialogTitles.last(), QStringLiteral("打开要转换的文本文件"));
        control<QPlainTextEdit>(window, "Memo1")->setPlainText(QStringLiteral("NAME=关羽"));
        control<QPushButton>(window, "Button6")->click(); // cancelled
        // A window with no file opened saves as GBK, so that is the encoding named in the title.
        QCOMPARE(script.dialogTitles.last(), QStringLiteral("以GBK另存为"));
        // Without an open file there is no name to build on, so a fixed one is proposed.
        QCOMPARE(script.lastSaveProposal, QStringLiteral("转换结果.txt"));
    }

    // A text file dropped on the pane opens after the question about unsaved work.
    void aDroppedFileOpensAfterTheUnsavedQuestion() {
        dialogs::CodeConversionDialog window(settings, script);
        window.show();
        script.openAnswers = {write("big5.txt", kBig5)};
        control<QPushButton>(window, "Button5")->click();
        control<QPushButton>(window, "Button2")->click();
        QMimeData data;
        // The path comes with the drop and not from a dialog, so nothing is added to openAnswers
        // for it.
        data.setUrls({QUrl::fromLocalFile(write("gbk.txt", kGbk))});
        const auto drop = [&] {
            // A scroll area such as QPlainTextEdit gets its drag and drop events through its
            // viewport, so they are sent there and not to the pane itself.
            QWidget* viewport = control<QPlainTextEdit>(window, "Memo1")->viewport();
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            // Qt delivers a drop only after the drag was accepted on entering, so this is part of
            // what makes a real drop work.
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
            // Delivers what was posted during the drop, so that an opening put off until after the
            // event is done before the checks.
            QCoreApplication::sendPostedEvents();
        };
        script.questionAnswers = {Answer::Cancel};
        drop();
        // The count goes on over both drops: 1 after the cancelled one, 2 after the second, so
        // each drop asks once.
        QCOMPARE(script.questions.size(), 1);
        QCOMPARE(window.document().bytes(), kGbkTraditional);
        script.questionAnswers = {Answer::Discard};
        drop();
        QCOMPARE(script.questions.size(), 2);
        // The dropped file becomes the window's own, as if it had been opened through the dialog.
        QCOMPARE(window.filePath(), qpath(*dir / "gbk.txt"));
        QCOMPARE(control<QPlainTextEdit>(window, "Memo1")->toPlainText(), kSimplified);
    }
};

// Makes the QApplication that the windows need and runs the slots in the order they are declared.
// The class is declared in a source file, so the moc output for its Q_OBJECT has to be included
// below.
QTEST_MAIN(ConversionWindowTest)
#include "ConversionWindowTest.moc"
