/*
 * Records every AT-SPI object event arriving over a private D-Bus peer into the public heard list.
 * record runs as a slot for each incoming signal. hears checks the whole list through waitUntil,
 * so events that arrived before the call count until clear empties the list.
 */
#include "support/FakeAccessibilityBus.h"

#include "support/AsyncTestHelpers.h"

#include <algorithm>

namespace kestrevale::testing {

FakeAccessibilityBus::FakeAccessibilityBus(QObject *parent)
    : QObject(parent),
      peer_(QStringLiteral("fake-accessibility-bus"), [this](QDBusConnection &serverSide) {
          // Every object event, whichever object it comes from.
          serverSide.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                             QString(), this, SLOT(record(QDBusMessage)));
      }) {}

void FakeAccessibilityBus::record(const QDBusMessage &message) {
    const QList<QVariant> arguments = message.arguments();
    BusEvent event;
    event.path = message.path();
    event.member = message.member();
    // A signal with fewer than three arguments is still recorded, with an empty detail and zeros.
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
    // Each line reads "path member:detail detail1 detail2".
    for (const BusEvent &event : heard)
        lines.append(QStringLiteral("%1 %2:%3 %4 %5")
                         .arg(event.path, event.member, event.detail)
                         .arg(event.detail1)
                         .arg(event.detail2));
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace kestrevale::testing
