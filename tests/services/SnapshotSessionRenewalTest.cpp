#include "AuthTestSupport.h"

#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/rest/SupabaseClient.h"
#include "support/AwaitTask.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeRestGateway.h"

#include <QJsonDocument>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace snapshot_session_renewal_test {

// The expiry claim of one of the fake auth service's JWT-shaped tokens.
qint64 expiryOf(const QString &token) {
    const QByteArray claims = QByteArray::fromBase64(
        token.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(claims).object().value(QStringLiteral("exp")).toInteger();
}

class SnapshotSessionRenewalTest : public AuthFixture {};

TEST_F(SnapshotSessionRenewalTest, TheFiveReadsShareOneRenewalOfAnExpiredSession) {
    // Signed in an hour and more ago, as the gateway and the data layer's own clock see it.
    const SupabaseSession expired = signIn();
    now = QDateTime::currentSecsSinceEpoch();
    ASSERT_LT(*expired.expiresAt, now);

    // One project serves auth and the gateway; the gateway honours the tokens auth issues.
    FakeRestGateway gateway(server.http(), server.publicKey());
    gateway.setAccessTokenCheck([this](const QString &token) { return expiryOf(token) > now; });
    gateway.setRows(QStringLiteral("gmail_threads"),
                    {threadRow(QStringLiteral("t1"), minutesBefore(1))});
    DesktopEnvironment environment;
    environment.supabaseURL = server.url();
    environment.supabaseAnonKey = server.publicKey();
    NativeWebAuthenticationSession webAuthentication;
    const SupabaseClient client(environment, webAuthentication, store);

    const MailboxSnapshot snapshot = awaitTask(client.loadMailboxSnapshot());

    EXPECT_EQ(snapshot.threads.size(), 1);
    // Refresh tokens are single use: five refreshes would have signed the user out.
    EXPECT_EQ(server.refreshGrants(), 1);
    const QList<FakeHttpRequest> reads = [&] {
        QList<FakeHttpRequest> found;
        for (const FakeHttpRequest &request : server.http().requests()) {
            if (request.path.startsWith(QLatin1StringView("/rest/v1/")))
                found.append(request);
        }
        return found;
    }();
    ASSERT_EQ(reads.size(), 5);
    const QByteArray renewed = reads.first().header("authorization");
    EXPECT_NE(renewed, "Bearer " + expired.accessToken.toUtf8());
    for (const FakeHttpRequest &read : reads)
        EXPECT_EQ(read.header("authorization"), renewed);
}

} // namespace snapshot_session_renewal_test
