/*
 * Sends AT-SPI object state-change signals for a widget straight onto the accessibility bus, using
 * the D-Bus connection of Qt's AT-SPI bridge, or a connection set through setConnectionOverride,
 * which takes precedence while it is set. sendStateChange only acts while accessibility is active.
 * It takes a connection from bridgeConnection and the widget's object path from pathOf, and sends
 * nothing if either is missing. It registers ApplicationReference with the D-Bus type system once,
 * then builds and sends the signal.
 */
#include "design/AccessibilityBus.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

namespace kestrevale {

namespace {

// The bridge's paths and the event interface (Qt's qspi_constant_mappings_p.h).
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
// The application's root object, named in the reference that closes each event.
const QString objectPathRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString eventObjectInterface = QStringLiteral("org.a11y.atspi.Event.Object");

// The last argument of every AT-SPI event: the application's root object, (so) on the wire.
struct ApplicationReference {
    QString service;
    QDBusObjectPath path;
};

// Writes the reference as one D-Bus structure, the service name then the path. The reader below
// must take the fields in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const ApplicationReference &reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ApplicationReference &reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace kestrevale

// Lets QVariant::fromValue wrap the struct in sendStateChange. The macro has to sit outside any
// namespace.
Q_DECLARE_METATYPE(kestrevale::ApplicationReference)

namespace kestrevale::AccessibilityBus {

namespace {

std::optional<QDBusConnection> &connectionOverride() {
    static std::optional<QDBusConnection> connection;
    return connection;
}

// Prefers the override. Otherwise it yields the bridge's connection, but only while that
// connection is connected.
std::optional<QDBusConnection> bridgeConnection() {
    if (connectionOverride())
        return connectionOverride();
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // Only the platforms that speak AT-SPI (xcb, wayland) have this bridge; offscreen has none.
    auto *bridge =
        integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
    if (!bridge)
        return std::nullopt;
    QDBusConnection connection = bridge->dBusConnection();
    return connection.isConnected() ? std::optional(connection) : std::nullopt;
}

} // namespace

QString pathOf(QWidget *widget) {
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    // The path is the prefix followed by the interface's unique id. It is empty when the widget
    // has no interface. Querying can create the interface.
    return interface ? objectPathPrefix + QString::number(QAccessible::uniqueId(interface))
                     : QString();
}

void sendStateChange(QWidget *widget, const QString &state, bool value) {
    if (!QAccessible::isActive())
        return;
    const std::optional<QDBusConnection> connection = bridgeConnection();
    const QString path = pathOf(widget);
    if (!connection || path.isEmpty())
        return;
    // Registration happens once per process, before the first message that carries the struct.
    static const bool registered = [] {
        qDBusRegisterMetaType<ApplicationReference>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage event =
        QDBusMessage::createSignal(path, eventObjectInterface, QStringLiteral("StateChanged"));
    // Arguments in order: the state name, the value as 1 or 0, a zero, a variant holding the
    // widget's own path, and the application reference built from the connection's unique name and
    // the root path. For example, an expansion sends "expanded", 1, 0.
    event << state << int(value) << 0
          << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(path))))
          << QVariant::fromValue(
                 ApplicationReference{connection->baseService(), QDBusObjectPath(objectPathRoot)});
    connection->send(event);
}

// Passing std::nullopt clears the override, so later events go through the bridge again.
void setConnectionOverride(std::optional<QDBusConnection> connection) {
    connectionOverride() = std::move(connection);
}

} // namespace kestrevale::AccessibilityBus
