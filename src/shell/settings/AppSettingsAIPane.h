#pragma once

#include "model/MailEnumerations.h"

#include <QUrl>
#include <QWidget>

namespace kestrevale {

// The AI assist actions and how ready the assist path is.
class AppSettingsAIPane : public QWidget {
    Q_OBJECT
public:
    AppSettingsAIPane(qsizetype accountCount, const QUrl &controlPlaneURL,
                      QWidget *parent = nullptr);

    static QString actionTitle(AIAction action);
    static QString actionDescription(AIAction action);
};

} // namespace kestrevale
