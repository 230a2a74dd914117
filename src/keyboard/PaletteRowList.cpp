#include "keyboard/PaletteRowList.h"

#include "design/Accessibility.h"
#include "design/AppFonts.h"
#include "design/AppKeyboardHint.h"
#include "design/AppPalette.h"
#include "design/AppScrollBarStyle.h"
#include "design/AppSelectionCard.h"
#include "design/AppSurfaceLevel.h"
#include "design/AppText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

#include <algorithm>

namespace kestrevale {

namespace {

DynamicColor titleColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.1, 0.117, 0.157),
                               AppPalette::srgb(0.94, 0.95, 0.97));
}

DynamicColor detailColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.302, 0.349, 0.431),
                               AppPalette::srgb(0.72, 0.75, 0.8));
}

constexpr int rowSpacing = 10;
constexpr int sideMargin = 22;

} // namespace

PaletteRow::PaletteRow(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleRole(this, QAccessible::ListItem);
    setAccessibleSelected(this, false);
    auto *content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_ = new AppText({}, systemFont(15, QFont::DemiBold), titleColor(), content);
    // Label names and account names come from outside and may run to any length: each line is
    // cut at the row's width, so no row widens the list and every row shows its own start.
    title_->setElidesAtTail(true);
    detail_ = new AppText({}, systemFont(13), detailColor(), content);
    detail_->setElidesAtTail(true);
    hint_ = new AppKeyboardHint({}, content);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addWidget(hint_, 0, Qt::AlignTop);
    row->setAlignment(texts, Qt::AlignTop);
    card_ = new AppSelectionCard(content, false, this);
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PaletteRow::setItem(const PaletteRowItem &item) {
    if (item == item_ && !objectName().isEmpty())
        return;
    item_ = item;
    setObjectName(item.automationID());
    setAccessibleName(item.title);
    setAccessibleSelected(this, item.isSelected);
    title_->setText(item.title);
    detail_->setText(item.detail);
    detail_->setVisible(!item.detail.isEmpty());
    hint_->setText(item.keyHint);
    hint_->setVisible(!item.keyHint.isEmpty());
    card_->setIsSelected(item.isSelected);
    updateGeometry();
}

QSize PaletteRow::sizeHint() const {
    return card_->sizeHint();
}

QSize PaletteRow::minimumSizeHint() const {
    return card_->minimumSizeHint();
}

int PaletteRow::heightForWidth(int width) const {
    return card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
}

void PaletteRow::paintEvent(QPaintEvent *) {}

void PaletteRow::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    card_->setGeometry(rect());
}

PaletteRowList::PaletteRowList(OnSelect onSelect, QWidget *parent)
    : QScrollArea(parent), onSelect_(std::move(onSelect)), content_(new QWidget),
      layout_(new QVBoxLayout(content_)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list ends at the card's rounded foot: the bar stays clear of its curve.
    AppScrollBarStyle::apply(this, AppSurfaceLook::of(AppSurfaceLevel::overlay).cornerRadius);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleRole(content_, QAccessible::List);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    layout_->setContentsMargins(sideMargin, 0, sideMargin, sideMargin);
    layout_->setSpacing(rowSpacing);
    layout_->setAlignment(Qt::AlignTop);
    setWidget(content_);
    // The rows sit on the overlay's card: the scroll view draws no ground of its own (and
    // setWidget turns the content's on, hence after it).
    setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    content_->installEventFilter(this);
    // Only the user's own scrolling (wheel, bar, keys on the bar) triggers actions.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { userScrolled_ = true; });
}

namespace {

qsizetype highlightedPosition(const QList<PaletteRowItem> &rows) {
    const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                    [](const PaletteRowItem &row) { return row.isSelected; });
    return found == rows.cend() ? -1 : found - rows.cbegin();
}

std::optional<QString> highlightedID(const QList<PaletteRowItem> &rows) {
    const qsizetype position = highlightedPosition(rows);
    return position < 0 ? std::nullopt : std::optional(rows.at(position).id);
}

} // namespace

