/*
 * A table of named generators for oversized message bodies, each a function that takes a target
 * size and returns an HTML body and a plain-text body, one of which is always empty. `htmlOf` and
 * `plainOf` build those functions from a prefix, a repeated unit and a suffix, and `repeatedTo`
 * does the repeating. `hostileBodies` builds the list once and hands out the same reference on
 * every call, so callers can loop over it by name without rebuilding the bodies' recipes.
 */
#pragma once

// The hostile message bodies the body benchmarks feed through the reader: each shape repeated to
// the given size, as HTML or as plain text. They are the shapes that once made the reading, the
// tag stripping or the quoted-history detection slower than linear.

#include <QList>
#include <QString>

#include <functional>

namespace kestrevale::bench {

// Every entry's name is a string literal from the table below, so the pointer stays valid for the
// whole run.
struct HostileBody {
    const char *name;
    // Builds the body at a size in UTF-16 units; the HTML and the plain-text body.
    std::function<std::pair<QString, QString>(qsizetype)> make;
};

// Integer division rounds down, so the result is at most `size` and a whole number of units, but
// never less than one unit: "<img src=x" is 10 units, so size 25 gives 2 copies (20 units) and
// size 5 still gives 1 copy (10 units).
inline QString repeatedTo(const QString &unit, qsizetype size) {
    return unit.repeated(std::max<qsizetype>(1, size / unit.size()));
}

// The lambda captures the three strings by value, so the returned function owns its copies and
// stays usable after the arguments are gone. The prefix and suffix are added on top of the
// repeated part, so the body is slightly longer than `size`.
inline std::function<std::pair<QString, QString>(qsizetype)> htmlOf(QString prefix, QString unit,
                                                                    QString suffix = {}) {
    return [=](qsizetype size) {
        return std::pair{prefix + repeatedTo(unit, size) + suffix, QString()};
    };
}

// The mirror of `htmlOf`: the generated text goes in the pair's second slot and the HTML slot is
// left empty.
inline std::function<std::pair<QString, QString>(qsizetype)> plainOf(QString prefix, QString unit,
                                                                     QString suffix = {}) {
    return [=](qsizetype size) {
        return std::pair{QString(), prefix + repeatedTo(unit, size) + suffix};
    };
}

// A function-local static, so the table is built on the first call only (initialisation is
// thread-safe in C++11), and the returned reference stays valid until the program ends.
inline const QList<HostileBody> &hostileBodies() {
    static const QList<HostileBody> bodies{
        {"unclosed_img", htmlOf({}, QStringLiteral("<img src=x"))},
        {"closers", htmlOf({}, QStringLiteral(">"))},
        {"unclosed_blockquote",
         htmlOf(QStringLiteral("<p>Reply</p>"), QStringLiteral("<blockquote "))},
        {"gmail_class", htmlOf(QStringLiteral("<p>Reply</p>"), QStringLiteral("<div class='gmail "),
                               QStringLiteral(">"))},
        {"cite_type", htmlOf(QStringLiteral("<p>Reply</p>"),
                             QStringLiteral("<blockquote type='cit"), QStringLiteral(">"))},
        {"reply_wrapper_id", htmlOf(QStringLiteral("<p>Reply</p>"),
                                    QStringLiteral("<div id='divRplyFwdMsg"), QStringLiteral(">"))},
        {"attributes_then_quote",
         htmlOf(QStringLiteral("<p>Reply:</p>"), QStringLiteral("<div class='x' "),
                QStringLiteral("><blockquote>old</blockquote>"))},
        {"link_tags", htmlOf({}, QStringLiteral("<link "), QStringLiteral("x"))},
        {"remote_img_unclosed", htmlOf({}, QStringLiteral("<img src='https://x.example/a.png' "))},
        {"nested_blockquotes", htmlOf({}, QStringLiteral("<blockquote>"), QStringLiteral("deep"))},
        {"tag_soup", htmlOf({}, QStringLiteral("<b><i>x</i></b><"))},
        {"german_header", plainOf({}, QStringLiteral("Am x schrieb y "))},
        {"english_header", plainOf({}, QStringLiteral("On x wrote: y "))},
        {"signature_dashes", plainOf({}, QStringLiteral("\n-- "))},
        {"dash_lines", plainOf(QStringLiteral("x\n"), QStringLiteral("-\n \n"),
                               QStringLiteral("Original Message?"))},
        {"quote_lines",
         plainOf(QStringLiteral("x\n"), QStringLiteral("> q\n"), QStringLiteral("tail"))},
        {"from_lines", plainOf(QStringLiteral("x\n"), QStringLiteral("From: a\n"))},
        {"dashes", plainOf(QStringLiteral("Top\n"), QStringLiteral("-"),
                           QStringLiteral("Original Message\n> q"))},
        {"url_dots", plainOf(QStringLiteral("https://example.com"), QStringLiteral("."))},
        {"at_sign", plainOf({}, QStringLiteral("a"), QStringLiteral("@b"))},
        {"blank_lines", plainOf(QStringLiteral("a"), QStringLiteral("\n \n"), QStringLiteral("b"))},
    };
    return bodies;
}

} // namespace kestrevale::bench
