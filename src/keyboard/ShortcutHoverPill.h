#pragma once

#include "keyboard/ShortcutHoverDescriptor.h"

#include <QWidget>

namespace kestrevale {

class AppText;

// The key caps of a key sequence: one group of glyphs per stroke, strokes parted by a small dot,
// on a dark capsule. Read out as the sequence's spoken text.
class ShortcutHoverShortcutBadge final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutHoverShortcutBadge(const KeySequence &shortcut, QWidget *parent = nullptr);

    static constexpr int fixedHeight = 24;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The hint itself: the command's name and its key caps on a dark capsule. It looks the same in
// both appearances; its shadow is drawn by whoever presents it, as it falls outside the pill.
class ShortcutHoverPill final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutHoverPill(const ShortcutHoverDescriptor &descriptor,
                               QWidget *parent = nullptr);

    const ShortcutHoverDescriptor &descriptor() const { return descriptor_; }
    AppText *label() const { return label_; }
    ShortcutHoverShortcutBadge *badge() const { return badge_; }

    static constexpr int fixedHeight = 34;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShortcutHoverDescriptor descriptor_;
    AppText *label_;
    ShortcutHoverShortcutBadge *badge_;
};

} // namespace kestrevale
