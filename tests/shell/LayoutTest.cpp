// The main window's layout at sizes from a small window to a large screen, at the scale the test
// runs at (also at 200%: the test runs again with QT_SCALE_FACTOR=2): every described control is
// inside the window, whole and clear of the others, and every extra pixel goes to the editor.
#include "MainWindow.h"
#include "Translations.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

using namespace velmo::shell;

class LayoutTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // The controls the window describes, by their object names.
    static QList<QWidget*> describedControls(const QWidget& form) {
        QList<QWidget*> controls;
        for (const char* name :
             {"Memo1", "Label1", "Label2", "Label3", "Label4", "ComboBox1", "ComboBox2",
              "ComboBox3", "Bopenpak", "Bsave", "Bsavefile", "Bsavebig5", "Bopenini", "Bpos",
              "Edit1", "StatusBar1", "MessagePanel", "MainMenu1"}) {
            controls << control<QWidget>(form, name);
        }
        return controls;
    }
    static QRect placeIn(const QWidget& form, const QWidget* w) {
        return {w->mapTo(&form, QPoint()), w->size()};
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void everyControlIsInsideAndTheEditorTakesTheRoom_data() {
        QTest::addColumn<velmo::ui::UiLanguage>("language");
        QTest::newRow("Chinese") << velmo::ui::UiLanguage::Chinese;
        QTest::newRow("English") << velmo::ui::UiLanguage::English;
    }
    void everyControlIsInsideAndTheEditorTakesTheRoom() {
        QFETCH(velmo::ui::UiLanguage, language);
        QVERIFY(velmo::ui::installTranslators(*qApp, language));
        auto form = startWithPack();
        choose(ComboBox1(*form), 0);
        choose(ComboBox3(*form), 0);
        QVERIFY(Label1(*form)->isVisible() && !Label1(*form)->text().isEmpty());
        const QList<QSize> sizes{{400, 300}, {800, 600}, {1280, 1000}, {2560, 1600}};
        // The least window fits a 1280×1000 screen at 200% (640×500 in the window's units), with
        // room for the frame that the window manager adds.
        QVERIFY(form->minimumSizeHint().boundedTo(QSize(600, 440)) == form->minimumSizeHint());
        QSize lastWindow;
        QSize lastEditor;
        for (const QSize& size : sizes) {
            form->resize(size);
            QApplication::processEvents();
            const QString at = QStringLiteral("%1x%2 (scale %3)")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(form->devicePixelRatioF());
            const QRect window = form->rect();
            const QList<QWidget*> controls = describedControls(*form);
            for (QWidget* w : controls) {
                const QString what = w->objectName() + QStringLiteral(" at ") + at;
                QVERIFY2(w->isVisible(), qPrintable(what));
                QVERIFY2(window.contains(placeIn(*form, w)), qPrintable(what));
                // Whole: as large as it needs to be to show what it holds.
                const QSize least = w->minimumSizeHint();
                QVERIFY2(w->width() >= least.width() && w->height() >= least.height(),
                         qPrintable(what));
            }
            // Clear of one another (the message panel lies in the status bar).
            for (QWidget* a : controls) {
                for (QWidget* b : controls) {
                    if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a)) {
                        continue;
                    }
                    QVERIFY2(!placeIn(*form, a).intersects(placeIn(*form, b)),
                             qPrintable(a->objectName() + QStringLiteral(" over ") +
                                        b->objectName() + QStringLiteral(" at ") + at));
                }
            }
            // What the window gained since the size before went to the editor.
            const QSize editor = Memo1(*form)->size();
            if (lastWindow.isValid() && form->size() != lastWindow) {
                QCOMPARE(editor - lastEditor, form->size() - lastWindow);
            }
            lastWindow = form->size();
            lastEditor = editor;
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
