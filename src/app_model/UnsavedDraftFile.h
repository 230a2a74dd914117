#pragma once

#include "model/Draft.h"

#include <QList>
#include <QString>

namespace kestrevale {

// The copy on this computer of the drafts whose newest text has not reached the backend, one
// file per user, readable by its owner alone: typed text outlives an outage, a quit and a
// crash, and is saved at the user's next start.
class UnsavedDraftFile {
public:
    struct Contents {
        QList<Draft> drafts;
        // The file is there but cannot be used: unreadable, not the expected JSON, or written
        // for another user. Its drafts are left out.
        bool unusable = false;

        bool operator==(const Contents &) const = default;
    };

    explicit UnsavedDraftFile(QString directory);

    // What is kept for `userID`; nothing when there is no file.
    Contents read(const QString &userID) const;
    // Keeps exactly `drafts` for `userID`; an empty list removes the file. False when the
    // file could not be written or removed.
    bool write(const QString &userID, const QList<Draft> &drafts) const;
    QString path(const QString &userID) const;

private:
    QString directory_;
};

} // namespace kestrevale
