#pragma once

#include "model/Draft.h"

#include <QString>

#include <optional>

namespace kestrevale {

// Which of its three layouts the main column shows.
enum class InboxLayoutMode { list, reader, composer };

// An open thread always wins, whatever its identifier (the empty one too) and whether or not the
// list still holds it; a draft without an open thread gets the composer alone.
InboxLayoutMode inboxLayoutMode(const std::optional<QString> &openThreadID,
                                const std::optional<Draft> &composerDraft);

} // namespace kestrevale
