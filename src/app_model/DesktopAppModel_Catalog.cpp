#include "app_model/DesktopAppModel.h"

#include "model/DisplayFormatting.h"

#include <QCoroTask>

namespace kestrevale {

namespace {

const QString inboxLabel = QStringLiteral("INBOX");
const QString starredLabel = QStringLiteral("STARRED");

// What a rule says once the model is gone: "always" still runs, every other rule says no.
ShortcutAvailability withoutModel(CommandAvailabilityRule rule) {
    switch (rule) {
    case CommandAvailabilityRule::always:
        return ShortcutAvailability::available();
    case CommandAvailabilityRule::target:
    case CommandAvailabilityRule::labelsForTarget:
    case CommandAvailabilityRule::notInInbox:
        return ShortcutAvailability::disabled(QStringLiteral("Select a conversation first."));
    case CommandAvailabilityRule::composeAccount:
        return ShortcutAvailability::disabled(
            QStringLiteral("Connect a mailbox before composing."));
    case CommandAvailabilityRule::openDraft:
        return ShortcutAvailability::disabled(QStringLiteral("Open a draft first."));
    case CommandAvailabilityRule::undoPending:
        return ShortcutAvailability::disabled(QStringLiteral("Nothing to undo."));
    case CommandAvailabilityRule::railCollapsed:
    case CommandAvailabilityRule::railExpanded:
        return ShortcutAvailability::hidden();
    case CommandAvailabilityRule::anyLabels:
        return ShortcutAvailability::disabled(QStringLiteral("No labels available."));
    }
    return ShortcutAvailability::hidden();
}

// The rule asks for a conversation to act on.
bool needsConversation(CommandAvailabilityRule rule) {
    return rule == CommandAvailabilityRule::target ||
           rule == CommandAvailabilityRule::labelsForTarget ||
           rule == CommandAvailabilityRule::notInInbox;
}

// Zones whose focused control takes typed text.
bool isEditableZone(FocusedZone zone) {
    switch (zone) {
    case FocusedZone::searchField:
    case FocusedZone::commandPalette:
    case FocusedZone::actionPrompt:
    case FocusedZone::composerRecipients:
    case FocusedZone::composerSubject:
    case FocusedZone::composerBody:
        return true;
    case FocusedZone::mailboxRail:
    case FocusedZone::threadList:
    case FocusedZone::reader:
        return false;
    }
    return false;
}

// A handler calls one operation on the model while it exists. One that awaits its operation
// starts it and keeps no handle: the operation reports through the status line and holds the
// model weakly itself.
template <typename Operation>
std::function<void()> onModel(DesktopAppModel::Alive self, Operation operation) {
    return [self, operation] {
        if (self)
            operation(self.operator->());
    };
}

} // namespace

void DesktopAppModel::watchCatalogInputs() {
    // Titles follow the target conversation (its unread count and star); account rows follow
    // the accounts. Availability and handlers need no rebuild: they read the model when called.
    const auto stale = [this] { catalogStale_ = true; };
    connect(this, &DesktopAppModel::accountsChanged, this, stale);
    connect(this, &DesktopAppModel::openThreadIDChanged, this, stale);
    connect(this, &DesktopAppModel::selectedThreadIDChanged, this, stale);
    connect(this, &DesktopAppModel::visibleThreadsChanged, this, stale);
    connect(this, &DesktopAppModel::threadsChanged, this, stale);
    connect(this, &DesktopAppModel::searchResultsChanged, this, stale);
    connect(this, &DesktopAppModel::threadOverridesChanged, this, stale);
}

const QList<ShortcutCommand> &DesktopAppModel::commands() const {
    if (catalogStale_)
        rebuildCatalog();
    return catalog_;
}

const QList<ShortcutCommand> &DesktopAppModel::eventMonitorCommands() const {
    if (catalogStale_)
        rebuildCatalog();
    return eventMonitorCatalog_;
}

void DesktopAppModel::rebuildCatalog() const {
    // The fixed commands are made once; a change renames two of them and redoes the account
    // rows. A list a reader kept keeps what it had: the edits below detach from it.
    const auto &rows = fixedCommandRows();
    if (catalog_.isEmpty()) {
        catalog_.reserve(qsizetype(rows.size()) + maximumAccountSwitchCommands);
        for (const CommandCatalogRow &row : rows)
            catalog_.append(makeFixedCommand(row));
    } else {
        catalog_.resize(qsizetype(rows.size()));
    }

    const std::optional<ThreadSummary> target = triageTarget();
    for (ShortcutCommand &command : catalog_) {
        if (command.id == ShortcutCommandID::toggleRead) {
            // Decided again when it runs; the title shows what it would do now.
            command.title = target && target->unreadCount >= 1 ? QStringLiteral("Mark read")
                                                               : QStringLiteral("Mark unread");
        } else if (command.id == ShortcutCommandID::toggleStar) {
            command.title = target && target->labels.contains(starredLabel)
                                ? QStringLiteral("Unstar conversation")
                                : QStringLiteral("Star conversation");
        }
    }

    const qsizetype accountRows = std::min(accounts_.size(), maximumAccountSwitchCommands);
    for (qsizetype position = 0; position < accountRows; ++position)
        catalog_.append(makeAccountSwitchCommand(position, accounts_.at(position)));

    QList<ShortcutCommand> routed;
    routed.reserve(catalog_.size());
    for (const ShortcutCommand &command : std::as_const(catalog_)) {
        if (command.routesThroughEventMonitor)
            routed.append(command);
    }
    // Every command routes through the router today: share the list rather than copy it.
    eventMonitorCatalog_ = routed.size() == catalog_.size() ? catalog_ : std::move(routed);
    catalogStale_ = false;
}

ShortcutCommand DesktopAppModel::makeFixedCommand(const CommandCatalogRow &row) const {
    // Handlers change the model; the catalog is a view of it that any reader may ask for.
    const Alive self(const_cast<DesktopAppModel *>(this));
    ShortcutCommand command;
    command.id = row.id;
    command.title = QString::fromUtf8(row.title);
    command.detail = QString::fromUtf8(row.detail);
    command.searchableText = QString::fromUtf8(row.searchableText);
    command.shortcuts = keySequences(row.keys);
    command.allowInEditable = row.allowInEditable;
    command.includeInPalette = row.includeInPalette;
    command.routesThroughEventMonitor = true;
    command.modes = modeSet(row.modes);
    command.focusedZones = zoneSet(row.zones);

    const CommandAvailabilityRule rule = row.availability;
    command.availability = [self, rule] {
        return self ? self->commandAvailability(rule) : withoutModel(rule);
    };
    command.handler = catalogHandler(row.id, self, commandHandler(row.id, self));
    return command;
}

ShortcutCommand DesktopAppModel::makeAccountSwitchCommand(qsizetype position,
                                                          const LinkedAccount &account) const {
    const Alive self(const_cast<DesktopAppModel *>(this));
    const QString number = QString::number(position + 1);
    ShortcutCommand command;
    command.id = accountSwitchCommandID(position);
    // A display name is used when present, even an empty one.
    command.title = QStringLiteral("Switch to ") +
                    plainName(account.displayName.value_or(account.emailAddress));
    command.detail = QStringLiteral("Mailbox ") + number;
    command.searchableText = QStringLiteral("switch mailbox ") + account.emailAddress;
    command.shortcuts = {KeySequence{QStringLiteral("mod+") + number}};
    command.allowInEditable = false;
    command.includeInPalette = true;
    command.routesThroughEventMonitor = true;
    command.modes = modeSet(CommandModes::all);
    command.focusedZones = zoneSet(CommandZones::any);
    command.availability = [] { return ShortcutAvailability::available(); };
    // The account as it was when the catalog was built.
    command.handler = catalogHandler(
        command.id, self, onModel(self, [accountID = account.id](DesktopAppModel *model) {
            model->selectAccount(accountID);
        }));
    return command;
}

const ShortcutCommand *DesktopAppModel::catalogCommand(ShortcutCommandID id) const {
    for (const ShortcutCommand &command : commands()) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

bool DesktopAppModel::actsOnConversation(ShortcutCommandID id) {
    for (const CommandCatalogRow &row : fixedCommandRows()) {
        if (row.id == id)
            return needsConversation(row.availability);
    }
    return false;
}

ShortcutAvailability DesktopAppModel::commandAvailability(CommandAvailabilityRule rule) const {
    const auto selectFirst = [] {
        return ShortcutAvailability::disabled(QStringLiteral("Select a conversation first."));
    };
    // A key on a conversation waits for the results of the query typed, and is judged on them:
    // not on the rows from before the search (nor on those a failed search left, where it says
    // why it does nothing). The palette's commands act on the conversation it was opened for,
    // and are judged on that.
    if (needsConversation(rule) && (typedSearchPending() || typedSearchFailure()) &&
        !commandPaletteOpen_)
        return ShortcutAvailability::available();
    switch (rule) {
    case CommandAvailabilityRule::always:
        return ShortcutAvailability::available();
    case CommandAvailabilityRule::target:
        return triageTarget() ? ShortcutAvailability::available() : selectFirst();
    case CommandAvailabilityRule::labelsForTarget: {
        const std::optional<ThreadSummary> target = triageTarget();
        if (!target)
            return selectFirst();
        const bool hasLabels = std::any_of(
            mailboxLabels_.cbegin(), mailboxLabels_.cend(), [&target](const MailboxLabel &label) {
                return label.linkedAccountID == target->linkedAccountID;
            });
        return hasLabels ? ShortcutAvailability::available()
                         : ShortcutAvailability::disabled(
                               QStringLiteral("No labels available for this mailbox."));
    }
    case CommandAvailabilityRule::notInInbox: {
        const std::optional<ThreadSummary> target = triageTarget();
        if (!target)
            return selectFirst();
        return target->labels.contains(inboxLabel) ? ShortcutAvailability::disabled(QStringLiteral(
                                                         "Conversation is already in the inbox."))
                                                   : ShortcutAvailability::available();
    }
    case CommandAvailabilityRule::composeAccount:
        return composeAccountID() ? ShortcutAvailability::available() : withoutModel(rule);
    case CommandAvailabilityRule::openDraft:
        return composerDraft_ ? ShortcutAvailability::available() : withoutModel(rule);
    case CommandAvailabilityRule::undoPending:
        if (undoState_)
            return ShortcutAvailability::available();
        // With nothing to undo, mod+z in a text input is the input's own undo.
        return isEditableZone(focusedZone_) ? ShortcutAvailability::hidden() : withoutModel(rule);
    case CommandAvailabilityRule::railCollapsed:
        return navRailExpanded_ ? ShortcutAvailability::hidden()
                                : ShortcutAvailability::available();
    case CommandAvailabilityRule::railExpanded:
        return navRailExpanded_ ? ShortcutAvailability::available()
                                : ShortcutAvailability::hidden();
    case CommandAvailabilityRule::anyLabels:
        return mailboxLabels_.isEmpty() ? withoutModel(rule) : ShortcutAvailability::available();
    }
    return withoutModel(rule);
}

std::function<void()> DesktopAppModel::commandHandler(ShortcutCommandID id, Alive self) {
    using ID = ShortcutCommandID;
    const auto mutation = [&self](ThreadMutationOperation operation) {
        return onModel(self,
                       [operation](DesktopAppModel *model) { model->mutateThread(operation); });
    };
    const auto view = [&self](MailboxView::Named named) {
        return onModel(self, [named](DesktopAppModel *model) { model->selectMailboxView(named); });
    };
    const auto prompt = [&self](ActionPromptKind kind) {
        return onModel(self, [kind](DesktopAppModel *model) { model->openActionPrompt(kind); });
    };
    switch (id) {
    case ID::openCommandPalette:
        return onModel(self, [](DesktopAppModel *model) { model->openCommandPalette(); });
    case ID::focusSearch:
        return onModel(self, [](DesktopAppModel *model) { model->focusSearch(); });
    case ID::moveSelectionDown:
        return onModel(self, [](DesktopAppModel *model) { model->moveSelection(+1); });
    case ID::moveSelectionUp:
        return onModel(self, [](DesktopAppModel *model) { model->moveSelection(-1); });
    case ID::openConversation:
        // Decided by the mode at the moment it runs, not when the catalog was built. It opens
        // the selected conversation in the reader and never a composer, in the reader too: Return
        // is pressed to read, and a reply it brought up (a stored one with its text) would take
        // the next keys, meant as commands, as typing. Writing is asked for by its own keys.
        return onModel(self, [](DesktopAppModel *model) {
            switch (model->mode()) {
            case DesktopMode::inbox:
            case DesktopMode::thread:
                model->openSelectedThread();
                break;
            case DesktopMode::composer:
            case DesktopMode::command:
            case DesktopMode::actionPrompt:
                break;
            }
        });
    case ID::replyAll:
        return onModel(self, [](DesktopAppModel *model) { model->openReplyAll(); });
    case ID::reply:
        return onModel(self, [](DesktopAppModel *model) { model->openReply(); });
    case ID::forward:
        return onModel(self, [](DesktopAppModel *model) { model->openForward(); });
    case ID::compose:
        return onModel(self, [](DesktopAppModel *model) { model->newMessage(); });
    case ID::sendDraft:
        return onModel(self, [](DesktopAppModel *model) { model->sendNow(); });
    case ID::promptSendLater:
        return prompt(ActionPromptKind::sendLater);
    case ID::archive:
        return mutation(ThreadMutationOperation::archive);
    case ID::unarchive:
        return mutation(ThreadMutationOperation::unarchive);
    case ID::toggleRead:
        return onModel(self, [](DesktopAppModel *model) { model->toggleRead(); });
    case ID::toggleStar:
        return onModel(self, [](DesktopAppModel *model) { model->toggleStar(); });
    case ID::promptSnooze:
        return prompt(ActionPromptKind::snooze);
    case ID::trash:
        return mutation(ThreadMutationOperation::trash);
    case ID::markSpam:
        return mutation(ThreadMutationOperation::markSpam);
    case ID::promptLabel:
        return prompt(ActionPromptKind::label);
    case ID::moveConversation:
        return prompt(ActionPromptKind::move);
    case ID::undo:
        return onModel(self, [](DesktopAppModel *model) { model->undoLastAction(); });
    case ID::closeContext:
        return onModel(self, [](DesktopAppModel *model) { model->handleEscape(); });
    case ID::openMailboxRail:
        return onModel(self, [](DesktopAppModel *model) { model->revealMailboxRail(); });
    case ID::returnToThreadList:
        return onModel(self, [](DesktopAppModel *model) { model->hideMailboxRail(); });
    case ID::goToInbox:
        return view(MailboxView::Named::inbox);
    case ID::goToDone:
        return view(MailboxView::Named::done);
    case ID::goToDrafts:
        return view(MailboxView::Named::drafts);
    case ID::goToSent:
        return view(MailboxView::Named::sent);
    case ID::goToReminders:
        return view(MailboxView::Named::reminders);
    case ID::goToStarred:
        return view(MailboxView::Named::starred);
    case ID::goToAllMail:
        return view(MailboxView::Named::allMail);
    case ID::goToSpam:
        return view(MailboxView::Named::spam);
    case ID::goToTrash:
        return view(MailboxView::Named::trash);
    case ID::goToLabel:
        return prompt(ActionPromptKind::goToLabel);
    case ID::commandPaletteNext:
        return onModel(self, [](DesktopAppModel *model) { model->moveActiveCommand(+1); });
    case ID::commandPalettePrevious:
        return onModel(self, [](DesktopAppModel *model) { model->moveActiveCommand(-1); });
    case ID::commandPaletteConfirm:
        return onModel(self, [](DesktopAppModel *model) { model->runActiveCommand(); });
    case ID::actionPromptNext:
        return onModel(self,
                       [](DesktopAppModel *model) { model->moveActiveActionPromptOption(+1); });
    case ID::actionPromptPrevious:
        return onModel(self,
                       [](DesktopAppModel *model) { model->moveActiveActionPromptOption(-1); });
    case ID::actionPromptConfirm:
        return onModel(self, [](DesktopAppModel *model) { model->submitActionPrompt(); });
    case ID::switchAccount1:
    case ID::switchAccount2:
    case ID::switchAccount3:
    case ID::switchAccount4:
    case ID::switchAccount5:
    case ID::switchAccount6:
    case ID::switchAccount7:
    case ID::switchAccount8:
    case ID::switchAccount9:
        // Account rows carry their own handler, bound to their account.
        break;
    }
    return [] {};
}

} // namespace kestrevale
