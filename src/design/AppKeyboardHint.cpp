/*
 * A fixed monospaced text label, hidden from screen readers, made from the label it is given.
 */
#include "design/AppKeyboardHint.h"

#include "design/Accessibility.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"

namespace kestrevale {

AppKeyboardHint::AppKeyboardHint(const QString &label, QWidget *parent)
    : AppText(label, systemFont(11, QFont::DemiBold, FontDesign::monospaced),
              AppPalette::secondaryText(), parent) {
    setAccessibilityHidden(this);
}

} // namespace kestrevale
