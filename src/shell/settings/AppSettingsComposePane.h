#pragma once

#include "model/Draft.h"
#include "model/LinkedAccount.h"

#include <QWidget>

namespace kestrevale {

// The sender identity of new drafts, the composer's fixed behaviour and the drafts held now
// (the first four).
class AppSettingsComposePane : public QWidget {
    Q_OBJECT
public:
    AppSettingsComposePane(const QList<LinkedAccount> &accounts, const QList<Draft> &drafts,
                           QWidget *parent = nullptr);

    static constexpr int shownDrafts = 4;
};

} // namespace kestrevale
