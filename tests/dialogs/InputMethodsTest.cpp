// Against a real IBus daemon and a real Fcitx 5 (started by run-with-input-methods.sh).
#include "InputMethods.h"

#include "Fonts.h"
#include "InputMethodDialog.h"
#include "MainWindow.h"
#include "PackTestSupport.h"
#include "ScriptedPrompts.h"
#include "Settings.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velmo;

// One (key, value) pair of the a(ss) that Fcitx takes when a program makes an input context.
struct StringPair {
    QString key;
    QString value;
};
// Makes the pair known to QVariant, so that QVariant::fromValue can carry it; Qt then handles
// QList<StringPair> without a declaration of its own. The type and both stream operators stand
// outside the unnamed namespace, side by side, where Qt's templates find them by
// argument-dependent lookup.
Q_DECLARE_METATYPE(StringPair)

QDBusArgument& operator<<(QDBusArgument& arg, const StringPair& p) {
    // The structure brackets make the two strings one (ss) element. Without them a list of pairs
    // would go out as loose strings and not match the a(ss) signature.
    arg.beginStructure();
    arg << p.key << p.value;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, StringPair& p) {
    // Reads in the order the other operator writes. The tests send pairs and read none back, but
    // qDBusRegisterMetaType needs both directions to compile.
    arg.beginStructure();
    arg >> p.key >> p.value;
    arg.endStructure();
    return arg;
}

namespace {

// Sends one blocking call on the session bus and returns whatever comes back. A failed call gives
// a message of type ErrorMessage, not an exception, so a caller that depends on success has to
// compare type() with ReplyMessage.
QDBusMessage fcitx(const QString& path, const QString& interface, const QString& method,
                   const QVariantList& args = {}) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"), path, interface, method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m);
}

QString fcitxCurrent() {
    // value(0) yields an invalid QVariant when the answer has no arguments, and toString turns
    // that into an empty string. A polling comparison then just sees a wrong name and tries again.
    return fcitx(QStringLiteral("/controller"), QStringLiteral("org.fcitx.Fcitx.Controller1"),
                 QStringLiteral("CurrentInputMethod"))
        .arguments()
        .value(0)
        .toString();
}

// The engine IBus uses now, read from its own bus.
QString ibusGlobalEngine() {
    // IBUS_ADDRESS must be set by now, which initTestCase does. The fixed connection name lets
    // repeated calls from QTRY_COMPARE share one connection instead of opening another at each
    // poll.
    QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("IBUS_ADDRESS"),
                                                        QStringLiteral("test-ibus"));
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.IBus"), QStringLiteral("/org/freedesktop/IBus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface and then the property; the interface happens to be
    // spelled like the service.
    m.setArguments({QStringLiteral("org.freedesktop.IBus"), QStringLiteral("GlobalEngine")});
    const QDBusMessage reply = bus.call(m);
    QVariant desc = reply.arguments().value(0).value<QDBusVariant>().variant();
    // The property's value can sit in several variants, one inside the other. Each turn takes one
    // off, until the value is no longer a QDBusVariant or is raw, still marshalled data.
    while (desc.canConvert<QDBusVariant>() && !desc.canConvert<QDBusArgument>()) {
        desc = desc.value<QDBusVariant>().variant();
    }
    // Qt leaves a structure it has no registered type for as a QDBusArgument. If that in turn
    // starts with a variant, one more layer has to come off before the structure can be read.
    if (desc.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument inner = desc.value<QDBusArgument>();
        if (inner.currentType() == QDBusArgument::VariantType) {
            desc = inner.asVariant().value<QDBusVariant>().variant();
        }
    }
    // const matters here: the const overloads of beginStructure and endStructure read, while those
    // of a non-const QDBusArgument write.
    const QDBusArgument arg = desc.value<QDBusArgument>();
    QString type, name;
    QVariantMap attachments;
    arg.beginStructure();
    // The fields are taken by position: a string, a map, then the string that is returned.
    // Changing the order or the types would make the extraction fail.
    arg >> type >> attachments >> name;
    // Reads past the fields nobody needs, one per turn, so that endStructure leaves the structure
    // at its end.
    while (!arg.atEnd()) {
        (void)arg.asVariant();
    }
    arg.endStructure();
    return name;
}

