// What only the main window does with the session: the unsaved-changes question, the reload
// question, the [*] title, lists that show the record actually loaded, the length of what the
// editor holds, exact captions and accessible texts, the program's icon.
#include "FixturePack.h"
#include "MainWindow.h"
#include "OpenPack.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "VelmoApplication.h"
#include "WindowTestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <memory>

using namespace velmo::settings;
using namespace velmo::shell;
using Answer = velmo::ui::Prompts::Answer;

namespace {

QString accessibleName(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

} // namespace

class SessionViewTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    std::string pack() const { return testsupport::readWholeFile(packPath()); }

    // Loads item n and edits its name; the edit keeps the record's length.
    void loadAndEdit(MainWindow& form, int n, const QString& from, const QString& to) {
        choose(ComboBox1(form), n);
        QString text = Memo1(form)->toPlainText();
        QVERIFY(text.contains(from));
        text.replace(from, to);
        Memo1(form)->setPlainText(text);
    }
private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The editor that a restored pack leaves empty holds 0 bytes; its first text is measured.
    void theLengthFollowsTheEditorFromItsFirstCharacter() {
        std::ofstream(*dir / "velmo.ini") << "[path]\npath=" << packPath().string()
                                          << "\n[wuping]\ndwaddr=" << fixture.layout.item.offset
                                          << "\ndwsize=" << fixture.layout.item.size << "\n";
        auto form = startWindow();
        QVERIFY(form->packRecordMode());
        QCOMPARE(Label2(*form)->text(), QStringLiteral("当前长度：0"));
        Memo1(*form)->setPlainText(QStringLiteral("剑")); // not in BIG5
        QCOMPARE(form->unheldCharacterCount(), 1);
        QVERIFY(Label2(*form)->text() != QStringLiteral("当前长度：0"));
    }

