#include "app_model/UnsavedDraftFile.h"

#include "model/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

namespace kestrevale {

namespace {

const QString userKey = QStringLiteral("userId");
const QString draftsKey = QStringLiteral("drafts");

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

UnsavedDraftFile::UnsavedDraftFile(QString directory) : directory_(std::move(directory)) {}

QString UnsavedDraftFile::path(const QString &userID) const {
    // A user id is the backend's text: encoded, it can name no other place than this folder.
    return QDir(directory_)
        .filePath(QStringLiteral("unsaved-drafts-") +
                  QString::fromLatin1(QUrl::toPercentEncoding(userID)) + QStringLiteral(".json"));
}

UnsavedDraftFile::Contents UnsavedDraftFile::read(const QString &userID) const {
    QFile file(path(userID));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.drafts = {}, .unusable = true};
    try {
        const QJsonValue root = parseJson(file.readAll());
        if (!root.isObject() || root[userKey] != QJsonValue(userID) || !root[draftsKey].isArray())
            return {.drafts = {}, .unusable = true};
        QList<Draft> drafts;
        for (const QJsonValue &draft : root[draftsKey].toArray())
            drafts.append(decodeJson<Draft>(draft));
        return {.drafts = std::move(drafts), .unusable = false};
    } catch (const std::exception &) {
        return {.drafts = {}, .unusable = true};
    }
}

bool UnsavedDraftFile::write(const QString &userID, const QList<Draft> &drafts) const {
    const QString target = path(userID);
    if (drafts.isEmpty())
        return !QFile::exists(target) || QFile::remove(target);

    // The folder too, so that nobody else can even list whose drafts are kept.
    if (!QDir().mkpath(directory_))
        return false;
    QFile::setPermissions(directory_, ownerOnly | QFileDevice::ExeOwner);
    QJsonArray list;
    for (const Draft &draft : drafts)
        list.append(encodeJson(draft));
    QSaveFile file(target);
    // Owner-only from the first byte: the text never sits readable by others, not even in the
    // temporary file that replaces the old one.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return false;
    file.write(serializeJson(QJsonObject{{userKey, userID}, {draftsKey, list}}));
    return file.commit();
}

} // namespace kestrevale
