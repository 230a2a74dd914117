#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace kestrevale {

class AppSymbolView;

// What the hero and header search fields share: a leading symbol, the caller's input in all the
// remaining width and a trailing accessory, drawn focused or not as the caller says. The frame
// never tracks focus itself; its user passes `isFocused` in when the input's focus changes.
class AppInputFrame : public QWidget {
    Q_OBJECT
public:
    bool isFocused() const { return focused_; }
    void setIsFocused(bool focused);

    QString systemImage() const;
    QWidget *content() const { return content_; }
    QWidget *accessory() const { return accessory_; }
    AppSymbolView *symbolView() const { return symbol_; }

protected:
    struct Metrics {
        QMargins padding;
        int spacing;
        qreal symbolSize;
    };
    AppInputFrame(const QString &systemImage, QWidget *content, QWidget *accessory,
                  const Metrics &metrics, QWidget *parent);

    // Applies the focused or resting look to the parts it owns; called on every change.
    virtual void focusChanged() {}

private:
    bool focused_ = false;
    AppSymbolView *symbol_;
    QPointer<QWidget> content_;
    QPointer<QWidget> accessory_;
};

} // namespace kestrevale
