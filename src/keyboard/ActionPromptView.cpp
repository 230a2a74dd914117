/*
 * Builds the action prompt overlay and keeps it in step with the model's prompt state. The
 * constructor assembles a header (title, a hero field around the text input, a hint), a row list
 * of options and an empty-state card. It then subscribes to model signals so each change refreshes
 * either the kind's texts or the rows. The input's text is bound both ways to the model's query,
 * and its arrow, Return and Escape callbacks forward to model operations. The overlay is open
 * exactly while the model has a prompt kind; on appearing it syncs the active option, redraws the
 * rows and asks for focus on the input. A clicked row is made active and then submitted without
 * waiting, so the model decides when the prompt closes.
 */
#include "keyboard/ActionPromptView.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppFonts.h"
#include "design/AppHeroField.h"
#include "design/AppKeyboardHint.h"
#include "design/AppOverlayContainer.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppSelectionCard.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"
#include "design/FocusableTextField.h"
#include "keyboard/PaletteRowList.h"

#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace kestrevale {

namespace {

DynamicColor hintColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.486, 0.537, 0.62),
                               AppPalette::srgb(0.53, 0.57, 0.64));
}

DynamicColor emptyStateColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.302, 0.349, 0.431),
                               AppPalette::srgb(0.72, 0.75, 0.8));
}

// The three kinds that search labels; they share the tag symbol and the mailbox hint. A none kind
// compares unequal to each of them, so it yields false.
bool isLabelKind(std::optional<ActionPromptKind> kind) {
    return kind == ActionPromptKind::goToLabel || kind == ActionPromptKind::label ||
           kind == ActionPromptKind::move;
}

// Nobody waits for a submission: closing the prompt afterwards is the model's business.
QCoro::Task<> submit(QPointer<DesktopAppModel> model) {
    // A null guarded pointer means the model is gone, and the task ends at once without
    // submitting.
    if (model)
        co_await model->submitActionPrompt();
}

} // namespace

// None gives the generic title. The trailing return covers a value outside the listed kinds, which
// no case matches.
QString ActionPromptView::title(std::optional<ActionPromptKind> kind) {
    if (!kind)
        return QStringLiteral("Action");
    switch (*kind) {
    case ActionPromptKind::goToLabel:
        return QStringLiteral("Go to label");
    case ActionPromptKind::label:
        return QStringLiteral("Label conversation");
    case ActionPromptKind::move:
        return QStringLiteral("Move conversation");
    case ActionPromptKind::sendLater:
        return QStringLiteral("Send later");
    case ActionPromptKind::snooze:
        return QStringLiteral("Remind me");
    }
    return QStringLiteral("Action");
}

// The text becomes the input's placeholder; the empty result for none leaves the field with no
// placeholder.
QString ActionPromptView::prompt(std::optional<ActionPromptKind> kind) {
    if (!kind)
        return {};
    switch (*kind) {
    case ActionPromptKind::goToLabel:
        return QStringLiteral("Search labels");
    case ActionPromptKind::label:
        return QStringLiteral("Find a label");
    case ActionPromptKind::move:
        return QStringLiteral("Move to label");
    case ActionPromptKind::sendLater:
        return QStringLiteral("When should this send?");
    case ActionPromptKind::snooze:
        return QStringLiteral("When should this come back?");
    }
    return {};
}

// Label kinds share one symbol, and of the rest only sendLater has its own. Example: move gives
// tag, snooze gives clock.
QString ActionPromptView::symbol(std::optional<ActionPromptKind> kind) {
    if (!kind)
        return QStringLiteral("sparkles");
    if (isLabelKind(kind))
        return QStringLiteral("tag");
    return *kind == ActionPromptKind::sendLater ? QStringLiteral("paperplane")
                                                : QStringLiteral("clock");
}

// Any kind that is not a label kind gets the time hint. refreshKind hides the hint label whenever
// this returns empty.
QString ActionPromptView::hint(std::optional<ActionPromptKind> kind) {
    if (!kind)
        return {};
    if (isLabelKind(kind))
        return QStringLiteral("Results stay constrained to the active mailbox when needed.");
    return QStringLiteral("Use natural language like tomorrow 9am or Friday at noon.");
}

