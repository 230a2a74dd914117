// Renders of where the user reads, in the demo workspace: the reader and its reply on a short
// thread, a scrolled reader under the title band in both appearances, and the context rail of an
// empty view. They are for looking at; the behaviour they show is asserted beside each feature.
#include "WorkspaceFixture.h"

#include "design/ColorScheme.h"
#include "model/SampleMailboxData.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"
#include "workspace/MainColumn.h"
#include "workspace/ReaderScroll.h"

#include <QScrollBar>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace {

class ReadingSurfaceRenders : public WorkspaceFixture {
protected:
    MainColumn &column() { return *shell->mainContent(); }
    void openThread(const QString &subject) {
        for (const ThreadSummary &thread : model().visibleThreads()) {
            if (thread.subject == subject) {
                model().setSelectedThread(thread.id);
                model().openSelectedThread();
                settle();
                return;
            }
        }
        FAIL() << "no demo thread " << subject.toStdString();
    }
    void renderBoth(const QString &name, const QSize &size) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            setPreferredColorScheme(&window, scheme);
            const QImage image = renderWidget(window, size, Qt::magenta);
            saveRender(image, name + (scheme == ColorScheme::dark ? QStringLiteral("-dark")
                                                                  : QStringLiteral("-light")));
        }
        setPreferredColorScheme(&window, std::nullopt);
    }
};

TEST_F(ReadingSurfaceRenders, ReaderAndReplyOnAShortThread) {
    show(QSize(1440, 900));
    openThread(QStringLiteral("Coffee next Thursday?"));
    model().openReply();
    settle();
    ASSERT_TRUE(column().readerScroll() && column().readerScroll()->composer());
    spinFor(400ms);
    renderBoth(QStringLiteral("reader-reply-short-thread"), QSize(1440, 900));
}

TEST_F(ReadingSurfaceRenders, ScrolledReaderUnderTheTitleBand) {
    show(QSize(1280, 720));
    openThread(demoMailboxData().threads.first().subject);
    // The reply under the conversation makes it longer than the window.
    model().openReply();
    settle();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 120; }));
    spinFor(400ms);
    scroll->verticalScrollBar()->setValue(120);
    settle();
    renderBoth(QStringLiteral("reader-scrolled"), QSize(1280, 720));
}

TEST_F(ReadingSurfaceRenders, ContextRailOfAnEmptyView) {
    show(QSize(1280, 800));
    model().updateSearchQuery(QStringLiteral("no such words anywhere"));
    ASSERT_TRUE(waitUntil([&] { return model().visibleThreads().isEmpty(); }));
    settle();
    renderBoth(QStringLiteral("empty-view-context-rail"), QSize(1280, 800));
}

} // namespace
} // namespace kestrevale::testing
