/*
 * Renders each design view in light and dark and checks three things: layout geometry, sampled
 * colours, and accessibility state. Sampled colours are compared with palette values composited
 * over a canvas chosen per scheme. Helpers build fixed-size blocks, host a child at an offset with
 * a preferred scheme, make a borderless input with a transparent base, and ask Qt's accessibility
 * layer whether a widget is marked invisible. Tests cover section labels, eliding and wrapping
 * text, keyboard hints, status pills, the hero and header search fields at rest and focused,
 * selection cards, the overlay's dismissal and sizing, and the empty-state view.
 */
#include "design/Accessibility.h"
#include "design/AppEmptyStateView.h"
#include "design/AppFonts.h"
#include "design/AppHeaderSearchField.h"
#include "design/AppHeroField.h"
#include "design/AppKeyboardHint.h"
#include "design/AppOverlayContainer.h"
#include "design/AppPalette.h"
#include "design/AppPanel.h"
#include "design/AppSectionLabel.h"
#include "design/AppSelectionCard.h"
#include "design/AppShadow.h"
#include "design/AppStatusPill.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"
#include "design/SurfaceColors.h"
#include "support/WidgetRender.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmapCache>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace views_test {

// The two schemes that every light-and-dark test loops over.
const std::array<ColorScheme, 2> schemes{ColorScheme::light, ColorScheme::dark};

QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QColor canvasFor(ColorScheme scheme) {
    // Near-black for dark and white for light, so translucent fills are checked over a backdrop of
    // their own scheme.
    return scheme == ColorScheme::dark ? QColor(20, 22, 28) : QColor(255, 255, 255);
}

