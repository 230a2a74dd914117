/*
 * Runs the action prompt, one overlay whose kind decides what its rows are. They are labels for go
 * to label, label and move, and times for send later and snooze. openActionPrompt sets the kind,
 * the target thread and the opening query, and picks the highlighted row. The option list is
 * recomputed from the kind and the typed query on every call. The highlight is kept as an option
 * id and resolved against that list, falling back to the first row. submitActionPrompt acts on the
 * highlighted row, or on the typed text for time prompts.
 */
#include "app_model/DesktopAppModel.h"

#include "app_model/ActionPromptOptions.h"
#include "app_model/MailboxLabelOrder.h"

#include <algorithm>

namespace kestrevale {

namespace {

// Linear scan, first match wins. Returns nullopt when id is empty or no option carries it.
std::optional<qsizetype> indexOf(const QList<ActionPromptOption> &options,
                                 const std::optional<QString> &id) {
    if (!id)
        return std::nullopt;
    for (qsizetype index = 0; index < options.size(); ++index) {
        if (options.at(index).id == *id)
            return index;
    }
    return std::nullopt;
}

// Send later and snooze list time choices; every other kind lists labels.
bool asksForTimes(ActionPromptKind kind) {
    return kind == ActionPromptKind::sendLater || kind == ActionPromptKind::snooze;
}

} // namespace

void DesktopAppModel::openActionPrompt(ActionPromptKind kind) {
    recordAutomationRoute(QStringLiteral("model:openActionPrompt:") + rawValue(kind));
    if (commandPaletteOpen_) {
        // The prompt takes the palette's place; focus goes straight to the prompt.
        setCommandPaletteOpen(false);
        setCommandQuery({});
        setActiveCommandID(std::nullopt);
        updateDerivedModeState();
    }
    rememberOverlayReturnFocus();
    std::optional<QString> targetID;
    // Only kinds that act on a thread record a target. Go to label and send later open with none,
    // so submitActionPrompt has no vanished conversation to check for them.
    if (kind == ActionPromptKind::label || kind == ActionPromptKind::move ||
        kind == ActionPromptKind::snooze) {
        if (const std::optional<ThreadSummary> target = triageTarget())
            targetID = target->id;
    }
    setActionPromptTargetThreadID(std::move(targetID));
    setActionPromptKind(kind);
    // Label kinds open empty so every label is listed. Send later starts from the current schedule
    // input, and snooze from a fixed phrase.
    switch (kind) {
    case ActionPromptKind::goToLabel:
    case ActionPromptKind::label:
    case ActionPromptKind::move:
        actionPromptOpeningQuery_.clear();
        break;
    case ActionPromptKind::sendLater:
        actionPromptOpeningQuery_ = scheduleInput_;
        break;
    case ActionPromptKind::snooze:
        actionPromptOpeningQuery_ = QStringLiteral("In 1 hour");
        break;
    }
    setActionPromptQuery(actionPromptOpeningQuery_);
    // The highlight starts on what the field shows, so Return does what the user reads there;
    // only when no row says it does the first row take it.
    const QList<ActionPromptOption> options = actionPromptOptions();
    const QString opening = actionPromptOpeningQuery_.trimmed();
    // Titles are compared trimmed and case-insensitively. When snooze opens with "In 1 hour", a
    // row titled "in 1 hour" would be highlighted. An empty opening matches no row.
    const auto shown = std::find_if(options.cbegin(), options.cend(), [&](const auto &option) {
        return !opening.isEmpty() && option.title.compare(opening, Qt::CaseInsensitive) == 0;
    });
    if (shown != options.cend())
        setActiveActionPromptOptionID(shown->id);
    else
        setActiveActionPromptOptionID(
            options.isEmpty() ? std::nullopt : std::optional<QString>(options.first().id));
    updateDerivedModeState();
    requestFocus(DesktopFocusTarget::actionPromptInput);
}

QList<ActionPromptOption> DesktopAppModel::actionPromptOptions() const {
    if (!actionPromptKind_)
        return {};
    const QString typed = actionPromptQuery_.trimmed();
    if (asksForTimes(*actionPromptKind_))
        return ActionPromptOptions::timeOptions(*actionPromptKind_, typed);
    // Filtering is a case-insensitive substring test on the label name: "inb" keeps "Inbox", and
    // an empty query keeps every label.
    const QString query = typed.toLower();
    QList<ActionPromptOption> options;
    for (const MailboxLabel &label : labelPromptOptions()) {
        if (query.isEmpty() || label.name.toLower().contains(query))
            options.append(
                ActionPromptOptions::labelOption(label, accountDisplayName(label.linkedAccountID)));
    }
    return options;
}

QList<MailboxLabel> DesktopAppModel::labelPromptOptions() const {
    // A closed prompt and the time prompts list no labels.
    if (!actionPromptKind_ || asksForTimes(*actionPromptKind_))
        return {};
    std::optional<QString> accountID;
    // Go to label is scoped by the selected account, or by none when "all" is selected. Label and
    // move use the target thread's account and list nothing when labelTarget gives no thread.
    if (*actionPromptKind_ == ActionPromptKind::goToLabel) {
        if (selectedAccountID_ != QLatin1String("all"))
            accountID = selectedAccountID_;
    } else {
        const std::optional<ThreadSummary> thread = labelTarget();
        if (!thread)
            return {};
        accountID = thread->linkedAccountID;
    }
    QList<MailboxLabel> labels;
    for (const MailboxLabel &label : mailboxLabels_) {
        if (!accountID || label.linkedAccountID == *accountID)
            labels.append(label);
    }
    return MailboxLabelOrder::sorted(std::move(labels),
                                     [this](const QString &id) { return accountDisplayName(id); });
}

std::optional<ActionPromptOption> DesktopAppModel::activeActionPromptOption() const {
    const QList<ActionPromptOption> options = actionPromptOptions();
    if (options.isEmpty())
        return std::nullopt;
    // A highlight id missing from the current list falls back to row 0, so a non-empty list always
    // yields an option.
    return options.at(indexOf(options, activeActionPromptOptionID_).value_or(0));
}

std::optional<MailboxLabel> DesktopAppModel::activeActionPromptLabel() const {
    const std::optional<ActionPromptOption> option = activeActionPromptOption();
    if (!option)
        return std::nullopt;
    for (const MailboxLabel &label : labelPromptOptions()) {
        // Recomputes each label's option id to map the highlighted row back to its label. Time
        // prompts list no labels, so they give nullopt.
        if (ActionPromptOptions::labelOptionID(label) == option->id)
            return label;
    }
    return std::nullopt;
}

std::optional<QString> DesktopAppModel::resolvedActionPromptInput() const {
    // The highlighted row's input value wins over the typed text. The trimmed text is used only
    // when the list is empty, and blank text gives nullopt.
    if (const std::optional<ActionPromptOption> option = activeActionPromptOption())
        return option->inputValue;
    QString typed = actionPromptQuery_.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    return typed;
}

void DesktopAppModel::moveActiveActionPromptOption(int delta) {
    const QList<ActionPromptOption> options = actionPromptOptions();
    if (options.isEmpty())
        return;
    const qsizetype current = indexOf(options, activeActionPromptOptionID_).value_or(0);
    // Clamped, not wrapped. With 3 options and the highlight on index 2, delta +1 stays at 2, and
    // an unknown highlight counts as index 0.
    const qsizetype next = std::clamp<qsizetype>(current + delta, 0, options.size() - 1);
    setActiveActionPromptOptionID(options.at(next).id);
}

void DesktopAppModel::syncActiveActionPromptOption() {
    const QList<ActionPromptOption> options = actionPromptOptions();
    const QString typed = actionPromptQuery_.trimmed();
    // Applies only to time prompts whose typed text differs from the opening query. Otherwise the
    // highlight stays while it is still listed, else it moves to the first row.
    if (actionPromptKind_ && asksForTimes(*actionPromptKind_) && !typed.isEmpty() &&
        typed != actionPromptOpeningQuery_.trimmed()) {
        // What was typed is what Return should use: the stock phrase it begins, else itself.
        const QString query = typed.toLower();
        QString wanted = query;
        // Typing "tom" takes the first stock phrase that begins with "tom" when compared
        // lowercased, and uses that lowercased phrase as the wanted id. With no such phrase, the
        // lowercased text itself is tried as the id.
        for (const QString &phrase : ActionPromptOptions::stockTimePhrases(*actionPromptKind_)) {
            if (phrase.toLower().startsWith(query)) {
                wanted = phrase.toLower();
                break;
            }
        }
        // When no option carries the wanted id, control falls through to keep or reset the
        // highlight.
        if (indexOf(options, wanted)) {
            setActiveActionPromptOptionID(wanted);
            return;
        }
    }
    if (indexOf(options, activeActionPromptOptionID_))
        return;
    setActiveActionPromptOptionID(options.isEmpty() ? std::nullopt
                                                    : std::optional<QString>(options.first().id));
}

QString DesktopAppModel::conversationGoneText() {
    return QStringLiteral("That conversation is no longer in this view, so nothing was done.");
}

QCoro::Task<> DesktopAppModel::submitActionPrompt() {
    if (!actionPromptKind_)
        co_return;
    // A prompt acts on the conversation it was opened for, or on none: when a read took that
    // one away, Return does nothing else instead.
    if (actionPromptTargetThreadID_ && !isThreadAtHand(*actionPromptTargetThreadID_)) {
        closeActionPrompt(true);
        setStatusMessage(conversationGoneText());
        co_return;
    }
    switch (*actionPromptKind_) {
    case ActionPromptKind::goToLabel:
        if (const std::optional<MailboxLabel> label = activeActionPromptLabel())
            selectMailboxView(MailboxView::label(*label));
        else
            setStatusMessage(QStringLiteral("Choose a label to open."));
        co_return;
    case ActionPromptKind::label:
        if (std::optional<MailboxLabel> label = activeActionPromptLabel())
            co_await applyLabelFromPrompt(std::move(*label));
        else
            setStatusMessage(QStringLiteral("Choose a label first."));
        co_return;
    case ActionPromptKind::move:
        if (std::optional<MailboxLabel> label = activeActionPromptLabel())
            co_await applyLabel(std::move(*label), ThreadLabelMutationOperation::move);
        else
            setStatusMessage(QStringLiteral("Choose a destination label."));
        co_return;
    case ActionPromptKind::sendLater: {
        // An empty resolution falls back to the raw query. The trimmed result must be non-empty
        // before the schedule input is set, and the prompt is closed before scheduleDraft is
        // awaited.
        const QString input = resolvedActionPromptInput().value_or(actionPromptQuery_).trimmed();
        if (input.isEmpty()) {
            setStatusMessage(QStringLiteral("Enter a future time before scheduling."));
            co_return;
        }
        setScheduleInput(input);
        closeActionPrompt(true);
        co_await scheduleDraft();
        co_return;
    }
    case ActionPromptKind::snooze:
        // Passes the highlighted row's input, or the raw untrimmed query when nothing resolves.
        // Unlike send later, this branch does not close the prompt itself.
        co_await snoozeThread(resolvedActionPromptInput().value_or(actionPromptQuery_));
        co_return;
    }
}

} // namespace kestrevale
