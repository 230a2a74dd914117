#pragma once

#include "design/CenterStage.h"

namespace kestrevale {

class AppText;

// The loading and empty screens: a centred card holding an accent symbol in a washed disc, a
// headline and a short explanation wrapped to at most 360 points.
class AppEmptyStateView : public CenterStage {
    Q_OBJECT
public:
    AppEmptyStateView(const QString &title, const QString &message, const QString &systemImage,
                      QWidget *parent = nullptr);

    AppText *titleText() const { return title_; }
    AppText *messageText() const { return message_; }
    QWidget *disc() const { return disc_; }

    static constexpr int stageWidth = 560;
    static constexpr int discSide = 72;
    static constexpr int messageMaxWidth = 360;

private:
    struct Parts {
        QWidget *content;
        QWidget *disc;
        AppText *title;
        AppText *message;
    };
    static Parts buildParts(const QString &title, const QString &message,
                            const QString &systemImage);
    AppEmptyStateView(const Parts &parts, QWidget *parent);

    QWidget *disc_;
    AppText *title_;
    AppText *message_;
};

} // namespace kestrevale