    // The window shows the program's icon once it is up.
    void theWindowHasTheProgramIcon() {
        auto form = startWindow();
        const QImage icon =
            QIcon(QStringLiteral(":/velmo/org.velmo.Velmo.svg")).pixmap(32, 32).toImage();
        QTRY_VERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->windowIcon().pixmap(32, 32).toImage(), icon);
    }

    void anEditMarksTheTitle() {
        auto form = startWithPack();
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("Qelvar2资料包修改程序"));
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        QVERIFY(form->isWindowModified());
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("Qelvar2资料包修改程序*"));
        Bsave(*form)->click();
        QVERIFY(!form->isWindowModified());
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("Qelvar2资料包修改程序"));
    }

    void switchingRecordAsksAboutUnsavedChanges_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("itemOneShown");
        QTest::addColumn<bool>("packSaved");
        QTest::newRow("保存") << Answer::Save << true << true;
        QTest::newRow("放弃") << Answer::Discard << true << false;
        QTest::newRow("取消") << Answer::Cancel << false << false;
    }
    void switchingRecordAsksAboutUnsavedChanges() {
        QFETCH(Answer, answer);
        QFETCH(bool, itemOneShown);
        QFETCH(bool, packSaved);
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const QString edited = Memo1(*form)->toPlainText();
        prompts.questionAnswers = {answer};
        choose(ComboBox1(*form), 1);
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("提示"));
        QCOMPARE(prompts.questions[0].answers,
                 (QList<Answer>{Answer::Save, Answer::Discard, Answer::Cancel}));
        QCOMPARE(ComboBox1(*form)->currentIndex(), itemOneShown ? 1 : 0);
        QCOMPARE(Memo1(*form)->toPlainText().contains(QStringLiteral("方天畫戟")), itemOneShown);
        if (!itemOneShown) {
            QCOMPARE(Memo1(*form)->toPlainText(), edited);
            QVERIFY(form->isWindowModified());
        }
        QVERIFY(pack() ==
                (packSaved ? packWithItemRecord(0, velmo::fixture::itemRecord(1, u"青龍偃月劍", 0))
                           : original));
    }

    void everyWayToLeaveTheEditAsks() {
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const QString edited = Memo1(*form)->toPlainText();
        // Another period, another pack, an INI file, the same record again, closing: each asks,
        // and a cancelled question leaves the edit where it is.
        choose(ComboBox3(*form), 2);
        QCOMPARE(ComboBox3(*form)->currentIndex(), -1);
        prompts.openAnswers = {qpath(packPath())};
        Bopenpak(*form)->click();
        prompts.openAnswers = {qpath(*dir / "a.ini")};
        Bopenini(*form)->click();
        choose(ComboBox1(*form), 0);
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(prompts.questions.size(), 5);
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        QCOMPARE(ComboBox1(*form)->currentIndex(), 0);
        QVERIFY(pack() == original);

        // Discarding on choosing the same record reloads it as the pack holds it.
        prompts.questionAnswers = {Answer::Discard};
        choose(ComboBox1(*form), 0);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("偃月刀")));
        QVERIFY(!form->isWindowModified());
        // Unchanged text asks nothing, also on closing.
        QVERIFY(form->close());
        QCOMPARE(prompts.questions.size(), 6);
    }

    void choosingAPeriodAlwaysReadsIt() {
        auto form = startWithPack();
        choose(ComboBox3(*form), 1);
        choose(ComboBox2(*form), 0);
        QCOMPARE(form->messagePanelText(), QString());
        choose(ComboBox3(*form), 1);
        QCOMPARE(form->messagePanelText(), QStringLiteral("数据读取成功"));
        QCOMPARE(ComboBox2(*form)->count(), static_cast<int>(fixture.periodNames[1].size()));
        QVERIFY(prompts.questions.isEmpty());
    }

    void typedTextChoosesNothing() {
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const QString edited = Memo1(*form)->toPlainText();
        QComboBox* items = ComboBox1(*form);
        items->setFocus();
        items->lineEdit()->selectAll();
        items->lineEdit()->setText(QStringLiteral("倚天劍")); // the name of item 3
        QTest::keyClick(items->lineEdit(), Qt::Key_Return);
        Memo1(*form)->setFocus();
        QCOMPARE(Memo1(*form)->toPlainText(), edited);
        QCOMPARE(form->session().record()->entry, 0u);
        QVERIFY(prompts.questions.isEmpty());
    }

    void aFailedLoadLeavesTheListOnTheShownRecord() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 1);
        const QString text = Memo1(*form)->toPlainText();
        const QString length = Label1(*form)->text();
        {
            velmo::pack::OpenPack other =
                velmo::pack::OpenPack::open(packPath(), velmo::pack::Access::ReadWrite);
            choose(ComboBox1(*form), 4);
        }
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(ComboBox1(*form)->currentIndex(), 1);
        QCOMPARE(Memo1(*form)->toPlainText(), text);
        QCOMPARE(Label1(*form)->text(), length);
    }

    void aRecordChangedElsewhereIsOfferedForReloading() {
        auto form = startWithPack();
        loadAndEdit(*form, 0, QStringLiteral("偃月刀"), QStringLiteral("偃月劍"));
        const std::string theirs = velmo::fixture::itemRecord(1, u"冷艷鋸", 0);
        testsupport::writeFileBytes(packPath(), fixture.itemStarts[0], theirs);
        const std::string changed = pack();
        prompts.questionAnswers = {Answer::Reload};
        Bsave(*form)->click();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(prompts.questions[0].caption, QStringLiteral("错误"));
        QCOMPARE(prompts.questions[0].answers, (QList<Answer>{Answer::Reload, Answer::Cancel}));
        QVERIFY(prompts.questions[0].text.contains(qpath(packPath())));
        QVERIFY(pack() == changed);
        QVERIFY(Memo1(*form)->toPlainText().contains(QStringLiteral("冷艷鋸")));
        QVERIFY(!form->isWindowModified());
    }

    void captionsAreExactlyTheirOwn() {
        // The platform appends a display name to every caption; there is none.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        Memo1(*form)->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo1(*form), QStringLiteral("x"));
        Bsave(*form)->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].caption, QStringLiteral("错误"));
    }

    void theDesktopQuestionOffersItsAnswersByName() {
        velmo::ui::DesktopPrompts desktop;
        QStringList buttons;
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            QAbstractButton* discard = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                if (b->text() == QStringLiteral("放弃")) {
                    discard = b;
                }
            }
            QVERIFY(discard != nullptr);
            discard->click();
        });
        const Answer answer = desktop.question(nullptr, QStringLiteral("提示"), QStringLiteral("?"),
                                               {Answer::Save, Answer::Discard, Answer::Cancel});
        QCOMPARE(answer, Answer::Discard);
        QCOMPARE(caption, QStringLiteral("提示"));
        buttons.sort();
        QStringList expected{QStringLiteral("保存"), QStringLiteral("放弃"),
                             QStringLiteral("取消")};
        expected.sort();
        QCOMPARE(buttons, expected);
    }

    void labelsAndTheMessagePanelReadTheirCurrentText() {
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        auto* panel = form->findChild<QLabel*>(QStringLiteral("MessagePanel"));
        choose(ComboBox3(*form), 0);
        QCOMPARE(panel->text(), QStringLiteral("数据读取成功"));
        for (QLabel* label : {Label1(*form), Label2(*form), panel}) {
            QVERIFY(!label->text().isEmpty());
            QCOMPARE(accessibleName(label), label->text());
        }
        QVERIFY(Label2(*form)->text().startsWith(QStringLiteral("当前长度：")));
        QCOMPARE(accessibleName(Bsave(*form)), QStringLiteral("保存修改按钮"));
        // A list's accessible value is its entry; its name says which list it is.
        QCOMPARE(ComboBox1(*form)->accessibleName(), QStringLiteral("物品列表"));
        QCOMPARE(ComboBox3(*form)->accessibleName(), QStringLiteral("时期列表"));
    }
};

int main(int argc, char** argv) {
    velmo::ui::VelmoApplication app(argc, argv);
    SessionViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SessionViewTest.moc"
