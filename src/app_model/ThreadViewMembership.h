#pragma once

#include "model/Draft.h"
#include "model/MailboxView.h"
#include "model/ThreadSummary.h"

#include <QSet>
#include <QString>

namespace kestrevale {

// The Gmail system labels that decide which views a thread belongs to, read from its labels in
// one pass.
struct SystemLabels {
    bool inbox = false;
    bool trash = false;
    bool spam = false;
    bool sent = false;
    bool starred = false;

    static SystemLabels of(const QStringList &labels);
    bool operator==(const SystemLabels &) const = default;
};

// Whether `thread` belongs to `view`. `draftThreadIDs` holds the threads some draft answers.
// The views overlap: a thread marked done still shows in the inbox while it carries "INBOX".
bool isThreadInView(const ThreadSummary &thread, const MailboxView &view,
                    const QSet<QString> &draftThreadIDs);
bool isThreadInView(const ThreadSummary &thread, const SystemLabels &labels,
                    const MailboxView &view, const QSet<QString> &draftThreadIDs);

// The account selection that lists every linked account's threads.
inline const QString allAccounts = QStringLiteral("all");

// What keeps a thread out of the list apart from its view.
struct ThreadVisibilityRules {
    const QSet<QString> &hiddenThreadIDs;
    // One linked account's identifier, or "all".
    const QString &selectedAccountID;
    const MailboxView &view;
    const QSet<QString> &draftThreadIDs;
};

// Hidden threads never show; another account's threads only under "all"; a snoozed thread only
// among the reminders; otherwise the view decides.
bool isThreadVisible(const ThreadSummary &thread, const ThreadVisibilityRules &rules);

// The threads that have a draft: every draft's thread, once.
QSet<QString> draftThreadIDs(const QList<Draft> &drafts);

} // namespace kestrevale
