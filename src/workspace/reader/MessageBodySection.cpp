/*
 * Shows one message's body in the reader: a loading line, a Load images button, the authored text,
 * a dimmed signature and a collapsible quoted history. Text arrives in two stages. A placeholder
 * first rendering is made at once, on a worker for long bodies, and the full rendering is awaited
 * from the model once the section is shown; displayedBody prefers the full one. Run counters make
 * coroutine results that arrive after their message, permission or render was superseded get
 * dropped. RenderIdentity decides whether a model change needs a new render. refresh pushes only
 * changed parts into the columns.
 */
#include "workspace/reader/MessageBodySection.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "model/AutomationIdentifiers.h"
#include "rendering/MessageBodyRenderService.h"
#include "rendering/MessageBodyWorker.h"
#include "rendering/QuotedHistoryDetector.h"
#include "workspace/common/ColorRule.h"
#include "workspace/common/PlainButton.h"
#include "workspace/reader/MessageTextColumn.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/QuotedHistoryToggle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// `body`, each of whose parts that reads as the shown body's takes the shown part's data. Run on
// a worker for a long body: showing it then compares nothing of the body's length on the window's
// thread, where two equal parts that share their data compare at once.
RenderedMessageBody sharingShownParts(RenderedMessageBody body,
                                      const std::optional<RenderedMessageBody> &shown) {
    // With nothing shown there is nothing to share, so the body is returned as it came.
    if (!shown)
        return body;
    // Each part is compared and taken over separately, so an edited signature still lets an equal
    // authored text share.
    if (body.authored == shown->authored)
        body.authored = shown->authored;
    if (body.quotedHistory == shown->quotedHistory)
        body.quotedHistory = shown->quotedHistory;
    if (body.signature == shown->signature)
        body.signature = shown->signature;
    return body;
}

