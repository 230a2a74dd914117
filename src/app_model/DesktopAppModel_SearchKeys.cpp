#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"

#include <QTimer>

#include <utility>

namespace kestrevale {

std::function<void()> DesktopAppModel::catalogHandler(ShortcutCommandID id, Alive self,
                                                      std::function<void()> handler) {
    return [self, id, handler = std::move(handler)] {
        if (self)
            self->runCommand(id, handler);
    };
}

DesktopAppModel::KeyPlace DesktopAppModel::keyPlace() const {
    // The reader is left out: the results themselves close it when they no longer hold its
    // conversation, which is no move of the user's. A dialog an answer brings up is in: it takes
    // the keyboard the keys were pressed with. The query is the field's text as typed: typing on
    // in it, Backspace or its clear control make a new query, whose results the keys never
    // waited for.
    return KeyPlace{.zone = focusedZone_,
                    .view = selectedMailboxView_,
                    .accountID = selectedAccountID_,
                    .query = searchQuery_,
                    .surfaceOpen = commandPaletteOpen_ || actionPromptKind_.has_value() ||
                                   composerDraft_.has_value() || updateDialogOpen_};
}

bool DesktopAppModel::movedOnFromKeysBehindSearch() const {
    return keysBehindSearchPlace_ != keyPlace() ||
           focusCoordinator_->actCount() != keysBehindSearchActs_;
}

bool DesktopAppModel::dropKeysBehindSearchMovedOn() {
    if (keysBehindSearch_.isEmpty() || !movedOnFromKeysBehindSearch())
        return false;
    dropKeysBehindSearch(movedOnText(keysBehindSearch_));
    return true;
}

void DesktopAppModel::runCommand(ShortcutCommandID id, const std::function<void()> &handler) {
    // A command the palette runs acts on the conversation the palette was opened for.
    const bool onList = !runningCommandThreadID_ && actsOnConversation(id);
    if (onList) {
        if (const std::optional<QString> failure = typedSearchFailure()) {
            // The rows shown are not what the query in the field finds.
            setStatusMessage(QStringLiteral("The search for \u201c%1\u201d failed, so %2 did "
                                            "nothing: %3")
                                 .arg(searchQuery_.trimmed(), keysTitle({{id, {}}}), *failure));
            return;
        }
    }
    if (!onList || !typedSearchPending()) {
        // Any other command is the user moving on from keys still waiting.
        focusCoordinator_->noteUserAct();
        handler();
        return;
    }
    dropKeysBehindSearchMovedOn();
    if (keysBehindSearch_.isEmpty()) {
        const quint64 wait = ++keysBehindSearchWait_;
        QTimer::singleShot(durations_.searchKeysWait, this,
                           [this, wait] { giveUpKeysBehindSearch(wait); });
    }
    keysBehindSearch_.append(KeyBehindSearch{id, handler});
    keysBehindSearchPlace_ = keyPlace();
    keysBehindSearchActs_ = focusCoordinator_->actCount();
}

void DesktopAppModel::runKeysBehindSearch() {
    if (dropKeysBehindSearchMovedOn())
        return;
    // Taken first: whatever a key sets off, none of them runs twice.
    const QList<KeyBehindSearch> keys = std::exchange(keysBehindSearch_, {});
    if (keys.isEmpty())
        return;
    ++keysBehindSearchWait_;
    for (const KeyBehindSearch &key : keys) {
        // Each key is taken as the router would take it now, on the list the results made and
        // where the keys before it left the user (one that opened a prompt leaves the rest of
        // them nothing to act on).
        const ShortcutCommand *command = catalogCommand(key.id);
        if (!command || (!command->modes.isEmpty() && !command->modes.contains(mode_)) ||
            (!command->focusedZones.isEmpty() && !command->focusedZones.contains(focusedZone_)))
            continue;
        const ShortcutAvailability availability = command->availability();
        if (!availability.isAvailable()) {
            if (availability.isDisabled())
                setStatusMessage(availability.reason());
            continue;
        }
        key.handler();
    }
}

void DesktopAppModel::giveUpKeysBehindSearch(quint64 wait) {
    if (wait != keysBehindSearchWait_ || keysBehindSearch_.isEmpty())
        return;
    dropKeysBehindSearch(
        QStringLiteral("The search for \u201c%1\u201d did not show its results in time, so %2 "
                       "did nothing.")
            .arg(searchQuery_.trimmed(), keysTitle(keysBehindSearch_)));
}

void DesktopAppModel::dropKeysBehindSearch(const std::optional<QString> &reason) {
    if (keysBehindSearch_.isEmpty())
        return;
    ++keysBehindSearchWait_;
    // Gone before the status line changes: nothing its change sets off finds them.
    keysBehindSearch_.clear();
    if (reason)
        setStatusMessage(*reason);
}

QString DesktopAppModel::movedOnText(const QList<KeyBehindSearch> &keys) const {
    return QStringLiteral("%1 did nothing: you had moved on before the search showed its results.")
        .arg(keysTitle(keys));
}

QString DesktopAppModel::keysTitle(const QList<KeyBehindSearch> &keys) const {
    const ShortcutCommand *first = catalogCommand(keys.constFirst().id);
    const QString title =
        QStringLiteral("\u201c") + (first ? first->title : QString()) + QStringLiteral("\u201d");
    const qsizetype more = keys.size() - 1;
    if (more == 1)
        return title + QStringLiteral(" and the key after it");
    if (more > 1)
        return title + QStringLiteral(" and the %1 keys after it").arg(more);
    return title;
}

} // namespace kestrevale
