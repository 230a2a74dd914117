/*
 * Loads the build's information list from a resource, reads text entries out of it, and feeds it,
 * together with the system environment, into DesktopEnvironment::read for this process.
 */
#include "platform/BundleInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace kestrevale {

BundleInfo BundleInfo::compiled() {
    return fromResource(QString::fromLatin1(compiledResourcePath));
}

BundleInfo BundleInfo::fromResource(const QString &path) {
    QFile file(path);
    // A resource that cannot be opened gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not valid JSON, or a document that is not an object, gives an empty QJsonObject
    // here, so the list comes out empty instead of failing.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return BundleInfo(document.object());
}

std::optional<QString> BundleInfo::text(const QString &key) const {
    // A missing key yields an undefined QJsonValue, which is not a string, so it reads as
    // std::nullopt just like a number or a bool would.
    const QJsonValue value = values_.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

DesktopEnvironment processDesktopEnvironment() {
    return DesktopEnvironment::read(QProcessEnvironment::systemEnvironment(),
                                    BundleInfo::compiled().values());
}

} // namespace kestrevale