qsizetype characterCount(const QString &text) {
    // Text of ASCII only has one character per unit but for CR LF pairs, and is counted without
    // the boundary finder, which takes a good part of a frame per megabyte.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.size() - text.count(QLatin1String("\r\n"));
    // Otherwise each grapheme boundary after the start is counted, so a letter built from two code
    // points counts once, and empty text counts 0.
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The widget owns each new effect, and setting it replaces any effect installed earlier.
void setOpacity(QWidget *widget, qreal opacity) {
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

} // namespace

MessageBodySection::MessageBodySection(DesktopAppModel &model, const ThreadMessage &message,
                                       bool expanded, MessageLinkOpener openLink, QWidget *parent)
    : QWidget(parent), model_(model), message_(message), expanded_(expanded),
      openLink_(std::move(openLink)), stack_(new QVBoxLayout(this)),
      waiting_(new AppText(QStringLiteral("Loading message\u2026"), systemFont(13),
                           AppPalette::secondaryText(), this)),
      loadImages_(new PlainButton(QStringLiteral("Load images"), systemFont(12, QFont::DemiBold),
                                  {AppPalette::accent(), AppPalette::accent()}, this)),
      authored_(new MessageTextColumn(readerMessageAutomationID(message.id), openLink_, this)),
      signature_(new MessageTextColumn(std::nullopt, openLink_, this)),
      toggle_(new QuotedHistoryToggle(QString(), this)), quotedBlock_(new QWidget(this)),
      quoted_(new MessageTextColumn(readerQuotedHistoryAutomationID(message.id), openLink_,
                                    quotedBlock_)) {
    setMaximumWidth(maximumWidth);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(10);

    waiting_->setObjectName(QStringLiteral("inbox.reader.message.loading"));
    stack_->addWidget(waiting_);

    loadImages_->setAccessibleName(QStringLiteral("Load remote images"));
    connect(loadImages_, &QAbstractButton::clicked, this, &MessageBodySection::loadImages);
    stack_->addWidget(loadImages_, 0, Qt::AlignLeft);

    stack_->addWidget(authored_);
    // The signature at 72% opacity and the quoted history at 80% recede behind the authored text.
    setOpacity(signature_, 0.72);
    stack_->addWidget(signature_);

    auto *toggle = static_cast<QuotedHistoryToggle *>(toggle_);
    toggle->setObjectName(readerQuotedHistoryToggleAutomationID(message.id));
    // The click only reports the message id; the section does not flip itself. The new state comes
    // back through setExpanded or showMessage.
    connect(toggle, &QAbstractButton::clicked, this, [this] { emit toggleRequested(message_.id); });
    stack_->addWidget(toggle_, 0, Qt::AlignLeft);

    auto *block = new QHBoxLayout(quotedBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(12);
    block->addWidget(
        new ColorRule(Qt::Vertical, 2, AppPalette::hairline().withOpacity(0.65), quotedBlock_));
    setOpacity(quoted_, 0.8);
    block->addWidget(quoted_, 1);
    stack_->addWidget(quotedBlock_);

    // A permission change for any message lands here, and identityMayHaveChanged filters out those
    // that leave this message's render unchanged.
    connect(&model_, &DesktopAppModel::remoteImagesEnabledMessageIDsChanged, this,
            &MessageBodySection::identityMayHaveChanged);
    // The identity is recorded before the first refresh so that later signals compare against it.
    renderIdentity_ = renderIdentity();
    refresh();
}

MessageBodySection::~MessageBodySection() = default;

MessageTextView *MessageBodySection::authoredView() const {
    return authored_->firstPart();
}

MessageTextView *MessageBodySection::signatureView() const {
    return signature_->firstPart();
}

MessageTextView *MessageBodySection::quotedHistoryView() const {
    return quoted_->firstPart();
}

// The text key is the id, "remote" or "blocked", the HTML's character count and the attachment
// count, joined with ':'. For example, a blocked message m1 with 1200 characters and 2 attachments
// gives m1:blocked:1200:2.
QString MessageBodySection::renderTaskID(const ThreadMessage &message, bool remoteImagesAllowed) {
    return RenderIdentity::of(message, remoteImagesAllowed).text();
}

MessageBodySection::RenderIdentity
MessageBodySection::RenderIdentity::of(const ThreadMessage &message, bool remoteImagesAllowed) {
    return {message.id, remoteImagesAllowed, message.htmlBody, message.attachments.size()};
}

QString MessageBodySection::RenderIdentity::text() const {
    return QStringList{messageID,
                       remoteImagesAllowed ? QStringLiteral("remote") : QStringLiteral("blocked"),
                       QString::number(characterCount(html)), QString::number(attachmentCount)}
        .join(QLatin1Char(':'));
}

// The HTML is compared only by character count, as in text(), so two bodies with equal counts
// count as the same task.
bool MessageBodySection::sameRenderTask(const RenderIdentity &left, const RenderIdentity &right) {
    if (left.messageID != right.messageID ||
        left.remoteImagesAllowed != right.remoteImagesAllowed ||
        left.attachmentCount != right.attachmentCount)
        return false;
    // The same characters in memory are the same text, whatever its length.
    if (left.html.size() == right.html.size() && left.html.constData() == right.html.constData())
        return true;
    // Records two full-length counts, one for each side.
    bodyLengthsCounted_ += 2;
    return characterCount(left.html) == characterCount(right.html);
}

MessageBodySection::RenderIdentity MessageBodySection::renderIdentity() const {
    return RenderIdentity::of(message_, remoteImagesAllowed());
}

// The placeholder HTML is split into authored text, signature and quoted history by the detector,
// which also reads the plain text, and it keeps the placeholder's count of blocked images.
RenderedMessageBody MessageBodySection::firstRendering(const ThreadMessage &message,
                                                       bool remoteImagesAllowed) {
    const MessageBodyRenderService::RewrittenHtml placeholder =
        MessageBodyRenderService::placeholderRender(message, remoteImagesAllowed);
    return RenderedMessageBody::make(
        QuotedHistoryDetector::detect(placeholder.html, message.plainTextBody),
        placeholder.blockedRemoteImageCount);
}

// A body is long when its HTML and plain text together exceed the worker's threshold; its first
// rendering and part sharing are then done on a worker.
bool MessageBodySection::readsOffTheWindowThread(const ThreadMessage &message) {
    return message.htmlBody.size() + message.plainTextBody.size() >
           MessageBodyWorker::largeBodyLength;
}

const RenderedMessageBody &MessageBodySection::displayedBody() const {
    if (renderedBody_)
        return *renderedBody_;
    // A first rendering made before images were allowed still stands in while the new one is
    // made: its text is the same.
    if (firstRendering_)
        return *firstRendering_;
    return noBody_;
}

bool MessageBodySection::isWritingText() const {
    return authored_->isWriting() || signature_->isWriting() || quoted_->isWriting();
}

// The section waits only while neither rendering exists, which is when the loading line shows.
bool MessageBodySection::isWaitingForBody() const {
    return !renderedBody_ && !firstRendering_;
}

void MessageBodySection::prepareFirstRendering() {
    // Made once per version of the message and permission rather than on every refresh: the
    // split reads the whole body.
    const bool allowed = remoteImagesAllowed();
    // Returns early when the full rendering exists, or when a first rendering for the current
    // permission is already held.
    if (renderedBody_ || (firstRendering_ && firstRenderingAllowed_ == allowed))
        return;
    if (!readsOffTheWindowThread(message_)) {
        firstRendering_ = firstRendering(message_, allowed);
        firstRenderingAllowed_ = allowed;
        return;
    }
    // A worker already making one for this permission is not asked again. A different permission
    // starts a newer run, and the older result is then discarded.
    if (firstRenderingPendingAllowed_ == allowed)
        return;
    firstRenderingPendingAllowed_ = allowed;
    makeFirstRendering(++firstRenderingRun_, message_, allowed);
}

QCoro::Task<> MessageBodySection::makeFirstRendering(quint64 run, ThreadMessage message,
                                                     bool remoteImagesAllowed) {
    const QPointer<MessageBodySection> self(this);
    // Named rather than a temporary of the awaited expression: g++ 12 destroys such a temporary
    // twice when it owns anything.
    QCoro::Task<RenderedMessageBody> work = MessageBodyWorker::run(
        [message = std::move(message), remoteImagesAllowed, shown = shownBody_] {
            return sharingShownParts(firstRendering(message, remoteImagesAllowed), shown);
        });
    RenderedMessageBody body = co_await std::move(work);
    // A rendering of a message no longer shown, or of an older version of it, is dropped.
    if (!self || self->firstRenderingRun_ != run)
        co_return;
    // Stored with the permission it was made for. Clearing the pending mark lets a later
    // permission change start another one.
    self->firstRendering_ = std::move(body);
    self->firstRenderingAllowed_ = remoteImagesAllowed;
    self->firstRenderingPendingAllowed_.reset();
    self->refresh();
}

// The same id with new content discards the first rendering and any pending one and advances their
// run. The full rendering stays until identityMayHaveChanged decides whether a new render is
// needed.
void MessageBodySection::setMessage(const ThreadMessage &message) {
    if (message == message_)
        return;
    message_ = message;
    firstRendering_.reset();
    firstRenderingPendingAllowed_.reset();
    ++firstRenderingRun_;
    identityMayHaveChanged();
    refresh();
}

void MessageBodySection::showMessage(const ThreadMessage &message, bool expanded) {
    // The same id goes through setMessage and keeps the shown rendering. A different id drops both
    // renderings and advances both run counters, so results still in flight are ignored.
    if (message.id == message_.id) {
        setMessage(message);
        setExpanded(expanded);
        return;
    }
    message_ = message;
    expanded_ = expanded;
    renderedBody_.reset();
    firstRendering_.reset();
    firstRenderingPendingAllowed_.reset();
    ++firstRenderingRun_;
    ++renderRun_;
    renderIdentity_ = renderIdentity();
    // Automation names follow the new id; the signature column has none.
    authored_->firstPart()->setObjectName(readerMessageAutomationID(message_.id));
    quoted_->firstPart()->setObjectName(readerQuotedHistoryAutomationID(message_.id));
    toggle_->setObjectName(readerQuotedHistoryToggleAutomationID(message_.id));
    // The full rendering is asked for once the section shows.
    started_ = false;
    // A section that is already visible renders now, because no new show event will come. A hidden
    // one waits for showEvent.
    if (isVisible()) {
        started_ = true;
        startRender();
        return;
    }
    refresh();
}

void MessageBodySection::setExpanded(bool expanded) {
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    refreshToggle();
}

bool MessageBodySection::remoteImagesAllowed() const {
    return model_.remoteImagesEnabledMessageIDs().contains(message_.id);
}

void MessageBodySection::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // started_ stops a second show from starting another render.
    if (!started_) {
        started_ = true;
        startRender();
    }
}

// If the render task is the same, for example when another message's permission changed, the
// section only refreshes. Otherwise the new identity is stored; a started section renders again,
// and one not yet started refreshes and leaves the render to showEvent.
void MessageBodySection::identityMayHaveChanged() {
    RenderIdentity identity = renderIdentity();
    if (sameRenderTask(identity, renderIdentity_)) {
        refresh();
        return;
    }
    renderIdentity_ = std::move(identity);
    if (started_)
        startRender();
    else
        refresh();
}

void MessageBodySection::startRender() {
    // A newer run supersedes the one in flight: only the latest may write its result.
    const quint64 run = ++renderRun_;
    // The full rendering is dropped first, so until the new one lands refresh shows the first
    // rendering or the loading line.
    renderedBody_.reset();
    refresh();
    render(run, message_);
}

QCoro::Task<> MessageBodySection::render(quint64 run, ThreadMessage message) {
    const QPointer<MessageBodySection> self(this);
    // A result is dropped if the section was deleted while awaiting or if a newer run has begun.
    RenderedMessageBody body = co_await model_.renderedBody(message);
    if (!self || self->renderRun_ != run)
        co_return;
    // A long body's parts that read as the shown ones are found on a worker, not here. What
    // shows may change while the worker looks (the first rendering landing meanwhile): the parts
    // are then looked for again, against what shows now.
    while (readsOffTheWindowThread(message) && self->shownBody_) {
        const quint64 shownWhenAsked = self->shownBodyChanges_;
        QCoro::Task<RenderedMessageBody> sharing =
            MessageBodyWorker::run([body = std::move(body), shown = self->shownBody_]() mutable {
                return sharingShownParts(std::move(body), shown);
            });
        body = co_await std::move(sharing);
        if (!self || self->renderRun_ != run)
            co_return;
        // If the shown parts did not change while the worker looked, its sharing is current.
        // Otherwise the loop runs again against the newer shown body.
        if (self->shownBodyChanges_ == shownWhenAsked)
            break;
    }
    self->renderedBody_ = std::move(body);
    self->refresh();
}

void MessageBodySection::loadImages() {
    // Dropping the full rendering first makes refresh fall back to the first rendering until a
    // render that allows images completes.
    renderedBody_.reset();
    model_.allowRemoteImages(message_.id);
    refresh();
}

void MessageBodySection::refresh() {
    prepareFirstRendering();
    const bool waiting = isWaitingForBody();
    waiting_->setVisible(waiting);
    authored_->setVisible(!waiting);
    const RenderedMessageBody &body = displayedBody();
    // The button shows only while images are blocked for this message and the displayed body
    // reports at least one blocked image. Exactly one blocked image gives the singular title.
    loadImages_->setVisible(!remoteImagesAllowed() && body.blockedRemoteImageCount > 0);
    loadImages_->setTitle(body.blockedRemoteImageCount == 1 ? QStringLiteral("Load image")
                                                            : QStringLiteral("Load images"));
    loadImages_->setAccessibleName(QStringLiteral("Load remote images"));

    // Each part is pushed to its column only when it differs from what shows. Equal parts that
    // share data compare quickly, and unchanged columns keep their state.
    const bool authoredChanged = !shownBody_ || !(shownBody_->authored == body.authored);
    if (authoredChanged)
        authored_->setText(body.authored.attributedText);
    signature_->setVisible(body.signature.has_value());
    const bool signatureChanged =
        body.signature && (!shownBody_ || shownBody_->signature != body.signature);
    if (signatureChanged)
        signature_->setText(body.signature->attributedText);
    const bool quotedChanged =
        body.quotedHistory && (!shownBody_ || shownBody_->quotedHistory != body.quotedHistory);
    if (quotedChanged)
        quoted_->setText(body.quotedHistory->attributedText);
    // Any pushed change bumps shownBodyChanges_, which render checks to learn that its sharing was
    // done against an older shown body.
    if (authoredChanged || signatureChanged || quotedChanged)
        ++shownBodyChanges_;
    static_cast<QuotedHistoryToggle *>(toggle_)->setLabel(body.quotedHistoryLabel);
    // Recorded after the comparisons, so the next refresh compares against what the columns now
    // hold.
    shownBody_ = body;
    refreshToggle();
}

void MessageBodySection::refreshToggle() {
    // The toggle shows only when the shown body has quoted history, and the quoted block also
    // needs the section to be expanded.
    const bool hasHistory = shownBody_ && shownBody_->quotedHistory.has_value();
    toggle_->setVisible(hasHistory);
    static_cast<QuotedHistoryToggle *>(toggle_)->setExpanded(expanded_);
    quotedBlock_->setVisible(hasHistory && expanded_);
}

} // namespace kestrevale
