#pragma once

#include "design/ColorScheme.h"

#include <QPalette>
#include <QString>

#include <memory>
#include <optional>

namespace kestrevale {

class AppPopupLook;

// The look of everything Qt draws by itself: scroll bars, menus, selections, placeholders, table
// headers. Our own views resolve their colours at paint time; these parts follow the application
// palette and style instead, so a scheme that differs from the desktop's needs a palette of its
// own. Forcing a scheme draws them with the Fusion style in the house colours; following the
// desktop gives its style and palette back. Menus and tooltips are the house's overlay cards in
// either case.
class ApplicationLook {
public:
    ApplicationLook();
    ApplicationLook(const ApplicationLook &) = delete;
    ApplicationLook &operator=(const ApplicationLook &) = delete;
    // Gives the desktop its look back.
    ~ApplicationLook();

    // The Fusion palette in the house colours of `scheme`.
    static QPalette palette(ColorScheme scheme);
    // The palette the desktop hands the application, also while a scheme is forced: what tells
    // whether the desktop itself is dark.
    static QPalette desktopPalette();

    static constexpr const char *forcedStyleName = "Fusion";

    // Draws Qt's own parts in `scheme`. Does nothing when that scheme is already forced.
    void force(ColorScheme scheme);
    // Back to the desktop's style and palette. Does nothing when no scheme is forced.
    void followDesktop();

    std::optional<ColorScheme> forcedScheme() const { return forced_; }

private:
    std::optional<ColorScheme> forced_;
    QString desktopStyle_;
    std::unique_ptr<AppPopupLook> popups_;
};

} // namespace kestrevale
