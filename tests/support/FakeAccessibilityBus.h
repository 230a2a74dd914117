#pragma once

// The accessibility bus as a screen reader listens to it, for what the app sends there beside
// Qt's bridge: the real AT-SPI event signals over a private peer-to-peer D-Bus socket (no bus
// daemon, no session of the user's).

#include "support/FakeDBusPeer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace kestrevale::testing {

// One "object:<member>:<detail>" event as it arrived.
struct BusEvent {
    QString path;
    QString member;
    QString detail;
    int detail1 = 0;
    int detail2 = 0;
};

class FakeAccessibilityBus : public QObject {
    Q_OBJECT
public:
    explicit FakeAccessibilityBus(QObject *parent = nullptr);

    // A connection to the bus, as the app's bridge holds one.
    QDBusConnection connectClient() { return peer_.connectClient(); }

    void clear() { heard.clear(); }
    // Waits until an event that `matches` arrives, or has arrived since the last clear.
    bool hears(const std::function<bool(const BusEvent &)> &matches);
    // What was heard, one line per event, for failure messages.
    std::string transcript() const;

    QList<BusEvent> heard;

private slots:
    void record(const QDBusMessage &message);

private:
    FakeDBusPeer peer_;
};

} // namespace kestrevale::testing
