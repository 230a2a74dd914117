/*
 * Reads the desktop settings through lookup, taking the process environment first and the bundle
 * information as fallback, and fills a DesktopEnvironment from them. Malformed URLs are reported
 * through the optional sink; the control plane then keeps its default and the Supabase URL stays
 * unset. runMode later picks UI test, live or demo from what was read.
 */
#include "model/DesktopEnvironment.h"

#include <cstdio>

namespace kestrevale {

namespace {

// Environment first (a variable set to the empty text does not hide the bundle's entry), then
// the bundle's text entry. Nothing is trimmed: " 1" is a different value from "1".
struct Setting {
    QString value;
    const char *source;
};

std::optional<Setting> lookup(const QProcessEnvironment &environment, const QJsonObject &bundleInfo,
                              const char *key) {
    const QString name = QString::fromLatin1(key);
    // value gives empty text for an unset variable, so unset and empty both fall through to the
    // bundle.
    const QString fromEnvironment = environment.value(name);
    if (!fromEnvironment.isEmpty())
        return Setting{fromEnvironment, "the environment"};
    const QJsonValue fromBundle = bundleInfo.value(name);
    // A bundle entry that is not a string, such as a number or a boolean, is ignored.
    if (fromBundle.isString() && !fromBundle.toString().isEmpty())
        return Setting{fromBundle.toString(), "the bundle information"};
    return std::nullopt;
}

// The value itself is left out of the message: a mistyped setting may well hold something
// that belongs in no log, such as a key pasted into the wrong variable.
QString notAURLMessage(const char *key, const Setting &setting, const QString &consequence) {
    return QStringLiteral("kestrevale: %1 from %2 is not a URL with a scheme and a host; %3")
        .arg(QString::fromLatin1(key), QString::fromLatin1(setting.source), consequence);
}

} // namespace

QUrl DesktopEnvironment::defaultControlPlaneURL() {
    return QUrl(QStringLiteral("http://localhost:3000"), QUrl::StrictMode);
}

std::optional<QUrl> DesktopEnvironment::formURL(const QString &text) {
    // Strict parsing rejects text that tolerant mode would repair. A URL also needs a scheme and a
    // host, so "localhost:3000" fails: it parses as the scheme "localhost" with no host.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void DesktopEnvironment::writeToStandardError(const QString &line) {
    // The line is converted to the local 8-bit encoding and flushed at once, so it is written out
    // right away rather than left in the stream's buffer.
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

DesktopEnvironment DesktopEnvironment::read(const QProcessEnvironment &environment,
                                            const QJsonObject &bundleInfo,
                                            const DiagnosticSink &report) {
    // With no sink, complaints are simply dropped.
    const auto complain = [&report](const QString &line) {
        if (report)
            report(line);
    };

    DesktopEnvironment result;

    // controlPlaneURL is left untouched when the setting is absent or malformed; the complaint
    // names defaultControlPlaneURL as the URL used instead.
    if (const auto setting = lookup(environment, bundleInfo, controlPlaneURLKey)) {
        if (const auto url = formURL(setting->value))
            result.controlPlaneURL = *url;
        else
            complain(notAURLMessage(
                controlPlaneURLKey, *setting,
                QStringLiteral("using %1 instead.").arg(defaultControlPlaneURL().toString())));
    }

    if (const auto setting = lookup(environment, bundleInfo, supabaseURLKey)) {
        // A malformed Supabase URL leaves supabaseURL empty, which later makes
        // isSupabaseConfigured false and the run mode demo.
        result.supabaseURL = formURL(setting->value);
        if (!result.supabaseURL)
            complain(notAURLMessage(supabaseURLKey, *setting,
                                    QStringLiteral("running without the backend.")));
    }

    if (const auto setting = lookup(environment, bundleInfo, supabaseAnonKeyKey))
        result.supabaseAnonKey = setting->value;

    if (const auto setting = lookup(environment, bundleInfo, deepLinkSchemeKey))
        result.deepLinkScheme = setting->value;

    // Only the exact text "1" turns test mode on; "true" or " 1" leave it off.
    if (const auto setting = lookup(environment, bundleInfo, uiTestModeKey))
        result.uiTestMode = setting->value == QLatin1StringView("1");

    // The raw text is converted by fromRawValue; no complaint is made here, whatever the name.
    if (const auto setting = lookup(environment, bundleInfo, uiTestScenarioKey))
        result.uiTestScenario = fromRawValue<DesktopUITestScenario>(setting->value);

    return result;
}

bool DesktopEnvironment::isSupabaseConfigured() const {
    // Needs both a URL and a non-empty anon key.
    return supabaseURL.has_value() && supabaseAnonKey.has_value() && !supabaseAnonKey->isEmpty();
}

DesktopRunMode DesktopEnvironment::runMode() const {
    // Test mode wins: with uiTestMode set, the run is uiTest even when Supabase is fully
    // configured.
    if (uiTestMode)
        return DesktopRunMode::uiTest;
    return isSupabaseConfigured() ? DesktopRunMode::live : DesktopRunMode::demo;
}

} // namespace kestrevale
