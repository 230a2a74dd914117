#pragma once

#include "design/AppText.h"

#include <QStringList>

namespace kestrevale {

// The line of short facts under a pane's title: one wrapping text, the items joined by a spaced
// middle dot.
class AppSettingsMetadataStrip : public AppText {
    Q_OBJECT
public:
    explicit AppSettingsMetadataStrip(const QStringList &items, QWidget *parent = nullptr);
    const QStringList &items() const { return items_; }
    void setItems(const QStringList &items);

private:
    QStringList items_;
};

} // namespace kestrevale
