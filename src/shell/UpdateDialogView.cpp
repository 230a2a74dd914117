/*
 * Presents an available release as an overlay card with a title, an optional date, optional
 * scrolling notes, and Later and Install buttons. The constructor builds the card, places it
 * through the OverlayPresenter base, wires the buttons to the model and ties the overlay's open
 * state to the model's flag. Install-state changes reach sync() through a DeferredSync, which
 * relabels Install and enables it only while idle.
 */
#include "shell/UpdateDialogView.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppButton.h"
#include "design/AppFonts.h"
#include "design/AppOverlayContainer.h"
#include "design/AppPalette.h"
#include "design/AppScrollBarStyle.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/WindowFocusCoordinator.h"
#include "model/DisplayFormatting.h"
#include "workspace/shell/DeferredSync.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// Inner margin in pixels for the header, the sides of the notes row and the footer.
constexpr int sectionPadding = 22;

// A scroll area that is as tall as its text up to the cap, then scrolls. Tab stops on it only
// while it has something to scroll by keys; otherwise Tab goes between the dialog's buttons.
class NotesArea final : public QScrollArea {
public:
    NotesArea() {
        // Starts unfocusable; the rangeChanged connection turns Tab focus on once the scroll bar's
        // maximum is above 0, that is, once the text overflows.
        setFocusPolicy(Qt::NoFocus);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
            setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::NoFocus);
        });
    }
    QSize sizeHint() const override {
        // The text's height at the viewport's current width, 0 without a widget, clamped to 0
        // through notesMaxHeight: 120 px of text gives 120, 500 px gives 200.
        const int textHeight = widget() ? widget()->heightForWidth(viewport()->width()) : 0;
        return {QScrollArea::sizeHint().width(),
                std::min(UpdateDialogView::notesMaxHeight, std::max(textHeight, 0))};
    }
    // The minimum height equals the preferred one, so the layout cannot squeeze the notes below
    // their text or the cap.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QScrollArea::resizeEvent(event);
        // A new width changes the wrapped text's height, so the layout is told to ask for sizeHint
        // again.
        updateGeometry();
    }
};

} // namespace

QString UpdateDialogView::title(const DesktopUpdateInfo &update) {
    return QStringLiteral("Kestrevale ") + update.version + QStringLiteral(" is ready");
}

std::optional<QString> UpdateDialogView::publishedLine(const DesktopUpdateInfo &update) {
    if (!update.date)
        return std::nullopt;
    return QStringLiteral("Published ") + formatTimestamp(*update.date);
}

QString UpdateDialogView::installTitle(UpdateInstallState state) {
    // Every state other than prompting shows "Install update".
    return state == UpdateInstallState::prompting ? QStringLiteral("Updater open")
                                                  : QStringLiteral("Install update");
}

UpdateDialogView::UpdateDialogView(DesktopAppModel &model, const DesktopUpdateInfo &update,
                                   QWidget *parent)
    : OverlayPresenter(model, parent), model_(model),
      viewSync_(new DeferredSync([this] { sync(); }, this)) {
    setObjectName(QStringLiteral("shell.updateDialog"));
    setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(title(update));
    setFocusCoordinator(&model.focusCoordinator());
    // buildContent runs first and creates later_ and install_, which the connections below depend
    // on.
    container_ = placeCard({buildContent(update)}, width, [this] { model_.dismissUpdateDialog(); });

    connect(later_, &AppButton::clicked, this, [this] { model_.dismissUpdateDialog(); });
    connect(install_, &AppButton::clicked, this, [this] { model_.installAvailableUpdate(); });
    viewSync_->follow(&model, &DesktopAppModel::updateInstallStateChanged);
    // Later and the dismiss callback only ask the model; the overlay opens or closes here, when
    // the model's flag changes.
    connect(&model, &DesktopAppModel::updateDialogOpenChanged, this,
            [this] { setOpen(model_.updateDialogOpen()); });
    // sync() runs once now so Install matches the current state before any change arrives; setOpen
    // then applies the current flag.
    sync();
    setOpen(model.updateDialogOpen());
}