// The main window with the input method named `imeName` chosen in its settings, shown and made
// the active window, in a fresh folder.
struct ActiveWindowWith {
    // The initializers rely on the order of the members below: dir exists before its path goes
    // into the settings file, and settings and prompts before the form that takes them.
    // settings::SettingsFile still means the namespace despite the member called settings, as a
    // name before :: is not looked up among objects.
    explicit ActiveWindowWith(const QString& imeName)
        : settings(choosing(imeName)),
          form(settings, settings::SettingsFile(qpath(dir / "velmo.ini")), prompts) {
        form.setInputMethods(&inputMethods);
        form.show();
        // setFocus in a window that is not active only notes which widget is to have the focus
        // later; no focus-in event is sent. The switching tests need that event, so the window is
        // made active here.
        QApplication::setActiveWindow(&form);
    }
    // Static because it runs while the object is still being built. Apart from ImeName the
    // settings keep their defaults.
    static settings::Settings choosing(const QString& imeName) {
        settings::Settings chosen;
        chosen.ImeName = imeName;
        return chosen;
    }

    // Keep form last: members are destroyed in reverse order, so the window goes before the
    // folder, settings, prompts and input methods it was given.
    testsupport::TempDir dir;
    settings::Settings settings;
    ScriptedPrompts prompts;
    ui::InputMethods inputMethods;
    shell::MainWindow form;
};

} // namespace