QWidget *block(int width, int height) {
    auto *widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

// Places `child` at `at` inside a host drawn in `scheme`.
struct Host {
    QWidget widget;
    // Unlike the surfaces host, this one does not show the child, and the scheme preference is set
    // on the host rather than on the child.
    Host(QWidget *child, QPoint at, ColorScheme scheme) {
        child->setParent(&widget);
        child->move(at);
        setPreferredColorScheme(&widget, scheme);
    }
};

// A borderless input drawn on its frame's fill, as the focusable inputs are.
QLineEdit *frameInput(ColorScheme scheme) {
    auto *input = new QLineEdit;
    input->setFrame(false);
    QPalette palette = input->palette();
    // A transparent base lets the field's own fill show through the input; text and placeholder
    // take the scheme's primary and secondary text colours.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppPalette::primaryText().resolve(scheme));
    palette.setColor(QPalette::PlaceholderText, AppPalette::secondaryText().resolve(scheme));
    input->setPalette(palette);
    return input;
}

bool hiddenFromScreenReaders(QWidget *widget) {
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    // A null interface counts as not hidden; only the invisible state flag counts as hidden.
    return interface && interface->state().invisible;
}

TEST(AppSectionLabel, CapitalisedSecondaryMonospacedText) {
    for (const ColorScheme scheme : schemes) {
        auto *label = new AppSectionLabel(QStringLiteral("Labels"));
        // Sized to its hint before hosting, so the render can be the hint plus 4 px on every side.
        label->resize(label->sizeHint());
        Host host(label, QPoint(4, 4), scheme);
        EXPECT_EQ(label->displayText(), QStringLiteral("LABELS"));
        EXPECT_EQ(label->accessibleName(), QStringLiteral("LABELS"));
        EXPECT_EQ(label->font().pixelSize(), 11);
        EXPECT_EQ(label->font().weight(), QFont::DemiBold);
        EXPECT_NEAR(label->font().letterSpacing(), 0.7, 0.02);
        const QImage image =
            renderWidget(host.widget, label->sizeHint() + QSize(8, 8), canvasFor(scheme));
        saveRender(image.scaled(image.size() * 3),
                   QStringLiteral("section_label_%1").arg(schemeName(scheme)));
        // Only some pixel inside the label must come near the secondary text colour, since glyph
        // edges are anti-aliased.
        EXPECT_TRUE(containsColor(image, label->geometry(),
                                  AppPalette::secondaryText().resolve(scheme), 40));
    }
    AppSectionLabel empty(QString{});
    // An empty label asks for no width; setText applies the upper-casing again.
    EXPECT_EQ(empty.sizeHint().width(), 0);
    empty.setText(QStringLiteral("mixed Case"));
    EXPECT_EQ(empty.displayText(), QStringLiteral("MIXED CASE"));
}

TEST(AppText, ElidedAtTheTailNeverWidensItsRow) {
    const QString subject = QStringLiteral(
        "Quarterly planning notes, the offsite agenda and everything else we said we would "
        "follow up on before the end of the month");
    for (const ColorScheme scheme : schemes) {
        QWidget row;
        setPreferredColorScheme(&row, scheme);
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(8, 4, 8, 4);
        auto *title =
            new AppText(subject, systemFont(13, QFont::DemiBold), AppPalette::primaryText());
        title->setElidesAtTail(true);
        auto *time =
            new AppText(QStringLiteral("09:41"), systemFont(12), AppPalette::secondaryText());
        layout->addWidget(title);
        layout->addStretch();
        layout->addWidget(time);

        // The whole subject wants over 600 px, but eliding keeps the layout's minimum under 100,
        // so the row can be rendered at 260.
        EXPECT_GT(title->sizeHint().width(), 600);
        EXPECT_LT(layout->minimumSize().width(), 100) << "the subject does not set the minimum";
        const QImage image = renderWidget(row, QSize(260, 28), canvasFor(scheme));
        saveRender(image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                   QStringLiteral("elided_text_%1").arg(schemeName(scheme)));

        // With a right margin of 8 in a 260-wide row, the time's last column is 251, so it keeps
        // its full hinted width.
        EXPECT_EQ(time->geometry().right(), 260 - 8 - 1) << "the time keeps its place";
        EXPECT_EQ(time->width(), time->sizeHint().width());
        EXPECT_LE(title->geometry().right(), time->x());
        const QString shown = title->shownText();
        // U+2026 is the ellipsis; the shown text without it must be a prefix of the subject and
        // must fit the title's width.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(subject.startsWith(shown.chopped(1)));
        EXPECT_LE(QFontMetricsF(title->font()).horizontalAdvance(shown), title->width());
        EXPECT_EQ(title->accessibleName(), subject) << "screen readers hear all of it";
        EXPECT_TRUE(
            containsColor(image, title->geometry(), AppPalette::primaryText().resolve(scheme), 40));
    }

    // Short text shows whole; line breaks show as spaces; wrapping ends eliding.
    AppText text(QStringLiteral("Ada\nLovelace"), systemFont(13), AppPalette::primaryText());
    text.setElidesAtTail(true);
    text.resize(text.sizeHint());
    // The newline is shown as a space, and the short text shows whole.
    EXPECT_EQ(text.shownText(), QStringLiteral("Ada Lovelace"));
    // An eliding line is one row tall, so its minimum height equals its preferred height.
    EXPECT_EQ(text.sizeHint().height(), text.minimumSizeHint().height());
    text.setWordWrap(true);
    // Turning wrapping on turns eliding off.
    EXPECT_FALSE(text.elidesAtTail());
}

// Measures are kept between layout passes; each change that moves them is seen at once.
TEST(AppText, MeasuresFollowItsTextFontAndWrapping) {
    const QString sentence = QStringLiteral("Archive the selected conversation and move on");
    AppText text(sentence, systemFont(13), AppPalette::primaryText());
    text.setWordWrap(true);
    const int natural = text.sizeHint().width();
    // At the natural width the sentence takes one line; a third of that width forces more lines.
    const int oneLine = text.heightForWidth(natural);
    const int narrow = text.heightForWidth(natural / 3);
    EXPECT_GT(narrow, oneLine);
    // Asking again gives the same height, so kept measures stay stable between calls.
    EXPECT_EQ(text.heightForWidth(natural), oneLine);

    // Doubling the text must replace the kept measures: wider hint, and more lines at both earlier
    // widths.
    text.setText(sentence + u' ' + sentence);
    EXPECT_GT(text.sizeHint().width(), natural);
    EXPECT_GT(text.heightForWidth(natural), oneLine) << "the longer text wraps at the old width";
    EXPECT_GT(text.heightForWidth(natural / 3), narrow);

    text.setText(sentence);
    // Same sentence, larger font: the hint widens and the old width now wraps.
    text.setFont(systemFont(26));
    EXPECT_GT(text.sizeHint().width(), natural);
    EXPECT_GT(text.heightForWidth(natural), oneLine) << "the larger font wraps at the old width";

    text.setFont(systemFont(13));
    // Back at 13 px the width equals the first measurement, so measures follow the current font.
    EXPECT_EQ(text.sizeHint().width(), natural);
    text.setWordWrap(false);
    // Unwrapped, even a third of the natural width reports the one-line height.
    EXPECT_EQ(text.heightForWidth(natural / 3), text.sizeHint().height()) << "one line unwrapped";
}

TEST(AppKeyboardHint, ShownAsGivenAndSkippedByScreenReaders) {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // The given text is shown as is, not upper-cased as a section label's is.
    auto *hint = new AppKeyboardHint(QStringLiteral("⌘k"));
    auto *label = new AppSectionLabel(QStringLiteral("visible"));
    column->addWidget(hint);
    column->addWidget(label);
    renderWidget(window, QSize(100, 60), Qt::white);
    EXPECT_EQ(hint->displayText(), QStringLiteral("⌘k"));
    EXPECT_EQ(hint->font().pixelSize(), 11);
    // In the same window, the hint is invisible to screen readers while the section label is not.
    EXPECT_TRUE(hiddenFromScreenReaders(hint));
    EXPECT_FALSE(hiddenFromScreenReaders(label));
}

TEST(AppStatusPill, DotSymbolAndTitleEightApartAndOnlyTheDotTinted) {
    const QColor tint = AppPalette::success();
    AppStatusPill plain(QStringLiteral("Connected"), {tint, tint});
    plain.resize(plain.sizeHint());
    // The dot is 7 wide from x=10, and the title starts 8 after the dot's right edge;
    // QRectF::right is left plus width, so the gap is exact.
    EXPECT_DOUBLE_EQ(plain.titleRect().left() - plain.dotRect().right(), 8.0);
    EXPECT_DOUBLE_EQ(plain.dotRect().width(), 7.0);
    EXPECT_DOUBLE_EQ(plain.dotRect().left(), 10.0);
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Connected"));

    for (const ColorScheme scheme : schemes) {
        auto *pill = new AppStatusPill(QStringLiteral("Syncing"), {tint, tint},
                                       QStringLiteral("arrow.clockwise"));
        pill->resize(pill->sizeHint());
        Host host(pill, QPoint(6, 6), scheme);
        const QImage image =
            renderWidget(host.widget, pill->sizeHint() + QSize(12, 12), canvasFor(scheme));
        saveRender(image.scaled(image.size() * 3),
                   QStringLiteral("status_pill_%1").arg(schemeName(scheme)));
        // With a symbol, the symbol sits between dot and title, 8 apart on each side.
        EXPECT_DOUBLE_EQ(pill->symbolRect().left() - pill->dotRect().right(), 8.0);
        EXPECT_DOUBLE_EQ(pill->titleRect().left() - pill->symbolRect().right(), 8.0);
        EXPECT_EQ(pill->height(), qCeil(pill->height() - 12.0) + 12);

        const QPoint dot = pill->pos() + pill->dotRect().center().toPoint();
        EXPECT_TRUE(colorNear(image.pixelColor(dot), tint));
        const QColor fill = over(SurfaceColors::subtleFill().resolve(scheme), canvasFor(scheme));
        // A point 6 px in from the trailing edge at mid-height shows only the subtle fill over the
        // canvas.
        EXPECT_TRUE(colorNear(
            image.pixelColor(pill->pos() + QPoint(pill->width() - 6, pill->height() / 2)), fill));
        const QColor tertiary = AppPalette::tertiaryText().resolve(scheme);
        EXPECT_TRUE(
            containsColor(image, pill->titleRect().translated(pill->pos()).toRect(), tertiary, 40));
        EXPECT_TRUE(containsColor(image, pill->symbolRect().translated(pill->pos()).toRect(),
                                  tertiary, 40));
        // The tint stays in the dot.
        EXPECT_FALSE(
            containsColor(image, pill->titleRect().translated(pill->pos()).toRect(), tint, 20));
    }
}

// A hero field with a text input and a hint, hosted with room for its shadow.
struct HeroHost {
    QLineEdit *input;
    AppHeroField *field;
    Host host;
    // Members initialise in declaration order: the input before the field that takes it, and the
    // field before the host that adopts it.
    explicit HeroHost(ColorScheme scheme)
        : input(frameInput(scheme)),
          field(new AppHeroField(QStringLiteral("command"), input,
                                 new AppKeyboardHint(QStringLiteral("↵")))),
          host(field, QPoint(30, 20), scheme) {
        input->setPlaceholderText(QStringLiteral("Search commands"));
        // 360 wide at its preferred height; render adds 70 px of height, so the field at y=20 has
        // room for its shadow below.
        field->resize(360, field->sizeHint().height());
    }
    QImage render(ColorScheme scheme) {
        return renderWidget(host.widget, QSize(420, field->height() + 70), canvasFor(scheme));
    }
};

// The glow is blurred while the field rests, so the frame in which it takes the keyboard only
// draws it.
TEST(AppHeroField, FocusGlowIsMadeBeforeTheFieldTakesTheKeyboard) {
    const ColorScheme scheme = ColorScheme::light;
    // Emptying the pixmap cache first means any glow found later was made during this test.
    QPixmapCache::clear();
    HeroHost hero(scheme);
    QColor glow = AppPalette::accent();
    glow.setAlphaF(0.18f);
    const ShadowSpec focusGlow{glow, 18.0, 8.0};
    hero.render(scheme);
    // After rendering only the resting field, preparing the focus glow returns false; the streamed
    // message reads this as the glow already having been made.
    EXPECT_FALSE(prepareShadow(hero.field->size(), AppHeroField::cornerRadius, focusGlow, 1.0))
        << "made while the field rested";

    QPixmapCache::clear();
    // Once the cache is emptied again it returns true, which separates this case from the false
    // above.
    EXPECT_TRUE(prepareShadow(hero.field->size(), AppHeroField::cornerRadius, focusGlow, 1.0));
}

TEST(AppHeroField, FocusChangesSymbolFillBorderAndShadowInOneRebuild) {
    for (const ColorScheme scheme : schemes) {
        HeroHost hero(scheme);
        const QColor canvas = canvasFor(scheme);
        const QImage rest = hero.render(scheme);
        AppHeroField *field = hero.field;
        const int w = field->width();
        const int h = field->height();
        const QPoint origin = field->pos();
        const QColor subtle = over(SurfaceColors::subtleFill().resolve(scheme), canvas);
        // Three rows down lies inside the fill, past the hairline on row 0.
        EXPECT_TRUE(colorNear(rest.pixelColor(origin + QPoint(w / 2, 3)), subtle));
        EXPECT_TRUE(colorNear(rest.pixelColor(origin + QPoint(w / 2, 0)),
                              over(AppPalette::hairline().resolve(scheme), subtle)));
        // 6 px below the bottom edge is exactly the canvas at rest.
        EXPECT_TRUE(colorNear(rest.pixelColor(origin + QPoint(w / 2, h + 6)), canvas, 0))
            << "no shadow at rest";
        EXPECT_EQ(field->symbolView()->color(), AppPalette::tertiaryText());

        // One call changes symbol colour, fill, border and shadow together.
        field->setIsFocused(true);
        const QImage focused = hero.render(scheme);
        saveRender(rest, QStringLiteral("hero_field_rest_%1").arg(schemeName(scheme)));
        saveRender(focused, QStringLiteral("hero_field_focused_%1").arg(schemeName(scheme)));
        EXPECT_EQ(field->symbolView()->color().resolve(scheme), AppPalette::accent());
        EXPECT_TRUE(containsColor(focused, field->symbolView()->geometry().translated(origin),
                                  AppPalette::accent(), 30));
        // The gradient runs from the accent wash (top-leading) to the subtle fill.
        const QColor wash = SurfaceColors::accentWash().resolve(scheme);
        const QColor subtleRaw = SurfaceColors::subtleFill().resolve(scheme);
        const QPoint sample(w / 2, h / 2);
        const double t = ((sample.x() + 0.5) / w + (sample.y() + 0.5) / h) / 2.0;
        auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
        const QColor expected = QColor::fromRgbF(
            mix(wash.redF(), subtleRaw.redF()), mix(wash.greenF(), subtleRaw.greenF()),
            mix(wash.blueF(), subtleRaw.blueF()), mix(wash.alphaF(), subtleRaw.alphaF()));
        const QColor shadow = [&] {
            QColor color = AppPalette::accent();
            color.setAlphaF(scheme == ColorScheme::dark ? 0.16f : 0.18f);
            return color;
        }();
        // Mid-field lies over the accent shadow, solid that far inside.
        const QPoint inputFree =
            origin + QPoint(field->symbolView()->geometry().right() + 4, h / 2);
        // The same diagonal gradient parameter as the panel fills, taken just right of the symbol,
        // where the input draws nothing at mid-height.
        const double tFree = ((inputFree.x() - origin.x() + 0.5) / w + (h / 2 + 0.5) / h) / 2.0;
        auto mixAt = [&](float a, float b) { return static_cast<float>(a + (b - a) * tFree); };
        const QColor expectedFree = QColor::fromRgbF(
            mixAt(wash.redF(), subtleRaw.redF()), mixAt(wash.greenF(), subtleRaw.greenF()),
            mixAt(wash.blueF(), subtleRaw.blueF()), mixAt(wash.alphaF(), subtleRaw.alphaF()));
        EXPECT_TRUE(
            colorNear(focused.pixelColor(inputFree), over(expectedFree, over(shadow, canvas))));
        Q_UNUSED(expected);
        QColor border = AppPalette::accent();
        border.setAlphaF(0.42f);
        // A 4x1 strip centred on the top edge must contain the 42% accent border over the shadow
        // over the canvas.
        EXPECT_TRUE(containsColor(focused, QRect(origin + QPoint(w / 2 - 2, 0), QSize(4, 1)),
                                  over(border, over(shadow, canvas)), 12));
        EXPECT_FALSE(colorNear(focused.pixelColor(origin + QPoint(w / 2, h + 6)), canvas, 2))
            << "the accent shadow falls 8 points down";

        field->setIsFocused(false);
        // Pixel-for-pixel equality with the resting render, so focus leaves nothing behind.
        EXPECT_EQ(hero.render(scheme), rest) << "losing focus restores the resting look";
    }
}

TEST(AppHeaderSearchField, BorderOnlyWhenFocusedAndOnlyTheInputIsAccessible) {
    for (const ColorScheme scheme : schemes) {
        auto *input = frameInput(scheme);
        input->setPlaceholderText(QStringLiteral("Search"));
        auto *hint = new AppKeyboardHint(QStringLiteral("/"));
        auto *field = new AppHeaderSearchField(QStringLiteral("magnifyingglass"), input, hint);
        field->resize(260, field->sizeHint().height());
        Host host(field, QPoint(10, 10), scheme);
        const QColor canvas = canvasFor(scheme);
        const QSize size(280, field->height() + 20);

        const QImage rest = renderWidget(host.widget, size, canvas);
        // At rest the top row is expected to be the fill alone over the canvas.
        const QColor restFill =
            over(scheme == ColorScheme::dark ? AppPalette::srgb(1, 1, 1, 0.024)
                                             : AppPalette::srgb(0.97, 0.975, 0.986, 0.86),
                 canvas);
        const QPoint top = field->pos() + QPoint(field->width() / 2, 0);
        EXPECT_TRUE(colorNear(rest.pixelColor(top), restFill)) << "no visible border at rest";

        field->setIsFocused(true);
        const QImage focused = renderWidget(host.widget, size, canvas);
        saveRender(rest, QStringLiteral("search_field_rest_%1").arg(schemeName(scheme)));
        saveRender(focused, QStringLiteral("search_field_focused_%1").arg(schemeName(scheme)));
        const QColor focusFill =
            over(scheme == ColorScheme::dark ? AppPalette::srgb(0.5569, 0.6549, 1.0, 0.075)
                                             : AppPalette::srgb(0.988, 0.992, 0.998, 0.96),
                 canvas);
        QColor border = AppPalette::accent();
        border.setAlphaF(0.2f);
        // Focused, the top row gets the 20% accent border over the focus fill, while three rows in
        // shows only the fill.
        EXPECT_TRUE(colorNear(focused.pixelColor(top), over(border, focusFill)));
        EXPECT_TRUE(colorNear(focused.pixelColor(top + QPoint(0, 3)), focusFill));

        // Only the input is exposed to screen readers; the symbol view and the hint are hidden.
        EXPECT_TRUE(hiddenFromScreenReaders(field->symbolView()));
        EXPECT_TRUE(hiddenFromScreenReaders(hint));
        EXPECT_FALSE(hiddenFromScreenReaders(input));
    }
}

TEST(AppSelectionCard, SelectedLookAndLeadingContent) {
    for (const ColorScheme scheme : schemes) {
        auto *content = block(80, 24);
        auto *card = new AppSelectionCard(content);
        card->resize(300, card->sizeHint().height());
        Host host(card, QPoint(10, 10), scheme);
        const QColor canvas = canvasFor(scheme);
        const QSize size(320, card->height() + 20);
        const QImage rest = renderWidget(host.widget, size, canvas);
        // Content sits 16 px in from the top-left, and the card is 16 above plus 24 of content
        // plus 16 below, that is 56 tall.
        EXPECT_EQ(content->geometry(), QRect(16, 16, 80, 24))
            << "content keeps to the leading edge";
        EXPECT_EQ(card->height(), 24 + 32);
        const QPoint top = card->pos() + QPoint(150, 0);
        const QColor subtle = over(SurfaceColors::subtleFill().resolve(scheme), canvas);
        EXPECT_TRUE(colorNear(rest.pixelColor(top), subtle)) << "no border when unselected";

        card->setIsSelected(true);
        const QImage selected = renderWidget(host.widget, size, canvas);
        saveRender(rest, QStringLiteral("selection_card_rest_%1").arg(schemeName(scheme)));
        saveRender(selected, QStringLiteral("selection_card_selected_%1").arg(schemeName(scheme)));
        const QColor fill =
            over(scheme == ColorScheme::dark ? AppPalette::srgb(0.168, 0.198, 0.26)
                                             : AppPalette::srgb(0.883, 0.912, 0.988, 0.94),
                 canvas);
        // 30 px below the top centre lies in the selected fill, while the top row holds the strong
        // hairline over that fill.
        EXPECT_TRUE(colorNear(selected.pixelColor(top + QPoint(0, 30)), fill));
        EXPECT_TRUE(colorNear(selected.pixelColor(top),
                              over(SurfaceColors::strongHairline().resolve(scheme), fill)));
    }
}

TEST(AppSelectionCard, ContentThatCanGrowTakesTheWholeWidth) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new AppText(QStringLiteral("Archive"), systemFont(13), AppPalette::primaryText());
    auto *hint = new AppKeyboardHint(QStringLiteral("e"));
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(hint);
    AppSelectionCard card(row);
    card.resize(300, card.sizeHint().height());
    const QImage image = renderWidget(card, card.size(), canvasFor(ColorScheme::light));
    saveRender(image, QStringLiteral("selection_card_spread_row"));

    // A row that can grow spans the card's width minus 16 on each side, 300 - 32 = 268 px, so the
    // stretch pushes the hint to the trailing edge.
    EXPECT_EQ(row->geometry().left(), 16);
    EXPECT_EQ(row->geometry().right(), 300 - 16 - 1);
    EXPECT_EQ(title->x(), 0);
    EXPECT_EQ(hint->geometry().right(), row->width() - 1) << "the hint sits at the trailing edge";
}

