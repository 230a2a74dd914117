/*
 * Tests the update flow of DesktopAppModel against a fake control plane that answers a release
 * endpoint and an appcast feed. Each fixture test registers canned replies for both paths, builds
 * the model through the harness, runs checkForUpdates with or without the user asking, and then
 * checks the offered update, the dialog, the status line and the install state. A later on() call
 * for the same path replaces the reply, and the next check sees the new one. Other tests show how
 * typing during a check, or a palette command run over the dialog, keeps the answer for the check
 * key instead of showing the dialog.
 */
#include "app_model/AppModelHarness.h"
#include "app_model/CatalogTestSupport.h"

#include "design/WindowFocusCoordinator.h"
#include "model/DisplayFormatting.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_updates_test {

// These two routes are the only requests the install test allows, so the update flow must read
// nothing else.
const QString releasePath = QStringLiteral("/api/desktop/native/releases/latest");
const QString feedPath = QStringLiteral("/api/desktop/native/appcast.xml");

// The model reads version and body back out of this reply into availableUpdate, as the first test
// asserts.
FakeHttpReply releaseReply(const QString &version) {
    return FakeHttpReply::json(200, QJsonObject{{QStringLiteral("version"), version},
                                                {QStringLiteral("currentVersion"), "0.0.1"},
                                                {QStringLiteral("date"), "2026-12-01"},
                                                {QStringLiteral("body"), "Faster search."}});
}

// The version fills each %1: the title, the link, shortVersionString and the enclosure file name.
// The link is the page the install test expects to open, so "99.0.0" yields a link ending in
// releases/99.0.0.
FakeHttpReply feedReply(const QString &version) {
    const QString xml =
        QStringLiteral(
            R"(<?xml version="1.0"?><rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>Kestrevale %1</title><link>https://kestrevale.app/releases/%1</link>
<sparkle:shortVersionString>%1</sparkle:shortVersionString>
<enclosure url="https://kestrevale.app/dl/%1.tar.gz" sparkle:edSignature="c2ln" length="10"/></item>
</channel></rss>)")
            .arg(version);
    return FakeHttpReply::status(200, xml.toUtf8(), "application/xml");
}

// The key that shows a release kept, as the status line names it.
QString checkKey() {
    // NativeText gives the key in the platform's display form, so it can be found as a substring
    // of the status line.
    return DesktopAppModel::checkForUpdatesKey().toString(QKeySequence::NativeText);
}

class UpdatesTest : public ::testing::Test {
protected:
    // Both routes are registered before makeModel, so the model exists with answers already in
    // place. Each fixture test therefore starts with 99.0.0 on offer.
    void SetUp() override {
        harness.controlPlane.on("GET", releasePath, releaseReply(QStringLiteral("99.0.0")));
        harness.controlPlane.on("GET", feedPath, feedReply(QStringLiteral("99.0.0")));
        harness.makeModel();
    }

    DesktopAppModel &model() { return *harness.model; }

    // The harness runs in demo mode, so the status line starts as "Desktop shell ready.", which
    // later tests compare against.
    AppModelHarness harness{HarnessMode::demo};
};

// With the user asking, a newer release opens the dialog and names the version in the status line.
// The version goes through isolatedName, matching how the status line formats it.
TEST_F(UpdatesTest, ACheckThatFindsANewerReleaseOffersIt) {
    awaitTask(model().checkForUpdates(true));

    ASSERT_TRUE(model().availableUpdate());
    EXPECT_EQ(model().availableUpdate()->version, QStringLiteral("99.0.0"));
    EXPECT_EQ(model().availableUpdate()->body, QStringLiteral("Faster search."));
    EXPECT_TRUE(model().updateDialogOpen());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Kestrevale ") +
                                           isolatedName(QStringLiteral("99.0.0")) +
                                           " is ready to install.");
    EXPECT_FALSE(model().isCheckingUpdates());
}