void PaletteRowList::setRows(const QList<PaletteRowItem> &rows) {
    QList<PaletteRowItem> before;
    before.reserve(shown_);
    for (qsizetype position = 0; position < shown_; ++position)
        before.append(rows_.at(position)->item());
    // Rows a narrower query leaves over are hidden, not destroyed: the full list comes back with
    // the next opening (or the next key that widens the query), and building its rows again then
    // would cost that frame far more than showing them.
    while (rows_.size() < rows.size()) {
        auto *row = new PaletteRow(content_);
        const qsizetype position = rows_.size();
        connect(row, &QAbstractButton::clicked, this, [this, position] {
            if (position < shown_ && onSelect_)
                onSelect_(position, rows_.at(position)->item());
        });
        layout_->addWidget(row);
        rows_.append(row);
    }
    for (qsizetype position = 0; position < rows.size(); ++position) {
        rows_.at(position)->setItem(rows.at(position));
        rows_.at(position)->setVisible(true);
    }
    for (qsizetype position = rows.size(); position < rows_.size(); ++position) {
        PaletteRow *const spare = rows_.at(position);
        spare->setVisible(false);
        // Not found by its command's name while it shows none; set again once it does.
        spare->setObjectName(QString());
    }
    shown_ = rows.size();
    // An empty list takes no room at all, not even its bottom padding.
    setVisible(!rows.isEmpty());
    updateGeometry();
    // The field above keeps the keys, and the focus with them, so that a screen reader goes on
    // echoing the typing; the list tells it its current item instead, and the row its selection.
    // The rows the list opens with are not announced over the field that takes the focus then.
    const std::optional<QString> highlighted = highlightedID(rows);
    // A highlight that moves, or a list that opens, puts the list's position back in its hands.
    if (before.isEmpty() || highlighted != highlightedID(before))
        userScrolled_ = false;
    if (!before.isEmpty() && highlighted && highlighted != highlightedID(before)) {
        const qsizetype position = highlightedPosition(rows);
        PaletteRow *const row = rows_.at(position);
        announceActiveDescendant(content_, row);
        // A highlight that moved to another row was sent as that row's selection. One that
        // stayed on its row while the row took another item (typing changed the top match)
        // changed no state: the new item's selection is sent all the same, since it is what
        // Return now runs.
        if (position == highlightedPosition(before))
            announceAccessibleSelection(row);
    }
    revealSelection();
}

void PaletteRowList::setListName(const QString &name) {
    content_->setAccessibleName(name);
}

void PaletteRowList::revealSelection() {
    // The highlight is what Return acts on, so it is always in view: after each change of the
    // rows, and again whenever the rows or the list are laid out anew (a list that has just
    // grown only knows where its rows are then). A list is laid out in several passes as it
    // opens, and a position taken while it was still short would stay once it has grown: so
    // while the list's own start and the highlight fit together, it shows from its start,
    // unless the user has scrolled it since the highlight last moved.
    const auto end = rows_.cbegin() + shown_;
    const auto selected = std::find_if(
        rows_.cbegin(), end, [](const PaletteRow *row) { return row->item().isSelected; });
    if (selected == end || viewport()->height() <= 0)
        return;
    layout_->activate();
    const QRect row = (*selected)->geometry();
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    // The nearest the list can be to its start with the row (and a gap below it) in view, and
    // the farthest with the row's top (and a gap above it) in view.
    const int nearest = std::max(0, row.bottom() + 1 + rowSpacing - height);
    const int farthest = std::max(0, row.top() - rowSpacing);
    int value = bar->value();
    if (nearest > farthest)
        value = farthest; // a row taller than the list shows its top
    else if (nearest == 0 && !userScrolled_)
        value = 0;
    else
        value = std::clamp(value, nearest, farthest);
    bar->setValue(value);
}

void PaletteRowList::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    revealSelection();
}

int PaletteRowList::contentHeight() const {
    const int width = viewport()->width() > 0 ? viewport()->width() : content_->sizeHint().width();
    return layout_->hasHeightForWidth() ? layout_->heightForWidth(width)
                                        : content_->sizeHint().height();
}

QSize PaletteRowList::sizeHint() const {
    return {content_->sizeHint().width(), std::min(maximumHeight, contentHeight())};
}

QSize PaletteRowList::minimumSizeHint() const {
    return {0, std::min(maximumHeight, contentHeight())};
}

bool PaletteRowList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    if (watched == content_ && event->type() == QEvent::Resize)
        revealSelection();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace kestrevale
