#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace kestrevale {

// Finds the first marker of quoted history in a body exactly where the expressions below
// (case-insensitive, with Unicode properties) would find their first match, in time linear in
// the length of the body. A backtracking engine without its JIT compiler needs time quadratic in
// the length for several of them on hostile input (thousands of tag starts that never close, a
// long run of hyphens and line breaks); these scans look at every character a bounded number of
// times.
//
// HTML markers:
//   gmailQuote         <div[^>]+class\s*=\s*['"][^'"]*gmail_quote[^'"]*['"][^>]*>
//   replyWrapper       <div[^>]+(?:id\s*=\s*['"]divRplyFwdMsg['"]|class\s*=\s*['"][^'"]*
//                        (?:protonmail_quote|yahoo_quoted|moz-cite-prefix)[^'"]*['"])[^>]*>
//   citeBlockquote     <blockquote[^>]+type\s*=\s*['"]cite['"][^>]*>
//   genericBlockquote  <blockquote(?:\s[^>]*)?>
// Reply-header lines:
//   english            (?m)^On .+ wrote:\s*$
//   german             (?m)^Am (?>.+? schrieb ).+:\s*$
//   french             (?m)^Le .+ a écrit :\s*$
// Original-message line:
//                      (?m)^[-\s]*Original Message[-\s]*$
//
// Line patterns take text whose line breaks are all line feeds.
class QuoteMarkerScanner {
public:
    enum class HtmlMarker { gmailQuote, replyWrapper, citeBlockquote, genericBlockquote };
    enum class ReplyHeader { english, german, french };

    // UTF-16 offset of the first match, or -1.
    static qsizetype firstHtmlMarker(HtmlMarker marker, const QString &html);
    static qsizetype firstReplyHeader(ReplyHeader language, const QString &text);
    // The first reply header of the first language, in the order english, german, french, that
    // has one in the text, and its offset.
    static std::optional<std::pair<ReplyHeader, qsizetype>>
    firstReplyHeaderOfFirstLanguage(const QString &text);
    static qsizetype firstOriginalMessageLine(const QString &text);
};

} // namespace kestrevale
