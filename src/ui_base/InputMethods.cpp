/*
 * Gathers the input methods that IBus and fcitx5 offer over D-Bus and switches to one by its
 * displayed name. A listing asks every framework in turn and caches each method with the framework
 * it came from; a switch looks the name up in that cache and tries the matches until one framework
 * accepts. A framework that cannot be reached gives an empty list or false. The calls block the
 * calling thread.
 */
#include "InputMethods.h"

#include <QCollator>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>

namespace velmo::ui {
namespace {

// Limits the wait for the ibus program and for each D-Bus reply separately, so one IBus listing
// can spend 3 s on the address and another 3 s on the engines.
constexpr int kTimeoutMs = 3000;

// Qt keeps connections by name, and connectToBus returns an existing one of this name whatever
// address it is given.
const QString kIbusConnection = QStringLiteral("velmo-ibus");

// IBus keeps a bus of its own; its address is in IBUS_ADDRESS, or `ibus address` tells it.
QString lookUpIbusAddress() {
    const QString fromEnvironment = qEnvironmentVariable("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    QProcess ibus;
    ibus.start(QStringLiteral("ibus"), {QStringLiteral("address")});
    // A program that is not installed fails here too, since waitForFinished returns false for a
    // process that never started.
    if (!ibus.waitForFinished(kTimeoutMs) || ibus.exitCode() != 0) {
        return QString();
    }
    const QString out = QString::fromUtf8(ibus.readAllStandardOutput()).trimmed();
    return out.startsWith(QStringLiteral("unix:")) ? out : QString();
}

// The daemon's bus: the one reached last, or, `afresh`, looked up and connected again (the
// daemon may have started, stopped or moved since).
std::optional<QDBusConnection> ibusBus(bool afresh) {
    static QString address;
    if (afresh || address.isEmpty()) {
        const QString found = lookUpIbusAddress();
        // An unchanged address keeps the open connection. A changed one must drop it first, or
        // connectToBus would hand back the connection to the old address.
        if (found != address) {
            QDBusConnection::disconnectFromBus(kIbusConnection);
            address = found;
        }
    }
    if (address.isEmpty()) {
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, kIbusConnection);
    if (!bus.isConnected()) {
        // A connection that broke stays broken: the next attempt makes a new one.
        QDBusConnection::disconnectFromBus(kIbusConnection);
        return std::nullopt;
    }
    return bus;
}

QDBusMessage call(QDBusConnection bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Ask only a framework that is running: the bus would otherwise start one.
    message.setAutoStartService(false);
    // A timeout or a refused call comes back as an error message, which is why callers compare the
    // type with ReplyMessage.
    return bus.call(message, QDBus::Block, kTimeoutMs);
}

QDBusMessage callIbus(const QDBusConnection& bus, const QString& interface, const QString& method,
                      const QVariantList& arguments) {
    return call(bus, QStringLiteral("org.freedesktop.IBus"),
                QStringLiteral("/org/freedesktop/IBus"), interface, method, arguments);
}

// A name to show: trimmed, and not one that lost its beginning (IBus lists the Czech layout with
// "<\|>" in its name as " key)"); then the framework's own name for it.
QString shownName(const QString& name, const QString& id) {
    // "Chinese (Pinyin)" has one bracket of each kind and stays; "key)" has none against one, so
    // the id is shown instead.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || trimmed.count(u'(') != trimmed.count(u')') ? id : trimmed;
}

// An IBusEngineDesc as IBus serialises it: ("IBusEngineDesc", attachments, name, longname, ...).
std::optional<InputMethod> engineFrom(const QDBusArgument& arg) {
    // The fields have to be read in the order they were sent, and the rest drained, so that the
    // enclosing array stands at its next element afterwards.
    QString type, name, longName, description, language;
    arg.beginStructure();
    arg >> type;
    QVariantMap attachments;
    arg >> attachments;
    arg >> name >> longName >> description >> language;
    while (!arg.atEnd()) {
        (void)arg.asVariant(); // licence, author, icon, layout ... not needed here
    }
    arg.endStructure();
    if (type != QStringLiteral("IBusEngineDesc") || name.isEmpty()) {
        return std::nullopt;
    }
    // The engine's name doubles as the id that activate sends back; one such as "xkb:us::eng"
    // counts as a plain keyboard layout.
    return InputMethod{shownName(longName, name), name, language,
                       name.startsWith(QStringLiteral("xkb:"))};
}

// Returns a reference into the variant's own storage: the variant must hold a QDBusArgument and
// outlive the reading. The callers keep theirs in a local for that reason.
const QDBusArgument& argumentOf(const QVariant& v) {
    return *reinterpret_cast<const QDBusArgument*>(v.constData());
}

QDBusMessage callFcitx(const QString& method, const QVariantList& arguments = {}) {
    return call(QDBusConnection::sessionBus(), QStringLiteral("org.fcitx.Fcitx5"),
                QStringLiteral("/controller"), QStringLiteral("org.fcitx.Fcitx.Controller1"),
                method, arguments);
}

} // namespace

QList<InputMethod> IbusFramework::list() {
    // A listing looks the address up again, so it notices a restarted daemon; activate passes
    // false and reuses the known address, which spares it the ibus process.
    const auto bus = ibusBus(true);
    if (!bus) {
        return {};
    }
    // The engines are a property of the IBus object, so they are read through the standard
    // Properties interface, by interface and property name.
    const QDBusMessage reply =
        callIbus(*bus, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.freedesktop.IBus"), QStringLiteral("Engines")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // A variant holding an array of variants, each holding an engine description.
    const QVariant outer = reply.arguments().first().value<QDBusVariant>().variant();
    QList<InputMethod> engines;
    const QDBusArgument& array = argumentOf(outer);
    array.beginArray();
    while (!array.atEnd()) {
        QDBusVariant item;
        array >> item;
        const QVariant desc = item.variant();
        if (desc.canConvert<QDBusArgument>()) {
            if (auto engine = engineFrom(argumentOf(desc))) {
                engines.append(*engine);
            }
        }
    }
    array.endArray();
    return engines;
}

bool IbusFramework::activate(const QString& id) {
    const auto bus = ibusBus(false);
    if (!bus) {
        return false;
    }
    return callIbus(*bus, QStringLiteral("org.freedesktop.IBus"), QStringLiteral("SetGlobalEngine"),
                    {id})
               .type() == QDBusMessage::ReplyMessage;
}

QList<InputMethod> Fcitx5Framework::list() {
    if (!QDBusConnection::sessionBus().isConnected()) {
        return {};
    }
    const QDBusMessage reply = callFcitx(QStringLiteral("AvailableInputMethods"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // a(ssssssb): unique name, name, native name, icon, label, language, configurable.
    QList<InputMethod> methods;
    const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString unique, name, native, icon, label, language;
        bool configurable = false;
        array.beginStructure();
        // This order follows the signature above; reading a field too few or too many would break
        // the elements after it.
        array >> unique >> name >> native >> icon >> label >> language >> configurable;
        array.endStructure();
        methods.append({shownName(name, unique), unique, language,
                        unique.startsWith(QStringLiteral("keyboard-"))});
    }
    array.endArray();
    return methods;
}

bool Fcitx5Framework::activate(const QString& id) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        return false;
    }
    return callFcitx(QStringLiteral("SetCurrentIM"), {id}).type() == QDBusMessage::ReplyMessage;
}

InputMethods::InputMethods() {
    // This order carries over to the cache: where both frameworks have a method of the same name,
    // the IBus one is offered and is tried first.
    frameworks_.push_back(std::make_unique<IbusFramework>());
    frameworks_.push_back(std::make_unique<Fcitx5Framework>());
}

InputMethods::InputMethods(std::vector<std::unique_ptr<InputMethodFramework>> frameworks)
    : frameworks_(std::move(frameworks)) {}

void InputMethods::listAll() {
    cache_.clear();
    for (const auto& framework : frameworks_) {
        for (const InputMethod& m : framework->list()) {
            // The cache holds plain pointers to the frameworks; they stay valid because
            // frameworks_ owns them for the life of this object.
            cache_.emplace_back(m, framework.get());
        }
    }
    // Set even when nothing was found, so that find does not repeat the slow questions; offered
    // and names still list afresh.
    listed_ = true;
}

QList<InputMethod> InputMethods::offered() {
    listAll();
    QList<InputMethod> methods;
    QStringList seen;
    for (const auto& [method, framework] : cache_) {
        // The first of several equal names is kept, ignoring case. The others stay in the cache,
        // where switchTo can still fall back on them.
        if (!seen.contains(method.displayName, Qt::CaseInsensitive)) {
            seen.append(method.displayName);
            methods.append(method);
        }
    }
    const auto group = [](const InputMethod& m) {
        // Chinese methods come first, then other input methods, then keyboard layouts; a layout
        // that is Chinese still goes in the first group.
        return m.isChinese() ? 0 : m.keyboardLayout ? 2 : 1;
    };
    // In the order of the user's language (pinyin for Chinese).
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(methods.begin(), methods.end(),
                     [&group, &collator](const InputMethod& a, const InputMethod& b) {
                         if (group(a) != group(b)) {
                             return group(a) < group(b);
                         }
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
    return methods;
}

QStringList InputMethods::names() {
    listAll();
    QStringList names;
    for (const auto& [method, framework] : cache_) {
        names.append(method.displayName);
    }
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return names;
}

std::vector<InputMethods::Found> InputMethods::find(const QString& displayName) {
    // Only the first search pays for a listing; later ones use the cache as the last listing left
    // it.
    if (!listed_) {
        (void)names();
    }
    std::vector<Found> found;
    for (const auto& [method, framework] : cache_) {
        if (method.displayName.compare(displayName, Qt::CaseInsensitive) == 0) {
            found.push_back({framework, method.id});
        }
    }
    return found;
}

bool InputMethods::switchTo(const QString& displayName) {
    if (displayName.isEmpty()) {
        return false;
    }
    // If "Pinyin" exists in both frameworks and IBus does not answer, the fcitx5 one is tried
    // next; false means that no match was accepted.
    for (const Found& f : find(displayName)) {
        if (f.framework->activate(f.id)) {
            return true;
        }
    }
    return false;
}

InputMethods& systemInputMethods() {
    // Made at the first call and shared from then on, so a listing by one caller serves another's
    // switch.
    static InputMethods methods;
    return methods;
}

} // namespace velmo::ui