ActionPromptView::ActionPromptView(DesktopAppModel &model, QWidget *parent)
    : OverlayPresenter(model, parent), model_(model) {
    setObjectName(QStringLiteral("overlay.actionPrompt"));
    setAccessibleRole(this, QAccessible::Dialog);

    input_ = new FocusableTextField;
    input_->setObjectName(QStringLiteral("overlay.actionPrompt.input"));
    input_->setFont(systemFont(20, QFont::Medium));
    // The field and the overlay are given the model's one coordinator, so the field's focus
    // handling and this view's focus requests share one pending and current target.
    input_->setFocusCoordinator(&model.focusCoordinator());
    setFocusCoordinator(&model.focusCoordinator());
    input_->setFocusTarget(DesktopFocusTarget::actionPromptInput);
    // The snooze and send-later prompts open with an answer filled in; typing replaces it.
    input_->setSelectsAllOnFocus(true);
    // The bindings hold a guarded pointer, so once the model is destroyed a read yields an empty
    // query and an edit is dropped.
    const QPointer<DesktopAppModel> weak(&model);
    input_->setTextBinding({[weak] { return weak ? weak->actionPromptQuery() : QString(); },
                            [weak](const QString &text) {
                                if (weak)
                                    weak->setActionPromptQuery(text);
                            }});
    // -1 moves the highlight up the option list and 1 moves it down.
    input_->setOnMoveUp([this] { model_.moveActiveActionPromptOption(-1); });
    input_->setOnMoveDown([this] { model_.moveActiveActionPromptOption(1); });
    // Return submits through the guarded pointer, the same way a row click does, and nothing waits
    // for the result.
    input_->setOnConfirm([weak] { submit(weak); });
    input_->setOnCancel([this] { model_.closeActionPrompt(true); });

    // Built with the none texts; refreshKind at the end of the constructor replaces them with the
    // current kind's texts.
    title_ = new AppSectionLabel(title(std::nullopt));
    hero_ = new AppHeroField(symbol(std::nullopt), input_,
                             new AppKeyboardHint(QStringLiteral("\u21B5")));
    hint_ = new AppText({}, systemFont(13), hintColor());
    hint_->setWordWrap(true);

    QWidget *header = cardHeader(title_, hero_, hint_);

    // A click passes its row position to select, which ignores positions past the rows last shown.
    rows_ = new PaletteRowList(
        [this](qsizetype position, const PaletteRowItem &) { select(position); });
    rows_->setListName(QStringLiteral("Options"));

    auto *emptyText =
        new AppText(QStringLiteral("Keep typing to confirm the time, or refine the label search."),
                    systemFont(14), emptyStateColor());
    emptyText->setWordWrap(true);
    emptyText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The empty-state card sits under the rows and is visible only while refreshRows finds no
    // options.
    emptyState_ = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setContentsMargins(22, 0, 22, 22);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(new AppSelectionCard(emptyText, false));

    // placeCard takes the sections in order, the card width and a close action; that action closes
    // the prompt the same way Escape does.
    container_ =
        placeCard({header, rows_, emptyState_}, width, [this] { model_.closeActionPrompt(true); });

    // The texts are refreshed before opening, so a new prompt never shows the old kind's texts.
    // When the kind becomes none, the old texts stay on screen while the overlay hides.
    connect(&model, &DesktopAppModel::actionPromptKindChanged, this, [this] {
        if (model_.actionPromptKind())
            refreshKind();
        setOpen(model_.actionPromptKind().has_value());
        if (isOpen())
            refreshRows();
    });
    // The field reloads even while closed, so a reopened prompt never shows a stale query. The
    // active option is re-synced before the rows are rebuilt, so the rows show the model's
    // highlight for the new query.
    connect(&model, &DesktopAppModel::actionPromptQueryChanged, this, [this] {
        input_->refresh();
        if (!isOpen())
            return;
        model_.syncActiveActionPromptOption();
        refreshRows();
    });
    connect(&model, &DesktopAppModel::activeActionPromptOptionIDChanged, this, [this] {
        if (isOpen())
            refreshRows();
    });
    // Label options follow the loaded labels and the prompt's conversation.
    for (const auto signal :
         {&DesktopAppModel::mailboxLabelsChanged,
          &DesktopAppModel::actionPromptTargetThreadIDChanged,
          &DesktopAppModel::selectedAccountIDChanged, &DesktopAppModel::threadsChanged}) {
        // These changes rebuild the rows only while the prompt is open; a closed prompt catches up
        // in appeared.
        connect(&model, signal, this, [this] {
            if (isOpen())
                refreshRows();
        });
    }
    connect(&model, &DesktopAppModel::activeFocusTargetChanged, this, [this] {
        // The hero field shows as focused exactly when the model's active target is this input,
        // whichever widget Qt itself has focused.
        hero_->setIsFocused(model_.activeFocusTarget() == DesktopFocusTarget::actionPromptInput);
    });
    // The signals above report only later changes, so the texts and openness are set once here
    // from the current state.
    refreshKind();
    setOpen(model.actionPromptKind().has_value());
}

void ActionPromptView::refreshKind() {
    const std::optional<ActionPromptKind> kind = model_.actionPromptKind();
    title_->setText(title(kind));
    // The accessible name follows the title, so assistive tools announce the same heading the card
    // shows.
    setAccessibleName(title(kind));
    input_->setPlaceholder(prompt(kind));
    const QString hintText = hint(kind);
    hint_->setText(hintText);
    hint_->setVisible(!hintText.isEmpty());
    hero_->symbolView()->setName(symbol(kind));
}

// The field shows the query before the active option is synced to it and the rows are drawn; focus
// is requested last, once the input holds its text.
void ActionPromptView::appeared() {
    input_->refresh();
    model_.syncActiveActionPromptOption();
    refreshRows();
    model_.requestFocus(DesktopFocusTarget::actionPromptInput);
}

void ActionPromptView::refreshRows() {
    // The list is kept so that select can map a clicked position back to its option.
    shown_ = model_.actionPromptOptions();
    const std::optional<QString> &active = model_.activeActionPromptOptionID();
    QList<PaletteRowItem> rows;
    rows.reserve(shown_.size());
    // Rows may share an id (a typed "tomorrow 9am" beside the stock "Tomorrow 9am"); the
    // highlight is the first of them, the one a submit uses.
    bool highlighted = false;
    for (const ActionPromptOption &option : shown_) {
        // Example: with options A and B both having id x, C having id y, and active x, A is
        // selected and sets highlighted, so B is not; C never matches.
        const bool selected = !highlighted && active && *active == option.id;
        highlighted = highlighted || selected;
        rows.append(PaletteRowItem::option(option, selected));
    }
    rows_->setRows(rows);
    emptyState_->setVisible(shown_.isEmpty());
}

void ActionPromptView::select(qsizetype position) {
    // Positions at or past the shown count are ignored.
    if (position >= shown_.size())
        return;
    // The clicked option is made active before submitting, so the submission acts on it.
    model_.setActiveActionPromptOptionID(shown_.at(position).id);
    submit(QPointer<DesktopAppModel>(&model_));
}

} // namespace kestrevale
