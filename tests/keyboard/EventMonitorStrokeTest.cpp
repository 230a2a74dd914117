// Every kind of key press through the real delivery path (shortcut override, then key press at
// the main window): the stroke text the router makes of it, the key code the diagnostics carry,
// and that the command bound to that stroke runs while unbound strokes reach the focused control.
#include "RouterWindow.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrevale;
using kestrevale::testing::RouterWindow;

namespace event_monitor_stroke_test {

struct PressCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString stroke;
    int keyCode;
};

// Only the stroke matters for routing; each bound stroke gets a command of its own.
const QList<PressCase> pressCases{
    {Qt::Key_E, Qt::NoModifier, "e", 14},
    {Qt::Key_E, Qt::ShiftModifier, "e+shift", 14},
    {Qt::Key_J, Qt::NoModifier, "j", 38},
    {Qt::Key_K, Qt::ControlModifier, "k+mod", 40},
    {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, "l+mod+shift", 37},
    {Qt::Key_1, Qt::ControlModifier, "1+mod", 18},
    {Qt::Key_NumberSign, Qt::ShiftModifier, "#", 20},
    {Qt::Key_Exclam, Qt::ShiftModifier, "!", 18},
    {Qt::Key_Question, Qt::ShiftModifier, "?", 44},
    {Qt::Key_Dollar, Qt::ShiftModifier, "$+shift", 21},
    {Qt::Key_Slash, Qt::NoModifier, "/", 44},
    {Qt::Key_Down, Qt::NoModifier, "arrowdown", 125},
    {Qt::Key_Up, Qt::NoModifier, "arrowup", 126},
    {Qt::Key_Left, Qt::NoModifier, "arrowleft", 123},
    {Qt::Key_Right, Qt::NoModifier, "arrowright", 124},
    {Qt::Key_Up, Qt::AltModifier, "alt+arrowup", 126},
    {Qt::Key_Return, Qt::NoModifier, "enter", 36},
    {Qt::Key_Enter, Qt::KeypadModifier, "enter", 76},
    {Qt::Key_Return, Qt::ControlModifier, "enter+mod", 36},
    {Qt::Key_Escape, Qt::NoModifier, "escape", 53},
    {Qt::Key_Space, Qt::NoModifier, "space", 49},
    {Qt::Key_Comma, Qt::ControlModifier, ",+mod", 43},
#ifndef Q_OS_MACOS
    // Meta is the Super key here, not "mod", and adds no token of its own.
    {Qt::Key_G, Qt::MetaModifier, "g", 5},
#endif
    // "+" is the token separator: the plus key alone names nothing, and with mod only "mod" stays.
    {Qt::Key_Plus, Qt::ShiftModifier, "", 24},
    {Qt::Key_Plus, Qt::ControlModifier, "mod", 24},
    // Keys without a character name nothing and go on to the focused control.
    {Qt::Key_Tab, Qt::NoModifier, "", 48},
    {Qt::Key_Delete, Qt::NoModifier, "", 117},
    {Qt::Key_F5, Qt::NoModifier, "", 96},
};

TEST(EventMonitorStrokes, EachPressGivesItsStrokeAndRunsTheCommandBoundToIt) {
    RouterWindow router;
    // One command per bound stroke, its handler naming the stroke; the ids are irrelevant here.
    QStringList bound;
    for (const PressCase &press : pressCases) {
        if (press.stroke.isEmpty() || bound.contains(press.stroke))
            continue;
        bound.append(press.stroke);
        ShortcutCommand command;
        command.shortcuts = {KeySequence{press.stroke}};
        command.handler = [&router, stroke = press.stroke] { router.ran.append(stroke); };
        router.commands.append(command);
    }
    router.show();

    for (const PressCase &press : pressCases) {
        const std::unique_ptr<char[]> keyName(QTest::toString(press.key));
        SCOPED_TRACE(std::string(keyName.get()) + " with modifiers " +
                     std::to_string(press.modifiers.toInt()) + " -> " + press.stroke.toStdString());
        router.ran.clear();
        router.observed.clear();
        router.resolved.clear();
        router.recorder->keys.clear();

        router.click(press.key, press.modifiers);

        EXPECT_EQ(router.observed,
                  QStringList{QStringLiteral("eventMonitor:observed:") + press.stroke + ':' +
                              QString::number(press.keyCode)});
        if (press.stroke.isEmpty() || !bound.contains(press.stroke)) {
            EXPECT_TRUE(router.ran.isEmpty());
            EXPECT_EQ(router.resolved,
                      QStringList{QStringLiteral("eventMonitor:ignored:") + press.stroke});
            EXPECT_EQ(router.recorder->keys, QList<int>{press.key});
        } else {
            EXPECT_EQ(router.ran, QStringList{press.stroke});
            EXPECT_TRUE(router.resolved.isEmpty());
            EXPECT_TRUE(router.recorder->keys.isEmpty()) << "a handled press is swallowed";
        }
    }
}

TEST(EventMonitorStrokes, ModifierKeysAloneAreNotPresses) {
    RouterWindow router;
    router.show();
    router.click(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // QTest presses Shift, Control and Alt first; only the K is a press the router resolves.
    EXPECT_EQ(router.observed, QStringList{"eventMonitor:observed:alt+k+mod+shift:40"});
}

TEST(EventMonitorStrokes, StrokesMatchTheCatalogsWrittenForms) {
    // The catalog writes its keys loosely; the router's strokes must equal their normal form.
    const QList<std::pair<QString, PressCase>> written{
        {"mod+k", {Qt::Key_K, Qt::ControlModifier, {}, 0}},
        {"mod+shift+l", {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, {}, 0}},
        {"shift+e", {Qt::Key_E, Qt::ShiftModifier, {}, 0}},
        {"mod + esc", {Qt::Key_Escape, Qt::ControlModifier, {}, 0}},
        {"Return", {Qt::Key_Return, Qt::NoModifier, {}, 0}},
        {"down", {Qt::Key_Down, Qt::NoModifier, {}, 0}},
        {"#", {Qt::Key_NumberSign, Qt::ShiftModifier, {}, 0}},
        {"mod+3", {Qt::Key_3, Qt::ControlModifier, {}, 0}},
    };
    for (const auto &[text, press] : written) {
        QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers);
        EXPECT_EQ(EventMonitor::combo(event), KeyStroke::fromText(text).combo)
            << text.toStdString();
    }
}
} // namespace event_monitor_stroke_test
