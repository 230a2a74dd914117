#pragma once

#include <QString>

namespace kestrevale {

// The draft's HTML for the composer's plain text: one paragraph per line ("<p><br></p>" for an
// empty one), with only "&", "<" and ">" escaped. A carriage return and line feed pair is one
// character, as the user sees it, and does not end a line; a lone line feed does.
QString composerHtmlBody(const QString &plainText);

} // namespace kestrevale
