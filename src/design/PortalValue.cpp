/*
 * Unwraps a desktop portal setting value by peeling up to three QDBusVariant layers and then
 * demarshalling one leftover QDBusArgument as a variant; anything else comes back unchanged.
 */
#include "design/PortalValue.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace kestrevale {

QVariant unwrapPortalValue(const QVariant &raw) {
    QVariant value = raw;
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

} // namespace kestrevale
