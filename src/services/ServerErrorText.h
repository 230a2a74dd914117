#pragma once

#include <QString>

namespace kestrevale {

// The text an error reply puts on the status line. A server's own short message reads as it
// stands; anything else a proxy or a crashing server may send (an HTML page, a stack trace, a
// wall of text, control characters) reads "The server answered <status>." instead, so the status
// line stays one plain line. One line break ending the text is dropped rather than counted.
// `contentType` is the reply's declared type (parameters allowed), when known.
QString plainServerErrorText(int status, const QString &text, const QString &contentType = {});

} // namespace kestrevale
