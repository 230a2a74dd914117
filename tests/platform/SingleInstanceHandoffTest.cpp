/*
 * Tests for SingleInstanceHandoff. One instance listens on a socket path, and any later instance
 * fails to listen and passes a URL with the static handOff, which the listener re-emits as
 * urlReceived. The fixture runs handOff on a separate thread while waitUntil keeps this thread's
 * event loop turning, since the listener can read only when events are processed. Malformed
 * traffic is written through a bare QLocalSocket as a 4-byte big-endian length followed by a
 * payload. DefaultSocketTest points TMPDIR and XDG_RUNTIME_DIR at directories the test owns, to
 * check where defaultSocketName puts the socket and that a directory others could reach is
 * refused.
 */
#include "platform/SingleInstanceHandoff.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/EnvironmentOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include <unistd.h>

using namespace kestrevale;
using kestrevale::testing::EnvironmentOverride;

namespace single_instance_handoff_test {

class SingleInstanceHandoffTest : public ::testing::Test {
protected:
    // Every socket path lives inside this directory, so nothing can run if it could not be
    // created.
    void SetUp() override { ASSERT_TRUE(directory_.isValid()); }

    // The name is a full filesystem path inside the per-test directory, so no two tests, and no
    // leftover from an earlier run, share a socket.
    QString socketName() const { return directory_.filePath(QStringLiteral("handoff")); }

    // Hands off from another thread, as a second process would, while this thread's event loop
    // lets the running instance read.
    bool handOffInBackground(const QString &url) {
        // The lambda captures the name and URL by value because it outlives this frame's use on
        // another thread. std::launch::async forces a real thread: a deferred task would run
        // inside get() on this thread, with no event loop turning for the listener.
        auto sent = std::async(std::launch::async, [name = socketName(), url] {
            return SingleInstanceHandoff::handOff(name, url);
        });
        // wait_for with zero only polls, so waitUntil can keep processing events between checks
        // instead of blocking in the future.
        EXPECT_TRUE(waitUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return sent.get();
    }

    // Writes raw bytes as a misbehaving client would and keeps the line open: true once the
    // running instance has hung up on it.
    bool sendRawUntilDropped(const QByteArray &bytes) {
        QLocalSocket socket;
        socket.connectToServer(socketName());
        // False here means nothing accepted the connection within two seconds.
        if (!socket.waitForConnected(2000))
            return false;
        socket.write(bytes);
        // Only the server closing the connection turns the state to unconnected. A server that
        // keeps a bad client open makes waitUntil give up and return false.
        return waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    }

    // Removed with the fixture, which also deletes whatever socket file a test left in it.
    QTemporaryDir directory_;
};

TEST_F(SingleInstanceHandoffTest, SecondInstanceHandsItsUrlToTheFirst) {
    SingleInstanceHandoff first(socketName());
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstanceHandoff::urlReceived);

    SingleInstanceHandoff second(socketName());
    // The name is already held by a live listener, so the second instance must fall back to
    // handing off.
    EXPECT_FALSE(second.listen());

    // Raw text: the scheme and host keep their letter case.
    const QString url = QStringLiteral("Kestrevale://Auth/callback?code=AbC-123&state=x%20y");
    EXPECT_TRUE(handOffInBackground(url));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toString(), url);

    // A second handoff shows the listener keeps accepting after its first connection has been
    // served.
    EXPECT_TRUE(handOffInBackground(QStringLiteral("kestrevale://mail/account-connected")));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 2; }));
}

TEST_F(SingleInstanceHandoffTest, HandOffFailsWhenNoInstanceRuns) {
    // With nothing listening, the call must give up within the 200 ms limit and report failure.
    EXPECT_FALSE(SingleInstanceHandoff::handOff(socketName(), QStringLiteral("kestrevale://x"),
                                                std::chrono::milliseconds(200)));
}

