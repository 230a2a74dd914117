#include "design/Accessibility.h"

#include "design/AccessibilityBus.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QActionEvent>
#include <QHash>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QWidget>

namespace kestrevale {

namespace {

constexpr const char *hiddenProperty = "kestrevaleAccessibilityHidden";
constexpr const char *accessibleRoleProperty = "kestrevaleAccessibleRole";
constexpr const char *accessibleSelectedProperty = "kestrevaleAccessibleSelected";
constexpr const char *accessibleExpandedProperty = "kestrevaleAccessibleExpanded";
constexpr const char *accessibleValueProperty = "kestrevaleAccessibleValue";

// Reports the widget as invisible and nameless, which assistive technologies skip.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        state.focused = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// A scroll area's viewport hands the keyboard to the scroll area (its focus proxy), so Qt reports
// it focused whenever the area is: a screen reader would find two focused objects, the text field
// and the pane inside it. The focus is the scroll area's alone.
class ViewportAccessible : public QAccessibleWidget {
public:
    explicit ViewportAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        state.focusable = false;
        return state;
    }
};

// Keeps the text each item of a menu was last known by, and tells screen readers when it changes.
class MenuItemNames final : public QObject {
public:
    explicit MenuItemNames(QMenu &menu) : QObject(&menu), menu_(menu) {
        for (QAction *action : menu.actions())
            names_.insert(action, action->text());
        menu.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (watched != &menu_ || (type != QEvent::ActionAdded && type != QEvent::ActionChanged &&
                                  type != QEvent::ActionRemoved))
            return false;
        QAction *const action = static_cast<QActionEvent *>(event)->action();
        if (type == QEvent::ActionRemoved) {
            names_.remove(action);
            return false;
        }
        QString &known = names_[action];
        const bool renamed = type == QEvent::ActionChanged && known != action->text();
        known = action->text();
        const qsizetype index = menu_.actions().indexOf(action);
        if (renamed && index >= 0 && QAccessible::isActive()) {
            QAccessibleEvent changed(&menu_, QAccessible::NameChanged);
            changed.setChild(int(index));
            QAccessible::updateAccessibility(&changed);
        }
        return false;
    }

private:
    QMenu &menu_;
    QHash<const QAction *, QString> names_;
};

bool isScrollAreaViewport(const QWidget *widget) {
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

QAccessible::Role traitsDefaultRole(QWidget *widget) {
    return qobject_cast<QAbstractButton *>(widget) ? QAccessible::Button : QAccessible::Client;
}

// A widget with the role, selection and disclosure its owner gave it. The states are read from
// the widget at each question, so they are never stale; a button can still be pressed.
class TraitsAccessible : public QAccessibleWidget {
public:
    explicit TraitsAccessible(QWidget *widget)
        : QAccessibleWidget(widget, traitsDefaultRole(widget)) {}

    QAccessible::Role role() const override {
        const QVariant role = widget()->property(accessibleRoleProperty);
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessibleWidget::role();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant selected = widget()->property(accessibleSelectedProperty);
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        const QVariant expanded = widget()->property(accessibleExpandedProperty);
        if (expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        if (auto *button = button_()) {
            state.pressed = button->isDown();
            if (button->isCheckable()) {
                state.checkable = true;
                state.checked = button->isChecked();
            }
        }
        return state;
    }

    QAccessibleInterface *focusChild() const override {
        // Qt answers with the last control that had the keyboard inside, also once the widget
        // (a closed window) is hidden: a screen reader would still find it focused there.
        if (!widget()->isVisible())
            return nullptr;
        return QAccessibleWidget::focusChild();
    }

    QString text(QAccessible::Text kind) const override {
        const QVariant value = widget()->property(accessibleValueProperty);
        if (kind == QAccessible::Value && value.isValid())
            return value.toString();
        if (kind != QAccessible::Description || !widget()->accessibleDescription().isEmpty())
            return QAccessibleWidget::text(kind);
        // Qt would offer the tooltip, markup and all. One that only repeats the name (a status
        // line whose cut message the tooltip shows whole) describes nothing.
        QString tip = widget()->toolTip();
        if (Qt::mightBeRichText(tip))
            tip = QTextDocumentFragment::fromHtml(tip).toPlainText();
        tip = tip.simplified();
        return tip == text(QAccessible::Name).simplified() ? QString() : tip;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button_() && button_()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override {
        if (actionName == pressAction() && button_()) {
            button_()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QAbstractButton *button_() const { return qobject_cast<QAbstractButton *>(widget()); }
};

bool hasAccessibleTraits(const QWidget *widget) {
    return widget->property(accessibleRoleProperty).isValid() ||
           widget->property(accessibleSelectedProperty).isValid() ||
           widget->property(accessibleExpandedProperty).isValid() ||
           widget->property(accessibleValueProperty).isValid();
}

QAccessibleInterface *accessibilityFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (isAccessibilityHidden(widget))
        return new HiddenAccessible(widget);
    if (hasAccessibleTraits(widget))
        return new TraitsAccessible(widget);
    if (isScrollAreaViewport(widget))
        return new ViewportAccessible(widget);
    return nullptr;
}

void installAccessibilityFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibilityFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// A trait given after Qt made the widget's interface (an event of the widget's own construction
// can make it) would never be seen: that interface goes, and the next question makes ours.
void adoptTraits(QWidget *widget) {
    installAccessibilityFactory();
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<TraitsAccessible *>(made) && !dynamic_cast<HiddenAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void sendAccessibleStateChange(QWidget *widget, const QAccessible::State &changed) {
    if (!QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void sendSelectionChange(QWidget *widget, bool selected) {
    // A row that is not shown (one kept built for a longer list) changes unheard.
    if (!widget->isVisible() || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.selected = true;
    sendAccessibleStateChange(widget, changed);
    // What the platform's bridge passes on as the item's selected state changing.
    QAccessibleEvent selection(widget,
                               selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&selection);
}

} // namespace

void setAccessibilityHidden(QWidget *widget, bool hidden) {
    installAccessibilityFactory();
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

void setAccessibleRole(QWidget *widget, QAccessible::Role role) {
    const bool first = !hasAccessibleTraits(widget);
    widget->setProperty(accessibleRoleProperty, int(role));
    if (first)
        adoptTraits(widget);
}

void setAccessibleSelected(QWidget *widget, bool selected) {
    const bool first = !hasAccessibleTraits(widget);
    const QVariant before = widget->property(accessibleSelectedProperty);
    widget->setProperty(accessibleSelectedProperty, selected);
    if (first)
        adoptTraits(widget);
    if (before.isValid() && before.toBool() != selected)
        sendSelectionChange(widget, selected);
}

void announceAccessibleSelection(QWidget *widget) {
    if (widget->property(accessibleSelectedProperty).toBool())
        sendSelectionChange(widget, true);
}

void setAccessibleExpanded(QWidget *widget, bool expanded) {
    const bool first = !hasAccessibleTraits(widget);
    const QVariant before = widget->property(accessibleExpandedProperty);
    widget->setProperty(accessibleExpandedProperty, expanded);
    if (first)
        adoptTraits(widget);
    if (before.isValid() && before.toBool() != expanded) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        sendAccessibleStateChange(widget, changed);
        // The platform's bridge drops this change: it goes on the bus from here.
        AccessibilityBus::sendStateChange(widget, QStringLiteral("expanded"), expanded);
    }
}

void setAccessibleValue(QWidget *widget, const QString &value) {
    const bool first = !hasAccessibleTraits(widget);
    const QVariant before = widget->property(accessibleValueProperty);
    widget->setProperty(accessibleValueProperty, value);
    if (first)
        adoptTraits(widget);
    if (before.isValid() && before.toString() != value && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

void announceActiveDescendant(QWidget *list, QWidget *item) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface *itemInterface = QAccessible::queryAccessibleInterface(item);
    if (!listInterface || !itemInterface)
        return;
    const int index = listInterface->indexOfChild(itemInterface);
    if (index < 0)
        return;
    QAccessibleEvent event(list, QAccessible::ActiveDescendantChanged);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void announceAccessibleNameChange(QWidget *widget) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void announceMenuItemRenames(QMenu *menu) {
    new MenuItemNames(*menu);
}

} // namespace kestrevale
