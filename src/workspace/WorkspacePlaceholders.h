#pragma once

// Stand-ins for the panes whose own views are still to come (the composer and the context rail).
// Each takes the place and the focus targets of the real one, so the layouts, their focus rules and
// their lifetimes work as they will.

#include "workspace/WorkspaceViewFactories.h"

class QLineEdit;

namespace kestrevale {

class AppText;
class DeferredSync;
class FocusableTextEditor;
class FocusableTextField;

// The draft's recipients, subject and body, written back to the model as they are edited.
class ComposerPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit ComposerPlaceholder(DesktopAppModel &model, QWidget *parent = nullptr);

    FocusableTextField *recipientsField() const { return recipients_; }
    FocusableTextField *subjectField() const { return subject_; }
    FocusableTextEditor *bodyEditor() const { return body_; }

private:
    void refresh();

    DesktopAppModel &model_;
    FocusableTextField *recipients_;
    FocusableTextField *subject_;
    FocusableTextEditor *body_;
};

// The context rail: the summarised thread's subject, or that nothing is selected.
class ContextRailPlaceholder final : public ContextRailSlot {
    Q_OBJECT
public:
    explicit ContextRailPlaceholder(QWidget *parent = nullptr);

    void showContext(const std::optional<ThreadContextInputs> &context) override;
    const std::optional<ThreadContextInputs> &context() const { return context_; }
    AppText *titleText() const { return title_; }

private:
    std::optional<ThreadContextInputs> context_;
    AppText *title_;
    AppText *detail_;
};

} // namespace kestrevale
