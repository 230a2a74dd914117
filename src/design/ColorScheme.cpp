/*
 * Stores schemes as a boolean dynamic property on widgets and on the application object.
 * effectiveColorScheme walks up the parent chain, then checks the application. The setters only
 * schedule repaints, so colours resolved at paint time pick up the change.
 */
#include "design/ColorScheme.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace kestrevale {

namespace {

// Dynamic properties keep the scheme with the objects it belongs to: no registry outlives them.
constexpr const char *schemeProperty = "kestrevaleColorScheme";

// An absent property means no preference. The stored bool is true for dark and false for light.
std::optional<ColorScheme> schemeOf(const QObject *object) {
    const QVariant value = object->property(schemeProperty);
    if (!value.isValid())
        return std::nullopt;
    return value.toBool() ? ColorScheme::dark : ColorScheme::light;
}

// An empty scheme stores an invalid QVariant, which removes the dynamic property. The widget then
// follows its ancestors again.
void storeScheme(QObject *object, std::optional<ColorScheme> scheme) {
    object->setProperty(schemeProperty,
                        scheme ? QVariant(*scheme == ColorScheme::dark) : QVariant());
}

void repaintTree(QWidget *widget) {
    widget->update();
    // findChildren searches recursively, so every descendant is updated, not only direct children.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

} // namespace

ColorScheme effectiveColorScheme(const QWidget *widget) {
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (const auto scheme = schemeOf(current))
            return *scheme;
    }
    return applicationColorScheme().value_or(ColorScheme::light);
}

void setPreferredColorScheme(QWidget *widget, std::optional<ColorScheme> scheme) {
    storeScheme(widget, scheme);
    repaintTree(widget);
}

std::optional<ColorScheme> applicationColorScheme() {
    // Without an application object nothing is stored, and effective schemes fall back to light.
    if (!qApp)
        return std::nullopt;
    return schemeOf(qApp);
}

void setApplicationColorScheme(std::optional<ColorScheme> scheme) {
    if (!qApp)
        return;
    storeScheme(qApp, scheme);
    repaintAllWidgets();
}

// update only schedules a paint, so several calls within one event-loop pass are merged.
void repaintAllWidgets() {
    for (QWidget *widget : QApplication::allWidgets())
        widget->update();
}

} // namespace kestrevale