// Qt Test runs the slots in the order they are declared, and what one changes in a daemon stays
// changed for the next. The slot that sets Fcitx's group therefore comes after those that check
// the lists.
class InputMethodsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The pair and the list of pairs are registered separately, since Qt D-Bus needs a
        // registered type for what a QVariant holds, and the calls pass a QList<StringPair>.
        qDBusRegisterMetaType<StringPair>();
        qDBusRegisterMetaType<QList<StringPair>>();
        QProcess ibus;
        ibus.start(QStringLiteral("ibus"), {QStringLiteral("address")});
        ibus.waitForFinished();
        // The command ends its output with a line break, which trimmed() keeps out of the address
        // that ibusGlobalEngine connects to.
        qputenv("IBUS_ADDRESS", ibus.readAllStandardOutput().trimmed());
    }

    void bothFrameworksAreListedSortedAndOnce() {
        ui::IbusFramework ibus;
        ui::Fcitx5Framework fcitx5;
        const QList<ui::InputMethod> ibusEngines = ibus.list();
        const QList<ui::InputMethod> fcitxMethods = fcitx5.list();
        QVERIFY(!ibusEngines.isEmpty());
        QVERIFY(!fcitxMethods.isEmpty());
        ui::InputMethods methods;
        const QStringList names = methods.names();
        // One name from each framework is enough to show that the joined list draws on both; the
        // checks above make first() valid.
        QVERIFY(names.contains(ibusEngines.first().displayName));
        QVERIFY(names.contains(fcitxMethods.first().displayName));
        QStringList sorted = names;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(names, sorted);
        // A set drops repeated names, so the sizes agree only if there are none: A, B, A would
        // give 2 against 3.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    void theWindowPreselectsTheChosenOneWhateverItsCase() {
        ui::InputMethods methods;
        // Needs at least four names, as value(3) gives an empty string otherwise.
        const QString name = methods.names().value(3);
        settings::Settings settings;
        settings.ImeName = name.toUpper();
        dialogs::InputMethodDialog window(settings, methods);
        window.show();
        QCOMPARE(control<QComboBox>(window, "ComboBox1")->currentText(), name);
        // No input method has this name. The window holds the settings by reference, so listing
        // again picks up the change, and the save below writes into the same object.
        settings.ImeName = QStringLiteral("MS Serif");
        window.listInputMethods();
        auto* list = control<QComboBox>(window, "ComboBox1");
        QCOMPARE(list->currentIndex(), -1);
        // Nothing chosen: nothing to save.
        QVERIFY(!control<QPushButton>(window, "Button1")->isEnabled());
        list->setCurrentIndex(1);
        QVERIFY(control<QPushButton>(window, "Button1")->isEnabled());
        control<QPushButton>(window, "Button1")->click();
        QCOMPARE(settings.ImeName, list->itemText(1));
    }

    // The Chinese input methods of both frameworks come first; the keyboard layouts only with
    // 全部显示, after them; nothing can be typed into the list.
    void chineseInputMethodsComeFirstAndLayoutsWhenAskedFor() {
        ui::InputMethods methods;
        settings::Settings settings;
        dialogs::InputMethodDialog window(settings, methods);
        window.show();
        auto* list = control<QComboBox>(window, "ComboBox1");
        QVERIFY(!list->isEditable());
        QVERIFY(list->lineEdit() == nullptr);
        const QStringList chinese{QStringLiteral("仓颉（测试）"), QStringLiteral("五笔（测试）"),
                                  QStringLiteral("智能拼音（测试）"),
                                  QStringLiteral("注音（测试）")};
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) {
            // Skipped so that the counts and the order below concern input methods alone.
            if (!list->itemText(i).isEmpty()) { // separators have no text
                shown << list->itemText(i);
            }
        }
        // The test daemons have no other input methods.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()),
                 QSet<QString>(chinese.begin(), chinese.end()));
        // The comparison of sets ignores repeats; equal sizes rule out a name listed twice.
        QCOMPARE(shown.size(), chinese.size());
        // isVisible is false for any child of a hidden window, so this says something only after
        // show().
        QVERIFY(!control<QLabel>(window, "NoFrameworkNote")->isVisible());

        // The window refills the same combo box at once, so the pointer taken above can be read
        // again.
        control<QCheckBox>(window, "ShowAll")->setChecked(true);
        QStringList all;
        for (int i = 0; i < list->count(); ++i) {
            if (!list->itemText(i).isEmpty()) {
                all << list->itemText(i);
            }
        }
        // Compared as lists, so the four must also keep the order they had before the layouts were
        // added.
        QCOMPARE(all.mid(0, 4), shown);
        QVERIFY(all.contains(QStringLiteral("English (US)")));                   // IBus
        QVERIFY(all.contains(QStringLiteral("Keyboard - Romanian (Windows)")) || // Fcitx
                all.contains(QStringLiteral("Keyboard - Romanian - Romanian (Windows)")));
        // IBus names the Czech layout with "<\|>" in its name " key)": it is shown by its id.
        QVERIFY(all.contains(QStringLiteral("xkb:cz:bksl:ces")));
        for (const QString& name : all) {
            // Catches names cut in the middle: " key)" starts with a space and has one closing
            // bracket against no opening one.
            QVERIFY2(name == name.trimmed() && name.count(u'(') == name.count(u')'),
                     qPrintable(name));
        }
        // Nothing chosen: the list says so.
        QCOMPARE(list->currentIndex(), -1);
        QVERIFY(!list->placeholderText().isEmpty());
    }

    // A layout chosen before is shown and selected: 全部显示 comes on by itself.
    void aChosenLayoutIsShown() {
        ui::InputMethods methods;
        settings::Settings settings;
        settings.ImeName = QStringLiteral("English (US)");
        dialogs::InputMethodDialog window(settings, methods);
        window.show();
        // Nothing in the test ticks the box, so the window must have done it to make the layout
        // selectable.
        QVERIFY(control<QCheckBox>(window, "ShowAll")->isChecked());
        QCOMPARE(control<QComboBox>(window, "ComboBox1")->currentText(),
                 QStringLiteral("English (US)"));
    }

    void closingWithoutSavingWritesTheEmptyDefaultBack() {
        testsupport::TempDir dir;
        settings::Settings settings;
        ScriptedPrompts prompts;
        shell::MainWindow form(settings, settings::SettingsFile(qpath(dir / "velmo.ini")), prompts);
        form.show();
        // Set up before trigger(), which does not return while the modal window runs its own event
        // loop; the timer fires inside that loop. If no modal window is open by then, it does
        // nothing.
        QTimer::singleShot(200, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        form.findChild<QAction*>(QStringLiteral("N3"))->trigger();
        settings::Settings reread;
        // A marker: had the file no ImeName, this text would remain, so an empty string afterwards
        // proves that an empty value was written.
        reread.ImeName = QStringLiteral("not read");
        settings::SettingsFile(qpath(dir / "velmo.ini")).readInto(reread);
        QCOMPARE(reread.ImeName, QString());
    }

    void theEditorSwitchesIbusWhenItGetsTheFocus() {
        ui::IbusFramework ibus;
        const QList<ui::InputMethod> engines = ibus.list();
        // Looked up by id, which the daemon reports back, while the settings hold the display
        // name.
        const auto other = std::find_if(engines.begin(), engines.end(), [](const auto& e) {
            return e.id == QStringLiteral("xkb:us:dvorak:eng");
        });
        QVERIFY(other != engines.end());
        ActiveWindowWith window(other->displayName);
        shell::MainWindow& form = window.form;
        // Memo1 may already have the focus once the window is shown, and then setFocus would send
        // no event. Going through Edit1 first makes it a real change.
        Edit1(form)->setFocus();
        Memo1(form)->setFocus();
        // Polls, because the daemon may switch only after setFocus has returned.
        QTRY_COMPARE(ibusGlobalEngine(), QStringLiteral("xkb:us:dvorak:eng"));
    }

    void theSearchFieldSwitchesFcitxWhenItGetsTheFocus() {
        // An input context with the focus, as a program's would have.
        const QDBusMessage created = fcitx(
            QStringLiteral("/org/freedesktop/portal/inputmethod"),
            QStringLiteral("org.fcitx.Fcitx.InputMethod1"), QStringLiteral("CreateInputContext"),
            {QVariant::fromValue(
                QList<StringPair>{{QStringLiteral("program"), QStringLiteral("velmo")}})});
        // Without a context the path below would be empty and the rest would fail for a less
        // obvious reason.
        QCOMPARE(created.type(), QDBusMessage::ReplyMessage);
        const QDBusObjectPath context = created.arguments().value(0).value<QDBusObjectPath>();
        fcitx(context.path(), QStringLiteral("org.fcitx.Fcitx.InputContext1"),
              QStringLiteral("FocusIn"));

        // The user has added the Romanian layout to Fcitx's group, as Fcitx switches only
        // between the input methods of its group.
        const QDBusMessage grouped =
            fcitx(QStringLiteral("/controller"), QStringLiteral("org.fcitx.Fcitx.Controller1"),
                  QStringLiteral("SetInputMethodGroupInfo"),
                  {QStringLiteral("Default"), QStringLiteral("us"),
                   QVariant::fromValue(
                       QList<StringPair>{{QStringLiteral("keyboard-us"), QString()},
                                         {QStringLiteral("keyboard-ro-winkeys"), QString()}})});
        // Checked here, since without the layout in the group the wait at the end would merely
        // time out.
        QCOMPARE(grouped.type(), QDBusMessage::ReplyMessage);
        ui::Fcitx5Framework fcitx5;
        const QList<ui::InputMethod> methods = fcitx5.list();
        const auto romanian = std::find_if(methods.begin(), methods.end(), [](const auto& m) {
            return m.id == QStringLiteral("keyboard-ro-winkeys");
        });
        QVERIFY(romanian != methods.end());
        ActiveWindowWith window(romanian->displayName);
        shell::MainWindow& form = window.form;
        // The other way round from the IBus test: the focus starts in Memo1, so that Edit1 really
        // gains it.
        Memo1(form)->setFocus();
        Edit1(form)->setFocus();
        QTRY_COMPARE(fcitxCurrent(), QStringLiteral("keyboard-ro-winkeys"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(InputMethodsTest)
#include "InputMethodsTest.moc"
