/*
 * Reads one desktop portal setting without blocking and reports it through valueChanged. The
 * constructor subscribes to the portal's SettingChanged signal, then sends an asynchronous Read
 * whose reply lands in answered(). Both paths pass the raw bus value through unwrap() before
 * emitting. A portal whose connection is down leaves the object silent.
 */
#include "design/PortalSetting.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kestrevale {

std::optional<DesktopPortal> DesktopPortal::session() {
    // Without an address the bus library would try to autolaunch a daemon; a desktop session
    // always exports the address, so its absence means there is no portal to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    // A connection that exists but cannot reach the bus also means there is no portal.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return DesktopPortal{bus, QStringLiteral("org.freedesktop.portal.Desktop")};
}

QVariant PortalSetting::unwrap(const QVariant &raw) {
    QVariant value = raw;
    // Peels at most three QDBusVariant layers, then demarshals one remaining QDBusArgument as a
    // variant; a plain value, such as a bool already unwrapped, passes through untouched.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        QDBusVariant inner;
        argument >> inner;
        value = inner.variant();
    }
    return value;
}

PortalSetting::PortalSetting(DesktopPortal portal, QString nameSpace, QString key, QObject *parent)
    : QObject(parent), nameSpace_(std::move(nameSpace)), key_(std::move(key)) {
    if (!portal.connection.isConnected())
        return;
    // The bus matches slots by parameter type names, which need registering first.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before the Read call goes out means a change made while the read is in flight
    // still reaches settingChanged.
    portal.connection.connect(portal.service, QLatin1StringView(path), QLatin1StringView(interface),
                              QStringLiteral("SettingChanged"), this,
                              SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal.service, QLatin1StringView(path),
                                       QLatin1StringView(interface), QStringLiteral("Read"));
    call << nameSpace_ << key_;
    auto *watcher = new QDBusPendingCallWatcher(portal.connection.asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalSetting::answered);
}

void PortalSetting::answered(QDBusPendingCallWatcher *watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    // An error reply, including one past timeoutMs, emits nothing.
    if (reply.isError())
        return;
    emit valueChanged(unwrap(QVariant::fromValue(reply.value())));
}

void PortalSetting::settingChanged(const QString &nameSpace, const QString &key,
                                   const QDBusVariant &value) {
    // The signal carries every setting the portal has, so only this namespace and key are passed
    // on.
    if (nameSpace != nameSpace_ || key != key_)
        return;
    emit valueChanged(unwrap(QVariant::fromValue(value)));
}

} // namespace kestrevale
