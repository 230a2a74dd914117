#pragma once

#include <QAccessible>

class QMenu;
class QWidget;

namespace kestrevale {

// Keeps a widget and everything inside it out of what screen readers announce (decorative
// symbols, key-cap hints). Takes effect for accessibility interfaces created afterwards, so call
// it while building the widget.
void setAccessibilityHidden(QWidget *widget, bool hidden = true);
bool isAccessibilityHidden(const QWidget *widget);

// What a screen reader is told a custom control is (a list, a list item, a status bar, an
// alert...) when Qt's stock interface for its base class would call it something else. Qt builds
// a widget's interface once, at the first question, so this too is set while building the widget.
// A button keeps its press action whatever its role.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Makes the widget a selectable item (a list row, a rail destination) and says whether it is the
// selected one. A change is sent to screen readers as a state change.
void setAccessibleSelected(QWidget *widget, bool selected);

// Tells screen readers that the widget, selected before and still, now stands for another item (a
// reused list row that shows a new top match): to them that item has just been selected. A
// widget that is not shown says nothing.
void announceAccessibleSelection(QWidget *widget);

// Makes the widget a disclosure control and says whether what it discloses is open. A change is
// sent to screen readers as a state change.
void setAccessibleExpanded(QWidget *widget, bool expanded);

// Gives a custom control the value a screen reader reads after its name (a toggle's "visible" or
// "hidden"). A change is sent to screen readers as a value change.
void setAccessibleValue(QWidget *widget, const QString &value);

// Tells screen readers that `item` is now the current item of `list` while the keyboard focus
// stays elsewhere (a field above the list that keeps the keys): the list's active descendant
// changes, and the focus, with the reader's echo of the typing, stays in the field.
void announceActiveDescendant(QWidget *list, QWidget *item);

// Sends a change of the widget's accessible name to screen readers even when the name is derived
// rather than set (a status line whose message is its name).
void announceAccessibleNameChange(QWidget *widget);

// Tells screen readers the new name of each item of the menu whose text changes ("Pin" becoming
// "Unpin"). Qt reads an item's name from its action's text at each question but sends no word of
// a change, so a reader that learned the item by its old text goes on reading that. Call it once,
// as the menu is built.
void announceMenuItemRenames(QMenu *menu);

} // namespace kestrevale