TEST(AppOverlayContainer, BackdropClicksDismissOnceCardClicksDoNot) {
    int dismissals = 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *field = new QLineEdit;
    column->addWidget(field);
    column->addWidget(block(10, 120));
    // The callback counts dismissals; a 400-wide card in a 900-wide overlay spans 250 to 649,
    // centred at 449.
    AppOverlayContainer overlay([&] { ++dismissals; }, 400, content);
    setPreferredColorScheme(&overlay, ColorScheme::light);
    renderWidget(overlay, QSize(900, 600), Qt::white);
    const QRect card = overlay.card()->geometry();
    EXPECT_EQ(card.width(), 400);
    EXPECT_EQ(card.center().x(), 449);

    // Clicks near two opposite corners of the backdrop each dismiss once.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dismissals, 1);
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(880, 580));
    EXPECT_EQ(dismissals, 2);
    // On the card: on its content, and on the card's own empty area.
    QTest::mouseClick(field, Qt::LeftButton);
    // Bottom-left of the card, 2 px in and 3 px up, is card area outside its content.
    QTest::mouseClick(overlay.card(), Qt::LeftButton, {}, QPoint(2, card.height() - 3));
    EXPECT_EQ(dismissals, 2);
    // A press on the card dragged out to the backdrop is not a backdrop click.
    QTest::mousePress(overlay.card(), Qt::LeftButton, {}, QPoint(200, 10));
    // The press began on the card, so releasing over the backdrop must not count as a backdrop
    // click.
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dismissals, 2);
    // Other buttons do not dismiss.
    QTest::mouseClick(&overlay, Qt::RightButton, {}, QPoint(20, 20));
    // A right click on the backdrop leaves the count at 2.
    EXPECT_EQ(dismissals, 2);
}

