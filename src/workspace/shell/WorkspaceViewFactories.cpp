/*
 * Builds the standard set of view makers that the workspace shell calls. Each lambda creates a
 * new, parentless widget bound to the model it is given, and hands it to the caller. Where a
 * widget needs to, a model action or signal is wired into it before it is returned.
 */
#include "workspace/shell/WorkspaceViewFactories.h"

#include "app_model/DesktopAppModel.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/context/ThreadContextRailView.h"
#include "workspace/list/ThreadListEmptyState.h"
#include "workspace/list/ThreadListPane.h"
#include "workspace/reader/ThreadDetailView.h"
#include "workspace/shell/WorkspaceStatusLine.h"

namespace kestrevale {

WorkspaceViewFactories WorkspaceViewFactories::standard() {
    WorkspaceViewFactories views;
    views.threadList = [](DesktopAppModel &model) -> QWidget * {
        auto *pane = new ThreadListPane(model);
        // Both callbacks capture the model by reference, so the pane must not outlive the model it
        // was made for.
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
        // The state widget is the connection's context, so the connection drops when the state is
        // destroyed; without it, the empty state would keep the query it was made with.
        QObject::connect(&model, &DesktopAppModel::searchQueryChanged, state,
                         [state, &model] { state->setSearchQuery(model.searchQuery()); });
        return state;
    };
    views.composer = [](DesktopAppModel &model) -> QWidget * { return new ComposerView(model); };
    // The model is ignored here; the rail gets its content later through showContext.
    views.contextRail = [](DesktopAppModel &) -> ContextRailSlot * {
        return new ThreadContextRailView;
    };
    views.statusLine = [](DesktopAppModel &model) -> QWidget * {
        return new WorkspaceStatusLine(model);
    };
    return views;
}

} // namespace kestrevale
