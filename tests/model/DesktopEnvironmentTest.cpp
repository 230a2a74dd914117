/*
 * Tests that DesktopEnvironment::read builds its settings from environment variables and a JSON
 * bundle-info object, reporting problems through a callback. They also test that runMode then
 * picks uiTest, live or demo. The read helper turns a Sources row into Qt inputs and collects
 * every diagnostic line. configured builds an expected value by editing a default one. Each Case
 * checks fields, run mode and diagnostic count, and the remaining tests fix the defaults, the
 * configured-backend rule, diagnostic wording and equality.
 */
#include "model/DesktopEnvironment.h"

#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace desktop_environment_test {

struct Sources {
    // The pairs go into a fresh, empty QProcessEnvironment, so the real process environment never
    // affects a row.
    QList<std::pair<const char *, const char *>> environment;
    const char *bundleInfo = "{}";
};

struct Read {
    DesktopEnvironment environment;
    QStringList diagnostics;
};

Read read(const Sources &sources) {
    QProcessEnvironment environment;
    for (const auto &[name, value] : sources.environment)
        environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    // Text that is not a JSON object yields an empty object here, as if the bundle held no
    // settings.
    const QJsonObject bundleInfo = QJsonDocument::fromJson(sources.bundleInfo).object();
    Read result;
    result.environment = DesktopEnvironment::read(
        environment, bundleInfo, [&result](const QString &line) { result.diagnostics << line; });
    return result;
}

// Starting from a default environment lets each row list only the fields it expects to differ.
DesktopEnvironment configured(std::function<void(DesktopEnvironment &)> change) {
    DesktopEnvironment expected;
    change(expected);
    return expected;
}

// Matches the KESTREVALE_SUPABASE_URL text used in the rows, so expected and parsed URLs compare
// equal.
const QUrl backend(QStringLiteral("https://project.supabase.co"));

struct Case {
    const char *name;
    Sources sources;
    DesktopEnvironment expected;
    // The run mode expected from the read fields; diagnostics is the expected callback line count,
    // none by default.
    DesktopRunMode mode;
    int diagnostics = 0;
};

void PrintTo(const Case &value, std::ostream *out) {
    *out << value.name;
}

class DesktopEnvironmentLookup : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopEnvironmentLookup, ReadsTheSettings) {
    const Case &c = GetParam();
    const Read result = read(c.sources);
    EXPECT_EQ(result.environment, c.expected);
    EXPECT_EQ(result.environment.runMode(), c.mode);
    // On a mismatch, the collected lines are printed to show which settings were reported.
    EXPECT_EQ(result.diagnostics.size(), c.diagnostics)
        << qPrintable(result.diagnostics.join('\n'));
}

