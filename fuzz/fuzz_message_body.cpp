// The message-body pipeline on hostile HTML and plain text: image rewriting without network,
// styled text from HTML and plain text, and quoted-history detection. Every section the detector
// returns is made of the body's own text; nothing may crash or hang.
#include "FuzzSupport.h"

#include "model/ThreadMessage.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/MessageBodyRenderService.h"
#include "rendering/QuotedHistoryDetector.h"

#include <QGuiApplication>

using namespace kestrevale;

namespace {

// Whitespace is normalised differently on the way to each section, so sections are compared
// with all of it removed. So are object replacement characters: they stand for images, and a
// section made from plain text drops the ones the text carries.
QString withoutWhitespace(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter)
            result.append(c);
    }
    return result;
}

void checkSection(const QuotedHistoryDetector::Section &section, const QStringList &sources) {
    const QString text = withoutWhitespace(section.attributedText.text());
    bool found = false;
    for (const QString &source : sources)
        found = found || source.contains(text);
    FUZZ_CHECK(found);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // "<html>\0<plain text>": the part after the first NUL is the plain-text body.
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QString html = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString plain = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    ThreadMessage message;
    message.htmlBody = html;
    message.plainTextBody = plain;
    const auto blocked = MessageBodyRenderService::placeholderRender(message, false);
    FUZZ_CHECK(blocked.blockedRemoteImageCount >= 0);
    const auto allowed = MessageBodyRenderService::placeholderRender(message, true);
    FUZZ_CHECK(allowed.blockedRemoteImageCount == 0);

    const auto detection = QuotedHistoryDetector::detect(blocked.html, plain);
    const QStringList sources{
        withoutWhitespace(CleanMessageBodyRenderer::render(blocked.html, plain).text()),
        withoutWhitespace(CleanMessageBodyRenderer::plainTextFromHTML(blocked.html)),
        withoutWhitespace(plain),
    };
    checkSection(detection.authored, sources);
    if (detection.quotedHistory)
        checkSection(*detection.quotedHistory, sources);
    if (detection.signature)
        checkSection(*detection.signature, sources);
    return 0;
}