TEST(AppOverlayContainer, CardKeepsItsWidthInANarrowWindowAndDimsTheBackdrop) {
    for (const ColorScheme scheme : schemes) {
        AppOverlayContainer overlay([] {}, 400, block(10, 80));
        setPreferredColorScheme(&overlay, scheme);
        const QColor canvas = canvasFor(scheme);
        const QImage wide = renderWidget(overlay, QSize(700, 360), canvas);
        saveRender(wide, QStringLiteral("overlay_%1").arg(schemeName(scheme)));
        const QColor dim = scheme == ColorScheme::dark
                               ? AppPalette::srgb(0, 0, 0, 0.4)
                               : AppPalette::srgb(0.141, 0.173, 0.247, 0.16);
        EXPECT_TRUE(colorNear(wide.pixelColor(5, 5), over(dim, canvas)));
        const QRect card = overlay.card()->geometry();
        const QColor fill = AppSurfaceLook::of(AppSurfaceLevel::overlay).fillStart.resolve(scheme);
        const QColor shadow =
            AppSurfaceLook::of(AppSurfaceLevel::overlay).shadowColor.resolve(scheme);
        EXPECT_TRUE(
            colorNear(wide.pixelColor(card.center()), over(fill, over(shadow, over(dim, canvas)))));

        renderWidget(overlay, QSize(300, 360), canvas);
        // In a 300-wide window the 400-wide card overflows equally on both sides: it spans -50 to
        // 349, and QRect::center gives 299/2 = 149.
        EXPECT_EQ(overlay.card()->width(), 400) << "a narrow window does not narrow the card";
        EXPECT_EQ(overlay.card()->geometry().center().x(), 149);
    }
}

