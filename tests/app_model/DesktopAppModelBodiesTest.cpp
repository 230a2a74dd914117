#include "app_model/SignedInComposeFixture.h"

#include "support/HitCountingServer.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace {

using BodiesTest = SignedInComposeFixture;

ThreadMessage messageWithRemoteImages(const QString &id, const HitCountingServer &host) {
    return ThreadMessage{
        .id = id,
        .linkedAccountID = QStringLiteral("acc-1"),
        .threadID = QStringLiteral("t1"),
        .plainTextBody = QStringLiteral("Hello there."),
        .htmlBody = QStringLiteral("<p>Hello there.</p><img src=\"%1\"><img src=\"%2\">")
                        .arg(host.url(QStringLiteral("/pixel.gif")).toString(),
                             host.url(QStringLiteral("/banner.png")).toString()),
    };
}

TEST_F(BodiesTest, RemoteImagesLoadOnlyForMessagesTheUserAllowed) {
    HitCountingServer imageHost;
    const ThreadMessage message = messageWithRemoteImages(QStringLiteral("m-remote"), imageHost);
    const ThreadMessage another = messageWithRemoteImages(QStringLiteral("m-other"), imageHost);

    RenderedMessageBody body = awaitTask(model().renderedBody(message));
    EXPECT_EQ(body.blockedRemoteImageCount, 2);
    EXPECT_EQ(body.authored.plainText.trimmed(), QStringLiteral("Hello there."));
    spinFor(50ms);
    EXPECT_EQ(imageHost.hits(), 0);

    model().allowRemoteImages(message.id);
    body = awaitTask(model().renderedBody(message));
    EXPECT_EQ(body.blockedRemoteImageCount, 0);
    EXPECT_GE(imageHost.hits(), 2);

    // The choice is per message.
    const int hitsSoFar = imageHost.hits();
    EXPECT_EQ(awaitTask(model().renderedBody(another)).blockedRemoteImageCount, 2);

    // Sign-out forgets every choice.
    model().signOut();
    EXPECT_TRUE(model().remoteImagesEnabledMessageIDs().isEmpty());
    EXPECT_EQ(awaitTask(model().renderedBody(message)).blockedRemoteImageCount, 2);
    spinFor(50ms);
    EXPECT_EQ(imageHost.hits(), hitsSoFar);
}

TEST_F(BodiesTest, AnEmptyHtmlBodyIsReadFromItsPlainText) {
    const ThreadMessage message{.id = QStringLiteral("m-plain"),
                                .plainTextBody = QStringLiteral("Only text.\n\n-- \nGrace")};
    const RenderedMessageBody body = awaitTask(model().renderedBody(message));
    EXPECT_TRUE(body.authored.plainText.contains(QStringLiteral("Only text.")));
    EXPECT_EQ(body.blockedRemoteImageCount, 0);
}

} // namespace
} // namespace kestrevale::testing
