#pragma once

#include "design/AppButtonLabel.h"
#include "design/DynamicColor.h"

#include <QMarginsF>

namespace kestrevale {

enum class AppButtonTone : quint8 { quiet, secondary, accent, destructive };

// The capsule push button of dialogs, the settings window, the sign-in screen and the undo toast.
// A press dims only the fill (to 86 %) and shrinks the whole pill to 98.5 % about its centre.
struct AppPillButtonStyle {
    AppButtonTone tone = AppButtonTone::quiet;
    bool compact = false;

    QFont font() const;
    QMarginsF padding() const;
    QSizeF size(const AppButtonLabel &label) const;

    static DynamicColor foreground(AppButtonTone tone);
    static DynamicColor fill(AppButtonTone tone);
    static DynamicColor border(AppButtonTone tone);

    void paint(QPainter &painter, const QRectF &bounds, const AppButtonConfiguration &configuration,
               ColorScheme scheme) const;

    bool operator==(const AppPillButtonStyle &) const = default;
};

} // namespace kestrevale
