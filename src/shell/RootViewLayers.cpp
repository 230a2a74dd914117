/*
 * Reduces the model's start-up, session and overlay flags to one root page and one overlay. From
 * that pair it answers whether the catalog's key commands apply and which background shows, and
 * the name functions give each enum value a fixed string.
 */
#include "shell/RootViewLayers.h"

namespace kestrevale {

RootPage rootPage(bool authResolved, bool requiresAuthentication) {
    if (!authResolved)
        return RootPage::loading;
    return requiresAuthentication ? RootPage::signIn : RootPage::workspace;
}

RootOverlay rootOverlay(bool commandPaletteOpen, bool actionPromptOpen, bool updateDialogOpen,
                        bool hasAvailableUpdate) {
    // The order of checks sets priority: with the palette and a prompt both open, the palette
    // wins, and an open update dialog with no release to show yields none.
    if (commandPaletteOpen)
        return RootOverlay::commandPalette;
    if (actionPromptOpen)
        return RootOverlay::actionPrompt;
    if (updateDialogOpen && hasAvailableUpdate)
        return RootOverlay::updateDialog;
    return RootOverlay::none;
}

bool rootServesCatalogKeys(RootPage page, RootOverlay overlay) {
    return page != RootPage::signIn && overlay != RootOverlay::updateDialog;
}

bool rootUsesWorkbenchBackground(RootPage page) {
    return page == RootPage::workspace;
}

QString rootPageName(RootPage page) {
    switch (page) {
    case RootPage::loading:
        return QStringLiteral("loading");
    case RootPage::signIn:
        return QStringLiteral("signIn");
    case RootPage::workspace:
        return QStringLiteral("workspace");
    }
    // Reached only for a value outside the enum, which then gets an empty string.
    return {};
}

QString rootOverlayName(RootOverlay overlay) {
    switch (overlay) {
    case RootOverlay::none:
        return QStringLiteral("none");
    case RootOverlay::commandPalette:
        return QStringLiteral("commandPalette");
    case RootOverlay::actionPrompt:
        return QStringLiteral("actionPrompt");
    case RootOverlay::updateDialog:
        return QStringLiteral("updateDialog");
    }
    return {};
}

} // namespace kestrevale