TEST_F(UpdatesTest, ACheckThatFindsNothingNewerClosesTheDialog) {
    awaitTask(model().checkForUpdates(true));
    ASSERT_TRUE(model().updateDialogOpen());
    // A 404 from the release endpoint counts as nothing newer. The earlier offer is cleared and
    // the dialog closes.
    harness.controlPlane.on("GET", releasePath, FakeHttpReply::status(404));

    awaitTask(model().checkForUpdates(true));

    EXPECT_FALSE(model().availableUpdate());
    EXPECT_FALSE(model().updateDialogOpen());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Kestrevale is already up to date."));
}

TEST_F(UpdatesTest, OnlyFailuresSpeakWhenTheUserDidNotAsk) {
    // An unasked check still opens the dialog but leaves the startup status line alone.
    awaitTask(model().checkForUpdates(false));
    EXPECT_TRUE(model().updateDialogOpen());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Desktop shell ready."));

    // The 503 body becomes the status message, yet the earlier offer and its open dialog are kept.
    harness.controlPlane.on("GET", releasePath,
                            FakeHttpReply::status(503, "Release feed is down."));
    awaitTask(model().checkForUpdates(false));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Release feed is down."));
    // The failure leaves the offer standing.
    EXPECT_TRUE(model().updateDialogOpen());
    EXPECT_TRUE(model().availableUpdate());
    EXPECT_FALSE(model().isCheckingUpdates());
}

TEST_F(UpdatesTest, InstallOpensTheReleasePageAndLaterFollowsTheFlow) {
    // Before any check there is nothing to install, so the status and the idle state stay as they
    // were.
    model().installAvailableUpdate();
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Desktop shell ready."));
    EXPECT_EQ(model().updateInstallState(), UpdateInstallState::idle);

    awaitTask(model().checkForUpdates(true));
    model().installAvailableUpdate();
    // Handing off to the updater moves the state to prompting, and the dialog ignores dismissal
    // until it returns to idle.
    EXPECT_EQ(model().updateInstallState(), UpdateInstallState::prompting);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Opened the native updater."));
    // While handed over, "Later" does not close the dialog.
    model().dismissUpdateDialog();
    EXPECT_TRUE(model().updateDialogOpen());

    // The page opens asynchronously, so the test polls until it appears and then until the state
    // settles back to idle.
    ASSERT_TRUE(waitUntil([&] { return !harness.pagesOpened.isEmpty(); }));
    EXPECT_EQ(harness.pagesOpened,
              QList<QUrl>{QUrl(QStringLiteral("https://kestrevale.app/releases/99.0.0"))});
    ASSERT_TRUE(
        waitUntil([&] { return model().updateInstallState() == UpdateInstallState::idle; }));
    // Nothing was downloaded: only the feed was read.
    for (const FakeHttpRequest &request : harness.controlPlane.requests())
        EXPECT_TRUE(request.path == releasePath || request.path == feedPath)
            << request.path.toStdString();

    // Once idle again, dismissing closes the dialog and drops the offer.
    model().dismissUpdateDialog();
    EXPECT_FALSE(model().updateDialogOpen());
    EXPECT_FALSE(model().availableUpdate());
}

// The user asked and then typed on in the input that has the keyboard, which never left it: the
// answer is kept for its key rather than shown over the typing. Shown by that key, the status
// line no longer invites it.
TEST_F(UpdatesTest, TypingOnWhileTheCheckIsOutKeepsTheAnswerForItsKey) {
    // The gate holds the release reply, so the test can act while the request is still
    // outstanding.
    const auto answer = std::make_shared<FakeHttpGate>();
    harness.controlPlane.on("GET", releasePath,
                            releaseReply(QStringLiteral("99.0.0")).heldBy(answer));

    QCoro::Task<> check = model().checkForUpdates(true);
    // Waiting until the request reaches the fake server makes the typing happen during the check,
    // not before it starts.
    ASSERT_TRUE(waitUntil([&] { return !harness.controlPlane.requestsTo(releasePath).isEmpty(); }));
    model().focusCoordinator().noteTyped();
    answer->open();
    awaitTask(std::move(check));

    EXPECT_FALSE(model().updateDialogOpen());
    ASSERT_TRUE(model().availableUpdate());
    EXPECT_TRUE(model().statusMessage().contains(checkKey()))
        << model().statusMessage().toStdString();

    // The second check shows the kept answer without a new request, so the count to releasePath
    // stays at one.
    awaitTask(model().checkForUpdates(true));
    EXPECT_TRUE(model().updateDialogOpen());
    EXPECT_EQ(harness.controlPlane.requestsTo(releasePath).size(), 1);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Kestrevale ") +
                                           isolatedName(QStringLiteral("99.0.0")) +
                                           " is ready to install.");
}

