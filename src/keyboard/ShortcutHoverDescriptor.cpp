#include "keyboard/ShortcutHoverDescriptor.h"

#include <QVariant>
#include <QWidget>

namespace kestrevale {

namespace {
constexpr const char *hoverProperty = "kestrevaleShortcutHover";
} // namespace

void setShortcutHover(QWidget *control, const std::optional<ShortcutHoverDescriptor> &descriptor) {
    // An invalid variant would read as "never marked"; a marked control without a pill keeps an
    // empty descriptor instead.
    control->setProperty(hoverProperty,
                         QVariant::fromValue(descriptor.value_or(ShortcutHoverDescriptor{})));
}

std::optional<ShortcutHoverDescriptor> shortcutHover(const QWidget *control) {
    const QVariant value = control->property(hoverProperty);
    if (!value.isValid())
        return std::nullopt;
    auto descriptor = value.value<ShortcutHoverDescriptor>();
    if (descriptor.id.isEmpty())
        return std::nullopt;
    return descriptor;
}

bool hasShortcutHover(const QWidget *control) {
    return control->property(hoverProperty).isValid();
}

} // namespace kestrevale
