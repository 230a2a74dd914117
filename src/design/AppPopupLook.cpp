/*
 * Restyles each QMenu and tooltip label in the application to the overlay card's look. An
 * application-wide event filter catches each popup's Polish and Show to give it the proxy style
 * and a palette for the current scheme. The first time, it also adds menu rename announcements and
 * tooltip padding. On Resize it masks the window to the rounded outline. The proxy defers to
 * Fusion except for the panel, frame, empty area, separators and selected item, which it paints
 * itself.
 */
#include "design/AppPopupLook.h"

#include "design/Accessibility.h"
#include "design/AppPalette.h"
#include "design/AppSurfaceLevel.h"
#include "design/ColorScheme.h"
#include "design/ContinuousShape.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace kestrevale {

namespace {

// Popups borrow the overlay level's look, so changing that level changes the overlay card and
// every popup alike.
const AppSurfaceLook &cardLook() {
    return AppSurfaceLook::of(AppSurfaceLevel::overlay);
}

// A popup window is opaque, as the overlay card's fill is.
QColor cardFill(ColorScheme scheme) {
    return cardLook().fillStart.resolve(scheme);
}

QColor selectionFill(ColorScheme scheme) {
    return AppPalette::dynamic(AppPalette::srgb(0.883, 0.912, 0.988),
                               AppPalette::srgb(0.168, 0.198, 0.26))
        .resolve(scheme);
}

// The rectangle is filled square and the outline draws only the border with no brush; the square
// corners are cut away by the window mask set on Resize.
void paintCard(QPainter &painter, const QRect &rect, ColorScheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, cardFill(scheme));
    paintRoundedSurface(painter, QRectF(rect), AppPopupLook::cornerRadius(rect.height()),
                        Qt::NoBrush, cardLook().border.resolve(scheme));
    painter.restore();
}

// Takes the palette by value and overrides only the text, window, base, tooltip and highlight
// roles. Active and Inactive share the colours, so a menu looks the same whether its window is
// active or not; disabled texts turn tertiary.
QPalette popupPalette(QPalette palette, ColorScheme scheme) {
    const QColor text = AppPalette::primaryText().resolve(scheme);
    const QColor muted = AppPalette::tertiaryText().resolve(scheme);
    const QColor card = cardFill(scheme);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::ToolTipText,
              QPalette::HighlightedText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Window, card);
        palette.setColor(group, QPalette::Base, card);
        palette.setColor(group, QPalette::ToolTipBase, card);
        palette.setColor(group, QPalette::Highlight, selectionFill(scheme));
    }
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, muted);
    palette.setColor(QPalette::Disabled, QPalette::Window, card);
    return palette;
}

// Fusion underneath, for what the card does not change (item texts, icons, shortcuts, sub-menu
// arrows); the card, its items' highlight and its separators are ours.
class PopupStyle final : public QProxyStyle {
public:
    PopupStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        switch (metric) {
        // A one-pixel panel width leaves room for the card's border. Tooltip labels get no frame;
        // their padding is set in adopt.
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
            return AppPopupLook::menuHorizontalMargin;
        case PM_MenuVMargin:
            return AppPopupLook::menuVerticalMargin;
        case PM_ToolTipLabelFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        // The outline is cut by the look itself, as the popup is resized.
        if (hint == SH_Menu_Mask || hint == SH_ToolTip_Mask)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override {
        switch (element) {
        case PE_PanelMenu:
        case PE_PanelTipLabel:
            paintCard(*painter, widget ? widget->rect() : option->rect,
                      effectiveColorScheme(widget));
            return;
        case PE_FrameMenu:
            // The card's own border is the frame.
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        // Drawing nothing here lets the card painted under the panel show in the areas without
        // items.
        if (element == CE_MenuEmptyArea)
            return;
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const ColorScheme scheme = effectiveColorScheme(widget);
        // A one-pixel hairline at the item's vertical centre, inset 8 on each side, replaces
        // Fusion's separator.
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = item->rect.center().y();
            painter->fillRect(QRect(item->rect.left() + 8, y, item->rect.width() - 16, 1),
                              AppPalette::hairline().resolve(scheme));
            return;
        }
        QStyleOptionMenuItem plain = *item;
        // Only selected items that are also enabled get the highlight; a disabled item under the
        // cursor is drawn plain.
        if ((item->state & State_Selected) && (item->state & State_Enabled)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(selectionFill(scheme));
            // Leaves a one-pixel gap above and below the row, with corners of radius 8.
            painter->drawRoundedRect(QRectF(item->rect).adjusted(0, 1, 0, -1), 8, 8);
            painter->restore();
            // Fusion's square highlight is replaced by the rounded one above; the icon keeps its
            // active look.
            plain.state &= ~State_Selected;
        }
        // Each item gets the popup palette for the scheme of this paint, so Fusion draws its text,
        // shortcut and arrow in those colours.
        plain.palette = popupPalette(plain.palette, scheme);
        QProxyStyle::drawControl(element, &plain, painter, widget);
    }
};

} // namespace

