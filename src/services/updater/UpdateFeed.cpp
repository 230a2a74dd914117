/*
 * Parses an RSS appcast into release items and picks the newest one. parse walks rss, then
 * channel, then item elements with a streaming reader, collecting each item's raw fields and the
 * channel's link. The fallbacks that choose each item's version and page run only after the whole
 * document has been read without error. Unknown elements, and elements in other namespaces, are
 * skipped whole.
 */
#include "services/updater/UpdateFeed.h"

#include "services/DesktopError.h"

#include <QXmlStreamReader>

namespace kestrevale {

namespace {

const QString sparkleNamespace =
    QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Keeps the trimmed text only when it parses strictly, has a host and uses http or https in any
// letter case. An ftp address or a bare relative path such as notes.html gives none.
std::optional<QUrl> webPage(const QString &text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

// Whitespace-only text gives none, so a blank version never counts as present.
std::optional<QString> nonEmpty(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// What one <item> holds, before the fallbacks between its fields are applied.
struct RawItem {
    std::optional<QString> title;
    std::optional<QString> shortVersion;
    std::optional<QString> buildVersion;
    std::optional<QString> enclosureShortVersion;
    std::optional<QString> enclosureBuildVersion;
    std::optional<QUrl> link;
    std::optional<QUrl> releaseNotes;
};

// Reads the children of one item until its end tag, where the channel loop picks up again. A
// repeated element overwrites the earlier value.
RawItem readItem(QXmlStreamReader &reader) {
    RawItem item;
    while (reader.readNextStartElement()) {
        const bool sparkle = reader.namespaceUri() == sparkleNamespace;
        const auto name = reader.name();
        // Title, link and enclosure count only when they have no namespace; the version and
        // release-notes elements count only in the Sparkle namespace. Taking the text with child
        // elements included keeps nested markup from failing the read.
        if (reader.namespaceUri().isEmpty() && name == QLatin1String("title")) {
            item.title = nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("link")) {
            item.link = webPage(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (reader.namespaceUri().isEmpty() && name == QLatin1String("enclosure")) {
            const auto attributes = reader.attributes();
            item.enclosureShortVersion =
                nonEmpty(attributes.value(sparkleNamespace, QStringLiteral("shortVersionString"))
                             .toString());
            item.enclosureBuildVersion =
                nonEmpty(attributes.value(sparkleNamespace, QStringLiteral("version")).toString());
            // Only the enclosure's attributes are used; skipping moves the reader past its end
            // tag.
            reader.skipCurrentElement();
        } else if (sparkle && name == QLatin1String("shortVersionString")) {
            item.shortVersion =
                nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (sparkle && name == QLatin1String("version")) {
            item.buildVersion =
                nonEmpty(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (sparkle && name == QLatin1String("releaseNotesLink")) {
            item.releaseNotes =
                webPage(reader.readElementText(QXmlStreamReader::IncludeChildElements));
        } else {
            reader.skipCurrentElement();
        }
    }
    return item;
}

} // namespace

UpdateFeed UpdateFeed::parse(const QByteArray &xml) {
    QXmlStreamReader reader(xml);
    UpdateFeed feed;
    std::optional<QUrl> channelLink;
    QList<RawItem> rawItems;

    // The first element must be rss in any namespace; anything else, including an empty document,
    // is rejected at once.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("rss"))
        throw DesktopError::invalidResponse();
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("channel") || !reader.namespaceUri().isEmpty()) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (!reader.namespaceUri().isEmpty()) {
                reader.skipCurrentElement();
            } else if (reader.name() == QLatin1String("item")) {
                rawItems.append(readItem(reader));
            } else if (reader.name() == QLatin1String("link")) {
                // The last channel link read wins for every item, even one that comes after the
                // items or in a later channel, and a later invalid link clears it.
                channelLink =
                    webPage(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    // Reading to the end also catches garbage after the root element.
    while (!reader.atEnd())
        reader.readNext();
    // An error inside the loops ends them early and surfaces here, so a truncated document throws
    // instead of yielding the items read so far.
    if (reader.hasError())
        throw DesktopError::invalidResponse();

    for (const RawItem &raw : std::as_const(rawItems)) {
        // The version falls back in this order: item short version, enclosure short version, item
        // build version, enclosure build version. For example, an item with only a build version
        // of 42 and an enclosure short version of 1.2 gets 1.2.
        const std::optional<QString> version = raw.shortVersion ? raw.shortVersion
                                               : raw.enclosureShortVersion
                                                   ? raw.enclosureShortVersion
                                               : raw.buildVersion ? raw.buildVersion
                                                                  : raw.enclosureBuildVersion;
        if (!version)
            continue;
        feed.items.append(UpdateFeedItem{*version, raw.title,
                                         raw.link           ? raw.link
                                         : raw.releaseNotes ? raw.releaseNotes
                                                            : channelLink});
    }
    return feed;
}

std::optional<UpdateFeedItem>
UpdateFeed::newest(const std::function<bool(const QString &, const QString &)> &isNewer) const {
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem &item : items) {
        // The first item seeds best, and a later item replaces it only when isNewer(item, best)
        // holds. With versions 1.0, 2.0, 2.0, the first 2.0 wins.
        if (!best || isNewer(item.version, best->version))
            best = item;
    }
    return best;
}

} // namespace kestrevale
