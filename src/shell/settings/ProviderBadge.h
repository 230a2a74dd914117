#pragma once

#include "model/MailEnumerations.h"

#include <QWidget>

namespace kestrevale {

// The round mark of a linked mailbox's provider.
class ProviderBadge : public QWidget {
    Q_OBJECT
public:
    explicit ProviderBadge(ProviderName provider, QWidget *parent = nullptr);
    ProviderName provider() const { return provider_; }
    QString mark() const;
    static constexpr int side = 36;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProviderName provider_;
};

} // namespace kestrevale
