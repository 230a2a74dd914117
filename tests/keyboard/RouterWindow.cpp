/*
 * Builds a main window holding a key recorder, a text body and a line edit, and wires an
 * EventMonitor to it through callbacks that read this object's command list and context and log
 * what the monitor reports. Tests add commands with `add` or `addOpener`, call `show` or
 * `backToTheList` to put focus on the recorder, then send keys with `click` or `repeat` and
 * inspect `ran`, `observed`, `resolved` and the counters.
 */
#include "RouterWindow.h"
#include "support/AsyncTestHelpers.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kestrevale::testing {

RouterWindow::RouterWindow() {
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    recorder = new KeyRecorder(central);
    // Before the field in the focus chain: the field hidden, the keyboard goes on to the recorder.
    body = new QPlainTextEdit(central);
    lineEdit = new QLineEdit(central);
    layout->addWidget(recorder, 1);
    layout->addWidget(lineEdit);
    layout->addWidget(body);
    window.setCentralWidget(central);
    window.resize(400, 300);

    EventMonitor::Inputs inputs;
    // The monitor reads the command list through this callback, so commands added after
    // construction are still seen; commandReads counts each read.
    inputs.commands = [this] {
        ++commandReads;
        return commands;
    };
    inputs.context = [this] { return context; };
    inputs.onObservedEvent = [this](const QString &text) { observed.append(text); };
    inputs.onResolvedEvent = [this](const QString &text) { resolved.append(text); };
    inputs.onTyped = [this] { ++typed; };
    focus.setRetryInterval(std::chrono::milliseconds(5));
    focus.registerInput(DesktopFocusTarget::threadList, recorder);
    focus.registerInput(DesktopFocusTarget::searchField, lineEdit);
    focus.registerInput(DesktopFocusTarget::composerBody, body);
    inputs.focus = &focus;
    inputs.onKeysNotTaken = [this](int keys) { notTaken += keys; };
    monitor = std::make_unique<EventMonitor>(window, std::move(inputs));
}

RouterWindow::~RouterWindow() = default;

ShortcutCommand &RouterWindow::add(ShortcutCommandID id, const QList<QStringList> &sequences) {
    ShortcutCommand command;
    command.id = id;
    command.title = rawValue(id);
    for (const QStringList &sequence : sequences)
        command.shortcuts.append(KeySequence::fromTexts(sequence));
    // The default handler only records the command's raw id, so tests can compare `ran` against
    // the order commands were triggered.
    command.handler = [this, id] { ran.append(rawValue(id)); };
    commands.append(command);
    return commands.last();
}

ShortcutCommand &RouterWindow::addOpener(ShortcutCommandID id, const QString &stroke,
                                         FocusedZone zone, DesktopFocusTarget target) {
    ShortcutCommand &command = add(id, {{stroke}});
    // This replaces the default handler: besides recording the id, it moves the context's zone to
    // `zone` and asks the focus registry for `target`, so later reads of the context report the
    // field's zone.
    command.handler = [this, id, zone, target] {
        ran.append(rawValue(id));
        context.focusedZone = zone;
        focus.requestFocus(target);
    };
    return command;
}

void RouterWindow::backToTheList() {
    // Both the context's zone and the real keyboard focus go back to the list. The wait lets the
    // next keys start from the recorder.
    context.focusedZone = FocusedZone::threadList;
    recorder->setFocus();
    EXPECT_TRUE(waitUntil([this] { return recorder->hasFocus(); }));
}

void RouterWindow::show() {
    window.show();
    window.activateWindow();
    // The recorder gets focus only once the window is active. A failed wait is recorded as a test
    // failure but does not stop the case.
    EXPECT_TRUE(waitForWindowActive(&window));
    recorder->setFocus();
    EXPECT_TRUE(waitUntil([this] { return recorder->hasFocus(); }));
}

void RouterWindow::click(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(handle(), key, modifiers);
}

void RouterWindow::repeat(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Keys with no ASCII character, such as arrows, carry empty text. Both events below are
    // flagged as auto-repeat, so the pair reads as a repeat of a held key rather than a new press.
    const QString text =
        QTest::keyToAscii(key) ? QString(QChar::fromLatin1(QTest::keyToAscii(key))) : QString();
    QTest::simulateEvent(handle(), true, key, modifiers, text, true);
    QTest::simulateEvent(handle(), false, key, modifiers, text, true);
}

} // namespace kestrevale::testing
