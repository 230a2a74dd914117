#pragma once

#include "model/MailboxLabel.h"

#include <variant>

namespace kestrevale {

// The list the workspace shows: one of the nine named views, or the threads bearing one label.
// Equality only: a label view equals another when the labels are equal in all four fields.
class MailboxView {
public:
    enum class Named { inbox, done, drafts, sent, reminders, allMail, starred, spam, trash };

    MailboxView(Named named = Named::inbox) : value_(named) {}
    static MailboxView label(MailboxLabel label) { return MailboxView(std::move(label)); }

    static MailboxView inbox() { return Named::inbox; }
    static MailboxView done() { return Named::done; }
    static MailboxView drafts() { return Named::drafts; }
    static MailboxView sent() { return Named::sent; }
    static MailboxView reminders() { return Named::reminders; }
    static MailboxView allMail() { return Named::allMail; }
    static MailboxView starred() { return Named::starred; }
    static MailboxView spam() { return Named::spam; }
    static MailboxView trash() { return Named::trash; }

    bool isLabel() const { return std::holds_alternative<MailboxLabel>(value_); }
    // The label of a label view; none for a named view.
    const MailboxLabel *labelValue() const { return std::get_if<MailboxLabel>(&value_); }
    // The named case; none for a label view.
    std::optional<Named> named() const
    {
        if (const auto *named = std::get_if<Named>(&value_))
            return *named;
        return std::nullopt;
    }

    bool operator==(const MailboxView &) const = default;

private:
    explicit MailboxView(MailboxLabel label) : value_(std::move(label)) {}

    std::variant<Named, MailboxLabel> value_;
};

} // namespace kestrevale
