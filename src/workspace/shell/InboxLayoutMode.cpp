/*
 * Checks the open thread before the draft, so having both gives the reader, and having neither
 * gives the list.
 */
#include "workspace/shell/InboxLayoutMode.h"

namespace kestrevale {

InboxLayoutMode inboxLayoutMode(const std::optional<QString> &openThreadID,
                                const std::optional<Draft> &composerDraft) {
    if (openThreadID)
        return InboxLayoutMode::reader;
    if (composerDraft)
        return InboxLayoutMode::composer;
    return InboxLayoutMode::list;
}

} // namespace kestrevale
