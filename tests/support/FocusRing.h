#pragma once

// Checks for walking a window by keys: whether the control that has the keyboard shows it, and the
// stops Tab (or Shift+Tab) reaches from where the keyboard is.

#include <QList>

#include <gtest/gtest.h>

class QWidget;

namespace kestrevale::testing {

// Whether `widget`, which has the keyboard, looks different once it has lost it: a ring, a caret,
// an accent rule, drawn by the control or right around it. The keyboard is given back afterwards.
::testing::AssertionResult showsFocus(QWidget *widget);

// Presses Tab (Shift+Tab when `backwards`) `presses` times through `window`'s own window, as a
// user would, and gives the control that has the keyboard after each press.
QList<QWidget *> tabStops(QWidget &window, int presses, bool backwards = false);

// "ClassName 'objectName'" for messages.
std::string describe(const QWidget *widget);

} // namespace kestrevale::testing
