#pragma once

#include "app_model/DraftLine.h"
#include "app_model/EndedDrafts.h"
#include "model/Draft.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevale {

// The copy on this computer of the drafts whose backend work is not acknowledged yet (their
// queued operations and newest text), and of the drafts that ended (sent or discarded) while
// the backend may still hold their rows, one file per user, readable by its owner alone: typed
// text, a discard, a Send pressed and a send's unknown outcome outlive an outage, a quit and a
// crash, the work resumes at the user's next sign-in, and what ended stays ended. The file
// carries a format number; every format written before stays readable.
class UnsavedDraftFile {
public:
    static constexpr int formatVersion = 3;

    struct Contents {
        QList<DraftLine> lines;
        // The newest text of each line that was not discarded.
        QList<Draft> drafts;
        EndedDrafts ended;
        // The file is there but cannot be used: unreadable, not the expected JSON, written for
        // another user or by a newer release. Nothing of it is taken.
        bool unusable = false;
    };

    explicit UnsavedDraftFile(QString directory);

    // What is kept for `userID`; nothing when there is no file. Ended drafts past their bound at
    // `now` are left out.
    Contents read(const QString &userID,
                  const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // Keeps exactly `lines` and `ended` for `userID`, replacing the file at once as a whole;
    // neither removes the file. False when the file could not be written or removed.
    bool write(const QString &userID, const QList<DraftLine> &lines,
               const EndedDrafts &ended = {}) const;
    // Moves an unusable file out of the way, next to it under a name with `now` in it, so that
    // nothing written later replaces whatever it held. The new path; none when it could not be
    // moved.
    std::optional<QString> keepAside(const QString &userID, const QDateTime &now) const;
    QString path(const QString &userID) const;

private:
    QString directory_;
};

} // namespace kestrevale
