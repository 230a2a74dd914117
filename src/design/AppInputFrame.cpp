#include "design/AppInputFrame.h"

#include "design/AppPalette.h"
#include "design/AppSymbolView.h"

#include <QHBoxLayout>

namespace kestrevale {

// Lays out the row shared by the search fields and keeps the symbol's colour in step with the
// focus flag that callers set. Subclasses hook focusChanged to update what they own, and the frame
// repaints after each change.
AppInputFrame::AppInputFrame(const QString &systemImage, QWidget *content, QWidget *accessory,
                             const Metrics &metrics, QWidget *parent)
    : QWidget(parent),
      symbol_(new AppSymbolView(systemImage, metrics.symbolSize, AppPalette::tertiaryText(), this)),
      content_(content), accessory_(accessory) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(metrics.padding);
    row->setSpacing(metrics.spacing);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    // Only the content's horizontal policy becomes Expanding; its vertical one is kept. Without
    // content, a stretch takes the flexible share, so the accessory still sits at the trailing
    // edge.
    if (content) {
        content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
        row->addWidget(content, 1, Qt::AlignVCenter);
    } else {
        row->addStretch(1);
    }
    if (accessory)
        row->addWidget(accessory, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppInputFrame::setIsFocused(bool focused) {
    // Setting the same value again does nothing: no recolour, no focusChanged call and no repaint.
    if (focused == focused_)
        return;
    focused_ = focused;
    symbol_->setColor(focused ? DynamicColor{AppPalette::accent(), AppPalette::accent()}
                              : AppPalette::tertiaryText());
    focusChanged();
    update();
}

QString AppInputFrame::systemImage() const {
    return symbol_->name();
}

} // namespace kestrevale
