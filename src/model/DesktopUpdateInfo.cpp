/*
 * Maps DesktopUpdateInfo to and from a JSON object whose keys are spelled exactly like the fields.
 */
#include "model/DesktopUpdateInfo.h"

namespace kestrevale {

DesktopUpdateInfo JsonCodec<DesktopUpdateInfo>::decode(const QJsonValue &value,
                                                       const JsonPath &path) {
    // The reader throws a JsonDecodingError when the value is not an object; currentVersion and
    // version are read as required, the three others as optional.
    const JsonObjectReader reader(value, path);
    return DesktopUpdateInfo{
        .appcastURL = reader.optional<QString>("appcastURL"),
        .body = reader.optional<QString>("body"),
        .currentVersion = reader.required<QString>("currentVersion"),
        .date = reader.optional<QString>("date"),
        .version = reader.required<QString>("version"),
    };
}

QJsonValue JsonCodec<DesktopUpdateInfo>::encode(const DesktopUpdateInfo &value) {
    return JsonObjectWriter()
        .put("appcastURL", value.appcastURL)
        .put("body", value.body)
        .put("currentVersion", value.currentVersion)
        .put("date", value.date)
        .put("version", value.version)
        .object();
}

} // namespace kestrevale
