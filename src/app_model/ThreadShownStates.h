#pragma once

#include "app_model/BackendWorkNumbers.h"
#include "model/ThreadSummary.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestrevale {

// What one action does to a conversation on screen while its answer is awaited.
struct ThreadEdit {
    // The conversation once the action is applied to `below`, the state the earlier actions
    // leave (or what Gmail confirmed, when none waits ahead of it).
    std::function<ThreadSummary(const ThreadSummary &below)> apply;
    // Takes the conversation out of every list (true), puts it back (false), or leaves that be.
    std::optional<bool> hides;
    // The action this one takes back, for an undo.
    std::optional<quint64> undoes;
};

// What the list shows of a conversation: `thread` in place of the loaded record, when set,
// and whether the conversation is taken out of every list.
struct ShownThread {
    std::optional<ThreadSummary> thread;
    bool hidden = false;
};

// For each conversation the user acted on: what Gmail last confirmed of it and the actions
// still waiting for their answers, in the order made. What the views show is the confirmed
// state with the waiting actions applied on top, in order, worked out again whenever either
// changes; an action that is refused simply leaves, so the earlier state is never restored from a
// copy that may itself hold an unconfirmed action.
//
// Only conversations with something held are kept: the work is proportional to them and to their
// waiting actions, never to the mailbox.
class ThreadShownStates {
public:
    // `work` numbers the reads and answers the conversations are compared by; it outlives this.
    explicit ThreadShownStates(const BackendWorkNumbers &work) : work_(&work) {}

    // Puts the action's edit on top of the conversation and gives the action's number. When
    // nothing of the conversation is held yet, `current` is what Gmail last confirmed of it: the
    // loaded record (`isLoaded`) or a replacement that came from elsewhere.
    quint64 add(const ThreadSummary &current, bool isLoaded, bool hidden, ThreadEdit edit);
    // The action answered: it leaves the line and `result` becomes the confirmed state, taken
    // out of the lists or not as the action's edit says. `acknowledged` numbers the answer.
    void confirm(const QString &id, quint64 action, const ThreadSummary &result,
                 quint64 acknowledged);
    // The same, for an action whose answer carries no thread: its edit of the confirmed state is
    // the result.
    void confirmEdit(const QString &id, quint64 action, quint64 acknowledged);
    // The action was refused, or never sent: it leaves the line and changes nothing confirmed.
    void withdraw(const QString &id, quint64 action);
    // A read that began at `readBegan` brought the conversation as `row`, which the list now
    // holds as loaded; it replaces the confirmed state unless an answer acknowledged since the
    // read began confirmed something newer, which is then shown in the row's place.
    void readBack(const ThreadSummary &row, quint64 readBegan);
    // Lets go of the conversations shown as loaded whose last answer no running read can
    // predate any more; until then a read begun before that answer may still bring an older row.
    void prune();
    // The same, and lets go as well of the conversations that no list holds (`listed` names
    // those that one does) once nothing waits in their lines and no running read predates their
    // last answer: a conversation confirmed out of the lists, say, that the read brought no row
    // of. Nothing is left to show their confirmed state over, and every read from now on
    // brings what Gmail holds. Gives the ones let go that way.
    QList<QString> prune(const QSet<QString> &listed);
    void clear() { conversations_.clear(); }

    bool isEmpty() const { return conversations_.isEmpty(); }
    qsizetype size() const { return conversations_.size(); }
    bool holds(const QString &id) const { return conversations_.contains(id); }
    // Whether the action still waits in its conversation's line.
    bool isWaiting(const QString &id, quint64 action) const;
    // Whether an undo of the action waits behind it.
    bool isUndone(const QString &id, quint64 action) const;
    // The action's edit applied to the confirmed state: what the action makes of the
    // conversation once its turn has come and every earlier action has answered.
    std::optional<ThreadSummary> resultOf(const QString &id, quint64 action) const;
    // What the list shows of the conversation; nothing held shows the loaded record, listed.
    ShownThread shown(const QString &id) const;
    // Every conversation held, and the number of actions waiting over all of them.
    QList<QString> ids() const { return conversations_.keys(); }
    qsizetype waitingCount() const;

private:
    struct Waiting {
        quint64 action = 0;
        ThreadEdit edit;
    };
    struct Conversation {
        ThreadSummary confirmed;
        bool confirmedHidden = false;
        // The confirmed state is the loaded record: with nothing waiting, nothing needs showing
        // in its place.
        bool isLoaded = true;
        // The number of the last answer that confirmed something.
        quint64 acknowledged = 0;
        std::vector<Waiting> waiting;
    };
    using Conversations = QHash<QString, Conversation>;

    // Takes the action out of the line; none when it is not there.
    std::optional<Waiting> take(Conversations::iterator conversation, quint64 action);
    // Lets go of a conversation that shows as loaded and listed, once no running read began
    // before its last answer.
    void forgetIfPlain(Conversations::iterator conversation);
    bool isPlain(const Conversation &conversation) const;
    // Nothing waits in its line, and no running read began before its last answer.
    bool isSettled(const Conversation &conversation) const;

    const BackendWorkNumbers *work_;
    Conversations conversations_;
    quint64 actions_ = 0;
};

} // namespace kestrevale
