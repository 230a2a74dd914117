#pragma once

#include "model/MailEnumerations.h"
#include "model/ThreadMessage.h"

namespace kestrevale {

// Body of "/api/actions/ai": one assist call on a draft, with the thread's messages as context.
struct AIAssistRequest {
    AIAction action = AIAction::rewrite;
    QString linkedAccountID;
    std::optional<QString> threadID;
    std::optional<QString> draftID;
    // May be empty when nothing is selected.
    QString selectionText;
    QString draftHTML;
    QString draftPlainText;
    QList<ThreadMessage> threadMessages;
};

// Reply of "/api/actions/ai". The action is free text: the control plane may answer with
// actions this client has no name for.
struct AIPatch {
    QString action;
    QString replacementText;
    QString summary;

    bool operator==(const AIPatch &) const = default;
};

KESTREVALE_JSON_CODEC(AIAssistRequest)
KESTREVALE_JSON_CODEC(AIPatch)

} // namespace kestrevale
