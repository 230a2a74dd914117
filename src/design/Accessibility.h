#pragma once

class QWidget;

namespace kestrevale {

// Keeps a widget and everything inside it out of what screen readers announce (decorative
// symbols, key-cap hints). Takes effect for accessibility interfaces created afterwards, so call
// it while building the widget.
void setAccessibilityHidden(QWidget *widget, bool hidden = true);
bool isAccessibilityHidden(const QWidget *widget);

} // namespace kestrevale
