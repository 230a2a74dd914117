#pragma once

#include "model/WorkspaceEnumerations.h"
#include "workspace/composer/ComposerHtmlBody.h"
#include "workspace/composer/ComposerRecipients.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevale {

class AppChromePane;
class ComposerFieldRow;
class ComposerHeaderView;
class DesktopAppModel;
class FocusableTextEditor;
class ScheduledDraftBanner;
struct Draft;

// The editor of the draft the model holds open: a new message on its own or a reply or forward
// under the reader. It keeps the three texts of its inputs and brings them in step with the draft
// after every change of it, touching a text only when it differs, so typing never loses its caret
// and an edit written back never comes round again. Every accepted edit goes through the model,
// which shows it, keeps it in the draft list and, signed in, saves it; the saves of one draft are
// the model's to order. While no draft is open it shows nothing.
class ComposerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int bodyMinimumHeight = 360;

    explicit ComposerView(DesktopAppModel &model, QWidget *parent = nullptr);
    ~ComposerView() override;

    // Copies the draft into the three texts, each only when it differs.
    void syncFromDraft();
    static QStringList recipients(const QString &text) { return composerRecipients(text); }
    static QString htmlBody(const QString &plainText) { return composerHtmlBody(plainText); }
    // "Send now instead": the draft loses its time; nothing is sent or called off.
    void clearSchedule();

    const QString &recipientsText() const { return recipientsText_; }
    const QString &subjectText() const { return subjectText_; }
    const QString &bodyText() const { return bodyText_; }

    AppChromePane *pane() const { return pane_; }
    ComposerHeaderView *header() const { return header_; }
    ComposerFieldRow *recipientsRow() const { return recipientsRow_; }
    ComposerFieldRow *subjectRow() const { return subjectRow_; }
    ScheduledDraftBanner *banner() const { return banner_; }
    FocusableTextEditor *bodyEditor() const { return body_; }

private:
    // Edits made while one is alive are written as one: the draft changes they cause are taken
    // up once, when the outermost ends, and not between the writes of one edit.
    class EditScope;

    void setRecipientsText(const QString &text);
    void setSubjectText(const QString &text);
    void setBodyText(const QString &text);
    void recipientsEdited();
    void subjectEdited();
    void bodyEdited();
    void writeDraft(const std::function<void(Draft &)> &change);
    void clearSelection();
    void draftChanged();
    void focusTargetChanged();
    void showDraft();
    // From Send until its answer the fields take no typing and the header says it is sending.
    void showSending();
    void fitBodyToText();
    void placeCaret(std::optional<qint64> selectionStart, std::optional<qint64> selectionEnd);

    DesktopAppModel &model_;
    QString recipientsText_;
    // The draft's recipients when the field was last written from them.
    QStringList shownRecipients_;
    QString subjectText_;
    QString bodyText_;

    AppChromePane *pane_;
    ComposerHeaderView *header_;
    ComposerFieldRow *recipientsRow_;
    ComposerFieldRow *subjectRow_;
    ScheduledDraftBanner *banner_;
    FocusableTextEditor *body_;

    int editDepth_ = 0;
    bool syncPending_ = false;
    std::optional<DesktopFocusTarget> focusTarget_;
    // The draft whose caret was placed: a draft is placed once, when it comes on screen.
    std::optional<QString> caretPlacedFor_;
};

} // namespace kestrevale
