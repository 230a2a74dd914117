/*
 * Checks BundleInfo, a set of string build values that are either compiled in or loaded from a
 * JSON resource, and checks that those values feed DesktopEnvironment::read. text() returns
 * nullopt for a missing or non-string entry, and values() exposes the kept entries.
 */
#include "platform/BundleInfo.h"

#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace bundle_info_test {

// The fixture holds escaped characters and an empty entry that loading must drop.
const QString fixturePath = QStringLiteral(":/kestrevale-fixture/BundleInfo.json");

// Each compiled value must be a non-empty string, and the short version must equal the project
// version given to the test build.
TEST(BundleInfo, CompiledListCarriesTheProjectVersionAndNoEmptyValues) {
    const BundleInfo info = BundleInfo::compiled();
    EXPECT_EQ(info.text(QString::fromLatin1(BundleInfo::shortVersionKey)),
              QStringLiteral(KESTREVALE_TEST_PROJECT_VERSION));
    EXPECT_TRUE(info.text(QString::fromLatin1(BundleInfo::buildVersionKey)).has_value());
    const QJsonObject values = info.values();
    for (auto it = values.begin(); it != values.end(); ++it) {
        EXPECT_TRUE(it.value().isString()) << qPrintable(it.key());
        EXPECT_FALSE(it.value().toString().isEmpty()) << qPrintable(it.key());
    }
}

// Quotes, backslashes, control characters, non-ASCII text and placeholder-like text all come
// through unchanged. The empty UI test scenario is left out, which leaves eight entries.
TEST(BundleInfo, ConfiguredValuesArriveIntactAndEmptyOnesAreLeftOut) {
    const BundleInfo info = BundleInfo::fromResource(fixturePath);
    EXPECT_EQ(info.text(QString::fromLatin1(BundleInfo::shortVersionKey)), QStringLiteral("9.8.7"));
    EXPECT_EQ(info.text(QString::fromLatin1(BundleInfo::buildVersionKey)), QStringLiteral("4321"));
    EXPECT_EQ(info.text(QString::fromLatin1(BundleInfo::updatePublicKeyKey)),
              QStringLiteral("pQ+/key="));
    EXPECT_EQ(info.text(QStringLiteral("KESTREVALE_SUPABASE_ANON_KEY")),
              QString::fromUtf8("anon \"quoted\" back\\slash;semi\ttab\nline \u00e9 "
                                "@PROJECT_VERSION@ ${x}"));
    EXPECT_FALSE(info.values().contains(QStringLiteral("KESTREVALE_UI_TEST_SCENARIO")));
    EXPECT_EQ(info.values().size(), 8);
}

// With an empty process environment, the bundle values alone configure the run, and a valid set
// logs no diagnostics. The scenario dropped at load arrives as nullopt.
TEST(BundleInfo, ConfiguredValuesReachTheDesktopEnvironment) {
    const BundleInfo info = BundleInfo::fromResource(fixturePath);
    QStringList diagnostics;
    const auto environment =
        DesktopEnvironment::read(QProcessEnvironment(), info.values(),
                                 [&diagnostics](const QString &line) { diagnostics << line; });
    EXPECT_EQ(environment.supabaseURL, QUrl(QStringLiteral("https://fixture.supabase.example")));
    EXPECT_EQ(environment.controlPlaneURL,
              QUrl(QStringLiteral("https://control.example:8443/base")));
    EXPECT_EQ(environment.deepLinkScheme, QStringLiteral("kestrevale-fixture"));
    EXPECT_TRUE(environment.uiTestMode);
    EXPECT_EQ(environment.uiTestScenario, std::nullopt);
    EXPECT_TRUE(environment.isSupabaseConfigured());
    EXPECT_EQ(environment.runMode(), DesktopRunMode::uiTest);
    EXPECT_TRUE(diagnostics.isEmpty());
}

// Only string entries count: a number or null gives nullopt. An empty string in an object passed
// directly is returned as empty text. A resource that cannot be opened yields an empty BundleInfo.
TEST(BundleInfo, NonTextEntriesCountAsMissing) {
    const BundleInfo info(QJsonDocument::fromJson(R"({"CFBundleVersion": 12, "SUPublicEDKey": "",
        "CFBundleShortVersionString": null})")
                              .object());
    EXPECT_EQ(info.text(QStringLiteral("CFBundleVersion")), std::nullopt);
    EXPECT_EQ(info.text(QStringLiteral("CFBundleShortVersionString")), std::nullopt);
    EXPECT_EQ(info.text(QStringLiteral("SUPublicEDKey")), QString());
    EXPECT_EQ(BundleInfo::fromResource(QStringLiteral(":/no/such/file.json")), BundleInfo());
}

} // namespace bundle_info_test
