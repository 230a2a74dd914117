/*
 * Provides ComposerPlaceholder, which binds three text inputs to the model's composer draft,
 * ContextRailPlaceholder, which shows the selected thread's subject and account address, and
 * WorkspaceViewFactories::standard, which gives the workspace one factory per pane. The composer
 * reads the draft through each input's getter and writes by copying the draft, changing one field
 * and passing it back to editComposerDraft; composerDraftChanged then refreshes all three inputs.
 * The factories' lambdas capture the model by reference, so the model must outlive the widgets
 * they build.
 */
#include "workspace/WorkspacePlaceholders.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "design/WindowFocusCoordinator.h"
#include "workspace/DeferredSync.h"
#include "workspace/ThreadDetailView.h"
#include "workspace/ThreadListEmptyState.h"
#include "workspace/ThreadListPane.h"

#include <QVBoxLayout>

namespace kestrevale {

namespace {

QVBoxLayout *column(QWidget *widget, const QMargins &margins, int spacing) {
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// Starts empty; callers set the text later, and anything too long is cut at its end.
AppText *elidingText(const QFont &font, const DynamicColor &color) {
    auto *text = new AppText({}, font, color);
    text->setElidesAtTail(true);
    return text;
}

// Compares first, so showing the same context again leaves both texts untouched.
void setTextIfChanged(AppText *text, const QString &value) {
    if (text->text() != value)
        text->setText(value);
}

} // namespace

ComposerPlaceholder::ComposerPlaceholder(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), recipients_(new FocusableTextField),
      subject_(new FocusableTextField), body_(new FocusableTextEditor) {
    setObjectName(QStringLiteral("inbox.composer.placeholder"));
    auto *layout = column(this, QMargins(), 10);
    layout->addWidget(new AppSectionLabel(QStringLiteral("Draft")));
    // Each edit goes back into the model's draft, as the composer's own fields will.
    const auto edit = [this](auto change) {
        return [this, change](const QString &text) {
            if (!model_.composerDraft())
                return;
            Draft draft = *model_.composerDraft();
            change(draft, text);
            model_.editComposerDraft(std::move(draft));
        };
    };
    recipients_->setObjectName(QStringLiteral("inbox.composer.recipients"));
    recipients_->setPlaceholder(QStringLiteral("To"));
    // The getter joins the recipients with ", " and the setter splits on commas, trims and drops
    // empty parts, so "a@x, , b@y" is stored as two addresses and reads back as "a@x, b@y".
    recipients_->setTextBinding(
        {[this] {
             return model_.composerDraft() ? model_.composerDraft()->to.join(QStringLiteral(", "))
                                           : QString();
         },
         edit([](Draft &draft, const QString &text) {
             draft.to.clear();
             for (const QString &part : text.split(QLatin1Char(',')))
                 if (!part.trimmed().isEmpty())
                     draft.to.append(part.trimmed());
         })});
    recipients_->setFocusTarget(DesktopFocusTarget::composerRecipients);
    subject_->setObjectName(QStringLiteral("inbox.composer.subject"));
    subject_->setPlaceholder(QStringLiteral("Subject"));
    subject_->setTextBinding(
        {[this] { return model_.composerDraft() ? model_.composerDraft()->subject : QString(); },
         edit([](Draft &draft, const QString &text) { draft.subject = text; })});
    subject_->setFocusTarget(DesktopFocusTarget::composerSubject);
    body_->setObjectName(QStringLiteral("inbox.composer.body"));
    body_->setTextBinding(
        {[this] {
             return model_.composerDraft() ? model_.composerDraft()->plainTextBody : QString();
         },
         edit([](Draft &draft, const QString &text) {
             // Both bodies are kept in step: the HTML one is the escaped text with newlines as
             // line breaks, so "a<b" then a newline then "c" becomes "a&lt;b<br>c".
             draft.plainTextBody = text;
             draft.htmlBody =
                 text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
         })});
    body_->setFocusTarget(DesktopFocusTarget::composerBody);
    body_->setPlaceholderText(QStringLiteral("Message"));
    body_->setMinimumHeight(160);
    for (auto *input : {static_cast<QWidget *>(recipients_), static_cast<QWidget *>(subject_)})
        layout->addWidget(input);
    layout->addWidget(body_);
    // All three inputs share the model's focus coordinator, so each reports to the one the window
    // uses.
    recipients_->setFocusCoordinator(&model.focusCoordinator());
    subject_->setFocusCoordinator(&model.focusCoordinator());
    body_->setFocusCoordinator(&model.focusCoordinator());
    // Every draft change refreshes all three inputs from the model; the call below loads the draft
    // present at construction.
    connect(&model, &DesktopAppModel::composerDraftChanged, this, &ComposerPlaceholder::refresh);
    refresh();
}

void ComposerPlaceholder::refresh() {
    recipients_->refresh();
    subject_->refresh();
    body_->refresh();
}

ContextRailPlaceholder::ContextRailPlaceholder(QWidget *parent)
    : ContextRailSlot(parent),
      title_(elidingText(systemFont(15, QFont::DemiBold), AppPalette::primaryText())),
      detail_(elidingText(systemFont(12), AppPalette::secondaryText())) {
    setObjectName(QStringLiteral("inbox.contextRail.placeholder"));
    auto *layout = column(this, QMargins(20, 62, 20, 20), 8);
    layout->addWidget(new AppSectionLabel(QStringLiteral("Context")));
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addStretch(1);
    // Starts in the empty state, with the "No conversation selected" title and no detail line.
    showContext(std::nullopt);
}

void ContextRailPlaceholder::showContext(const std::optional<ThreadContextInputs> &context) {
    // The context is kept even when it is none, so the stored value always matches the texts.
    context_ = context;
    if (!context) {
        setTextIfChanged(title_, QStringLiteral("No conversation selected"));
        setTextIfChanged(detail_, QString());
        return;
    }
    setTextIfChanged(title_, context->thread.subject);
    // A context without an account falls back to "Mailbox" as its detail.
    setTextIfChanged(detail_,
                     context->account ? context->account->emailAddress : QStringLiteral("Mailbox"));
}

WorkspaceViewFactories WorkspaceViewFactories::standard() {
    WorkspaceViewFactories views;
    views.threadList = [](DesktopAppModel &model) -> QWidget * {
        auto *pane = new ThreadListPane(model);
        // The pane gets its reply and snooze handlers here, each opening the matching model flow.
        pane->setOnReply([&model] { model.openReply(); });
        pane->setOnSnooze([&model] { model.openActionPrompt(ActionPromptKind::snooze); });
        return pane;
    };
    views.reader = [](DesktopAppModel &model) -> QWidget * {
        return new ThreadDetailView(model, [&model] { model.returnToInbox(); });
    };
    views.readerEmptyState = [](DesktopAppModel &model) -> QWidget * {
        // The same texts as the list's, following the search.
        auto *state = new ThreadListEmptyState;
        state->setSearchQuery(model.searchQuery());
        // The empty state is the connection's context object, so the connection ends when the
        // widget is destroyed.
        QObject::connect(&model, &DesktopAppModel::searchQueryChanged, state,
                         [state, &model] { state->setSearchQuery(model.searchQuery()); });
        return state;
    };
    views.composer = [](DesktopAppModel &model) -> QWidget * {
        return new ComposerPlaceholder(model);
    };
    // The context rail does not use the model; its content arrives later through showContext.
    views.contextRail = [](DesktopAppModel &) -> ContextRailSlot * {
        return new ContextRailPlaceholder;
    };
    return views;
}

} // namespace kestrevale