TEST_F(SingleInstanceHandoffTest, ReplacesAStaleSocketAndAllowsOnlyTheUser) {
    {
        // A plain empty file at the socket path stands for a socket left behind by a dead
        // instance. The scope closes it before listen must replace it.
        QFile stale(socketName());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstanceHandoff instance(socketName());
    ASSERT_TRUE(instance.listen());

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any group or other bit on the new socket fails the check; only the owner may connect.
    EXPECT_FALSE(QFileInfo(socketName()).permissions() & others);
}

// Builds a frame as a 4-byte big-endian length followed by the payload. The length is a separate
// argument so it can disagree with the payload: framed(3, "abc") gives the bytes 00 00 00 03
// followed by a, b and c.
QByteArray framed(quint32 length, const QByteArray &payload) {
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(length, header.data());
    return header + payload;
}

TEST_F(SingleInstanceHandoffTest, DropsMalformedMessagesAndKeepsServing) {
    SingleInstanceHandoff instance(socketName());
    // Shortened so the truncated cases below, which never finish their frame, are cut off after
    // 200 ms.
    instance.setMessageTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(instance.listen());
    QSignalSpy received(&instance, &SingleInstanceHandoff::urlReceived);

    const QByteArray url = "kestrevale://auth/callback?code=abc";
    // Each case breaks one rule: a claimed length over maxMessageBytes, a length that lies, an
    // empty payload, invalid UTF-8, a control character, bytes past the frame, a frame that stops
    // early, and a header cut to two bytes.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"oversize length", framed(quint32(SingleInstanceHandoff::maxMessageBytes + 1),
                                   QByteArray(SingleInstanceHandoff::maxMessageBytes + 1, 'a'))},
        {"huge length, few bytes", framed(0xffffffffu, url)},
        {"empty message", framed(0, {})},
        {"not UTF-8", framed(4, "\xff\xfe\xfd\xfc")},
        {"control characters", framed(quint32(url.size() + 1), url + '\n')},
        {"trailing bytes", framed(quint32(url.size()), url + "junk")},
        // Senders that stop halfway are cut off by the deadline.
        {"truncated", framed(quint32(url.size() + 10), url)},
        {"half a header", QByteArray("\x00\x00", 2)},
    };
    // Every bad client must be hung up on without a signal. The count is checked after each case,
    // so a failure names the case that got through.
    for (const auto &bad : cases) {
        EXPECT_TRUE(sendRawUntilDropped(bad.bytes)) << bad.name;
        EXPECT_EQ(received.count(), 0) << bad.name;
    }

    // A well-formed handoff after all the bad ones proves the listener survived them.
    EXPECT_TRUE(handOffInBackground(QString::fromUtf8(url)));
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toString(), QString::fromUtf8(url));
}

TEST_F(SingleInstanceHandoffTest, RefusesToSendOversizeUrls) {
    SingleInstanceHandoff instance(socketName());
    ASSERT_TRUE(instance.listen());
    // Each 'a' is one UTF-8 byte, so this URL is exactly one byte over the limit. A listener is
    // running, so the refusal comes from the sending side.
    EXPECT_FALSE(SingleInstanceHandoff::handOff(
        socketName(), QString(SingleInstanceHandoff::maxMessageBytes + 1, QLatin1Char('a'))));
}

// A private runtime directory and a temporary directory of this test's own, as the session
// would give them.
class DefaultSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(temporary_.isValid());
    }

    QString ownDirectory() const {
        // The fallback directory is "kestrevale-" followed by the effective user id inside TMPDIR;
        // for uid 1000 that is TMPDIR/kestrevale-1000.
        return temporary_.filePath(QStringLiteral("kestrevale-%1").arg(::geteuid()));
    }
    static QFileDevice::Permissions permissionsOf(const QString &path) {
        return QFileInfo(path).permissions();
    }

    QTemporaryDir runtime_;
    QTemporaryDir temporary_;
    // Declared after temporary_ because members are built in declaration order, so
    // temporary_.path() already exists here. It is also destroyed first, restoring TMPDIR while
    // the directory is still there.
    const EnvironmentOverride tmpdir_{"TMPDIR", temporary_.path().toUtf8()};
};

