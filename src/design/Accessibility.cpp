#include "design/Accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace kestrevale {

namespace {

constexpr const char *hiddenProperty = "kestrevaleAccessibilityHidden";

// Reports the widget as invisible and nameless, which assistive technologies skip.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface *hiddenFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !isAccessibilityHidden(widget))
        return nullptr;
    return new HiddenAccessible(widget);
}

} // namespace

void setAccessibilityHidden(QWidget *widget, bool hidden) {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(hiddenProperty, hidden);
}

bool isAccessibilityHidden(const QWidget *widget) {
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (current->property(hiddenProperty).toBool())
            return true;
        if (current->isWindow())
            break;
    }
    return false;
}

} // namespace kestrevale
