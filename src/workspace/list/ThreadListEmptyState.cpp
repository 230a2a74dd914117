/*
 * Builds the placeholder the list shows when it has no conversations: a symbol on a disc, a title
 * and a word-wrapped detail, centred between two stretches. setSearchQuery picks the texts through
 * textsFor, sizes the detail and updates the accessible description. The constructor calls it with
 * an empty query, so the quiet texts show from the start. Keyboard focus goes through a
 * FocusableInput aimed at the thread list: focus events are passed to it, registerForFocus and
 * unregisterForFocus add and remove this widget as its owner, and the destructor unregisters.
 */
#include "workspace/list/ThreadListEmptyState.h"

#include "design/AppFocusRing.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"
#include "keyboard/EventMonitor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// A fixed-size filled circle; the symbol is laid over it by a layout set on the disc.
class Disc final : public QWidget {
public:
    explicit Disc(QWidget *parent = nullptr) : QWidget(parent) {
        setFixedSize(ThreadListEmptyState::discSide, ThreadListEmptyState::discSide);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // Built once for all discs and resolved against the widget on each paint, so the fill
        // follows the current appearance.
        static const DynamicColor fill = AppPalette::dynamic(
            AppPalette::srgb(1, 1, 1, 0.82), AppPalette::srgb(0.5569, 0.6549, 1.0, 0.12));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.resolve(this));
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

ThreadListEmptyState::Texts ThreadListEmptyState::textsFor(const QString &searchQuery) {
    // A query of only whitespace counts as no search, so "  " gets the quiet tray texts.
    if (searchQuery.trimmed().isEmpty()) {
        return {QStringLiteral("tray"), QStringLiteral("All caught up for now"),
                QStringLiteral("This surface stays intentionally quiet until new work arrives.")};
    }
    return {QStringLiteral("magnifyingglass"), QStringLiteral("No conversations match"),
            QStringLiteral("Try a different phrase, sender, or mailbox scope.")};
}

ThreadListEmptyState::ThreadListEmptyState(QWidget *parent)
    : QWidget(parent), disc_(new Disc),
      symbol_(new AppSymbolView(QStringLiteral("tray"), 22,
                                AppPalette::dynamic(AppPalette::accent(), AppPalette::accent()))),
      title_(new AppText(QString(), systemFont(26, QFont::DemiBold, FontDesign::rounded),
                         AppPalette::primaryText())),
      detail_(new AppText(QString(), systemFont(14, QFont::Normal), AppPalette::tertiaryText())) {
    // The disc's own layout centres the symbol inside the circle.
    auto *discLayout = new QVBoxLayout(disc_);
    discLayout->setContentsMargins(0, 0, 0, 0);
    discLayout->addWidget(symbol_, 0, Qt::AlignCenter);

    title_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Wrapping lets heightForWidth in setSearchQuery give the detail more than one line.
    detail_->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(disc_, 0, Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addWidget(detail_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The list's place in the Tab chain, and its name to a screen reader, which reads the title
    // and the detail after it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Thread list"));
    setProperty(EventMonitor::arrowsAreCommandsProperty, true);
    AppFocusRing::attach(this, 12);
    // Fills in the quiet texts and sizes the detail before first show.
    setSearchQuery(QString());
}

ThreadListEmptyState::~ThreadListEmptyState() {
    // It may still be registered from registerForFocus, so it is removed before it is destroyed.
    unregisterForFocus();
}

void ThreadListEmptyState::setSearchQuery(const QString &searchQuery) {
    const Texts texts = textsFor(searchQuery);
    symbol_->setName(texts.systemImage);
    title_->setText(texts.title);
    detail_->setText(texts.detail);
    // At most 260 points wide, as tall as its lines need; a centred column only hands its
    // children their preferred size, so the size is settled here.
    const int natural = QFontMetrics(detail_->font()).horizontalAdvance(texts.detail) + 1;
    // For example, a detail measuring 400 is capped at 260 and gets the height of its wrapped
    // lines, while one measuring 180 stays at 181 on a single line.
    const int width = std::min(detailMaxWidth, natural);
    detail_->setFixedSize(width, detail_->heightForWidth(width));
    // For example: "No conversations match. Try a different phrase, sender, or mailbox scope."
    setAccessibleDescription(texts.title + QStringLiteral(". ") + texts.detail);
}

void ThreadListEmptyState::setFocusCoordinator(WindowFocusCoordinator *coordinator) {
    input_.setCoordinator(coordinator);
}

void ThreadListEmptyState::registerForFocus() {
    input_.registerOwner(this);
}

void ThreadListEmptyState::unregisterForFocus() {
    input_.unregisterOwner(this);
}

void ThreadListEmptyState::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // The base class handles the event first, then input_ acts on the same event.
    input_.focusIn(*event);
}

void ThreadListEmptyState::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    input_.focusOut(*event);
}

} // namespace kestrevale
