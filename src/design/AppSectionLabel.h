#pragma once

#include "design/AppText.h"

namespace kestrevale {

// The small capitals that head a group: 11-point semibold monospaced secondary text, tracked out.
class AppSectionLabel : public AppText {
    Q_OBJECT
public:
    explicit AppSectionLabel(const QString &text, QWidget *parent = nullptr);

    QString displayText() const override { return text().toUpper(); }
};

} // namespace kestrevale
