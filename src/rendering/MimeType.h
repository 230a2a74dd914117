#pragma once

#include <QString>

namespace kestrevale {

// MIME types as they may be written into a "data:" URL. Anything that comes from outside
// (attachments, HTTP headers) passes `isWellFormed` before it is spliced into HTML, so a type
// cannot close the attribute it sits in.
struct MimeType {
    // "type/subtype" made of ASCII letters, digits, ".", "+" and "-".
    static bool isWellFormed(const QString &type);
    // Well formed and of the top-level type "image", in any case.
    static bool isImage(const QString &type);
    // The type of a Content-Type header value, without parameters, in lower case.
    static QString fromContentType(const QString &headerValue);
};

} // namespace kestrevale
