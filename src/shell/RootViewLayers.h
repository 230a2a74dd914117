#pragma once

#include <QString>

namespace kestrevale {

// What the main window's content shows, from the model's start-up and session state.
enum class RootPage { loading, signIn, workspace };

// The one overlay the main window shows above its content.
enum class RootOverlay { none, commandPalette, actionPrompt, updateDialog };

// Loading until start-up has decided about the session, then the sign-in screen while someone
// has to sign in, else the workspace.
RootPage rootPage(bool authResolved, bool requiresAuthentication);

// The palette before a prompt before the update dialog; the dialog only with a release to show.
RootOverlay rootOverlay(bool commandPaletteOpen, bool actionPromptOpen, bool updateDialogOpen,
                        bool hasAvailableUpdate);

// Whether the catalog's key commands serve what shows: the workspace, and the overlays that are
// modes of it (the palette, a prompt). The sign-in screen's keys are its own (Return starts
// sign-in, Tab walks its buttons), and so are the update dialog's while it covers the workspace
// (Tab, Return, Escape): no key reaches the list, the reader or the rail beneath it.
bool rootServesCatalogKeys(RootPage page, RootOverlay overlay);

// The workbench colour lies behind the workspace only; every other page sits on the backdrop.
bool rootUsesWorkbenchBackground(RootPage page);

QString rootPageName(RootPage page);
QString rootOverlayName(RootOverlay overlay);

} // namespace kestrevale
