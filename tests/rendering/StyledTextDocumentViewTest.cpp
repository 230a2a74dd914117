/*
 * Shows a StyledTextDocumentView inside a host widget under light and dark colour schemes and
 * checks the rendered pixels: the house look's link colour must appear, and text must be dark on
 * light or light on dark. Switching scheme must recolour the same document rather than rewrite it.
 * With no scheme pinned on the window, the view follows the application's scheme.
 */
#include "rendering/StyledTextDocumentView.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/LockedTextDocument.h"
#include "support/WidgetRender.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace styled_text_document_view_test {

QColor canvasFor(ColorScheme scheme) {
    // The background passed to each render, dark or white by scheme, so text contrast is judged
    // against the canvas that scheme would give.
    return scheme == ColorScheme::dark ? QColor(20, 22, 28) : QColor(255, 255, 255);
}

// The extreme lightness of the pixels in `area`: the text's own colour, not its blended edges.
double extremeLightness(const QImage &image, const QRect &area, bool darkest) {
    // Starts at the opposite end of the lightness range so any pixel moves it; an empty area
    // returns 1.0 or 0.0 unchanged.
    double extreme = darkest ? 1.0 : 0.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double lightness = image.pixelColor(x, y).lightnessF();
            extreme = darkest ? std::min(extreme, lightness) : std::max(extreme, lightness);
        }
    return extreme;
}

TEST(StyledTextDocumentView, AShownMessageFollowsTheAppearance) {
    const StyledText body = CleanMessageBodyRenderer::render(
        QStringLiteral("<p>Thanks for the notes. The <a href='https://example.com/agenda'>agenda"
                       "</a> is attached.</p><p>Ada</p>"),
        QString());
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // The view is handed houseLook itself, so it can build the look for whichever scheme it ends
    // up shown in.
    auto *view = new StyledTextDocumentView(&CleanMessageBodyRenderer::houseLook);
    layout->addWidget(view);
    setPreferredColorScheme(&host, ColorScheme::light);
    view->setStyledText(body);
    const QString shown = view->toPlainText();
    EXPECT_EQ(shown, QStringLiteral("Thanks for the notes. The agenda is attached.\nAda"));
    EXPECT_EQ(view->document(), &view->lockedDocument());

    // Light, dark, then light again checks that returning to light after dark works, not only the
    // first write.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
        const bool dark = scheme == ColorScheme::dark;
        setPreferredColorScheme(&host, scheme);
        const QImage image = renderWidget(host, QSize(380, 110), canvasFor(scheme));
        saveRender(image, QStringLiteral("message_body_%1").arg(dark ? "dark" : "light"));
        EXPECT_EQ(view->shownScheme(), scheme);
        EXPECT_EQ(view->toPlainText(), shown) << "recoloured, not rewritten";

        const StyledTextLook look = CleanMessageBodyRenderer::houseLook(scheme);
        const QRect area = view->geometry();
        EXPECT_TRUE(containsColor(image, area, look.linkColour, 24)) << "link";
        if (dark)
            EXPECT_GT(extremeLightness(image, area, false), 0.85) << "light text on dark";
        else
            EXPECT_LT(extremeLightness(image, area, true), 0.25) << "dark text on light";
    }

    // The application's scheme reaches a view whose window does not pin one.
    setPreferredColorScheme(&host, std::nullopt);
    setApplicationColorScheme(ColorScheme::dark);
    const QImage image = renderWidget(host, QSize(380, 110), canvasFor(ColorScheme::dark));
    // The application scheme is reset straight after the render and before the checks, so it is
    // not left set for later tests.
    setApplicationColorScheme(std::nullopt);
    EXPECT_EQ(view->shownScheme(), ColorScheme::dark);
    EXPECT_TRUE(containsColor(image, view->geometry(),
                              CleanMessageBodyRenderer::houseLook(ColorScheme::dark).linkColour,
                              24));
}

} // namespace styled_text_document_view_test
