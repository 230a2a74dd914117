#pragma once

#include "support/FakeDBusPeer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#include <memory>
#include <optional>

namespace kestrevale::testing {

class FakeDesktopPortal;

// The org.freedesktop.portal.Settings object the fake exports on every client connection.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortalSettings(FakeDesktopPortal &portal);

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key);

private:
    FakeDesktopPortal &portal_;
};

// A desktop portal speaking the real D-Bus protocol over a private peer-to-peer socket (no bus
// daemon, no session bus of the user): answers Read("org.freedesktop.appearance",
// "color-scheme") and Read("org.gnome.desktop.interface", "enable-animations") with the
// configured values (wrapped in a variant, as the portal does) and emits SettingChanged on
// request.
class FakeDesktopPortal : public QObject {
    Q_OBJECT
public:
    explicit FakeDesktopPortal(QObject *parent = nullptr);

    // A client connection to the fake, as the code under test would hold for the session bus.
    QDBusConnection connectClient() { return peer_.connectClient(); }

    // The value Read reports; none answers with org.freedesktop.portal.Error.NotFound.
    void setColorScheme(std::optional<uint> value) { colorScheme_ = value; }
    // The desktop's animation switch; none answers with NotFound.
    void setAnimationsEnabled(std::optional<bool> value) { animationsEnabled_ = value; }
    // While unanswered, Read calls are held and never answered.
    void setAnswering(bool answering) { answering_ = answering; }
    // Sends SettingChanged(namespace, key, value) to every client.
    void announce(const QString &nameSpace, const QString &key, uint value);
    void announceFlag(const QString &nameSpace, const QString &key, bool value);

    int readCount() const { return readCount_; }

private:
    friend class FakePortalSettings;

    // Exported on every client connection; made once the peer is.
    FakePortalSettings *settings_ = nullptr;
    FakeDBusPeer peer_;
    void announceValue(const QString &nameSpace, const QString &key, const QVariant &value);

    std::optional<uint> colorScheme_;
    std::optional<bool> animationsEnabled_;
    bool answering_ = true;
    int readCount_ = 0;
    QList<QDBusMessage> heldCalls_;
};

} // namespace kestrevale::testing
