/*
 * Keeps, per conversation, the last confirmed state and the edits of actions still awaiting
 * answers, and folds them into what the list shows. add() puts an edit on top, confirm() or
 * confirmEdit() turns the answered one into the confirmed state, withdraw() drops a refused one,
 * and readBack() lets a fresh read replace the confirmed state once it is known to be newer.
 * Conversations are forgotten as soon as they show just the loaded, listed record and no running
 * read predates their last answer; the shared BackendWorkNumbers decides that last part.
 */
#include "app_model/ThreadShownStates.h"

#include "app_model/BackendWorkNumbers.h"

#include <algorithm>

namespace kestrevale {

quint64 ThreadShownStates::add(const ThreadSummary &current, bool isLoaded, bool hidden,
                               ThreadEdit edit) {
    // A conversation already held keeps its confirmed state; `current`, `isLoaded` and `hidden`
    // count only for the first action on it.
    auto conversation = conversations_.find(current.id);
    if (conversation == conversations_.end()) {
        conversation = conversations_.insert(
            current.id,
            Conversation{.confirmed = current, .confirmedHidden = hidden, .isLoaded = isLoaded});
    }
    // Action numbers rise across every conversation, starting at 1, so a later action always has
    // the greater number.
    const quint64 action = ++actions_;
    conversation->waiting.push_back({.action = action, .edit = std::move(edit)});
    return action;
}

std::optional<ThreadShownStates::Waiting>
ThreadShownStates::take(Conversations::iterator conversation, quint64 action) {
    std::vector<Waiting> &waiting = conversation->waiting;
    const auto found = std::find_if(waiting.begin(), waiting.end(), [action](const Waiting &held) {
        return held.action == action;
    });
    if (found == waiting.end())
        return std::nullopt;
    // Moved out before the erase, which would otherwise destroy the edit being returned.
    Waiting taken = std::move(*found);
    waiting.erase(found);
    return taken;
}

bool ThreadShownStates::isSettled(const Conversation &conversation) const {
    // A read that began before the last answer may still bring a row older than that answer, so
    // the conversation must stay held until no such read runs.
    return conversation.waiting.empty() && !work_->readRunningBefore(conversation.acknowledged);
}

bool ThreadShownStates::isPlain(const Conversation &conversation) const {
    return isSettled(conversation) && conversation.isLoaded && !conversation.confirmedHidden;
}

void ThreadShownStates::forgetIfPlain(Conversations::iterator conversation) {
    if (isPlain(*conversation))
        conversations_.erase(conversation);
}

void ThreadShownStates::prune() {
    conversations_.removeIf([this](const auto &entry) { return isPlain(entry.value()); });
}

QList<QString> ThreadShownStates::prune(const QSet<QString> &listed) {
    QList<QString> unlisted;
    conversations_.removeIf([&](const auto &entry) {
        if (isPlain(entry.value()))
            return true;
        // Listed or still busy: kept. Otherwise it is settled but unlisted (or hidden, or not
        // loaded), so it is reported and dropped.
        if (listed.contains(entry.key()) || !isSettled(entry.value()))
            return false;
        unlisted.append(entry.key());
        return true;
    });
    return unlisted;
}

void ThreadShownStates::confirm(const QString &id, quint64 action, const ThreadSummary &result,
                                quint64 acknowledged) {
    const auto conversation = conversations_.find(id);
    if (conversation == conversations_.end())
        return;
    // An action no longer in the line (already withdrawn, or confirmed twice) leaves the confirmed
    // state alone.
    const std::optional<Waiting> taken = take(conversation, action);
    if (!taken)
        return;
    conversation->confirmed = result;
    // The answer may name the thread otherwise; the list knows it by the identifier it acted on.
    conversation->confirmed.id = id;
    // An edit that neither hides nor restores keeps the earlier hidden flag; archive sets it true,
    // its undo back to false.
    conversation->confirmedHidden = taken->edit.hides.value_or(conversation->confirmedHidden);
    // The answer's record is not the one the list loaded, so shown() must keep showing it until a
    // read brings it back.
    conversation->isLoaded = false;
    conversation->acknowledged = acknowledged;
}

void ThreadShownStates::confirmEdit(const QString &id, quint64 action, quint64 acknowledged) {
    // The edit is applied to the confirmed state alone; by the time this answer arrives every
    // earlier action has answered, so nothing waits below it.
    const std::optional<ThreadSummary> result = resultOf(id, action);
    if (result)
        confirm(id, action, *result, acknowledged);
}

void ThreadShownStates::withdraw(const QString &id, quint64 action) {
    const auto conversation = conversations_.find(id);
    if (conversation == conversations_.end() || !take(conversation, action))
        return;
    forgetIfPlain(conversation);
}

void ThreadShownStates::readBack(const ThreadSummary &row, quint64 readBegan) {
    const auto conversation = conversations_.find(row.id);
    if (conversation == conversations_.end())
        return;
    // The read began before the answer was acknowledged, so it cannot be trusted to reflect it.
    if (!BackendWorkNumbers::readSees(readBegan, conversation->acknowledged)) {
        // Read before the answer: the row may be older than what the answer confirmed, which
        // shows in its place.
        conversation->isLoaded = false;
        return;
    }
    // The read's row decides where the conversation is listed: taken out of the lists by an
    // action, it shows again wherever Gmail now files it.
    conversation->confirmed = row;
    // A row the read brought is listed wherever Gmail files it, so nothing of an earlier hide
    // survives.
    conversation->confirmedHidden = false;
    conversation->isLoaded = true;
    forgetIfPlain(conversation);
}

bool ThreadShownStates::isWaiting(const QString &id, quint64 action) const {
    const auto conversation = conversations_.constFind(id);
    return conversation != conversations_.cend() &&
           std::any_of(conversation->waiting.cbegin(), conversation->waiting.cend(),
                       [action](const Waiting &held) { return held.action == action; });
}

bool ThreadShownStates::isUndone(const QString &id, quint64 action) const {
    const auto conversation = conversations_.constFind(id);
    return conversation != conversations_.cend() &&
           std::any_of(conversation->waiting.cbegin(), conversation->waiting.cend(),
                       [action](const Waiting &held) { return held.edit.undoes == action; });
}

std::optional<ThreadSummary> ThreadShownStates::resultOf(const QString &id, quint64 action) const {
    const auto conversation = conversations_.constFind(id);
    if (conversation == conversations_.cend())
        return std::nullopt;
    for (const Waiting &held : conversation->waiting) {
        if (held.action == action)
            return held.edit.apply(conversation->confirmed);
    }
    return std::nullopt;
}

ShownThread ThreadShownStates::shown(const QString &id) const {
    const auto conversation = conversations_.constFind(id);
    if (conversation == conversations_.cend())
        return {};
    ShownThread shown{.thread = std::nullopt, .hidden = conversation->confirmedHidden};
    // Nothing waiting over the loaded record: no replacement thread is needed, only the hidden
    // flag.
    if (conversation->waiting.empty() && conversation->isLoaded)
        return shown;
    ThreadSummary thread = conversation->confirmed;
    // Edits are applied oldest first and the last one that says anything about hiding wins:
    // archive then its undo leaves the thread shown.
    for (const Waiting &held : conversation->waiting) {
        thread = held.edit.apply(thread);
        shown.hidden = held.edit.hides.value_or(shown.hidden);
    }
    shown.thread = std::move(thread);
    return shown;
}

qsizetype ThreadShownStates::waitingCount() const {
    qsizetype count = 0;
    for (const Conversation &conversation : conversations_)
        count += qsizetype(conversation.waiting.size());
    return count;
}

} // namespace kestrevale
