#pragma once

#include <QString>

namespace kestrevale {

// Whether a command can run now. A disabled command's keys are swallowed without running it; a
// hidden command is not offered and its keys pass on to the focused control.
class ShortcutAvailability {
public:
    enum class Kind { available, disabled, hidden };

    static ShortcutAvailability available() { return ShortcutAvailability(Kind::available, {}); }
    static ShortcutAvailability disabled(QString reason) {
        return ShortcutAvailability(Kind::disabled, std::move(reason));
    }
    static ShortcutAvailability hidden() { return ShortcutAvailability(Kind::hidden, {}); }

    Kind kind() const { return kind_; }
    bool isAvailable() const { return kind_ == Kind::available; }
    bool isDisabled() const { return kind_ == Kind::disabled; }
    bool isHidden() const { return kind_ == Kind::hidden; }
    // Empty unless disabled.
    const QString &reason() const { return reason_; }

    bool operator==(const ShortcutAvailability &) const = default;

private:
    ShortcutAvailability(Kind kind, QString reason) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    QString reason_;
};

} // namespace kestrevale