// A command run from the palette over the dialog, and whether it sends the keyboard away from
// the dialog, which is then put away for its key.
struct OverTheDialog {
    // Used both as the printed value and as the generated test name suffix.
    const char *name;
    // Typed into the palette, and the matching command then runs.
    const char *query;
    // True when the command takes the keyboard from the dialog, so the dialog closes and the
    // status names the check key.
    bool putsItAway;
};

// Makes gtest print the case's name instead of the struct's raw bytes.
void PrintTo(const OverTheDialog &value, std::ostream *out) {
    *out << value.name;
}

class CommandOverTheDialogTest : public UpdatesTest,
                                 public ::testing::WithParamInterface<OverTheDialog> {};

TEST_P(CommandOverTheDialogTest, PutsTheDialogAwayOnlyWhenItSendsTheKeyboardElsewhere) {
    // A selected thread gives the conversation commands a target.
    model().setThreads({catalogThread(QStringLiteral("a"), 1)});
    model().reconcileSelection();
    awaitTask(model().checkForUpdates(true));
    ASSERT_TRUE(model().updateDialogOpen());

    model().openCommandPalette();
    model().setCommandQuery(QString::fromLatin1(GetParam().query));
    // Syncing makes the command that matches the query the active one, which runActiveCommand then
    // runs.
    model().syncActiveCommandToQuery();
    model().runActiveCommand();

    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_EQ(model().updateDialogOpen(), !GetParam().putsItAway);
    EXPECT_TRUE(model().availableUpdate());
    EXPECT_EQ(model().statusMessage().contains(checkKey()), GetParam().putsItAway)
        << model().statusMessage().toStdString();
}

// Starring is the only case that leaves the keyboard where it was. The dialog stays open and the
// status line does not mention the key.
INSTANTIATE_TEST_SUITE_P(
    EachCommand, CommandOverTheDialogTest,
    ::testing::Values(OverTheDialog{"FocusSearch", "focus search", true},
                      OverTheDialog{"GoToStarred", "go to starred", true},
                      OverTheDialog{"OpenConversation", "open conversation", true},
                      OverTheDialog{"StarConversation", "star conversation", false}),
    [](const ::testing::TestParamInfo<OverTheDialog> &info) {
        return std::string(info.param.name);
    });

// Builds its own harness with a default BundleInfo and registers only the release route. The check
// still offers 99.0.0, but install reports that the updater is not configured, stays idle, keeps
// the dialog and opens no page.
TEST(DesktopAppModelUpdates, ABuildWithoutTheFeedKeyCannotInstall) {
    AppModelHarness harness(HarnessMode::demo);
    harness.controlPlane.on("GET", releasePath, releaseReply(QStringLiteral("99.0.0")));
    harness.updater = std::make_unique<SparkleUpdater>(harness.environment, BundleInfo());
    DesktopAppModel &model = harness.makeModel();
    awaitTask(model.checkForUpdates(true));

    model.installAvailableUpdate();

    EXPECT_EQ(model.statusMessage(),
              QStringLiteral("Native updater is not configured for this build."));
    EXPECT_EQ(model.updateInstallState(), UpdateInstallState::idle);
    EXPECT_TRUE(model.updateDialogOpen());
    EXPECT_TRUE(harness.pagesOpened.isEmpty());
}

} // namespace desktop_app_model_updates_test
} // namespace kestrevale::testing
