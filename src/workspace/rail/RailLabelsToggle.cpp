/*
 * Builds the Labels section head as a button that paints nothing itself. Its row layout holds a
 * section label and a chevron, both hidden from screen readers, so the button's own accessible
 * name, expanded flag and value speak for it. setExpanded keeps the chevron symbol, name, flag and
 * value in step with one another.
 */
#include "workspace/rail/RailLabelsToggle.h"

#include "design/Accessibility.h"
#include "design/AppFocusRing.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppSymbolView.h"

#include <QHBoxLayout>

namespace kestrevale {

RailLabelsToggle::RailLabelsToggle(QWidget *parent)
    : QAbstractButton(parent), chevron_(new AppSymbolView(QStringLiteral("chevron.right"), 10,
                                                          AppPalette::secondaryText())) {
    setObjectName(QStringLiteral("inbox.mailboxLabels.toggle"));
    setAccessibleExpanded(this, false);
    setAccessibleValue(this, QStringLiteral("hidden"));
    // A Tab stop like every control the pointer reaches; a click leaves the keyboard where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    AppFocusRing::attach(this, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *section = new AppSectionLabel(QStringLiteral("Labels"));
    setAccessibilityHidden(section);
    row->addWidget(section);
    row->addStretch(1);
    setAccessibilityHidden(chevron_);
    row->addWidget(chevron_);
    // Set to the opposite state first so that setExpanded(false) does not return early, and so it
    // fills in the accessible name and the folded-state chevron, which the constructor has not
    // set.
    expanded_ = true;
    setExpanded(false);
}

void RailLabelsToggle::setExpanded(bool expanded) {
    // An unchanged state returns early, so nothing is reset or updated.
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    chevron_->setName(chevron());
    setAccessibleName(expanded ? QStringLiteral("Hide labels") : QStringLiteral("Show labels"));
    setAccessibleExpanded(this, expanded);
    // UI tests and screen readers read the section's state as a word as well.
    setAccessibleValue(this, expanded ? QStringLiteral("visible") : QStringLiteral("hidden"));
}

// Gives the symbol name for the current state. setExpanded reads it only after assigning
// expanded_, so the chevron shows the new state.
QString RailLabelsToggle::chevron() const {
    return expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

} // namespace kestrevale
