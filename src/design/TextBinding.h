#pragma once

#include <QString>

#include <functional>

namespace kestrevale {

// A two-way link to text that someone else owns (usually a published property of the model):
// the input reads it to stay in step and writes the user's edits back through it.
struct TextBinding {
    std::function<QString()> get;
    std::function<void(const QString &)> set;

    bool isBound() const { return static_cast<bool>(get); }
    QString value() const { return get ? get() : QString(); }
    void write(const QString &text) const {
        if (set)
            set(text);
    }
};

} // namespace kestrevale
