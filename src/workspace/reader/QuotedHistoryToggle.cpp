#include "workspace/reader/QuotedHistoryToggle.h"

#include "design/Accessibility.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"

#include <QHBoxLayout>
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
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (QWidget *child : {static_cast<QWidget *>(chevron_), static_cast<QWidget *>(label_)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    // A stop of the reader's Tab walk; Space opens and closes the history, as on any button.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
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
    return layout()->sizeHint();
}

QSize QuotedHistoryToggle::minimumSizeHint() const {
    return layout()->minimumSize();
}

void QuotedHistoryToggle::paintEvent(QPaintEvent *) {
    // The chevron and the text draw themselves; the button has no bezel, only a ring while it
    // holds the keyboard.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = AppPalette::accent();
    ring.setAlphaF(0.9f);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
}

} // namespace kestrevale
