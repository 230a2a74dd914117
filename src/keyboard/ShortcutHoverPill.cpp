/*
 * Builds the hover hint's widgets: a pill holding the command label and a badge of key caps, each
 * painting its own dark capsule in fixed colours. The badge lays out one group of glyph texts per
 * stroke of the key sequence, with a small painted dot between groups. Its inner widgets are
 * hidden from accessibility, and the badge carries the sequence's spoken text as its name. Both
 * widgets fix their height and let their horizontal layouts set the width.
 */
#include "keyboard/ShortcutHoverPill.h"

#include "design/Accessibility.h"
#include "design/AppFonts.h"
#include "design/AppText.h"
#include "design/ContinuousShape.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace kestrevale {

namespace {

// Returns white at an opacity from 0 to 1; the pill is painted only with translucent whites and
// blacks.
QColor white(double alpha) {
    QColor color(Qt::white);
    color.setAlphaF(float(alpha));
    return color;
}

QColor black(double alpha) {
    QColor color(Qt::black);
    color.setAlphaF(float(alpha));
    return color;
}

// The same colour in both appearances.
DynamicColor fixed(const QColor &color) {
    return {color, color};
}

// A 3 by 3 dot between strokes, hidden from accessibility because the badge's name already reads
// the whole sequence.
class SeparatorDot final : public QWidget {
public:
    explicit SeparatorDot(QWidget *parent) : QWidget(parent) {
        setFixedSize(3, 3);
        setAccessibilityHidden(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.28));
        painter.drawEllipse(QRectF(rect()));
    }
};

// Fills the full capsule, then strokes a capsule shrunk by half the pen width. For a 100 by 34
// rect the path is 99 by 33, so the 1-pixel line lies within the fill and is not clipped at the
// edge.
void paintCapsule(QPainter &painter, const QRectF &rect, const QBrush &fill, const QColor &border) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect), fill);
    // The border is stroked inside the edge.
    painter.strokePath(capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(border, 1.0));
}

} // namespace

ShortcutHoverShortcutBadge::ShortcutHoverShortcutBadge(const KeySequence &shortcut, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("hover.shortcutPill.shortcut"));
    setAccessibleName(shortcut.spokenText());
    setFixedHeight(fixedHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    const QFont font = systemFont(11, QFont::DemiBold, FontDesign::monospaced);
    // Skips the dot before the first group, so n strokes give n-1 dots: two strokes lay out as
    // group, dot, group.
    bool first = true;
    for (const QStringList &glyphs : shortcut.glyphGroups()) {
        if (!first)
            row->addWidget(new SeparatorDot(this), 0, Qt::AlignVCenter);
        first = false;
        // A stroke's glyphs share a sub-layout with 4 px spacing, tighter than the 6 px between
        // strokes.
        auto *stroke = new QWidget(this);
        auto *strokeRow = new QHBoxLayout(stroke);
        strokeRow->setContentsMargins(0, 0, 0, 0);
        strokeRow->setSpacing(4);
        for (const QString &glyph : glyphs) {
            auto *text = new AppText(glyph, font, fixed(white(0.78)), stroke);
            strokeRow->addWidget(text, 0, Qt::AlignVCenter);
        }
        setAccessibilityHidden(stroke);
        row->addWidget(stroke, 0, Qt::AlignVCenter);
    }
}

void ShortcutHoverShortcutBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintCapsule(painter, QRectF(rect()), black(0.22), white(0.06));
}

// Members are built in declaration order, so descriptor_ is set before label_ and badge_ use the
// descriptor. The 24-high badge centred in the 34-high pill leaves 5 px above and below, which
// matches the 5 px right margin.
ShortcutHoverPill::ShortcutHoverPill(const ShortcutHoverDescriptor &descriptor, QWidget *parent)
    : QWidget(parent), descriptor_(descriptor),
      label_(
          new AppText(descriptor.label, systemFont(13, QFont::DemiBold), fixed(white(0.96)), this)),
      badge_(new ShortcutHoverShortcutBadge(descriptor.shortcut, this)) {
    setObjectName(QStringLiteral("hover.shortcutPill"));
    setAccessibleName(descriptor.label);
    label_->setObjectName(QStringLiteral("hover.shortcutPill.label"));
    setFixedHeight(fixedHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 5, 0);
    row->setSpacing(10);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

void ShortcutHoverPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The gradient runs top to bottom over the pill's height, from 0.88 to 0.80 black, so the top
    // is darker.
    QLinearGradient gradient(0, 0, 0, fixedHeight);
    gradient.setColorAt(0, black(0.88));
    gradient.setColorAt(1, black(0.80));
    paintCapsule(painter, QRectF(rect()), gradient, white(0.08));
}

} // namespace kestrevale
