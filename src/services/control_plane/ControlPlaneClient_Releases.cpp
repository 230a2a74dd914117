/*
 * Checks the public release feed and compares dotted version strings. versionNumbers turns a
 * version into its integer pieces, and isVersion compares two such lists.
 * fetchLatestDesktopRelease uses that comparison to decide whether the published release is newer
 * than ours.
 */
#include "services/control_plane/ControlPlaneClient.h"

#include <QRegularExpression>

namespace kestrevale {

namespace {

QList<qint64> versionNumbers(const QString &version) {
    static const QRegularExpression plainInteger(QStringLiteral("^[+-]?[0-9]+$"));
    QList<qint64> numbers;
    // Empty pieces are skipped, and pieces such as "3-beta" are dropped rather than read as 0. For
    // example, "1.x.2" reads as [1, 2].
    for (const QString &piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (!plainInteger.match(piece).hasMatch())
            continue;
        bool fits = false;
        // A piece too large for 64 bits fails here and is dropped as well.
        const qint64 number = piece.toLongLong(&fits, 10);
        if (fits)
            numbers.append(number);
    }
    return numbers;
}

} // namespace

bool ControlPlaneClient::isVersion(const QString &candidate, const QString &newerThan) {
    const QList<qint64> left = versionNumbers(candidate);
    const QList<qint64> right = versionNumbers(newerThan);
    // For example, "1.2" against "1.2.0" compares 1=1, 2=2 and 0=0, then returns false; "1.10"
    // against "1.9" returns true at 10 > 9.
    for (qsizetype index = 0; index < std::max(left.size(), right.size()); ++index) {
        const qint64 a = left.value(index, 0);
        const qint64 b = right.value(index, 0);
        if (a != b)
            return a > b;
    }
    return false;
}

QCoro::Task<std::optional<DesktopUpdateInfo>>
ControlPlaneClient::fetchLatestDesktopRelease(QString currentVersion) const {
    QNetworkRequest request(resolveOrThrow(QStringLiteral("api/desktop/native/releases/latest")));
    // The feed is public: no token, so the network manager's usual redirect rules apply.
    request.setTransferTimeout(int(timeout_.count()));
    const HttpReply reply = co_await send(std::move(request), "GET", QByteArray());
    // The 404 case is checked before requireHttpSuccess, which would otherwise turn it into an
    // error.
    if (reply.status == 404)
        co_return std::nullopt;
    requireHttpSuccess(reply, QStringLiteral("Unable to check for updates."));
    DesktopUpdateInfo latest =
        decodeJson<DesktopUpdateInfo>(reply.body, JsonKeyDecoding::convertFromSnakeCase);
    if (!isVersion(latest.version, currentVersion))
        co_return std::nullopt;
    latest.currentVersion = std::move(currentVersion);
    co_return latest;
}

} // namespace kestrevale
