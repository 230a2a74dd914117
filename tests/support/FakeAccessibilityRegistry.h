#pragma once

// The accessibility registry (at-spi2's registry daemon) as a program's accessibility bridge meets
// it: a screen reader's listener is registered, so the bridge holds each key event and asks the
// registry whether the reader takes it, and the registry answers those questions late, as it does
// while the reader is busy. Real AT-SPI calls over a real bus, which serves as the session bus
// (where the bridge asks the accessibility bus launcher for the bus's address) and as the
// accessibility bus alike.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>

#include <chrono>

namespace kestrevale::testing {

class FakeAccessibilityRegistry final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Takes the launcher's and the registry's names on the bus at `address`; each key is answered
    // `lateBy` after it was asked about (the bridge stops waiting after 100 ms).
    FakeAccessibilityRegistry(const QString &address, std::chrono::milliseconds lateBy,
                              QObject *parent = nullptr);
    ~FakeAccessibilityRegistry() override;

    // Whether the registry's name is taken.
    bool serving() const { return serving_; }
    // How many key events the bridge has asked about so far.
    int keysAskedAbout() const { return keysAskedAbout_; }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString address_;
    QString connectionName_;
    std::chrono::milliseconds lateBy_;
    bool serving_ = false;
    int keysAskedAbout_ = 0;
};

} // namespace kestrevale::testing
