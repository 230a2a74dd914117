#include "workspace/composer/ComposerView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppChromeDivider.h"
#include "design/AppChromePane.h"
#include "design/AppFonts.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "design/KeyboardOwner.h"
#include "workspace/composer/ComposerFieldRow.h"
#include "workspace/composer/ComposerHeaderView.h"
#include "workspace/composer/ScheduledDraftBanner.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

constexpr int bodyHorizontalPadding = 20;
constexpr int bodyVerticalPadding = 18;

// What the user counts as characters: "é" typed as e and a combining accent is one.
qsizetype perceivedLength(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

class ComposerView::EditScope {
public:
    explicit EditScope(ComposerView &view) : view_(view) { ++view_.editDepth_; }
    ~EditScope() {
        if (--view_.editDepth_ == 0 && view_.syncPending_) {
            view_.syncPending_ = false;
            view_.syncFromDraft();
        }
    }
    EditScope(const EditScope &) = delete;
    EditScope &operator=(const EditScope &) = delete;

private:
    ComposerView &view_;
};

ComposerView::ComposerView(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), pane_(nullptr), header_(nullptr), recipientsRow_(nullptr),
      subjectRow_(nullptr), banner_(nullptr), body_(new FocusableTextEditor) {
    const Draft blank;
    auto cancel = [this] { model_.handleEscape(); };
    WindowFocusCoordinator *coordinator = &model_.focusCoordinator();
    KeyboardOwner::markTransient(*this);
    // Its buttons count as being in the draft, as its fields do: when the composer closes
    // under them, the keyboard is handed on.
    WindowFocusCoordinator::markZone(*this, FocusedZone::composerBody);

    header_ = new ComposerHeaderView(model_, model_.composerDraft().value_or(blank));
    recipientsRow_ = new ComposerFieldRow(
        QStringLiteral("To"), QStringLiteral("name@company.com"),
        TextBinding{[this] { return recipientsText_; },
                    [this](const QString &text) { setRecipientsText(text); }},
        ComposerField::recipients, QStringLiteral("composer.recipients"), coordinator, cancel);
    subjectRow_ = new ComposerFieldRow(
        QStringLiteral("Subject"), QStringLiteral("What needs to happen?"),
        TextBinding{[this] { return subjectText_; },
                    [this](const QString &text) { setSubjectText(text); }},
        ComposerField::subject, QStringLiteral("composer.subject"), coordinator, cancel);
    banner_ = new ScheduledDraftBanner(QString(), [this] { clearSchedule(); });
    banner_->hide();

    body_->setFont(systemFont(15, QFont::Normal));
    body_->setObjectName(QStringLiteral("composer.body"));
    body_->setAccessibleName(QStringLiteral("Message"));
    body_->setFocusCoordinator(coordinator);
    body_->setFocusTarget(DesktopFocusTarget::composerBody);
    body_->setOnCancel(cancel);
    body_->setTextBinding(TextBinding{[this] { return bodyText_; },
                                      [this](const QString &text) { setBodyText(text); }});
    connect(body_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, &ComposerView::fitBodyToText);

    auto *fields = new QWidget;
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(22, 0, 22, 0);
    fieldColumn->setSpacing(0);
    fieldColumn->addWidget(recipientsRow_);
    fieldColumn->addWidget(subjectRow_);
    fieldColumn->addWidget(banner_);

    auto *rule = new QWidget;
    auto *ruleColumn = new QVBoxLayout(rule);
    ruleColumn->setContentsMargins(0, 6, 0, 0);
    ruleColumn->addWidget(new AppChromeDivider(Qt::Horizontal));

    // Its height comes from the editor's (see fitBodyToText()): a minimum set here would cap
    // what the editor asks for as it grows.
    auto *bodyArea = new QWidget;
    auto *bodyColumn = new QVBoxLayout(bodyArea);
    bodyColumn->setContentsMargins(bodyHorizontalPadding, bodyVerticalPadding,
                                   bodyHorizontalPadding, bodyVerticalPadding);
    bodyColumn->addWidget(body_);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(fields);
    column->addWidget(rule);
    column->addWidget(bodyArea, 1);

    pane_ = new AppChromePane(content);
    pane_->setObjectName(QStringLiteral("composer.root"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane_);

    connect(&model_, &DesktopAppModel::composerDraftChanged, this, &ComposerView::draftChanged);
    connect(&model_, &DesktopAppModel::activeFocusTargetChanged, this,
            &ComposerView::focusTargetChanged);
    connect(&model_, &DesktopAppModel::composerSendingChanged, this, &ComposerView::showSending);
    focusTarget_ = model_.activeFocusTarget();
    focusTargetChanged();
    showDraft();
    showSending();
    syncFromDraft();
    fitBodyToText();
}

ComposerView::~ComposerView() {
    // The inputs go with the view and hand their focus back as they go; the model's answer
    // must not reach a view that is half torn down.
    disconnect(&model_, nullptr, this, nullptr);
}

void ComposerView::syncFromDraft() {
    const std::optional<Draft> &draft = model_.composerDraft();
    if (!draft)
        return;
    // A step that rewrites the draft (recipients not yet in their parsed form) brings one more
    // sync once this one is done; copies, since the draft may be replaced meanwhile.
    const EditScope scope(*this);
    const QString recipients = composerRecipientsText(draft->to);
    const QString subject = draft->subject;
    const QString body = draft->plainTextBody;
    // The recipients are written out anew only when they changed (typed here, or replaced by
    // the model): a change to another part of the draft, such as a rewrite's answer, never trims
    // the address being typed.
    if (draft->to != shownRecipients_ || draft->id != caretPlacedFor_) {
        shownRecipients_ = draft->to;
        setRecipientsText(recipients);
    }
    setSubjectText(subject);
    setBodyText(body);
    if (draft->id != caretPlacedFor_) {
        caretPlacedFor_ = draft->id;
        placeCaret(draft->selectionStart, draft->selectionEnd);
    }
}

void ComposerView::placeCaret(std::optional<qint64> selectionStart,
                              std::optional<qint64> selectionEnd) {
    // A draft opened (or reopened) continues where the user left it: its stored selection, else
    // the end of its text, so what is typed next follows what is there.
    const qint64 length = body_->document()->characterCount() - 1;
    QTextCursor cursor = body_->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (selectionStart && selectionEnd) {
        cursor.setPosition(int(std::clamp<qint64>(*selectionStart, 0, length)));
        cursor.setPosition(int(std::clamp<qint64>(*selectionEnd, 0, length)),
                           QTextCursor::KeepAnchor);
    }
    body_->setTextCursor(cursor);
}

void ComposerView::setRecipientsText(const QString &text) {
    if (recipientsText_ == text)
        return;
    recipientsText_ = text;
    recipientsRow_->refresh();
    recipientsEdited();
}

void ComposerView::setSubjectText(const QString &text) {
    if (subjectText_ == text)
        return;
    subjectText_ = text;
    subjectRow_->refresh();
    subjectEdited();
}

void ComposerView::setBodyText(const QString &text) {
    if (bodyText_ == text)
        return;
    bodyText_ = text;
    body_->refresh();
    bodyEdited();
}

void ComposerView::recipientsEdited() {
    const std::optional<Draft> &draft = model_.composerDraft();
    if (!draft)
        return;
    QStringList parsed = composerRecipients(recipientsText_);
    if (draft->to == parsed)
        return;
    writeDraft([&](Draft &changed) { changed.to = std::move(parsed); });
}

void ComposerView::subjectEdited() {
    const std::optional<Draft> &draft = model_.composerDraft();
    if (!draft || draft->subject == subjectText_)
        return;
    writeDraft([&](Draft &changed) { changed.subject = subjectText_; });
}

void ComposerView::bodyEdited() {
    const std::optional<Draft> &draft = model_.composerDraft();
    if (!draft || draft->plainTextBody == bodyText_)
        return;
    const EditScope scope(*this);
    const QString text = bodyText_;
    if (model_.environment().uiTestMode) {
        model_.recordAutomationEvent(QStringLiteral("view:composerBody:length=") +
                                     QString::number(perceivedLength(text)));
    }
    clearSelection();
    writeDraft([&](Draft &changed) {
        changed.htmlBody = composerHtmlBody(text);
        changed.plainTextBody = text;
        changed.selectionStart.reset();
        changed.selectionEnd.reset();
    });
}

void ComposerView::clearSchedule() {
    writeDraft([](Draft &changed) { changed.scheduledFor.reset(); });
}

void ComposerView::writeDraft(const std::function<void(Draft &)> &change) {
    if (!model_.composerDraft())
        return;
    const EditScope scope(*this);
    Draft draft = *model_.composerDraft();
    change(draft);
    model_.editComposerDraft(std::move(draft));
}

void ComposerView::clearSelection() {
    model_.updateComposerDraft(std::nullopt, std::nullopt, QString());
}

void ComposerView::draftChanged() {
    showDraft();
    if (editDepth_ > 0) {
        syncPending_ = true;
        return;
    }
    syncFromDraft();
}

void ComposerView::showDraft() {
    const std::optional<Draft> &draft = model_.composerDraft();
    if (!draft) {
        // The composer is closing while it holds the keyboard. The view around it takes it down
        // on the next turn, and the window's keyboard owner then hands the keyboard straight to
        // where it goes (the list the model asks for, or the reader the reply was opened from).
        // Hidden at once, its field would first lose the keyboard to whatever comes next in
        // the window, with nothing yet there to take it.
        if (QWidget *const held = window()->focusWidget(); held && pane_->isAncestorOf(held)) {
            QTimer::singleShot(0, this, [this] {
                if (!model_.composerDraft())
                    pane_->hide();
            });
            return;
        }
    }
    pane_->setVisible(draft.has_value());
    if (!draft)
        return;
    header_->setDraft(*draft);
    if (draft->scheduledFor)
        banner_->setScheduledFor(*draft->scheduledFor);
    banner_->setVisible(draft->scheduledFor.has_value());
}

void ComposerView::showSending() {
    // The fields stay where they are, with the keyboard in whichever had it: a refused send hands
    // them back as they were.
    const bool sending = model_.composerSending();
    recipientsRow_->textField()->setLocked(sending);
    subjectRow_->textField()->setLocked(sending);
    body_->setLocked(sending);
    header_->setSending(sending);
}

void ComposerView::focusTargetChanged() {
    const std::optional<DesktopFocusTarget> previous = focusTarget_;
    focusTarget_ = model_.activeFocusTarget();
    recipientsRow_->setFocused(focusTarget_ == DesktopFocusTarget::composerRecipients);
    subjectRow_->setFocused(focusTarget_ == DesktopFocusTarget::composerSubject);
    if (previous == DesktopFocusTarget::composerBody &&
        focusTarget_ != DesktopFocusTarget::composerBody)
        clearSelection();
}

void ComposerView::fitBodyToText() {
    // The editor grows with its text rather than scrolling inside the composer: the column
    // around the composer scrolls.
    const QFontMetrics metrics(body_->font());
    const int lines = std::max(1, body_->document()->lineCount());
    const int textHeight = lines * metrics.lineSpacing() + metrics.descent();
    body_->setMinimumHeight(std::max(bodyMinimumHeight - 2 * bodyVerticalPadding, textHeight));
}

} // namespace kestrevale
