#pragma once

#include <QWidget>

namespace kestrevale {

// The workspace's content surface: the content from the top-leading corner over the workspace
// surface colour, with no border or shadow.
class AppChromeWorkspaceSurface : public QWidget {
    Q_OBJECT
public:
    explicit AppChromeWorkspaceSurface(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
