#include "app_model/UnsavedDraftFile.h"

#include "model/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

namespace kestrevale {

namespace {

const QString formatKey = QStringLiteral("format");
const QString userKey = QStringLiteral("userId");
const QString linesKey = QStringLiteral("lines");
// From the third format on.
const QString endedKey = QStringLiteral("ended");
// The first format: the drafts whose newest text had not landed, nothing else.
const QString draftsKey = QStringLiteral("drafts");

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

UnsavedDraftFile::Contents unusable() {
    return {.lines = {}, .drafts = {}, .ended = {}, .unusable = true};
}

} // namespace

UnsavedDraftFile::UnsavedDraftFile(QString directory) : directory_(std::move(directory)) {}

QString UnsavedDraftFile::path(const QString &userID) const {
    // A user id is the backend's text: encoded, it can name no other place than this folder.
    return QDir(directory_)
        .filePath(QStringLiteral("unsaved-drafts-") +
                  QString::fromLatin1(QUrl::toPercentEncoding(userID)) + QStringLiteral(".json"));
}

UnsavedDraftFile::Contents UnsavedDraftFile::read(const QString &userID,
                                                  const QDateTime &now) const {
    QFile file(path(userID));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return unusable();
    try {
        const QJsonValue root = parseJson(file.readAll());
        if (!root.isObject() || root[userKey] != QJsonValue(userID))
            return unusable();
        Contents contents;
        if (root[formatKey].isUndefined()) {
            if (!root[draftsKey].isArray())
                return unusable();
            for (const QJsonValue &draft : root[draftsKey].toArray())
                contents.lines.append(DraftLine::fromOlderCopy(decodeJson<Draft>(draft)));
        } else {
            if (root[formatKey].toInt() < 2 || root[formatKey].toInt() > formatVersion ||
                !root[linesKey].isArray())
                return unusable();
            for (const QJsonValue &entry : root[linesKey].toArray()) {
                std::optional<DraftLine> line = DraftLine::fromJson(entry.toObject());
                if (!line)
                    return unusable();
                contents.lines.append(std::move(*line));
            }
            if (root[endedKey].isArray()) {
                std::optional<EndedDrafts> ended =
                    EndedDrafts::fromJson(root[endedKey].toArray(), now);
                if (!ended)
                    return unusable();
                contents.ended = std::move(*ended);
            } else if (!root[endedKey].isUndefined()) {
                return unusable();
            }
        }
        for (const DraftLine &line : std::as_const(contents.lines)) {
            if (!line.discarded())
                contents.drafts.append(line.newest());
        }
        return contents;
    } catch (const std::exception &) {
        return unusable();
    }
}

bool UnsavedDraftFile::write(const QString &userID, const QList<DraftLine> &lines,
                             const EndedDrafts &ended) const {
    const QString target = path(userID);
    if (lines.isEmpty() && ended.isEmpty())
        return !QFile::exists(target) || QFile::remove(target);

    // The folder too, so that nobody else can even list whose drafts are kept.
    if (!QDir().mkpath(directory_))
        return false;
    QFile::setPermissions(directory_, ownerOnly | QFileDevice::ExeOwner);
    QJsonArray list;
    for (const DraftLine &line : lines)
        list.append(line.toJson());
    QSaveFile file(target);
    // Owner-only from the first byte: the text never sits readable by others, not even in the
    // temporary file that replaces the old one.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return false;
    QJsonObject root{{formatKey, formatVersion}, {userKey, userID}, {linesKey, list}};
    if (!ended.isEmpty())
        root.insert(endedKey, ended.toJson());
    file.write(serializeJson(root));
    return file.commit();
}

std::optional<QString> UnsavedDraftFile::keepAside(const QString &userID,
                                                   const QDateTime &now) const {
    const QString current = path(userID);
    const QString stem = current.chopped(int(QStringLiteral(".json").size())) +
                         QStringLiteral(".unreadable-") +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Never over another file kept aside in the same second.
    QString aside = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QStringLiteral("-%1.json").arg(n);
    // QDir also moves what is not a plain file (a folder in its place).
    if (!QDir().rename(current, aside))
        return std::nullopt;
    return aside;
}

} // namespace kestrevale
