#include "app_model/DesktopAppModel.h"

#include "services/DesktopError.h"
#include "services/rest/SupabaseClient.h"

#include <QScopeGuard>

#include <algorithm>

namespace kestrevale {

namespace {

// Keys read per request of a pass of keys: the gateway's row cap.
constexpr qint64 keysPageSize = 1000;
// Messages asked for by identifier per request, so that one request stays short.
constexpr qsizetype idsPerRequest = 100;

} // namespace

QCoro::Task<> DesktopAppModel::readConversation(QString threadID, quint64 run, quint64 epoch) {
    const Alive self(this);
    setIncompleteMessageThread(threadID, false);
    // However the read ends (a failed page, another session, let go of), it is over: the next
    // showing goes on from where it stopped. A pass of pages that stopped short leaves only the
    // pages it read: what the conversation holds between them and the messages a refresh
    // brought is not known, and a list with a hole in it is no conversation.
    const auto ended = qScopeGuard([this, &self, &threadID, run] {
        if (!self)
            return;
        const auto read = conversationReads_.find(threadID);
        if (read == conversationReads_.end() || read->run != run)
            return;
        read->running = false;
        if (read->complete || read->pass != ConversationRead::Pass::pages)
            return;
        read->stoppedShort = true;
        const auto shown = messagesByThread_.find(threadID);
        if (shown != messagesByThread_.end() && shown->size() > read->confirmed) {
            shown->resize(read->confirmed);
            emit messagesByThreadChanged();
        }
    });
    // Only this read of the thread, in the session it started in, may go on or write.
    const auto current = [this, &threadID, run, epoch]() -> ConversationRead * {
        if (epoch != sessionEpoch_)
            return nullptr;
        const auto found = conversationReads_.find(threadID);
        return found != conversationReads_.end() && found->run == run ? &*found : nullptr;
    };
    const auto complete = [this, &threadID](ConversationRead &read) {
        // Its length is known now: it may be past the bounds of what is kept.
        const auto released = qScopeGuard([this] { releaseConversations(); });
        const QList<ThreadMessage> &shown = messagesByThread_[threadID];
        // The status line no longer holds when it still tells of this read's failed page.
        if (conversationFailureStatusRevision_ == statusRevision_ &&
            conversationFailureThreadID_ == threadID)
            setStatusMessage(QStringLiteral("Inbox updated."));
        read.running = false;
        read.complete = true;
        read.stoppedShort = false;
        read.changed = false;
        read.pass = ConversationRead::Pass::pages;
        read.pagesRead = 0;
        read.confirmed = shown.size();
        read.after = shown.isEmpty() ? std::nullopt
                                     : std::optional<MessageKey>(MessageKey::of(shown.last()));
    };
    for (;;) {
        ConversationRead *read = current();
        if (!read)
            co_return;
        try {
            if (read->pass == ConversationRead::Pass::pages) {
                if (read->pagesRead == 0)
                    read->fromStart = !read->after;
                const QList<ThreadMessage> page = co_await supabaseClient_->fetchMessagesPage(
                    threadID, read->after, threadMessagesPageSize);
                if (!self || !(read = current()))
                    co_return;
                ++read->pagesRead;
                showMessagesPage(threadID, page);
                if (page.size() == threadMessagesPageSize)
                    continue;
                // Read whole by one request, from its start: nothing can have changed between
                // two pages.
                if (read->fromStart && read->pagesRead == 1 && !read->changed) {
                    complete(*read);
                    co_return;
                }
                read->pass = ConversationRead::Pass::keys;
                read->stoppedShort = false;
                continue;
            }

            // A pass of keys: what the conversation holds now, against what is shown.
            read->changed = false;
            QList<MessageKey> keys;
            std::optional<MessageKey> after;
            for (;;) {
                QList<MessageKey> page =
                    co_await supabaseClient_->fetchMessageKeys(threadID, after, keysPageSize);
                if (!self || !current())
                    co_return;
                const bool last = page.size() < keysPageSize;
                if (!page.isEmpty())
                    after = page.last();
                keys.append(std::move(page));
                if (last)
                    break;
            }
            QSet<QString> shownIDs;
            for (const ThreadMessage &message : std::as_const(messagesByThread_[threadID]))
                shownIDs.insert(message.id);
            QStringList added;
            for (const MessageKey &key : std::as_const(keys)) {
                if (!shownIDs.contains(key.id))
                    added.append(key.id);
            }
            QHash<QString, ThreadMessage> fetched;
            for (qsizetype from = 0; from < added.size(); from += idsPerRequest) {
                const QList<ThreadMessage> messages =
                    co_await supabaseClient_->fetchMessagesWithIDs(threadID,
                                                                   added.mid(from, idsPerRequest));
                if (!self || !current())
                    co_return;
                for (const ThreadMessage &message : messages)
                    fetched.insert(message.id, message);
            }
            read = current();
            const bool aligned = !alignConversation(threadID, keys, fetched);
            // A pass that found the conversation as shown, with nothing said to have changed
            // meanwhile, ends the read; any other is followed by one more.
            if (aligned && !read->changed) {
                complete(*read);
                co_return;
            }
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            ConversationRead *failed = current();
            if (!failed)
                co_return;
            // What arrived stays; the rest is read when the user asks again, never by itself.
            setIncompleteMessageThread(threadID, true);
            setStatusMessage(QStringLiteral("Some messages could not be loaded. ") +
                             describe(error));
            conversationFailureStatusRevision_ = statusRevision_;
            conversationFailureThreadID_ = threadID;
            co_return;
        }
    }
}

void DesktopAppModel::showMessagesPage(const QString &threadID, QList<ThreadMessage> page) {
    ConversationRead &read = conversationReads_[threadID];
    // Changed in place: the pages shown before stay where they are, untouched.
    QList<ThreadMessage> &shown = messagesByThread_[threadID];
    qsizetype confirmed = std::min(read.confirmed, shown.size());
    const bool last = page.size() < threadMessagesPageSize;
    const std::optional<MessageKey> pageEnd =
        last || page.isEmpty() ? std::nullopt
                               : std::optional<MessageKey>(MessageKey::of(page.last()));
    QSet<QString> arrived;
    arrived.reserve(page.size());
    bool repeated = false;
    for (const ThreadMessage &message : std::as_const(page)) {
        arrived.insert(message.id);
        repeated = repeated || read.confirmedIDs.contains(message.id);
    }
    if (repeated) {
        // A message read before came again after it, its time changed: it is shown once, where
        // the backend now has it. Rare, so the whole list may be looked at.
        const qsizetype before = confirmed;
        shown.removeIf([&, index = qsizetype(0)](const ThreadMessage &message) mutable {
            const bool drop = index++ < before && arrived.contains(message.id);
            if (drop)
                --confirmed;
            return drop;
        });
        read.changed = true;
    }
    // The messages no page has reached yet: those within the page's stretch that it lacks are
    // gone; those after it wait for the next pages.
    QList<ThreadMessage> rest;
    for (qsizetype index = confirmed; index < shown.size(); ++index) {
        const ThreadMessage &message = shown.at(index);
        if (arrived.contains(message.id))
            continue;
        if (pageEnd && MessageKey::precedes(*pageEnd, MessageKey::of(message)))
            rest.append(message);
    }
    messagesTouchedByPages_ += page.size() + (shown.size() - confirmed);
    for (const ThreadMessage &message : std::as_const(page))
        read.confirmedIDs.insert(message.id);
    if (!page.isEmpty())
        read.after = MessageKey::of(page.last());
    shown.resize(confirmed);
    shown.append(std::move(page));
    read.confirmed = shown.size();
    shown.append(std::move(rest));
    emit messagesByThreadChanged();
}

bool DesktopAppModel::alignConversation(const QString &threadID, const QList<MessageKey> &keys,
                                        const QHash<QString, ThreadMessage> &fetched) {
    QList<ThreadMessage> &shown = messagesByThread_[threadID];
    const bool same = shown.size() == keys.size() &&
                      std::equal(keys.cbegin(), keys.cend(), shown.cbegin(),
                                 [](const MessageKey &key, const ThreadMessage &message) {
                                     return key.id == message.id;
                                 });
    ConversationRead &read = conversationReads_[threadID];
    if (!same) {
        QHash<QString, qsizetype> positions;
        positions.reserve(shown.size());
        for (qsizetype index = 0; index < shown.size(); ++index)
            positions.insert(shown.at(index).id, index);
        QList<ThreadMessage> aligned;
        aligned.reserve(keys.size());
        for (const MessageKey &key : keys) {
            if (const auto known = positions.constFind(key.id); known != positions.cend())
                aligned.append(shown.at(*known));
            else if (const auto added = fetched.constFind(key.id); added != fetched.cend())
                aligned.append(*added);
            // Otherwise it went between the keys and the fetch: the next pass says so.
        }
        shown = std::move(aligned);
        emit messagesByThreadChanged();
    }
    read.confirmedIDs.clear();
    for (const ThreadMessage &message : std::as_const(shown))
        read.confirmedIDs.insert(message.id);
    read.confirmed = shown.size();
    read.after =
        shown.isEmpty() ? std::nullopt : std::optional<MessageKey>(MessageKey::of(shown.last()));
    return !same;
}

bool DesktopAppModel::mergeNewestMessages(const QString &threadID, QList<ThreadMessage> &shown,
                                          const QList<ThreadMessage> &newestFirst) {
    ConversationRead &read = conversationReads_[threadID];
    QHash<QString, qsizetype> positions;
    positions.reserve(shown.size());
    for (qsizetype index = 0; index < shown.size(); ++index)
        positions.insert(shown.at(index).id, index);
    QList<ThreadMessage> unknown;
    for (const ThreadMessage &message : newestFirst) {
        if (const auto known = positions.constFind(message.id); known != positions.cend()) {
            if (shown.at(*known) != message)
                shown[*known] = message;
        } else {
            unknown.append(message);
        }
    }
    // Placed by key, the newest usually last: looked for from the end.
    for (auto message = unknown.crbegin(); message != unknown.crend(); ++message) {
        const MessageKey key = MessageKey::of(*message);
        qsizetype at = shown.size();
        while (at > 0 && MessageKey::precedes(key, MessageKey::of(shown.at(at - 1))))
            --at;
        // Past the pages of a read that stopped short lies what is not known yet: the message
        // comes with the rest when the read goes on.
        if (read.stoppedShort && !read.running && at >= read.confirmed)
            continue;
        shown.insert(at, *message);
        // Behind what this pass of pages has read: the pass of keys that follows places it.
        if (at < read.confirmed) {
            ++read.confirmed;
            read.confirmedIDs.insert(message->id);
        }
    }
    return !unknown.isEmpty();
}

void DesktopAppModel::markConversationChanged(const QString &threadID) {
    const auto read = conversationReads_.find(threadID);
    if (read == conversationReads_.end())
        return;
    read->changed = true;
    read->complete = false;
}

void DesktopAppModel::keepConversation(const QString &threadID) {
    if (recentConversations_.isEmpty() || recentConversations_.constLast() != threadID) {
        recentConversations_.removeAll(threadID);
        recentConversations_.append(threadID);
    }
    releaseConversations();
}

void DesktopAppModel::releaseConversations() {
    // The conversations on screen keep what was read of them, whatever the list derived from
    // the mailbox says at this moment: the open one, the selected one and the one they resolve
    // to. Were one let go, its read would start again from the first message.
    QSet<QString> shown;
    for (const std::optional<QString> &id : {openThreadID_, selectedThreadID_}) {
        if (id)
            shown.insert(*id);
    }
    if (const std::optional<ThreadSummary> target = triageTarget())
        shown.insert(target->id);
    qsizetype kept = 0;
    qsizetype keptMessages = 0;
    bool full = false;
    QStringList released;
    for (qsizetype index = recentConversations_.size() - 1; index >= 0; --index) {
        const QString &threadID = recentConversations_.at(index);
        if (shown.contains(threadID))
            continue;
        const qsizetype messages = messagesByThread_.value(threadID).size();
        // The one shown just before stays whole however long it is, its read going on: going
        // back to it, as the reader does from the next conversation, finds it where it was.
        const bool justLeft = kept == 0;
        full = full || kept == keptConversations ||
               (!justLeft && keptMessages + messages > keptConversationMessages);
        if (!full) {
            ++kept;
            keptMessages += messages;
            continue;
        }
        released.append(threadID);
    }
    if (released.isEmpty())
        return;
    for (const QString &threadID : std::as_const(released)) {
        recentConversations_.removeAll(threadID);
        // A read still under way stops writing: it is no longer the thread's latest.
        conversationReads_.remove(threadID);
        setIncompleteMessageThread(threadID, false);
        if (const auto messages = messagesByThread_.find(threadID);
            messages != messagesByThread_.end() &&
            messages->size() > newestMessagesOfConversationsLeft)
            *messages = messages->last(newestMessagesOfConversationsLeft);
    }
    emit messagesByThreadChanged();
}

} // namespace kestrevale
