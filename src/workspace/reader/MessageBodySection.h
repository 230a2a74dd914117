#pragma once

#include "model/ThreadMessage.h"
#include "rendering/RenderedMessageBody.h"
#include "workspace/reader/MessageLinks.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kestrevale {

class AppSymbolView;
class AppText;
class DesktopAppModel;
class MessageTextColumn;
class MessageTextView;
class PlainButton;

// The body of one message in the reader: the "Load image(s)" button while remote images are held
// back, the authored text, the signature and the quoted history behind a toggle. It shows text
// at once from a local first rendering that never touches the network, then asks the model for
// the full rendering and swaps it in; a rendering that arrives after the message changed or the
// section went away writes nothing. A long body is read on the worker pool even for its first
// rendering: until that arrives the section shows one quiet line instead of the text.
class MessageBodySection final : public QWidget {
    Q_OBJECT

public:
    MessageBodySection(DesktopAppModel &model, const ThreadMessage &message, bool expanded,
                       MessageLinkOpener openLink, QWidget *parent = nullptr);
    ~MessageBodySection() override;

    static constexpr int maximumWidth = 640;

    // A new version of the message (same identifier); the full rendering is redone only when its
    // identity changes.
    void setMessage(const ThreadMessage &message);
    // Shows another message (a row of the reader filled again): renderings of the one before,
    // even those still on their way, are dropped.
    void showMessage(const ThreadMessage &message, bool expanded);
    const ThreadMessage &message() const { return message_; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }

    // "<id>:remote|blocked:<HTML length in characters>:<attachment count>".
    static QString renderTaskID(const ThreadMessage &message, bool remoteImagesAllowed);
    // The body shown now: the full rendering once it arrived, else the first rendering; an empty
    // body while a long body's first rendering is still being made.
    const RenderedMessageBody &displayedBody() const;
    bool hasFullRendering() const { return renderedBody_.has_value(); }
    // Whether a long part of the shown body is still being written into its view.
    bool isWritingText() const;
    // Whether the section shows its quiet line because no rendering of the body is ready yet.
    bool isWaitingForBody() const;
    AppText *waitingLine() const { return waiting_; }

    PlainButton *loadImagesButton() const { return loadImages_; }
    // The first (for all but very long texts the only) view of each part of the body.
    MessageTextView *authoredView() const;
    MessageTextView *signatureView() const;
    QWidget *quotedHistoryToggle() const { return toggle_; }
    MessageTextView *quotedHistoryView() const;
    MessageTextColumn *authoredText() const { return authored_; }
    MessageTextColumn *signatureText() const { return signature_; }
    MessageTextColumn *quotedHistoryText() const { return quoted_; }
    QWidget *quotedHistoryBlock() const { return quotedBlock_; }

    // The first rendering: the message's HTML with only embedded images kept, split into its parts.
    static RenderedMessageBody firstRendering(const ThreadMessage &message,
                                              bool remoteImagesAllowed);
    // Whether the first rendering of the message is made on the worker pool rather than at once.
    static bool readsOffTheWindowThread(const ThreadMessage &message);
    // How many bodies the section counted in characters, each read whole on the window's thread,
    // to tell whether its render task's identity changed.
    qint64 bodyLengthsCounted() const { return bodyLengthsCounted_; }

signals:
    void toggleRequested(const QString &messageID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The render task's identity in parts. The length part is counted only when two versions'
    // HTML texts differ: a body shared with the version shown before has the same length, and
    // counting reads the whole body, which the turn that opens a message must not.
    struct RenderIdentity {
        QString messageID;
        bool remoteImagesAllowed = false;
        QString html;
        qsizetype attachmentCount = 0;

        static RenderIdentity of(const ThreadMessage &message, bool remoteImagesAllowed);
        // "id:remote|blocked:characters:attachments"; counts the whole body.
        QString text() const;
    };
    RenderIdentity renderIdentity() const;
    bool sameRenderTask(const RenderIdentity &left, const RenderIdentity &right);

    bool remoteImagesAllowed() const;
    void identityMayHaveChanged();
    void startRender();
    QCoro::Task<> render(quint64 run, ThreadMessage message);
    // Makes the first rendering for the current message and permission unless it exists or is on
    // its way.
    void prepareFirstRendering();
    QCoro::Task<> makeFirstRendering(quint64 run, ThreadMessage message, bool remoteImagesAllowed);
    void loadImages();
    void refresh();
    void refreshToggle();

    DesktopAppModel &model_;
    ThreadMessage message_;
    bool expanded_;
    MessageLinkOpener openLink_;
    std::optional<RenderedMessageBody> renderedBody_;
    // The first rendering of `message_` with remote images allowed or not.
    std::optional<RenderedMessageBody> firstRendering_;
    bool firstRenderingAllowed_ = false;
    // The first rendering being made on the pool, for this permission; only the latest run may
    // write its result.
    std::optional<bool> firstRenderingPendingAllowed_;
    quint64 firstRenderingRun_ = 0;
    RenderIdentity renderIdentity_;
    qint64 bodyLengthsCounted_ = 0;
    quint64 renderRun_ = 0;
    bool started_ = false;
    std::optional<RenderedMessageBody> shownBody_;
    // Counts the changes of what shows, so a worker's look at it can tell it went stale.
    quint64 shownBodyChanges_ = 0;
    // What is displayed while no rendering is ready.
    RenderedMessageBody noBody_;

    QVBoxLayout *stack_;
    AppText *waiting_;
    PlainButton *loadImages_;
    MessageTextColumn *authored_;
    MessageTextColumn *signature_;
    QWidget *toggle_;
    AppSymbolView *chevron_;
    AppText *toggleLabel_;
    QWidget *quotedBlock_;
    MessageTextColumn *quoted_;
};

} // namespace kestrevale
