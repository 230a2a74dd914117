#include "support/FakeAccessibilityBus.h"

#include "support/AsyncTestHelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <algorithm>

namespace kestrevale::testing {

FakeAccessibilityBus::FakeAccessibilityBus(QObject *parent) : QObject(parent) {
    server_ =
        std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=%1").arg(directory_.path()));
    server_->setAnonymousAuthenticationAllowed(true);
    connect(server_.get(), &QDBusServer::newConnection, this,
            [this](const QDBusConnection &connection) {
                QDBusConnection serverSide = connection;
                // Every object event, whichever object it comes from.
                serverSide.connect(QString(), QString(),
                                   QStringLiteral("org.a11y.atspi.Event.Object"), QString(), this,
                                   SLOT(record(QDBusMessage)));
                serverSide_.append(serverSide);
            });
}

FakeAccessibilityBus::~FakeAccessibilityBus() {
    for (const QString &name : clientNames_)
        QDBusConnection::disconnectFromPeer(name);
    for (const QDBusConnection &connection : serverSide_)
        QDBusConnection::disconnectFromPeer(connection.name());
}

QDBusConnection FakeAccessibilityBus::connectClient() {
    const QString name = QStringLiteral("fake-accessibility-bus-%1")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    clientNames_.append(name);
    QDBusConnection client = QDBusConnection::connectToPeer(server_->address(), name);
    // The server side listens once it sees the connection; an event sent before would be lost.
    const QDeadlineTimer deadline(scaledDeadline(std::chrono::seconds(5)));
    const qsizetype before = serverSide_.size();
    while (serverSide_.size() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return client;
}

void FakeAccessibilityBus::record(const QDBusMessage &message) {
    const QList<QVariant> arguments = message.arguments();
    BusEvent event;
    event.path = message.path();
    event.member = message.member();
    if (arguments.size() >= 3) {
        event.detail = arguments.at(0).toString();
        event.detail1 = arguments.at(1).toInt();
        event.detail2 = arguments.at(2).toInt();
    }
    heard.append(event);
}

bool FakeAccessibilityBus::hears(const std::function<bool(const BusEvent &)> &matches) {
    return waitUntil([&] { return std::any_of(heard.cbegin(), heard.cend(), matches); });
}

std::string FakeAccessibilityBus::transcript() const {
    QStringList lines;
    for (const BusEvent &event : heard)
        lines.append(QStringLiteral("%1 %2:%3 %4 %5")
                         .arg(event.path, event.member, event.detail)
                         .arg(event.detail1)
                         .arg(event.detail2));
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace kestrevale::testing
