#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace kestrevale {

class AsyncLatch;

// One conversation's server work, in the order the user asked for it. Every action on a
// conversation (a Gmail operation, a label change, a snooze, a pin, the undo of any of them)
// takes a place at the end of its conversation's line and sends nothing before every earlier
// place has had its answer: sent side by side, a later request could reach the server first and
// leave it holding what the user took back.
//
// The first place of a line is the one whose requests are under way; the places behind it wait.
// A line exists only while it holds a place.
class ThreadActionLine {
public:
    struct Operation {
        // Unique within the model's run, in the order the places were taken.
        quint64 serial = 0;
        // What the user asked for, as the status line names it ("archive", "undo archive").
        QString name;

        bool operator==(const Operation &) const = default;
    };

    // The operation whose turn it is; none only for a line that is about to go away.
    std::optional<Operation> inFlight() const;
    // The operations behind it, first to go first.
    QList<Operation> waiting() const;

private:
    friend class ThreadActionLines;

    struct Place {
        Operation operation;
        // Opened when the turn comes, or when the place is dropped without one.
        std::shared_ptr<AsyncLatch> turn;
    };
    std::deque<Place> places_;
};

// The model's lines, one per conversation with work under way.
class ThreadActionLines {
    struct State;

public:
    // A place in a conversation's line, held for as long as its operation runs; destroying it
    // lets the next one go.
    class Place {
    public:
        Place(Place &&other) noexcept;
        Place &operator=(Place &&other) = delete;
        ~Place();

        // Resumes once every earlier place has let go. False when the place was dropped
        // instead (signed out, or the model is going away): its operation must send nothing.
        QCoro::Task<bool> turn() const;

    private:
        friend class ThreadActionLines;
        Place(std::weak_ptr<State> state, QString threadID, quint64 serial,
              std::shared_ptr<AsyncLatch> turn);

        std::weak_ptr<State> state_;
        QString threadID_;
        quint64 serial_ = 0;
        std::shared_ptr<AsyncLatch> turn_;
    };

    ThreadActionLines();
    // Wakes every place still waiting, as dropped.
    ~ThreadActionLines();
    ThreadActionLines(const ThreadActionLines &) = delete;
    ThreadActionLines &operator=(const ThreadActionLines &) = delete;

    // Takes a place at the end of the conversation's line.
    Place join(const QString &threadID, QString name);
    // The conversation's line; null when it has no work under way.
    const ThreadActionLine *line(const QString &threadID) const;
    // Drops every place that still waits for its turn; the ones under way finish on their own,
    // and the line keeps them first, so nothing of a later sign-in can overtake them.
    void dropWaiting();

private:
    struct State {
        QHash<QString, ThreadActionLine> lines;
        quint64 serials = 0;
        void leave(const QString &threadID, quint64 serial);
    };
    std::shared_ptr<State> state_;
};

} // namespace kestrevale
