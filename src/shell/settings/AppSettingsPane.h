#pragma once

#include "model/Json.h"

#include <QString>

#include <array>

namespace kestrevale {

// The seven panes of the settings window, in sidebar order. The raw value is what the window
// stores to reopen on the pane last shown.
enum class AppSettingsPane { accounts, appearance, reading, compose, shortcuts, ai, advanced };

template <> struct EnumCases<AppSettingsPane> {
    static constexpr std::array<std::pair<AppSettingsPane, const char *>, 7> values{{
        {AppSettingsPane::accounts, "accounts"},
        {AppSettingsPane::appearance, "appearance"},
        {AppSettingsPane::reading, "reading"},
        {AppSettingsPane::compose, "compose"},
        {AppSettingsPane::shortcuts, "shortcuts"},
        {AppSettingsPane::ai, "ai"},
        {AppSettingsPane::advanced, "advanced"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

inline constexpr const char *appSettingsSelectedPaneKey = "appSettingsSelectedPane";

QString title(AppSettingsPane pane);
QString summary(AppSettingsPane pane);
QString systemImage(AppSettingsPane pane);

// The pane a stored text names (exactly, letter case included); anything else, an older or
// hand-edited value among them, opens Appearance.
AppSettingsPane selectedPane(const QString &storedRawValue);

} // namespace kestrevale
