/*
 * Maps each settings pane to its sidebar title, its one-line summary and its symbol name, and
 * turns a stored raw value back into a pane. Each switch covers all seven enumerators and returns
 * a fixed string. The sidebar item reads title and systemImage, and selectedPane decides which
 * pane the window opens on.
 */
#include "shell/settings/AppSettingsPane.h"

#include "design/AppSymbols.h"

namespace kestrevale {

QString title(AppSettingsPane pane) {
    switch (pane) {
    case AppSettingsPane::accounts:
        return QStringLiteral("Accounts");
    case AppSettingsPane::appearance:
        return QStringLiteral("Appearance");
    case AppSettingsPane::reading:
        return QStringLiteral("Reading");
    case AppSettingsPane::compose:
        return QStringLiteral("Compose");
    case AppSettingsPane::shortcuts:
        return QStringLiteral("Shortcuts");
    case AppSettingsPane::ai:
        return QStringLiteral("AI");
    case AppSettingsPane::advanced:
        return QStringLiteral("Advanced");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer, and gives
    // an empty title.
    return {};
}

QString summary(AppSettingsPane pane) {
    switch (pane) {
    case AppSettingsPane::accounts:
        return QStringLiteral(
            "Connected inboxes, sender aliases, and sync state for the desktop client.");
    case AppSettingsPane::appearance:
        return QStringLiteral(
            "Theme control and a component-level specimen of the desktop treatment.");
    case AppSettingsPane::reading:
        return QStringLiteral("Reading defaults, list rhythm, and conversation-view behavior.");
    case AppSettingsPane::compose:
        return QStringLiteral(
            "Draft defaults, sender identities, and schedule behavior across mailboxes.");
    case AppSettingsPane::shortcuts:
        return QStringLiteral("Keyboard-first navigation and the command surfaces exposed by the "
                              "desktop client.");
    case AppSettingsPane::ai:
        return QStringLiteral("Available assist capabilities, readiness, and request path.");
    case AppSettingsPane::advanced:
        return QStringLiteral("Environment details, updates, and maintenance actions.");
    }
    return {};
}

// These are symbol identifiers handed to AppSymbols for drawing, not display text.
QString systemImage(AppSettingsPane pane) {
    switch (pane) {
    case AppSettingsPane::accounts:
        return QStringLiteral("tray.full");
    case AppSettingsPane::appearance:
        return QStringLiteral("circle.lefthalf.filled");
    case AppSettingsPane::reading:
        return QStringLiteral("text.alignleft");
    case AppSettingsPane::compose:
        return QStringLiteral("square.and.pencil");
    case AppSettingsPane::shortcuts:
        // The only symbol not given as a literal; it comes from AppSymbols.
        return AppSymbols::commandSymbol();
    case AppSettingsPane::ai:
        return QStringLiteral("sparkles");
    case AppSettingsPane::advanced:
        return QStringLiteral("gearshape.2");
    }
    return {};
}

AppSettingsPane selectedPane(const QString &storedRawValue) {
    // value_or turns an empty optional, which is the result for a text no EnumCases entry matches,
    // into Appearance; a stored "reading" reopens Reading.
    return fromRawValue<AppSettingsPane>(storedRawValue).value_or(AppSettingsPane::appearance);
}

} // namespace kestrevale
