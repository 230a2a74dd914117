/*
 * Builds the empty-state content and hands it to CenterStage at stageWidth. The content is a
 * column holding the symbol disc, then the title and a width-capped message. A private delegating
 * constructor lets buildParts run before the base class is built. It also keeps the disc, title
 * and message pointers for the accessors.
 */
#include "design/AppEmptyStateView.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbols.h"
#include "design/AppText.h"
#include "design/SurfaceColors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// The accent symbol centred on a disc of the accent wash.
class SymbolDisc : public QWidget {
public:
    SymbolDisc(const QString &systemImage, QWidget *parent) : QWidget(parent), name_(systemImage) {
        // Fixed at discSide by discSide (72 by 72), so the ellipse it paints is a circle.
        setFixedSize(AppEmptyStateView::discSide, AppEmptyStateView::discSide);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SurfaceColors::accentWash().resolve(this));
        painter.drawEllipse(QRectF(rect()));
        // Draws the symbol at size 24 over the whole disc rect, in the accent colour, on top of
        // the wash.
        AppSymbols::draw(painter, QRectF(rect()), name_, 24, AppPalette::accent());
    }

private:
    QString name_;
};

} // namespace

AppEmptyStateView::Parts AppEmptyStateView::buildParts(const QString &titleText,
                                                       const QString &messageText,
                                                       const QString &systemImage) {
    QWidget *disc = nullptr;
    AppText *title = nullptr;
    AppText *message = nullptr;
    // Created without a parent and returned as parts.content for the base class.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // Leaves 12 pixels above and below, and 18 between the disc and the text block.
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(18);

    disc = new SymbolDisc(systemImage, content);
    column->addWidget(disc, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    title = new AppText(titleText, systemFont(30, QFont::DemiBold, FontDesign::rounded),
                        AppPalette::primaryText(), content);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    texts->addWidget(title);
    message = new AppText(messageText, systemFont(15, QFont::Normal), AppPalette::tertiaryText(),
                          content);
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message->setWordWrap(true);
    // Capped at 360 so long messages wrap. The alignment on the next line keeps the capped block
    // centred in the column.
    message->setMaximumWidth(AppEmptyStateView::messageMaxWidth);
    texts->addWidget(message, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    return {content, disc, title, message};
}

AppEmptyStateView::AppEmptyStateView(const QString &title, const QString &message,
                                     const QString &systemImage, QWidget *parent)
    : AppEmptyStateView(buildParts(title, message, systemImage), parent) {}

// The parts come from the static call made in the public constructor's initializer. That is the
// only point where the content exists before CenterStage is built.
AppEmptyStateView::AppEmptyStateView(const Parts &parts, QWidget *parent)
    : CenterStage(stageWidth, parts.content, parent), disc_(parts.disc), title_(parts.title),
      message_(parts.message) {}

} // namespace kestrevale