TEST_F(DefaultSocketTest, LivesInThePrivateRuntimeDirectory) {
    // When XDG_RUNTIME_DIR names a private directory, the socket sits directly inside it.
    const EnvironmentOverride runtime("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    EXPECT_EQ(SingleInstanceHandoff::defaultSocketName(),
              runtime_.filePath(QStringLiteral("kestrevale-handoff")));
}

TEST_F(DefaultSocketTest, WithoutAPrivateRuntimeDirectoryMakesADirectoryOfItsOwn) {
    QTemporaryDir shared;
    // The shared directory is left readable and traversable by others, so it does not count as
    // private.
    ASSERT_TRUE(QFile::setPermissions(
        shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadOther | QFileDevice::ExeOther));
    // Unset, empty, open to others and relative: each must be rejected in favour of the directory
    // in TMPDIR.
    const std::optional<QByteArray> runtimes[] = {std::nullopt, QByteArray(),
                                                  shared.path().toUtf8(), QByteArray("relative")};
    for (const auto &runtimeDirectory : runtimes) {
        SCOPED_TRACE(runtimeDirectory.value_or("(unset)").toStdString());
        const EnvironmentOverride runtime("XDG_RUNTIME_DIR", runtimeDirectory);
        EXPECT_EQ(SingleInstanceHandoff::defaultSocketName(),
                  QDir(ownDirectory()).filePath(QStringLiteral("kestrevale-handoff")));
    }

    // With no runtime directory, listen must create the TMPDIR fallback itself and close it to
    // everyone but the owner.
    const EnvironmentOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
    SingleInstanceHandoff first(SingleInstanceHandoff::defaultSocketName());
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(permissionsOf(ownDirectory()) & 0x0077, 0) << "closed to group and others";
    QSignalSpy received(&first, &SingleInstanceHandoff::urlReceived);
    // The background handoff also resolves the default name on its own, so both sides must reach
    // the same path.
    auto sent = std::async(std::launch::async, [] {
        return SingleInstanceHandoff::handOff(SingleInstanceHandoff::defaultSocketName(),
                                              QStringLiteral("kestrevale://auth/callback?code=x"));
    });
    // Waiting on the signal keeps the event loop running; get() only collects the result once the
    // URL has arrived.
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }));
    EXPECT_TRUE(sent.get());
}

TEST_F(DefaultSocketTest, NeverListensOrHandsOffWhereSomeoneElseCouldHaveBeenFirst) {
    const EnvironmentOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
    const QString socket = SingleInstanceHandoff::defaultSocketName();
    const struct {
        const char *name;
        std::function<bool()> prepare;
    } cases[] = {
        {"open to others",
         [&] {
             // The first case is a real directory that group members may write to.
             return QDir().mkdir(ownDirectory()) &&
                    QFile::setPermissions(ownDirectory(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::WriteGroup | QFileDevice::ExeGroup);
         }},
        {"a link to a private directory",
         [&] { return QFile::link(runtime_.path(), ownDirectory()); }},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Clears whatever the previous case left: QFile::remove deletes a link, and
        // removeRecursively deletes a real directory.
        QFile::remove(ownDirectory());
        QDir(ownDirectory()).removeRecursively();
        ASSERT_TRUE(entry.prepare());
        // Both layouts must be judged not private, whatever the link points to.
        EXPECT_FALSE(SingleInstanceHandoff::isPrivateSocketDirectory(socket));

        // Someone listens there already: the URL must not go to them.
        QLocalServer stranger;
        ASSERT_TRUE(stranger.listen(socket));
        // The stranger already holds the socket, and the handoff must be refused rather than
        // delivered to it.
        EXPECT_FALSE(SingleInstanceHandoff::handOff(socket, QStringLiteral("kestrevale://x"),
                                                    std::chrono::milliseconds(500)));
        EXPECT_FALSE(stranger.hasPendingConnections());
        stranger.close();

        SingleInstanceHandoff instance(socket);
        // Listening in such a directory is refused as well.
        EXPECT_FALSE(instance.listen());
        // The refusal leaves no socket file behind in the directory.
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}

} // namespace single_instance_handoff_test
