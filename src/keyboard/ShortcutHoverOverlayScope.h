#pragma once

#include "keyboard/ShortcutHoverDescriptor.h"
#include "keyboard/ShortcutHoverPlacement.h"

#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace kestrevale {

class ShortcutHoverPill;

// Wraps a large piece of the interface and shows at most one hover hint above it: the hint of
// the marked control (setShortcutHover) the pointer rests on, after a short delay, beside that
// control. The pill is drawn in a layer that never takes the pointer, so clicks reach the
// controls underneath. Controls outside the scope, or marked without a descriptor, show nothing.
// A control that shows a pill shows no tooltip.
class ShortcutHoverOverlayScope final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutHoverOverlayScope(QWidget *content, QWidget *parent = nullptr,
                                       ShortcutHoverTiming timing = {});
    ~ShortcutHoverOverlayScope() override;

    QWidget *content() const { return content_; }

    // The hint drawn now, visible or fading; none when nothing is drawn.
    const std::optional<ShortcutHoverDescriptor> &displayedDescriptor() const { return displayed_; }
    bool isPresented() const { return presented_; }
    // The pill on screen, when a hint is drawn and its control is present.
    ShortcutHoverPill *pill() const;
    // How far the pill has come towards its presented look: 0 hidden, 1 presented.
    double presentation() const { return presentation_; }
    // The pill's scale about its centre and how far below its place it sits, now. While the
    // desktop asks for reduced motion the pill neither slides nor scales: 1 and 0 throughout.
    qreal pillScale() const;
    qreal pillSlide() const;

    // Where the pointer's hover reaches the scope; public so that a control drawn without its
    // own widget (a table row) can report its hover too.
    void hoverChanged(const ShortcutHoverDescriptor &descriptor, bool hovering);

signals:
    // A hint was drawn or removed.
    void displayedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleShow(const ShortcutHoverDescriptor &descriptor);
    void scheduleHide(const ShortcutHoverDescriptor &descriptor);
    void present(const ShortcutHoverDescriptor &descriptor);
    void dismissNow();
    void cancelPendingWork();
    void animatePresented(bool presented);
    // The last shown, marked control of the scope with `id`, excluding `leaving`.
    QWidget *anchorFor(const QString &id, const QObject *leaving = nullptr) const;
    // Drops the drawn hint when its control has gone.
    void checkAnchor(const QObject *leaving = nullptr);
    void placePill();

    QWidget *content_;
    QWidget *layer_;
    ShortcutHoverTiming timing_;
    std::optional<ShortcutHoverDescriptor> displayed_;
    bool presented_ = false;
    double presentation_ = 0.0;
    bool reducesMotion_ = false;
    QSizeF pillSize_;
    std::optional<QString> pendingShowID_;
    std::optional<ShortcutHoverDescriptor> pendingShow_;
    QTimer showTimer_;
    QTimer hideTimer_;
    // Checks the control and places the pill on the next turn of the event loop.
    QTimer refresh_;
    QPointer<ShortcutHoverPill> pill_;
    QVariantAnimation *animation_;
};

} // namespace kestrevale
