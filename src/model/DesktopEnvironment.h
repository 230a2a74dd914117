#pragma once

#include "model/Json.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestrevale {

// The scripted situation a UI-test run plays.
enum class DesktopUITestScenario { inboxKeyboard };

template <> struct EnumCases<DesktopUITestScenario> {
    static constexpr std::array<std::pair<DesktopUITestScenario, const char *>, 1> values{{
        {DesktopUITestScenario::inboxKeyboard, "inbox_keyboard"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

inline size_t qHash(DesktopUITestScenario value, size_t seed = 0) {
    return rawValueHash(value, seed);
}

// How the client runs, decided once at start-up. The UI-test switch beats everything, so a
// UI-test run never touches a real backend even when one is configured.
enum class DesktopRunMode { uiTest, live, demo };

// The configuration of the whole client: read once before the app model exists, then only
// copied. Each setting comes from the process environment when it is set there to a non-empty
// value, else from the bundle information when that holds non-empty text under the same key.
struct DesktopEnvironment {
    static constexpr const char *controlPlaneURLKey = "KESTREVALE_CONTROL_PLANE_URL";
    static constexpr const char *supabaseURLKey = "KESTREVALE_SUPABASE_URL";
    static constexpr const char *supabaseAnonKeyKey = "KESTREVALE_SUPABASE_ANON_KEY";
    static constexpr const char *deepLinkSchemeKey = "KESTREVALE_DEEP_LINK_SCHEME";
    static constexpr const char *uiTestModeKey = "KESTREVALE_UI_TEST_MODE";
    static constexpr const char *uiTestScenarioKey = "KESTREVALE_UI_TEST_SCENARIO";

    // Receives one line of diagnostics (no trailing newline).
    using DiagnosticSink = std::function<void(const QString &line)>;

    QUrl controlPlaneURL = defaultControlPlaneURL();
    std::optional<QUrl> supabaseURL;
    // The backend's public key, passed on unchanged; there is deliberately no built-in one.
    std::optional<QString> supabaseAnonKey;
    QString deepLinkScheme = QStringLiteral("kestrevale");
    bool uiTestMode = false;
    std::optional<DesktopUITestScenario> uiTestScenario;

    // A URL setting that is present but unusable is reported to `report` (once per setting)
    // and then falls back as if it were absent.
    static DesktopEnvironment read(const QProcessEnvironment &environment,
                                   const QJsonObject &bundleInfo,
                                   const DiagnosticSink &report = writeToStandardError);

    static QUrl defaultControlPlaneURL();
    // Strict parse with a scheme and a host; anything less is not a URL we can talk to.
    static std::optional<QUrl> formURL(const QString &text);
    static void writeToStandardError(const QString &line);

    // A key that is present but empty counts as absent.
    bool isSupabaseConfigured() const;
    DesktopRunMode runMode() const;

    bool operator==(const DesktopEnvironment &) const = default;
};

} // namespace kestrevale
