/*
 * Builds the account switcher as a button whose face is a row of child widgets: a person symbol, a
 * title over a detail line, and a chevron. The children are hidden from screen readers, so the
 * button alone is announced. A click pops up the button's menu, which whoever holds menu() fills,
 * as MailboxRail does. setTexts updates both lines and the accessible name.
 */
#include "workspace/rail/AccountMenuButton.h"

#include "design/Accessibility.h"
#include "design/AppFocusRing.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace kestrevale {

AccountMenuButton::AccountMenuButton(QWidget *parent)
    : QAbstractButton(parent),
      title_(new AppText({}, systemFont(13, QFont::DemiBold), AppPalette::primaryText())),
      detail_(new AppText({}, systemFont(11), AppPalette::secondaryText())),
      menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("inbox.accountMenu"));
    // A Tab stop like every control the pointer reaches; a click leaves the keyboard where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    AppFocusRing::attach(this, 10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(QStringLiteral("Choose a mailbox"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(8);
    auto *person = new AppSymbolView(QStringLiteral("person.crop.circle.fill"), 13,
                                     AppPalette::secondaryText());
    setAccessibilityHidden(person);
    row->addWidget(person);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    title_->setElidesAtTail(true);
    detail_->setElidesAtTail(true);
    // The button speaks for its face as one element.
    setAccessibilityHidden(title_);
    setAccessibilityHidden(detail_);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    auto *chevron = new AppSymbolView(QStringLiteral("chevron.up.chevron.down"), 10,
                                      AppPalette::secondaryText());
    setAccessibilityHidden(chevron);
    row->addWidget(chevron);
    // The button's bottom-left corner in screen coordinates, so the menu opens right under it: a
    // 40-pixel-high button at screen (100, 200) opens it at (100, 240).
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

// Each text is set only when it differs, so a sync that repeats the same scope leaves the labels
// alone. The accessible name follows the title on every call.
void AccountMenuButton::setTexts(const QString &scopeTitle, const QString &scopeDetail) {
    if (title_->text() != scopeTitle)
        title_->setText(scopeTitle);
    if (detail_->text() != scopeDetail)
        detail_->setText(scopeDetail);
    setAccessibleName(scopeTitle);
}

} // namespace kestrevale