void UpdateDialogView::appeared() {
    // Focus goes to Install while it is enabled, that is, while idle, and otherwise to Later.
    AppButton *const first = install_->isEnabled() ? install_ : later_;
    first->setFocus(Qt::TabFocusReason);
    // A request made for an input beneath (where the palette that closed over the dialog was
    // sending the keyboard back to) would take it from the dialog unseen.
    model_.focusCoordinator().noteKeyboardTaken();
}

QWidget *UpdateDialogView::buildContent(const DesktopUpdateInfo &update) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(sectionPadding, sectionPadding, sectionPadding, sectionPadding);
    header->setSpacing(16);
    header->addWidget(new AppSectionLabel(QStringLiteral("Update Ready")));
    title_ = new AppText(title(update), systemFont(30, QFont::DemiBold, FontDesign::rounded),
                         AppPalette::primaryText());
    title_->setObjectName(QStringLiteral("shell.updateDialog.title"));
    title_->setWordWrap(true);
    header->addWidget(title_);
    // Without a date, date_ stays null and no date row is added.
    if (const std::optional<QString> published = publishedLine(update)) {
        date_ = new AppText(*published, systemFont(14), AppPalette::tertiaryText());
        date_->setObjectName(QStringLiteral("shell.updateDialog.date"));
        header->addWidget(date_);
    }
    column->addLayout(header);

    // Notes are shown exactly as received; blank notes still count as notes.
    if (update.body && !update.body->isEmpty()) {
        auto *notesText = new AppText(*update.body, systemFont(14), AppPalette::tertiaryText());
        notesText->setWordWrap(true);
        notesText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        notesText->setObjectName(QStringLiteral("shell.updateDialog.notesText"));
        notes_ = new NotesArea;
        notes_->setObjectName(QStringLiteral("shell.updateDialog.notes"));
        notes_->setFrameShape(QFrame::NoFrame);
        // The text takes the viewport's width, which the height-for-width call in sizeHint depends
        // on.
        notes_->setWidgetResizable(true);
        notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        AppScrollBarStyle::apply(notes_);
        notes_->viewport()->setAutoFillBackground(false);
        notes_->setWidget(notesText);
        // The scroll area fills the widget it is given; the notes sit on the card itself.
        notesText->setAutoFillBackground(false);
        auto *notesRow = new QHBoxLayout;
        notesRow->setContentsMargins(sectionPadding, 0, sectionPadding, 0);
        notesRow->addWidget(notes_);
        column->addLayout(notesRow);
    }

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(sectionPadding, sectionPadding, sectionPadding, sectionPadding);
    later_ = new AppButton(AppButtonLabel{QStringLiteral("Later"), {}},
                           AppPillButtonStyle{AppButtonTone::secondary, false});
    later_->setObjectName(QStringLiteral("shell.updateDialog.later"));
    // Labelled for idle here; the constructor's sync() corrects it for the model's actual state.
    install_ = new AppButton(AppButtonLabel{installTitle(UpdateInstallState::idle), {}},
                             AppPillButtonStyle{AppButtonTone::accent, false});
    install_->setObjectName(QStringLiteral("shell.updateDialog.install"));
    footer->addWidget(later_);
    footer->addStretch(1);
    footer->addWidget(install_);
    column->addLayout(footer);
    return content;
}

void UpdateDialogView::sync() {
    const UpdateInstallState state = model_.updateInstallState();
    const QString installText = installTitle(state);
    if (install_->label().text != installText)
        install_->setLabel(AppButtonLabel{installText, {}});
    // Any state but idle disables Install, so repeated presses during an install are ignored.
    install_->setEnabled(state == UpdateInstallState::idle);
}

} // namespace kestrevale
