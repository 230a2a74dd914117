#pragma once

#include <QDateTime>
#include <QProcessEnvironment>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QSettings;

namespace kestrevale {

class ControlPlaneClient;
class NativeWebAuthenticationSession;
class SparkleUpdater;
class SupabaseClient;

// The waits the app model times itself; tests shorten them.
struct DesktopAppModelDurations {
    std::chrono::milliseconds searchDebounce{180};
    // How long a key of the list pressed before the typed search showed its results waits for
    // them; after that it does nothing.
    std::chrono::milliseconds searchKeysWait{std::chrono::seconds(2)};
    std::chrono::milliseconds undoLifetime{std::chrono::seconds(10)};
    std::chrono::milliseconds sequenceReset{1000};
    // A draft save that failed is tried again after the first wait, doubled after each failure
    // up to the longest.
    std::chrono::milliseconds draftRetryFirst{std::chrono::seconds(2)};
    std::chrono::milliseconds draftRetryLongest{std::chrono::seconds(60)};
    // A draft save unanswered this long is said not to be on the server yet.
    std::chrono::milliseconds draftSaveUnanswered{std::chrono::seconds(5)};
    // How long after a change of a draft's unacknowledged work the local file is written at most.
    std::chrono::milliseconds draftFileDelay{std::chrono::seconds(1)};
    // A send whose connection was lost: the backend's drafts are read at once and again after
    // this, as the control plane may still be removing the sent draft.
    std::chrono::milliseconds sendSettleRecheck{std::chrono::seconds(3)};
};

// What the app model works with. Services that are given are not owned and must outlive the
// model; the ones left out are made (and owned) by the model. A given SupabaseClient should come
// with the web-authentication session it uses, so that callbacks reach that session.
struct DesktopAppModelServices {
    using Clock = std::function<QDateTime()>;
    // Opens a web page outside the app; false when nothing could open it.
    using UrlOpener = std::function<bool(const QUrl &)>;

    SupabaseClient *supabaseClient = nullptr;
    ControlPlaneClient *controlPlaneClient = nullptr;
    SparkleUpdater *sparkleUpdater = nullptr;
    NativeWebAuthenticationSession *webAuthentication = nullptr;
    // The user-defaults store; the application's own settings when left out.
    QSettings *userDefaults = nullptr;
    // The process environment the run-time switches are read from; the real one when absent.
    std::optional<QProcessEnvironment> processEnvironment;
    // "Now"; the system clock in UTC when left out.
    Clock clock;
    // The desktop's default browser when left out.
    UrlOpener urlOpener;
    DesktopAppModelDurations durations;
    // Where the app keeps its own files (the drafts not saved yet); the application's data
    // location when empty.
    QString dataDirectory;
};

} // namespace kestrevale
