#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace kestrevale {

// Where the desktop portal answers: a bus connection and the portal's bus name (empty on a
// peer-to-peer connection).
struct DesktopPortal {
    QDBusConnection connection;
    QString service;

    // The portal on the session bus, when a session bus is configured and reachable.
    static std::optional<DesktopPortal> session();
};

// One setting of the desktop portal (org.freedesktop.portal.Settings): read once, without
// blocking and within a time limit, then followed through the portal's SettingChanged signal.
// Each value the portal gives is reported unwrapped; a portal that is missing, lacks the setting
// or does not answer in time reports nothing.
class PortalSetting : public QObject {
    Q_OBJECT
public:
    PortalSetting(DesktopPortal portal, QString nameSpace, QString key, QObject *parent = nullptr);

    static constexpr int timeoutMs = 1500;
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Settings";

    // The value as the portal hands it over, which wraps it in a variant of its own and may
    // deliver either layer still marshalled.
    static QVariant unwrap(const QVariant &raw);

signals:
    void valueChanged(const QVariant &value);

private slots:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void answered(QDBusPendingCallWatcher *watcher);

    QString nameSpace_;
    QString key_;
};

} // namespace kestrevale
