#include "support/FakeAccessibilityRegistry.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QTimer>
#include <QUuid>

namespace kestrevale::testing {

namespace {

// One registered listener as the registry lists it: its bus name and the events it listens to.
struct EventListener {
    QString bus;
    QString event;
};

QDBusArgument &operator<<(QDBusArgument &argument, const EventListener &listener) {
    argument.beginStructure();
    argument << listener.bus << listener.event;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, EventListener &listener) {
    argument.beginStructure();
    argument >> listener.bus >> listener.event;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace kestrevale::testing

Q_DECLARE_METATYPE(kestrevale::testing::EventListener)

namespace kestrevale::testing {

FakeAccessibilityRegistry::FakeAccessibilityRegistry(const QString &address,
                                                     std::chrono::milliseconds lateBy,
                                                     QObject *parent)
    : QDBusVirtualObject(parent), address_(address),
      connectionName_(QStringLiteral("registry-") + QUuid::createUuid().toString()),
      lateBy_(lateBy) {
    qDBusRegisterMetaType<EventListener>();
    qDBusRegisterMetaType<QList<EventListener>>();
    QDBusConnection connection = QDBusConnection::connectToBus(address, connectionName_);
    serving_ = connection.isConnected() &&
               connection.registerService(QStringLiteral("org.a11y.Bus")) &&
               connection.registerService(QStringLiteral("org.a11y.atspi.Registry")) &&
               connection.registerVirtualObject(QStringLiteral("/org/a11y"), this,
                                                QDBusConnection::SubPath);
}

FakeAccessibilityRegistry::~FakeAccessibilityRegistry() {
    QDBusConnection::disconnectFromBus(connectionName_);
}

QString FakeAccessibilityRegistry::introspect(const QString &) const {
    return {};
}

bool FakeAccessibilityRegistry::handleMessage(const QDBusMessage &message,
                                              const QDBusConnection &connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString member = message.member();
    if (member == QLatin1String("GetAddress")) {
        // The accessibility bus is this same bus.
        connection.send(message.createReply(address_));
        return true;
    }
    if (member == QLatin1String("GetRegisteredEvents")) {
        // A screen reader listens: the bridge starts holding key events for it.
        connection.send(message.createReply(QVariant::fromValue(
            QList<EventListener>{{QStringLiteral(":1.0"), QStringLiteral("focus:")}})));
        return true;
    }
    if (member == QLatin1String("NotifyListenersSync")) {
        ++keysAskedAbout_;
        // Not taken by the reader, and said so late.
        message.setDelayedReply(true);
        QTimer::singleShot(lateBy_, this, [message, name = connectionName_] {
            QDBusConnection(name).send(message.createReply(false));
        });
        return true;
    }
    // The rest (the application's embedding, its events' questions) gets a plain refusal.
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    return true;
}

} // namespace kestrevale::testing
