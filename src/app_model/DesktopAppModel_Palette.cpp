#include "app_model/DesktopAppModel.h"

#include <algorithm>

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

} // namespace

QList<ShortcutCommand> DesktopAppModel::filteredCommands() const {
    const QString query = commandQuery_.trimmed().toLower();
    QList<ShortcutCommand> result;
    for (const ShortcutCommand &command : commands()) {
        if (!command.includeInPalette || !command.availability().isAvailable())
            continue;
        if (!query.isEmpty() && !command.title.toLower().contains(query) &&
            !command.searchableText.toLower().contains(query))
            continue;
        result.append(command);
    }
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
    setActiveCommandID(rawValue(list.at(next).id));
    recordActiveCommand();
}

void DesktopAppModel::syncActiveCommandToQuery() {
    const QList<ShortcutCommand> list = filteredCommands();
    if (indexOf(list, activeCommandID_))
        return;
    setActiveCommandID(list.isEmpty() ? std::nullopt
                                      : std::optional<QString>(rawValue(list.first().id)));
    recordActiveCommand();
}

void DesktopAppModel::syncOpenPaletteToCatalog() {
    // A closed palette keeps no highlight: the next opening picks it afresh.
    if (commandPaletteOpen_)
        syncActiveCommandToQuery();
}

void DesktopAppModel::runActiveCommand() {
    const QList<ShortcutCommand> list = filteredCommands();
    const std::optional<qsizetype> index = indexOf(list, activeCommandID_);
    if (!index)
        return;
    // The list may have been read a moment ago; the command must still be able to run now.
    const ShortcutCommand command = list.at(*index);
    if (!command.availability().isAvailable())
        return;
    closeCommandPalette(true);
    command.handler();
}

} // namespace kestrevale