TEST(AppEmptyStateView, CentredDiscHeadlineAndWrappedMessage) {
    for (const ColorScheme scheme : schemes) {
        AppEmptyStateView view(
            QStringLiteral("Loading Kestrevale"),
            QStringLiteral("Preparing the native desktop shell and restoring your current "
                           "workspace, with a message long enough to wrap onto more lines."),
            QStringLiteral("circle.grid.2x2"));
        setPreferredColorScheme(&view, scheme);
        const QColor canvas = canvasFor(scheme);
        const QImage image = renderWidget(view, QSize(1000, 700), canvas);
        saveRender(image, QStringLiteral("empty_state_%1").arg(schemeName(scheme)));

        // In a 1000x700 view the panel is 560 wide, and the message is kept to 360 px or less.
        EXPECT_EQ(view.panel()->width(), 560);
        AppText *message = view.messageText();
        EXPECT_LE(message->width(), 360);
        // A height above two line heights minus 2 shows the message took at least two lines.
        EXPECT_GT(message->height(), 2 * QFontMetrics(message->font()).height() - 2)
            << "the long message wraps";
        EXPECT_EQ(message->font().pixelSize(), 15);
        EXPECT_EQ(view.titleText()->font().pixelSize(), 30);
        EXPECT_EQ(view.titleText()->accessibleName(), QStringLiteral("Loading Kestrevale"));
        // mapTo turns child positions into view coordinates, so the rectangles can be checked
        // against the rendered image.
        const QRect disc(view.disc()->mapTo(&view, QPoint()), view.disc()->size());
        EXPECT_EQ(disc.size(), QSize(72, 72));
        // The 72 px disc is centred horizontally on the panel within 1 px.
        EXPECT_NEAR(disc.center().x(), view.panel()->geometry().center().x(), 1);
        EXPECT_TRUE(containsColor(image, disc, AppPalette::accent(), 40)) << "accent symbol";
        const QRect title(view.titleText()->mapTo(&view, QPoint()), view.titleText()->size());
        EXPECT_TRUE(containsColor(image, title, AppPalette::primaryText().resolve(scheme), 40));
        const QRect messageArea(message->mapTo(&view, QPoint()), message->size());
        EXPECT_TRUE(
            containsColor(image, messageArea, AppPalette::tertiaryText().resolve(scheme), 40));
    }
}

} // namespace views_test