// Rows require these rules. Live needs both backend URL and anon key. UI test mode, enabled only
// by the exact text 1, outranks live. Scenario names match lowercase exactly. An empty environment
// value falls through to the bundle, while a non-empty one wins. Bundle values that are not JSON
// strings, even true or 1, are absent. Nothing is trimmed. An unusable URL keeps its default and
// adds one diagnostic per setting.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopEnvironmentLookup,
    ::testing::Values(
        Case{"nothing_set", {}, DesktopEnvironment{}, DesktopRunMode::demo},
        Case{"live",
             {{{"KESTREVALE_SUPABASE_URL", "https://project.supabase.co"},
               {"KESTREVALE_SUPABASE_ANON_KEY", "anon"}}},
             configured([](auto &e) {
                 e.supabaseURL = backend;
                 e.supabaseAnonKey = QStringLiteral("anon");
             }),
             DesktopRunMode::live},
        Case{"backend_url_without_key",
             {{{"KESTREVALE_SUPABASE_URL", "https://project.supabase.co"}}},
             configured([](auto &e) { e.supabaseURL = backend; }),
             DesktopRunMode::demo},
        Case{"key_without_backend_url",
             {{{"KESTREVALE_SUPABASE_ANON_KEY", "anon"}}},
             configured([](auto &e) { e.supabaseAnonKey = QStringLiteral("anon"); }),
             DesktopRunMode::demo},
        Case{"ui_test_beats_live",
             {{{"KESTREVALE_SUPABASE_URL", "https://project.supabase.co"},
               {"KESTREVALE_SUPABASE_ANON_KEY", "anon"},
               {"KESTREVALE_UI_TEST_MODE", "1"}}},
             configured([](auto &e) {
                 e.supabaseURL = backend;
                 e.supabaseAnonKey = QStringLiteral("anon");
                 e.uiTestMode = true;
             }),
             DesktopRunMode::uiTest},
        Case{
            "ui_test_with_scenario",
            {{{"KESTREVALE_UI_TEST_MODE", "1"}, {"KESTREVALE_UI_TEST_SCENARIO", "inbox_keyboard"}}},
            configured([](auto &e) {
                e.uiTestMode = true;
                e.uiTestScenario = DesktopUITestScenario::inboxKeyboard;
            }),
            DesktopRunMode::uiTest},
        Case{"scenario_in_capitals_is_no_scenario",
             {{{"KESTREVALE_UI_TEST_SCENARIO", "INBOX_KEYBOARD"}}},
             DesktopEnvironment{},
             DesktopRunMode::demo},
        Case{"ui_test_true_is_off",
             {{{"KESTREVALE_UI_TEST_MODE", "true"}}},
             DesktopEnvironment{},
             DesktopRunMode::demo},
        Case{"ui_test_space_one_is_off",
             {{{"KESTREVALE_UI_TEST_MODE", " 1"}}},
             DesktopEnvironment{},
             DesktopRunMode::demo},
        Case{"ui_test_zero_one_is_off",
             {{{"KESTREVALE_UI_TEST_MODE", "01"}}},
             DesktopEnvironment{},
             DesktopRunMode::demo},
        Case{"empty_environment_value_falls_through_to_bundle",
             {{{"KESTREVALE_DEEP_LINK_SCHEME", ""}, {"KESTREVALE_UI_TEST_MODE", ""}},
              R"({"KESTREVALE_DEEP_LINK_SCHEME": "bundled", "KESTREVALE_UI_TEST_MODE": "1"})"},
             configured([](auto &e) {
                 // Both come from the bundle because the empty environment entries count as unset.
                 e.deepLinkScheme = QStringLiteral("bundled");
                 e.uiTestMode = true;
             }),
             DesktopRunMode::uiTest},
        Case{"environment_beats_bundle",
             {{{"KESTREVALE_DEEP_LINK_SCHEME", "fromenv"}},
              R"({"KESTREVALE_DEEP_LINK_SCHEME": "bundled"})"},
             configured([](auto &e) { e.deepLinkScheme = QStringLiteral("fromenv"); }),
             DesktopRunMode::demo},
        Case{"non_text_bundle_values_are_absent",
             {{},
              R"({"KESTREVALE_UI_TEST_MODE": true, "KESTREVALE_DEEP_LINK_SCHEME": 1,
                  "KESTREVALE_SUPABASE_ANON_KEY": ["k"], "KESTREVALE_SUPABASE_URL": null,
                  "KESTREVALE_CONTROL_PLANE_URL": {"u": "https://x.example"}})"},
             DesktopEnvironment{},
             DesktopRunMode::demo},
        Case{"numeric_one_in_bundle_is_absent",
             {{}, R"({"KESTREVALE_UI_TEST_MODE": 1})"},
             DesktopEnvironment{},
             DesktopRunMode::demo},
        Case{"nothing_is_trimmed",
             {{{"KESTREVALE_DEEP_LINK_SCHEME", " kestrevale"},
               {"KESTREVALE_SUPABASE_ANON_KEY", "  "}}},
             configured([](auto &e) {
                 // Whitespace is stored as is; without a backend URL the mode stays demo.
                 e.deepLinkScheme = QStringLiteral(" kestrevale");
                 e.supabaseAnonKey = QStringLiteral("  ");
             }),
             DesktopRunMode::demo},
        Case{"garbage_control_plane_url_falls_back_and_is_reported",
             {{{"KESTREVALE_CONTROL_PLANE_URL", "not a url"}}},
             DesktopEnvironment{},
             DesktopRunMode::demo,
             1},
        Case{"control_plane_url_without_host_falls_back",
             {{{"KESTREVALE_CONTROL_PLANE_URL", "localhost:3000"}}},
             DesktopEnvironment{},
             DesktopRunMode::demo,
             1},
        Case{"control_plane_url_from_bundle",
             {{}, R"({"KESTREVALE_CONTROL_PLANE_URL": "https://control.example/api"})"},
             configured([](auto &e) {
                 e.controlPlaneURL = QUrl(QStringLiteral("https://control.example/api"));
             }),
             DesktopRunMode::demo},
        Case{"garbage_backend_url_means_demo_and_is_reported",
             {{{"KESTREVALE_SUPABASE_URL", "https://exa mple.com"},
               {"KESTREVALE_SUPABASE_ANON_KEY", "anon"}}},
             configured([](auto &e) { e.supabaseAnonKey = QStringLiteral("anon"); }),
             DesktopRunMode::demo,
             1},
        Case{"both_urls_bad_are_each_reported_once",
             {{{"KESTREVALE_SUPABASE_URL", "/relative/path"}},
              R"({"KESTREVALE_CONTROL_PLANE_URL": "http://"})"},
             DesktopEnvironment{},
             DesktopRunMode::demo,
             2}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(DesktopEnvironment, DefaultsAreTheLocalControlPlaneAndTheAppScheme) {
    const DesktopEnvironment environment;
    // The default has an empty path, not "/".
    EXPECT_EQ(environment.controlPlaneURL.toString(), QStringLiteral("http://localhost:3000"));
    EXPECT_EQ(environment.controlPlaneURL.path(), QString());
    EXPECT_EQ(environment.deepLinkScheme, QStringLiteral("kestrevale"));
    EXPECT_FALSE(environment.isSupabaseConfigured());
}

// A null key leaves the backend unconfigured despite a valid URL, while key k with the same URL
// configures it.
TEST(DesktopEnvironment, EmptyKeyIsNotConfigured) {
    DesktopEnvironment environment;
    environment.supabaseURL = backend;
    environment.supabaseAnonKey = QString();
    EXPECT_FALSE(environment.isSupabaseConfigured());
    environment.supabaseAnonKey = QStringLiteral("k");
    EXPECT_TRUE(environment.isSupabaseConfigured());
}

// The diagnostic must identify the setting without echoing the value it rejected.
TEST(DesktopEnvironment, DiagnosticNamesTheSettingButNotItsValue) {
    const Read result = read({{{"KESTREVALE_SUPABASE_URL", "secret-looking-value"}}});
    ASSERT_EQ(result.diagnostics.size(), 1);
    EXPECT_TRUE(result.diagnostics.first().contains(QStringLiteral("KESTREVALE_SUPABASE_URL")));
    EXPECT_FALSE(result.diagnostics.first().contains(QStringLiteral("secret-looking-value")));
}

TEST(DesktopEnvironment, EqualityComparesEveryField) {
    const DesktopEnvironment base;
    const QList<std::function<void(DesktopEnvironment &)>> changes{
        [](auto &e) { e.controlPlaneURL = QUrl(QStringLiteral("http://localhost:3001")); },
        [](auto &e) { e.supabaseURL = backend; },
        [](auto &e) { e.supabaseAnonKey = QString(); },
        [](auto &e) { e.deepLinkScheme = QStringLiteral("Kestrevale"); },
        [](auto &e) { e.uiTestMode = true; },
        [](auto &e) { e.uiTestScenario = DesktopUITestScenario::inboxKeyboard; },
    };
    // Each lambda moves one field off its default, so a field ignored by operator== makes its
    // EXPECT_NE fail.
    for (const auto &change : changes)
        EXPECT_NE(configured(change), base);
    // A scenario must hash like its text name, here inbox_keyboard.
    EXPECT_EQ(qHash(DesktopUITestScenario::inboxKeyboard), qHash(QStringLiteral("inbox_keyboard")));
}

} // namespace desktop_environment_test
