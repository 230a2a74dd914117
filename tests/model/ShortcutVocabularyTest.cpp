/*
 * Pins the shortcut vocabulary: command IDs and their raw strings, how key names and chord text
 * become canonical strokes, and how strokes and sequences render as key caps and spoken names on
 * each platform. Chord text is split on '+', each token is normalized, and the tokens form a
 * KeyStroke whose combo is the sorted '+'-joined list. A KeySequence holds strokes in order and
 * builds display, spoken and glyph-group output from each stroke's display tokens. Availability,
 * context and command values are also checked for how they compare and when they are evaluated.
 */
#include "model/KeySequence.h"
#include "model/ShortcutAvailability.h"
#include "model/ShortcutCommand.h"
#include "model/ShortcutCommandID.h"
#include "model/ShortcutContext.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kestrevale;

namespace shortcut_vocabulary_test {

// The sampled indices pin declaration order: 0 is first, the switchAccount cases run from 34 to
// 42, and 48 is last. The set and loop then prove all 49 raw strings are distinct and each
// round-trips through fromRawValue.
TEST(ShortcutCommandID, FortyNineCasesInDeclarationOrder) {
    const auto all = allCases<ShortcutCommandID>();
    ASSERT_EQ(all.size(), 49);
    EXPECT_EQ(rawValue(all.at(0)), QStringLiteral("actionPromptConfirm"));
    EXPECT_EQ(rawValue(all.at(14)), QStringLiteral("goToInbox"));
    EXPECT_EQ(rawValue(all.at(24)), QStringLiteral("openCommandPalette"));
    EXPECT_EQ(rawValue(all.at(34)), QStringLiteral("switchAccount1"));
    EXPECT_EQ(rawValue(all.at(42)), QStringLiteral("switchAccount9"));
    EXPECT_EQ(rawValue(all.at(46)), QStringLiteral("undo"));
    EXPECT_EQ(rawValue(all.at(48)), QStringLiteral("markSpam"));

    QSet<QString> raws;
    for (const ShortcutCommandID id : all) {
        raws.insert(rawValue(id));
        EXPECT_EQ(fromRawValue<ShortcutCommandID>(rawValue(id)), id);
    }
    EXPECT_EQ(raws.size(), 49);

    EXPECT_EQ(fromRawValue<ShortcutCommandID>(u"archive"), ShortcutCommandID::archive);
    // Parsing is exact, so different case, a trailing space, empty text, an account number past 9
    // and another spelling all give nullopt.
    for (const char16_t *bad : {u"Archive", u"archive ", u"", u"switchAccount10", u"go_to_inbox"})
        EXPECT_EQ(fromRawValue<ShortcutCommandID>(bad), std::nullopt);
    // A command ID hashed with a seed equals its raw string hashed with the same seed.
    EXPECT_EQ(qHash(ShortcutCommandID::reply, 7), qHash(QStringLiteral("reply"), 7));
}

// Escape, enter and arrow spellings in any case, plus the listed control and private-use
// characters, fold to one lowercase token. A lone space becomes "space" and other text is
// lower-cased. Leading-space or multi-space text comes back unchanged, and a null string gives
// empty text.
TEST(NormalizedKeyName, CanonicalTokens) {
    const std::pair<QString, const char *> rows[] = {
        {QStringLiteral("\x1b"), "escape"},
        {QStringLiteral("Esc"), "escape"},
        {QStringLiteral("ESCAPE"), "escape"},
        {QStringLiteral("\r"), "enter"},
        {QStringLiteral("\n"), "enter"},
        {QString(QChar(3)), "enter"},
        {QStringLiteral("Return"), "enter"},
        {QStringLiteral("ENTER"), "enter"},
        {QString(QChar(0xf702)), "arrowleft"},
        {QString(QChar(0xf703)), "arrowright"},
        {QString(QChar(0xf700)), "arrowup"},
        {QString(QChar(0xf701)), "arrowdown"},
        {QStringLiteral("Left"), "arrowleft"},
        {QStringLiteral("RIGHT"), "arrowright"},
        {QStringLiteral("UP"), "arrowup"},
        {QStringLiteral("down"), "arrowdown"},
        {QStringLiteral(" "), "space"},
        {QStringLiteral("K"), "k"},
        {QStringLiteral("#"), "#"},
        {QStringLiteral(" esc"), " esc"},
        {QStringLiteral("  "), "  "},
        {QString(), ""},
    };
    for (const auto &[name, expected] : rows)
        EXPECT_EQ(normalizedKeyName(name), QString::fromUtf8(expected)) << qPrintable(name);
}

// One parameter row holds the chord text, the combo fromText must produce, and the display text
// expected for KeyCapPlatform::other.
struct StrokeCase {
    const char *text;
    const char *combo;
    const char *display; // on Linux, where "mod" is Ctrl
};

// Failure output names a row by its input text instead of printing the struct's raw bytes.
void PrintTo(const StrokeCase &value, std::ostream *out) {
    *out << '"' << value.text << '"';
}

class StrokeNormalisation : public ::testing::TestWithParam<StrokeCase> {};

// Both uses of the same text are checked. fromText must yield the sorted combo, while display
// lists modifiers before the key, so "l+mod+shift" shows as Ctrl ⇧ L.
TEST_P(StrokeNormalisation, SortsTrimmedTokens) {
    const StrokeCase &row = GetParam();
    const KeyStroke stroke = KeyStroke::fromText(QString::fromUtf8(row.text));
    EXPECT_EQ(stroke.combo, QString::fromUtf8(row.combo));
    EXPECT_EQ(KeySequence({QString::fromUtf8(row.text)}).displayText(KeyCapPlatform::other),
              QString::fromUtf8(row.display));
}

// The rows cover token order, case, spaces around '+', and empty tokens, which are dropped, so "+"
// and "++" give empty output. They also cover the return and esc aliases, stacked modifiers, and
// cmd/ctrl/option kept apart from mod. A repeated key "g+g" keeps both tokens, and a lone space
// token becomes space.
INSTANTIATE_TEST_SUITE_P(
    Combinations, StrokeNormalisation,
    ::testing::Values(
        StrokeCase{"Mod+K", "k+mod", "Ctrl K"}, StrokeCase{"k+mod", "k+mod", "Ctrl K"},
        StrokeCase{"mod + k", "k+mod", "Ctrl K"}, StrokeCase{"mod++k", "k+mod", "Ctrl K"},
        StrokeCase{"+", "", ""}, StrokeCase{"", "", ""}, StrokeCase{"++", "", ""},
        StrokeCase{"mod+return", "enter+mod", "Ctrl ↵"},
        StrokeCase{"enter+mod", "enter+mod", "Ctrl ↵"}, StrokeCase{"esc", "escape", "Esc"},
        StrokeCase{"mod + esc", "escape+mod", "Ctrl Esc"}, StrokeCase{"shift+e", "e+shift", "⇧ E"},
        StrokeCase{"l+mod+shift", "l+mod+shift", "Ctrl ⇧ L"},
        StrokeCase{"shift+mod+alt+x", "alt+mod+shift+x", "Ctrl ⌥ ⇧ X"},
        StrokeCase{"cmd+k", "cmd+k", "⌘ K"},
        StrokeCase{"ctrl+option+up", "arrowup+ctrl+option", "⌃ ⌥ ↑"}, StrokeCase{"#", "#", "#"},
        StrokeCase{"J", "j", "J"}, StrokeCase{" ", "space", "Space"},
        StrokeCase{"mod+ ", "mod+space", "Ctrl Space"}, StrokeCase{"mod+  +k", "k+mod", "Ctrl K"},
        StrokeCase{"g+g", "g+g", "G G"}, StrokeCase{"tab+shift", "shift+tab", "⇧ Tab"},
        StrokeCase{"backspace", "backspace", "⌫"}));

// Order and case do not matter once both sides are normalized, but cmd and mod stay different
// strokes. Equal strokes must also hash equally.
TEST(KeyStroke, TypedChordMatchesCatalogTextInAnyOrder) {
    EXPECT_EQ(KeyStroke::fromText(QStringLiteral("mod+enter")),
              KeyStroke::fromText(QStringLiteral("Enter + Mod")));
    EXPECT_NE(KeyStroke::fromText(QStringLiteral("cmd+k")),
              KeyStroke::fromText(QStringLiteral("mod+k")));
    EXPECT_EQ(qHash(KeyStroke::fromText(QStringLiteral("k+mod"))),
              qHash(KeyStroke::fromText(QStringLiteral("mod+k"))));
}

// Modifiers come first in a fixed order (mod, control, ctrl, alt, option, shift), followed by the
// other tokens. A repeated modifier collapses to one while a repeated key is kept, so
// "a+shift+shift+a" gives shift, a, a. An all-separator combo gives no tokens.
TEST(KeyStroke, DisplayOrderPutsModifiersFirstOnce) {
    const auto tokens = [](const char *combo) {
        return KeyStroke{QString::fromUtf8(combo)}.displayTokens();
    };
    EXPECT_EQ(tokens("l+mod+shift"), (QStringList{"mod", "shift", "l"}));
    EXPECT_EQ(tokens("enter+mod"), (QStringList{"mod", "enter"}));
    EXPECT_EQ(tokens("a+shift+shift+a"), (QStringList{"shift", "a", "a"}));
    EXPECT_EQ(tokens("shift+option+alt+ctrl+control+mod"),
              (QStringList{"mod", "control", "ctrl", "alt", "option", "shift"}));
    EXPECT_EQ(tokens("++"), QStringList());
}

// On macOS mod shows as ⌘ and is spoken Command; elsewhere it shows as Ctrl and is spoken Control.
// Strokes are joined by " then " in display and spoken text, while glyphGroups keeps one glyph
// list per stroke. An empty sequence, or one holding only "+", gives empty text.
TEST(KeySequence, MacKeyCapsAndSpokenNames) {
    const KeySequence palette{QStringLiteral("mod+k")};
    EXPECT_EQ(palette.displayText(KeyCapPlatform::macOS), QStringLiteral("⌘ K"));
    EXPECT_EQ(palette.spokenText(KeyCapPlatform::macOS), QStringLiteral("Command K"));
    EXPECT_EQ(palette.displayText(KeyCapPlatform::other), QStringLiteral("Ctrl K"));
    EXPECT_EQ(palette.spokenText(KeyCapPlatform::other), QStringLiteral("Control K"));

    const KeySequence send{QStringLiteral("mod+enter")};
    EXPECT_EQ(send.displayText(KeyCapPlatform::macOS), QStringLiteral("⌘ ↵"));
    EXPECT_EQ(send.spokenText(KeyCapPlatform::macOS), QStringLiteral("Command Return"));

    const KeySequence goToInbox{QStringLiteral("g"), QStringLiteral("i")};
    EXPECT_EQ(goToInbox.displayText(), QStringLiteral("G then I"));
    EXPECT_EQ(goToInbox.spokenText(), QStringLiteral("G then I"));
    EXPECT_EQ(goToInbox.glyphGroups(), (QList<QStringList>{{"G"}, {"I"}}));

    const KeySequence mixed{QStringLiteral("shift+mod+l"), QStringLiteral("esc")};
    EXPECT_EQ(mixed.displayText(KeyCapPlatform::macOS), QStringLiteral("⌘ ⇧ L then Esc"));
    EXPECT_EQ(mixed.glyphGroups(KeyCapPlatform::macOS),
              (QList<QStringList>{{"⌘", "⇧", "L"}, {"Esc"}}));
    EXPECT_EQ(mixed.spokenText(KeyCapPlatform::other),
              QStringLiteral("Control Shift L then Escape"));

    EXPECT_EQ(KeySequence().displayText(), QString());
    EXPECT_EQ(KeySequence().spokenText(), QString());
    EXPECT_TRUE(KeySequence().glyphGroups().isEmpty());
    EXPECT_EQ(KeySequence{QStringLiteral("+")}.displayText(), QString());
}

// Every row must match on both platforms, so only mod, checked below, varies. ctrl/control and
// alt/option share a glyph, and delete and backspace both read ⌫ and Delete. Unknown tokens are
// upper-cased, non-ASCII letters included. Lookup is case-sensitive, so "Shift" counts as unknown
// and becomes SHIFT.
TEST(KeySequence, GlyphAndSpokenNameTables) {
    struct Row {
        const char *token;
        const char *glyph;
        const char *spoken;
    };
    const Row rows[] = {
        {"cmd", "⌘", "Command"},
        {"control", "⌃", "Control"},
        {"ctrl", "⌃", "Control"},
        {"alt", "⌥", "Option"},
        {"option", "⌥", "Option"},
        {"shift", "⇧", "Shift"},
        {"arrowleft", "←", "Left Arrow"},
        {"arrowright", "→", "Right Arrow"},
        {"arrowup", "↑", "Up Arrow"},
        {"arrowdown", "↓", "Down Arrow"},
        {"escape", "Esc", "Escape"},
        {"space", "Space", "Space"},
        {"enter", "↵", "Return"},
        {"tab", "Tab", "Tab"},
        {"delete", "⌫", "Delete"},
        {"backspace", "⌫", "Delete"},
        {"k", "K", "K"},
        {"#", "#", "#"},
        {"Shift", "SHIFT", "SHIFT"},
        {"é", "É", "É"},
    };
    for (const KeyCapPlatform platform : {KeyCapPlatform::macOS, KeyCapPlatform::other}) {
        for (const Row &row : rows) {
            const QString token = QString::fromUtf8(row.token);
            EXPECT_EQ(KeyStroke::glyph(token, platform), QString::fromUtf8(row.glyph)) << row.token;
            EXPECT_EQ(KeyStroke::spokenName(token, platform), QString::fromUtf8(row.spoken))
                << row.token;
        }
    }
    EXPECT_EQ(KeyStroke::glyph(QStringLiteral("mod"), KeyCapPlatform::macOS), QStringLiteral("⌘"));
    EXPECT_EQ(KeyStroke::glyph(QStringLiteral("mod"), KeyCapPlatform::other),
              QStringLiteral("Ctrl"));
    EXPECT_EQ(KeyStroke::spokenName(QStringLiteral("mod"), KeyCapPlatform::macOS),
              QStringLiteral("Command"));
    EXPECT_EQ(KeyStroke::spokenName(QStringLiteral("mod"), KeyCapPlatform::other),
              QStringLiteral("Control"));
}

// Sequences compare and hash by their normalized strokes in order. Lowercase construction equals
// fromTexts with uppercase, while swapped order or fewer strokes differ. A sequence holding one
// token-less stroke is still unequal to an empty sequence.
TEST(KeySequence, ComparedAndHashedByStrokes) {
    const KeySequence gi{QStringLiteral("g"), QStringLiteral("i")};
    EXPECT_EQ(gi, KeySequence::fromTexts({QStringLiteral("G"), QStringLiteral("I")}));
    EXPECT_EQ(qHash(gi), qHash(KeySequence::fromTexts({QStringLiteral("G"), QStringLiteral("I")})));
    EXPECT_NE(gi, (KeySequence{QStringLiteral("i"), QStringLiteral("g")}));
    EXPECT_NE(gi, KeySequence{QStringLiteral("g")});
    EXPECT_NE(KeySequence(), KeySequence{QStringLiteral("+")});
}

// The disabled case carries its reason into equality. Even an empty reason keeps disabled distinct
// from available.
TEST(ShortcutAvailability, ComparedByCaseAndReason) {
    EXPECT_EQ(ShortcutAvailability::available(), ShortcutAvailability::available());
    EXPECT_EQ(ShortcutAvailability::hidden(), ShortcutAvailability::hidden());
    EXPECT_NE(ShortcutAvailability::available(), ShortcutAvailability::hidden());
    EXPECT_EQ(ShortcutAvailability::disabled(QStringLiteral("No thread selected")),
              ShortcutAvailability::disabled(QStringLiteral("No thread selected")));
    EXPECT_NE(ShortcutAvailability::disabled(QStringLiteral("No thread selected")),
              ShortcutAvailability::disabled(QStringLiteral("Offline")));
    EXPECT_NE(ShortcutAvailability::disabled(QString()), ShortcutAvailability::available());
    EXPECT_TRUE(ShortcutAvailability::disabled(QStringLiteral("Offline")).isDisabled());
    EXPECT_EQ(ShortcutAvailability::disabled(QStringLiteral("Offline")).reason(),
              QStringLiteral("Offline"));
}

// Changing only the zone, or only the mode, makes two contexts unequal.
TEST(ShortcutContext, ComparedByZoneAndMode) {
    const ShortcutContext context{FocusedZone::threadList, DesktopMode::inbox};
    EXPECT_EQ(context, (ShortcutContext{FocusedZone::threadList, DesktopMode::inbox}));
    EXPECT_NE(context, (ShortcutContext{FocusedZone::reader, DesktopMode::inbox}));
    EXPECT_NE(context, (ShortcutContext{FocusedZone::threadList, DesktopMode::thread}));
}

// The availability lambda captures selected by reference, so each call reads the current value.
// The first check sees disabled, and after selected flips the second sees available.
TEST(ShortcutCommand, AsksAvailabilityEachTimeAndRunsItsHandler) {
    bool selected = false;
    int runs = 0;
    ShortcutCommand archive{
        .id = ShortcutCommandID::archive,
        .title = QStringLiteral("Archive"),
        .detail = QStringLiteral("Remove the conversation from the inbox"),
        .searchableText = QStringLiteral("done archive"),
        .shortcuts = {KeySequence{QStringLiteral("e")}},
        .allowInEditable = false,
        .includeInPalette = true,
        .routesThroughEventMonitor = true,
        .modes = {DesktopMode::inbox, DesktopMode::thread},
        .focusedZones = {FocusedZone::threadList},
        .availability =
            [&] {
                return selected ? ShortcutAvailability::available()
                                : ShortcutAvailability::disabled(QStringLiteral("No thread"));
            },
        .handler = [&] { ++runs; },
    };
    EXPECT_TRUE(archive.availability().isDisabled());
    selected = true;
    EXPECT_TRUE(archive.availability().isAvailable());
    archive.handler();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(archive.modes.contains(DesktopMode::thread));
    EXPECT_FALSE(archive.modes.contains(DesktopMode::composer));
    EXPECT_EQ(archive.shortcuts.first().displayText(), QStringLiteral("E"));

    // A command given only an id still has callable members: availability reports available and
    // handler can be invoked.
    const ShortcutCommand plain{.id = ShortcutCommandID::undo};
    EXPECT_TRUE(plain.availability().isAvailable());
    plain.handler();
}

} // namespace shortcut_vocabulary_test
