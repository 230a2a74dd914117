#pragma once

// Built-in mailboxes that let the client run without the backend: the demo workspace, and the
// fixed mailbox of UI-test mode that every automated run starts from.

#include "model/Draft.h"
#include "model/LinkedAccount.h"
#include "model/MailboxLabel.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"

#include <QHash>

namespace kestrevale {

struct SampleMailboxData {
    QList<LinkedAccount> linkedAccounts;
    QList<MailboxLabel> mailboxLabels;
    QList<ThreadSummary> threads;
    // Keyed by thread identifier. Holds fewer messages than some threads count: only what the
    // reader is meant to show.
    QHash<QString, QList<ThreadMessage>> messagesByThread;
    QList<Draft> drafts;

    bool operator==(const SampleMailboxData &) const = default;
};

// Each built on first use and never changed.
const SampleMailboxData &demoMailboxData();
// One account, no labels, readable fixed identifiers, times on the day after the demo's.
const SampleMailboxData &uiTestMailboxData();

} // namespace kestrevale
