#pragma once

#include <QWidget>

#include <functional>

namespace kestrevale {

class AppOverlayContainer;

// Stands in for an overlay whose view does not exist yet: the overlay's card with its name, over
// the dimmed backdrop whose click closes it, as the real overlay's does.
class OverlayPlaceholderView final : public QWidget {
    Q_OBJECT
public:
    OverlayPlaceholderView(const QString &title, const QString &identifier,
                           std::function<void()> onDismiss, QWidget *parent = nullptr);

    AppOverlayContainer *container() const { return container_; }

private:
    AppOverlayContainer *container_;
};

} // namespace kestrevale
