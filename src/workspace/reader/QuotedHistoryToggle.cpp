/*
 * A flat, bezel-less button that shows a chevron and an elided label side by side, and stands for
 * whether a message's quoted history shows. setExpanded only updates the chevron's direction, the
 * accessible name, the expanded state and the "accessibilityValue" property; it emits nothing, so
 * its caller keeps that state in step with clicks.
 */
#include "workspace/reader/QuotedHistoryToggle.h"

#include "design/Accessibility.h"
#include "design/AppFocusRing.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace kestrevale {

QuotedHistoryToggle::QuotedHistoryToggle(const QString &label, QWidget *parent)
    : QAbstractButton(parent), chevron_(new AppSymbolView(QStringLiteral("chevron.right"), 10,
                                                          AppPalette::secondaryText(), this)),
      label_(
          new AppText(label, systemFont(12, QFont::DemiBold), AppPalette::secondaryText(), this)) {
    setAccessibleExpanded(this, false);
    label_->setElidesAtTail(true);
    auto *row = new QHBoxLayout(this);
    // Room for the focus ring around the label.
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The children ignore the mouse, so a press anywhere on the chevron or label reaches the
    // button itself.
    for (QWidget *child : {static_cast<QWidget *>(chevron_), static_cast<QWidget *>(label_)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    // A stop of the reader's Tab walk; Space opens and closes the history, as on any button.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Sets the right-pointing chevron, the "Show" name and "hidden" at once, so the start state
    // matches a later setExpanded(false).
    setExpanded(false);
}

void QuotedHistoryToggle::setLabel(const QString &label) {
    label_->setText(label);
}

void QuotedHistoryToggle::setExpanded(bool expanded) {
    expanded_ = expanded;
    chevron_->setName(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    setAccessibleName(expanded ? QStringLiteral("Hide quoted history")
                               : QStringLiteral("Show quoted history"));
    setProperty("accessibilityValue",
                expanded ? QStringLiteral("visible") : QStringLiteral("hidden"));
    setAccessibleExpanded(this, expanded);
}

QSize QuotedHistoryToggle::sizeHint() const {
    // The layout's hint is the chevron, the 8-pixel gap, the label and 4 pixels of margin at each
    // side; the Maximum policy keeps the button from growing past it.
    return layout()->sizeHint();
}

QSize QuotedHistoryToggle::minimumSizeHint() const {
    return layout()->minimumSize();
}

void QuotedHistoryToggle::paintEvent(QPaintEvent *) {
    // The chevron and the text draw themselves; the button has no bezel, only a ring while it
    // has the focus.
    if (!hasFocus())
        return;
    QPainter painter(this);
    AppFocusRing::paint(painter, QRectF(rect()), focusRingWidth, 6, AppPalette::accent());
}

void QuotedHistoryToggle::keyPressEvent(QKeyEvent *event) {
    // Return opens and closes the history as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // click() emits clicked as a mouse press would.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void QuotedHistoryToggle::focusInEvent(QFocusEvent *event) {
    QAbstractButton::focusInEvent(event);
    // paintEvent draws only while focused, so each focus change must repaint to show or clear the
    // ring.
    update();
}

void QuotedHistoryToggle::focusOutEvent(QFocusEvent *event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace kestrevale
