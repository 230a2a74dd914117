#include "app_model/DesktopAppModel.h"

#include "design/WindowFocusCoordinator.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <array>

namespace kestrevale {

namespace {

// The first command of `list` with the highlighted id; none when absent or not listed.
std::optional<qsizetype> indexOf(const QList<ShortcutCommand> &list,
                                 const std::optional<QString> &id) {
    if (!id)
        return std::nullopt;
    for (qsizetype index = 0; index < list.size(); ++index) {
        if (rawValue(list.at(index).id) == *id)
            return index;
    }
    return std::nullopt;
}

// How well `command` answers the lower-cased `query`, best first: 0 its title starts with it,
// 1 a word of its title does, 2 its title holds it elsewhere, 3 only its search text holds it;
// none when nothing does. Every command answers an empty query alike. The first result is what
// Return runs, so "arch" must put Archive before "Focus search".
std::optional<int> paletteMatchRank(const ShortcutCommand &command, const QString &query) {
    if (query.isEmpty())
        return 0;
    const QString title = command.title.toLower();
    qsizetype at = title.indexOf(query);
    if (at == 0)
        return 0;
    if (at > 0) {
        for (; at > 0; at = title.indexOf(query, at + 1)) {
            if (!title.at(at - 1).isLetterOrNumber())
                return 1;
        }
        return 2;
    }
    if (command.searchableText.toLower().contains(query))
        return 3;
    return std::nullopt;
}

} // namespace

QList<ShortcutCommand> DesktopAppModel::filteredCommands() const {
    const QString query = commandQuery_.trimmed().toLower();
    // One list per match rank, each in catalog order, joined best first.
    std::array<QList<ShortcutCommand>, 4> ranked;
    for (const ShortcutCommand &command : commands()) {
        if (!command.includeInPalette || !command.availability().isAvailable())
            continue;
        if (const std::optional<int> rank = paletteMatchRank(command, query))
            ranked[*rank].append(command);
    }
    QList<ShortcutCommand> result = std::move(ranked[0]);
    for (std::size_t rank = 1; rank < ranked.size(); ++rank)
        result.append(ranked[rank]);
    return result;
}

void DesktopAppModel::recordActiveCommand() {
    if (isUITest()) {
        recordAutomationEvent(QStringLiteral("model:activeCommand:") +
                              activeCommandID_.value_or(QStringLiteral("none")));
    }
}

void DesktopAppModel::openCommandPalette() {
    recordAutomationRoute(QStringLiteral("model:openCommandPalette"));
    closeActionPrompt(false);
    rememberOverlayReturnFocus();
    setCommandPaletteOpen(true);
    const std::optional<ThreadSummary> target = triageTarget();
    commandPaletteTargetThreadID_ = target ? std::optional<QString>(target->id) : std::nullopt;
    activeCommandChosen_ = false;
    setCommandQuery({});
    const QList<ShortcutCommand> list = filteredCommands();
    setActiveCommandID(list.isEmpty() ? std::nullopt
                                      : std::optional<QString>(rawValue(list.first().id)));
    recordActiveCommand();
    updateDerivedModeState();
    requestFocus(DesktopFocusTarget::commandPaletteQuery);
}

void DesktopAppModel::moveActiveCommand(int delta) {
    const QList<ShortcutCommand> list = filteredCommands();
    if (list.isEmpty())
        return;
    const qsizetype current = indexOf(list, activeCommandID_).value_or(0);
    const qsizetype next = std::clamp<qsizetype>(current + delta, 0, list.size() - 1);
    activeCommandChosen_ = true;
    setActiveCommandID(rawValue(list.at(next).id));
    recordActiveCommand();
}

void DesktopAppModel::syncActiveCommandToQuery() {
    const QList<ShortcutCommand> list = filteredCommands();
    // A highlight the palette merely opened with is no choice: it goes to the best match, so
    // "arch" and Return archive rather than focus the search that happened to be first.
    if (const std::optional<qsizetype> index = indexOf(list, activeCommandID_))
        if (activeCommandChosen_ || *index == 0)
            return;
    const std::optional<QString> first =
        list.isEmpty() ? std::nullopt : std::optional<QString>(rawValue(list.first().id));
    if (first == activeCommandID_)
        return;
    setActiveCommandID(first);
    recordActiveCommand();
}

void DesktopAppModel::syncOpenPaletteToCatalog() {
    // A closed palette keeps no highlight: the next opening picks it afresh.
    if (commandPaletteOpen_)
        syncActiveCommandToQuery();
}

void DesktopAppModel::runActiveCommand() {
    runPaletteCommand(activeCommandID_);
}

void DesktopAppModel::runPaletteCommand(const std::optional<QString> &id) {
    const QList<ShortcutCommand> list = filteredCommands();
    const std::optional<qsizetype> index = indexOf(list, id);
    if (!index)
        return;
    // The list may have been read a moment ago; the command must still be able to run now.
    const ShortcutCommand command = list.at(*index);
    if (!command.availability().isAvailable())
        return;
    // The palette acts on the conversation it was opened for, or on none: never on whatever a
    // read selected meanwhile.
    const std::optional<QString> target = commandPaletteTargetThreadID_;
    const bool onConversation = actsOnConversation(command.id);
    closeCommandPalette(true);
    if (onConversation && !target) {
        setStatusMessage(QStringLiteral(
            "No conversation was selected when the palette opened, so nothing was done."));
        return;
    }
    if (onConversation && !isThreadAtHand(*target)) {
        setStatusMessage(conversationGoneText());
        return;
    }
    // Until its first wait, by which each command has taken its conversation (a prompt it opens
    // takes it as it opens).
    const QScopedValueRollback acting(runningCommandThreadID_,
                                      onConversation ? target : std::nullopt);
    // The update dialog the palette was opened over shows again as the palette closes. A
    // command that opens a surface or sends the keyboard somewhere (a composer, the search
    // field, another view) would do it beneath the dialog, unseen: the dialog is put away
    // instead, kept for its key, so the keyboard lands where the command sent it; within this
    // turn, before the dialog has shown again.
    const bool overUpdateDialog = updateDialogOpen_ && availableUpdate_;
    const quint64 requestsBefore = focusCoordinator_->requestCount();
    const FocusedZone zoneBefore = focusedZone_;
    command.handler();
    if (overUpdateDialog && updateDialogOpen_ && availableUpdate_ &&
        (focusCoordinator_->requestCount() != requestsBefore || focusedZone_ != zoneBefore))
        keepUpdateWaiting();
}

} // namespace kestrevale
