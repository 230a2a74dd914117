/*
 * Test helpers for the settings view: a harness that owns the models and an appearance state built
 * over their settings, plus free functions that build a sample shortcut catalog, find visible
 * texts and buttons under a widget, and click a widget. startModel seeds a mailbox and stores a
 * session only when Supabase is configured, then bootstraps the model and blocks until that task
 * finishes. On destruction the model is destroyed before the appearance state is released.
 */
#include "SettingsViewHarness.h"

#include "model/KeySequence.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"

#include <QTest>
#include <QWindow>

namespace kestrevale::testing {

SettingsViewHarness::SettingsViewHarness(HarnessMode mode) : models(mode) {
    appearance = std::make_unique<AppearanceState>(*models.settings, probe);
}

SettingsViewHarness::~SettingsViewHarness() {
    models.destroyModel();
    appearance.reset();
}

DesktopAppModel &SettingsViewHarness::startModel() {
    // Without a configured backend nothing is seeded or stored, but the model is still made and
    // bootstrapped.
    if (models.environment.isSupabaseConfigured()) {
        models.seedMailbox();
        models.storeSession();
    }
    DesktopAppModel &model = models.makeModel();
    awaitTask(model.bootstrap());
    return model;
}

QList<ShortcutCommand> sampleCatalog() {
    // The lambda captures a copy of availability, so each command's availability callback always
    // returns the value given here, which defaults to available.
    const auto entry = [](ShortcutCommandID id, const QString &title, const QString &detail,
                          QList<KeySequence> keys,
                          ShortcutAvailability availability = ShortcutAvailability::available()) {
        ShortcutCommand command;
        command.id = id;
        command.title = title;
        command.detail = detail;
        command.shortcuts = std::move(keys);
        command.availability = [availability] { return availability; };
        return command;
    };
    // The catalog spans the cases a view must draw: archive disabled with a reason, the rail
    // hidden, a two-key sequence, and undo with no shortcut and a lowercase title.
    return {
        entry(ShortcutCommandID::openCommandPalette, "Open command palette",
              "Search every command.", {KeySequence{"mod+k"}}),
        entry(ShortcutCommandID::goToInbox, "Go to Inbox", "Show the inbox.",
              {KeySequence{"g", "i"}}),
        entry(ShortcutCommandID::archive, "Archive", "Archive the conversation.",
              {KeySequence{"e"}}, ShortcutAvailability::disabled("Select a conversation.")),
        entry(ShortcutCommandID::compose, "Compose", "Start a new message.", {KeySequence{"c"}}),
        entry(ShortcutCommandID::openMailboxRail, "Show mailbox rail", "Reveal the rail.",
              {KeySequence{"h"}}, ShortcutAvailability::hidden()),
        entry(ShortcutCommandID::switchAccount1, "Switch to Ada", "Show Ada's mailbox.",
              {KeySequence{"mod+1"}}),
        entry(ShortcutCommandID::undo, "undo", "Undo the last action.", {}),
    };
}

QList<AppText *> textsOf(const QWidget &root) {
    return root.findChildren<AppText *>();
}

QStringList shownTexts(const QWidget &root) {
    QStringList texts;
    for (AppText *text : textsOf(root)) {
        // isVisibleTo(&root) judges visibility relative to root, so texts count even while root's
        // window is not shown.
        if (text->isVisibleTo(&root))
            texts.append(text->text());
    }
    return texts;
}

AppText *findText(const QWidget &root, const QString &text) {
    for (AppText *candidate : textsOf(root)) {
        if (candidate->text() == text && candidate->isVisibleTo(&root))
            return candidate;
    }
    return nullptr;
}

AppButton *findButton(const QWidget &root, const QString &label) {
    for (AppButton *button : root.findChildren<AppButton *>()) {
        if (button->label().text == label && button->isVisibleTo(&root))
            return button;
    }
    return nullptr;
}

// The centre is mapped into top-level window coordinates and the click is sent to that window's
// QWindow, so it travels through the window like a real click.
void click(QWidget *widget) {
    QWidget *window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
}

} // namespace kestrevale::testing
