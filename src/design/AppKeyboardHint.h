#pragma once

#include "design/AppText.h"

namespace kestrevale {

// A shortcut shown as text ("/", "↵", "⌘K"): 11-point semibold monospaced secondary text, as given.
// Screen readers skip it; the control it belongs to carries the meaning.
class AppKeyboardHint : public AppText {
    Q_OBJECT
public:
    explicit AppKeyboardHint(const QString &label, QWidget *parent = nullptr);
};

} // namespace kestrevale
