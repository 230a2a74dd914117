#pragma once

#include <optional>

class QWidget;

namespace kestrevale {

// Which variant of a light/dark colour pair applies where a widget is drawn.
enum class ColorScheme { light, dark };

// The scheme a widget is drawn in: the nearest preferred scheme set on the widget or one of its
// ancestors, else the application's scheme, else light (so anything that cannot tell dark from
// light draws the light variants).
ColorScheme effectiveColorScheme(const QWidget *widget);

// Pins a widget and its descendants to one scheme (the window-level preferred colour scheme);
// none follows the application again. Schedules a repaint of the subtree.
void setPreferredColorScheme(QWidget *widget, std::optional<ColorScheme> scheme);

// The scheme of every widget without a preferred scheme of its own. Set by the appearance state;
// none until then.
std::optional<ColorScheme> applicationColorScheme();
void setApplicationColorScheme(std::optional<ColorScheme> scheme);

// Repaints every widget of the application, so colours resolved at paint time pick up a new scheme.
void repaintAllWidgets();

} // namespace kestrevale