// The style is parented to the look and goes with it. The filter sees events for all objects,
// which is why eventFilter screens by type and isPopup first.
AppPopupLook::AppPopupLook(QObject *parent) : QObject(parent), style_(new PopupStyle) {
    style_->setParent(this);
    qApp->installEventFilter(this);
}

AppPopupLook::~AppPopupLook() {
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    // Popups still drawn with the style go back to the application's before it goes.
    for (QWidget *widget : QApplication::allWidgets()) {
        // Only widgets on this look's style are touched; others keep whatever style they were
        // given.
        if (widget->style() == style_)
            widget->setStyle(nullptr);
    }
}

bool AppPopupLook::isPopup(const QWidget *widget) {
    // Tooltips are matched by class name because QTipLabel is Qt's internal class and cannot be
    // cast to; nullptr gives false.
    return widget && (qobject_cast<const QMenu *>(widget) || widget->inherits("QTipLabel"));
}

qreal AppPopupLook::cornerRadius(int height) {
    // Capped at half the height, so a short popup becomes a capsule: a 20-pixel-high tip gets
    // radius 10 when the card's radius is larger.
    return std::min(cardLook().cornerRadius, height / 2.0);
}

bool AppPopupLook::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Every path returns false, so each event still reaches its target; the filter only observes.
    if (type != QEvent::Polish && type != QEvent::Show && type != QEvent::Resize)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!isPopup(widget))
        return false;
    // Both Polish and Show adopt, so a popup is styled whichever it meets first and re-paletted on
    // every later show. A resize of a popup not yet on this style is ignored; otherwise the mask
    // is recomputed from the new rect.
    if (type == QEvent::Polish || type == QEvent::Show) {
        adopt(widget);
    } else if (widget->style() == style_) {
        // The window itself is cut to the card's outline: rounded without a compositor.
        const QRect bounds = widget->rect();
        widget->setMask(QRegion(continuousRoundedRect(QRectF(bounds), cornerRadius(bounds.height()))
                                    .toFillPolygon()
                                    .toPolygon()));
    }
    return false;
}

void AppPopupLook::adopt(QWidget *popup) {
    // The style pointer doubles as the first-time marker: once it is set, later events only
    // refresh the palette.
    const bool first = popup->style() != style_;
    if (first) {
        popup->setStyle(style_);
        // Items change their texts with what they act on (Pin and Unpin, an account's actions):
        // a screen reader hears each by the text it shows now.
        if (auto *menu = qobject_cast<QMenu *>(popup))
            announceMenuItemRenames(menu);
    }
    // Each show takes the appearance of the moment: the scheme may have changed since the last.
    popup->setPalette(popupPalette(popup->palette(), effectiveColorScheme(popup)));
    // Tooltip labels derive from QLabel; they get the padding only once, and the resize applies
    // the new size hint at once.
    if (auto *label = qobject_cast<QLabel *>(popup); label && first) {
        label->setMargin(0);
        label->setContentsMargins(tooltipHorizontalPadding, tooltipVerticalPadding,
                                  tooltipHorizontalPadding, tooltipVerticalPadding);
        label->resize(label->sizeHint());
    }
}

} // namespace kestrevale
