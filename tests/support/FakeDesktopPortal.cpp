#include "support/FakeDesktopPortal.h"
#include "support/AsyncTestHelpers.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QUuid>

namespace kestrevale::testing {

namespace {

constexpr const char *portalPath = "/org/freedesktop/portal/desktop";
constexpr const char *settingsInterface = "org.freedesktop.portal.Settings";

} // namespace

FakePortalSettings::FakePortalSettings(FakeDesktopPortal &portal)
    : QObject(&portal), portal_(portal) {}

QDBusVariant FakePortalSettings::Read(const QString &nameSpace, const QString &key) {
    ++portal_.readCount_;
    if (!portal_.answering_) {
        setDelayedReply(true);
        portal_.heldCalls_.append(message());
        return {};
    }
    if (nameSpace == QLatin1StringView("org.freedesktop.appearance") &&
        key == QLatin1StringView("color-scheme") && portal_.colorScheme_)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*portal_.colorScheme_)));
    if (nameSpace == QLatin1StringView("org.gnome.desktop.interface") &&
        key == QLatin1StringView("enable-animations") && portal_.animationsEnabled_)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*portal_.animationsEnabled_)));
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
    return {};
}

FakeDesktopPortal::FakeDesktopPortal(QObject *parent) : QObject(parent) {
    server_ =
        std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=%1").arg(directory_.path()));
    server_->setAnonymousAuthenticationAllowed(true);
    auto *settings = new FakePortalSettings(*this);
    connect(server_.get(), &QDBusServer::newConnection, this,
            [this, settings](const QDBusConnection &connection) {
                QDBusConnection serverSide = connection;
                serverSide.registerObject(QLatin1StringView(portalPath), settings,
                                          QDBusConnection::ExportAllSlots);
                serverSide_.append(serverSide);
            });
}

FakeDesktopPortal::~FakeDesktopPortal() {
    for (const QString &name : clientNames_)
        QDBusConnection::disconnectFromPeer(name);
    for (const QDBusConnection &connection : serverSide_)
        QDBusConnection::disconnectFromPeer(connection.name());
}

QDBusConnection FakeDesktopPortal::connectClient() {
    const QString name = QStringLiteral("fake-portal-client-%1")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    clientNames_.append(name);
    QDBusConnection client = QDBusConnection::connectToPeer(server_->address(), name);
    // The server side registers its object when it sees the connection; wait for that, so the
    // first call cannot outrun it.
    const QDeadlineTimer deadline(scaledDeadline(std::chrono::seconds(5)));
    const qsizetype before = serverSide_.size();
    while (serverSide_.size() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return client;
}

void FakeDesktopPortal::announce(const QString &nameSpace, const QString &key, uint value) {
    announceValue(nameSpace, key, QVariant(value));
}

void FakeDesktopPortal::announceFlag(const QString &nameSpace, const QString &key, bool value) {
    announceValue(nameSpace, key, QVariant(value));
}

void FakeDesktopPortal::announceValue(const QString &nameSpace, const QString &key,
                                      const QVariant &value) {
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1StringView(portalPath),
                                                     QLatin1StringView(settingsInterface),
                                                     QStringLiteral("SettingChanged"));
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    for (QDBusConnection &connection : serverSide_)
        connection.send(signal);
}

} // namespace kestrevale::testing
