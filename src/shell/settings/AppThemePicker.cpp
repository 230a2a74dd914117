/*
 * Draws a segmented theme choice and exposes it to screen readers as a list of tabs. The widget
 * holds only `mode_`: clicks, arrow keys and a reader's press all go through `pick`, which sets
 * the mode and emits `modePicked`, while `setMode` from outside changes the mode without emitting.
 * A factory, installed once when the first picker is built, gives each picker a
 * `ThemePickerAccessible`, which registers one `ThemeSegmentAccessible` per mode and deletes them
 * with itself. `setMode` tells readers which segment lost and which gained the selection, and
 * gaining focus announces the chosen segment after the picker itself.
 */
#include "shell/settings/AppThemePicker.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "shell/settings/AppSettingsColors.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace kestrevale {

namespace {

// The modes in the order shown, built once; segment index, drawing order, arrow-key order and
// accessible child index all follow this list.
const QList<AppAppearanceMode> &modes() {
    static const QList<AppAppearanceMode> all = allCases<AppAppearanceMode>();
    return all;
}

// Each fill is a pair of colors from which `resolve` picks one by the widget's effective color
// scheme at paint time.
DynamicColor trackFill() {
    return {AppPalette::srgb(0.118, 0.157, 0.247, 0.07), AppPalette::srgb(1, 1, 1, 0.06)};
}

DynamicColor selectedFill() {
    return {AppPalette::srgb(1, 1, 1), AppPalette::srgb(0.36, 0.38, 0.43)};
}

// One segment, as screen readers see it: a tab of the picker, selected while its theme is the
// chosen one; pressing it chooses it.
class ThemeSegmentAccessible final : public QAccessibleInterface,
                                     public QAccessibleActionInterface {
public:
    // A segment has no QObject of its own, so `object()` is null; it reaches the picker through a
    // guarded pointer, and once the picker is destroyed every query answers empty and `isValid`
    // turns false.
    ThemeSegmentAccessible(AppThemePicker *picker, AppAppearanceMode mode)
        : picker_(picker), mode_(mode) {}

    bool isValid() const override { return picker_ != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override {
        return picker_ ? picker_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override {
        return picker_ ? QAccessible::queryAccessibleInterface(picker_) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Only the name is answered, with the mode's title; every other text kind is empty.
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? title(mode_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // Readers expect screen coordinates, so the segment's rectangle in picker coordinates is moved
    // by the picker's global position.
    QRect rect() const override {
        if (!picker_)
            return {};
        const QRect segment = picker_->segmentRect(mode_);
        return QRect(picker_->mapToGlobal(segment.topLeft()), segment.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // The keyboard sits on the whole picker, so the chosen segment reports itself focused while
    // the picker has focus, and every other segment never does.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (!picker_ || !picker_->isVisible())
            state.invisible = true;
        const bool chosen = picker_ && picker_->mode() == mode_;
        state.selected = chosen;
        state.focused = chosen && picker_->hasFocus();
        return state;
    }
    // Only the action interface is offered, which is what lets a reader press a segment.
    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // A press takes the same path as a click, so the new mode is also reported through
    // `modePicked`.
    void doAction(const QString &name) override {
        if (name == pressAction() && picker_)
            picker_->choose(mode_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<AppThemePicker> picker_;
    AppAppearanceMode mode_;
};

// The picker as a list of tabs whose selected tab is the theme in use, which is also its value.
class ThemePickerAccessible final : public QAccessibleWidget {
public:
    // The ids are kept in the order of `modes()`, so child index `i` is always the segment of
    // `modes()[i]` and matches `currentIndex()`.
    explicit ThemePickerAccessible(AppThemePicker *picker)
        : QAccessibleWidget(picker, QAccessible::PageTabList) {
        for (AppAppearanceMode mode : modes())
            segments_.append(
                QAccessible::registerAccessibleInterface(new ThemeSegmentAccessible(picker, mode)));
    }
    // The segment interfaces were registered with Qt by id; deleting them here keeps them from
    // outliving the picker's interface.
    ~ThemePickerAccessible() override {
        for (QAccessible::Id id : std::as_const(segments_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(segments_.size()); }
    QAccessibleInterface *child(int index) const override {
        return index >= 0 && index < segments_.size()
                   ? QAccessible::accessibleInterface(segments_[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (qsizetype index = 0; index < segments_.size(); ++index) {
            if (QAccessible::accessibleInterface(segments_[index]) == child)
                return int(index);
        }
        return -1;
    }
    QAccessibleInterface *focusChild() const override {
        return widget()->hasFocus() ? child(picker()->currentIndex()) : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return title(picker()->mode());
        return QAccessibleWidget::text(kind);
    }

private:
    AppThemePicker *picker() const { return static_cast<AppThemePicker *>(widget()); }
    QList<QAccessible::Id> segments_;
};

// Returning null for any other class lets Qt try its other factories for those widgets.
QAccessibleInterface *themePickerAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String(AppThemePicker::staticMetaObject.className()))
        return nullptr;
    return new ThemePickerAccessible(static_cast<AppThemePicker *>(object));
}

} // namespace

AppThemePicker::AppThemePicker(AppAppearanceMode mode, QWidget *parent)
    : QWidget(parent), mode_(mode) {
    // The static local runs its initializer once per process, so the factory is installed exactly
    // once however many pickers are built.
    static const bool installed = [] {
        QAccessible::installFactory(themePickerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(pickerWidth, pickerHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("App theme"));
}

// Returns -1 if `mode_` is not among the listed modes.
int AppThemePicker::currentIndex() const {
    return int(modes().indexOf(mode_));
}

// An unchanged mode returns here, so nothing is repainted and no reader hears a change.
void AppThemePicker::setMode(AppAppearanceMode mode) {
    if (mode_ == mode)
        return;
    const int before = currentIndex();
    mode_ = mode;
    update();
    if (!QAccessible::isActive())
        return;
    QAccessible::State selection;
    selection.selected = true;
    // The old segment is handled first, then the new one; going from index 0 to 2 sends a state
    // change and a removal for child 0, then a state change and an addition for child 2.
    for (const int index : {before, currentIndex()}) {
        QAccessibleStateChangeEvent changed(this, selection);
        changed.setChild(index);
        QAccessible::updateAccessibility(&changed);
        // What the platform's bridge passes on as the tab's selected state changing.
        QAccessibleEvent tab(this, index == before ? QAccessible::SelectionRemove
                                                   : QAccessible::SelectionAdd);
        tab.setChild(index);
        QAccessible::updateAccessibility(&tab);
    }
    // With the keyboard on the picker, the newly selected tab is announced as focused so the
    // reader speaks it.
    if (hasFocus())
        announceCurrentSegment();
}

void AppThemePicker::choose(AppAppearanceMode mode) {
    pick(mode);
}

void AppThemePicker::announceCurrentSegment() {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(currentIndex());
    QAccessible::updateAccessibility(&focus);
}

void AppThemePicker::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // The reader hears the picker, then the theme chosen in it: after Qt has announced the picker,
    // which it does once this event is handled.
    QTimer::singleShot(0, this, [this] {
        // Focus may have left before this deferred call runs; then nothing is announced.
        if (hasFocus())
            announceCurrentSegment();
    });
}

// Integer division splits the width without gaps and ends exactly at the right edge; with three
// modes over 250 pixels the edges are 0, 83, 166 and 250, giving widths 83, 83 and 84.
QRect AppThemePicker::segmentRect(AppAppearanceMode mode) const {
    const int index = int(modes().indexOf(mode));
    const int count = int(modes().size());
    const int left = index * width() / count;
    const int right = (index + 1) * width() / count;
    return QRect(left, 0, right - left, height());
}

// Unlike `setMode`, this emits even when the mode is already the one shown.
void AppThemePicker::pick(AppAppearanceMode mode) {
    setMode(mode);
    emit modePicked(mode);
}

void AppThemePicker::mousePressEvent(QMouseEvent *event) {
    for (AppAppearanceMode mode : modes()) {
        if (segmentRect(mode).contains(event->position().toPoint())) {
            pick(mode);
            return;
        }
    }
}

// At either end the key is not consumed here and goes to the default handling; the choice does not
// wrap around.
void AppThemePicker::keyPressEvent(QKeyEvent *event) {
    const qsizetype index = modes().indexOf(mode_);
    if (event->key() == Qt::Key_Left && index > 0)
        pick(modes()[index - 1]);
    else if (event->key() == Qt::Key_Right && index + 1 < modes().size())
        pick(modes()[index + 1]);
    else
        QWidget::keyPressEvent(event);
}

void AppThemePicker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(track, trackFill().resolve(scheme));
    painter.setFont(systemFont(12, QFont::Medium));
    for (AppAppearanceMode mode : modes()) {
        const QRectF segment = QRectF(segmentRect(mode));
        if (mode == mode_) {
            QPainterPath thumb;
            // The thumb sits 2 pixels inside its segment with a smaller radius than the track, so
            // it nests inside the track's rounded corners.
            thumb.addRoundedRect(segment.adjusted(2, 2, -2, -2), 5, 5);
            painter.fillPath(thumb, selectedFill().resolve(scheme));
            painter.setPen(AppSettingsColors::bodyText().resolve(scheme));
        } else {
            painter.setPen(AppSettingsColors::mutedText().resolve(scheme));
        }
        painter.drawText(segment, Qt::AlignCenter, title(mode));
    }
    if (hasFocus()) {
        painter.setPen(QPen(AppSettingsColors::accent().resolve(scheme), 1.5));
        // The 1.5-pixel ring is inset by half its width so the whole stroke stays within the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
    }
}

} // namespace kestrevale
