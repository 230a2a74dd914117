/*
 * Checks that the workspace's status line, found by its object name in a shown shell, shows the
 * model's status message as plain characters, cuts a long one with a trailing ellipsis, sits at
 * the foot of the main column in the inbox, reader and composer layouts, never takes the keyboard,
 * and renders in light and dark schemes. Each test calls show() first, then drives the message
 * through say(), which sets it on the model and lets deferred syncs settle before anything is
 * checked. LayoutCounter lets a test prove that a message change caused no layout pass or resize.
 */
#include "WorkspaceFixture.h"

#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "support/WidgetRender.h"
#include "workspace/shell/MainColumn.h"
#include "workspace/shell/WorkspaceStatusLine.h"

#include <QAccessible>
#include <QPointer>
#include <QTextDocument>

namespace kestrevale::testing {
namespace workspace_status_line_test {

// Counts the layout passes and resizes a widget goes through.
class LayoutCounter final : public QObject {
public:
    explicit LayoutCounter(QWidget *watched) : QObject(watched) {
        // Filtering the watched widget means each event sent to it reaches eventFilter first.
        watched->installEventFilter(this);
    }
    int passes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Counting both kinds catches a redone layout as well as a changed geometry.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            ++passes;
        // Returning false lets every event go on to the widget, so counting never alters what it
        // counts.
        return false;
    }
};

class WorkspaceStatusLineTest : public WorkspaceFixture {
protected:
    WorkspaceStatusLine *statusLine() {
        return window.findChild<WorkspaceStatusLine *>(QStringLiteral("inbox.statusLine"));
    }
    void say(const QString &text) {
        model().setStatusMessage(text);
        settle();
    }
    // The tooltip as the user reads it once it is drawn.
    static QString shownToolTip(const QWidget &widget) {
        QTextDocument document;
        // Parsing as HTML drops any unescaped tags, so matching the raw message proves its markup
        // was escaped.
        document.setHtml(widget.toolTip());
        return document.toPlainText();
    }
};

TEST_F(WorkspaceStatusLineTest, ShowsTheModelsMessageVerbatimUnderEveryLayout) {
    show();
    QPointer<WorkspaceStatusLine> line = statusLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::StatusBar);
    // With no message, the accessible name falls back to "Status".
    EXPECT_EQ(line->accessibleName(), model().statusMessage().isEmpty() ? QStringLiteral("Status")
                                                                        : model().statusMessage());
    EXPECT_EQ(line->messageText()->text(), model().statusMessage());
    MainColumn &column = *shell->mainContent();

    const auto expectShown = [&](const QString &text) {
        EXPECT_TRUE(line->isVisible());
        // At the foot of the column, across its width.
        EXPECT_EQ(line->mapTo(&column, QPoint(0, line->height())), QPoint(0, column.height()));
        EXPECT_EQ(line->width(), column.width());
        EXPECT_EQ(line->messageText()->shownText(), text);
        EXPECT_EQ(line->accessibleName(), text);
        EXPECT_EQ(shownToolTip(*line), text);
    };

    // Server texts go here as they came: markup shows as its characters, in the line and in
    // its tooltip.
    const QList<QString> messages{
        QStringLiteral("The request timed out."),
        QStringLiteral("Mailbox refresh failed: <b>upstream</b> <a href=\"x\">gateway</a> & co"),
        QStringLiteral("<html><i>bad gateway</i></html>"),
    };
    // Each message replaces the one before, so every check sees only the latest text.
    for (const QString &text : messages) {
        SCOPED_TRACE(text.toStdString());
        say(text);
        expectShown(text);
    }

    // The same line stays through the reader and the composer, and follows the model there.
    model().openSelectedThread();
    settle();
    ASSERT_EQ(column.shownMode(), InboxLayoutMode::reader);
    // Comparing with the pointer taken earlier proves the same widget survived the layout change
    // rather than being rebuilt.
    ASSERT_EQ(statusLine(), line);
    say(QStringLiteral("Archived."));
    expectShown(QStringLiteral("Archived."));
    model().returnToInbox();
    model().newMessage();
    settle();
    ASSERT_EQ(column.shownMode(), InboxLayoutMode::composer);
    ASSERT_EQ(statusLine(), line);
    say(QStringLiteral("Draft sent through the control plane."));
    expectShown(QStringLiteral("Draft sent through the control plane."));
}

TEST_F(WorkspaceStatusLineTest, ALongMessageIsCutAtTheTailAndNothingAboveMoves) {
    show();
    WorkspaceStatusLine *line = statusLine();
    ASSERT_TRUE(line);
    say(QStringLiteral("Saved."));
    const int height = line->height();
    QWidget *list = shell->mainContent()->threadList();
    ASSERT_TRUE(list);
    const QRect listGeometry = list->geometry();
    // The counters start after "Saved." has settled, so only passes caused by the later messages
    // count toward the zero expected at the end.
    const LayoutCounter columnPasses(shell->mainContent());
    const LayoutCounter listPasses(list);

    QString longText = QStringLiteral("Mailbox refresh failed: ");
    // The 24-character prefix plus 18-character chunks reaches 1986 after 109 chunks, so a 110th
    // is added and the message ends at 2004 characters, with a newline in each chunk.
    while (longText.size() < 2000)
        longText += QStringLiteral("upstream said\nno; ");
    say(longText);
    const QString shown = line->messageText()->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // simplified() turns the newlines into spaces, so the shown text without its ellipsis must be
    // a prefix of the flattened message.
    EXPECT_TRUE(longText.simplified().startsWith(shown.chopped(1).simplified()));
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    EXPECT_LE(line->messageText()->geometry().right(), line->width());
    EXPECT_EQ(line->height(), height);
    // The whole of it is still there for whoever asks.
    EXPECT_EQ(line->accessibleName(), longText);

    // Nothing to say: the line keeps its place.
    say(QString());
    // An empty message shows no text and leaves the tooltip empty, yet the height holds.
    EXPECT_EQ(line->messageText()->shownText(), QString());
    EXPECT_EQ(line->height(), height);
    EXPECT_TRUE(line->toolTip().isEmpty());
    say(QStringLiteral("Undid archive."));
    EXPECT_EQ(line->height(), height);

    EXPECT_EQ(list->geometry(), listGeometry);
    EXPECT_EQ(columnPasses.passes, 0);
    EXPECT_EQ(listPasses.passes, 0);
}

TEST_F(WorkspaceStatusLineTest, AClickOnItLeavesTheKeyboardWhereItWas) {
    show();
    WorkspaceStatusLine *line = statusLine();
    ASSERT_TRUE(line);
    say(QStringLiteral("Archived."));
    // Focus may land after activation, so the test waits for some widget to hold it before
    // recording which one.
    ASSERT_TRUE(waitUntil([&] { return window.focusWidget() != nullptr; }));
    QWidget *focused = window.focusWidget();
    const FocusedZone zone = model().focusedZone();
    click(line);
    // Both the line and its text label are clicked through the window, as a user would.
    click(line->messageText());
    settle();
    EXPECT_EQ(window.focusWidget(), focused);
    EXPECT_EQ(model().focusedZone(), zone);
    // The line and all its children must refuse focus, so no part of it can take the keyboard by
    // click or Tab.
    QList<QWidget *> parts = line->findChildren<QWidget *>();
    parts.append(line);
    for (const QWidget *widget : parts)
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->metaObject()->className();
}

TEST_F(WorkspaceStatusLineTest, RendersWithAMessageInBothAppearances) {
    model().revealMailboxRail();
    show(QSize(1440, 900));
    // Waiting for the rail at full width makes the render include it.
    ASSERT_TRUE(waitUntil([&] { return shell->shownRailWidth() == InboxShellView::railWidth; }));
    say(QStringLiteral("Archive failed: <b>502</b> upstream gateway did not answer in time."));
    // The same message, tags included, is rendered once per scheme.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&window, scheme);
        const QImage image = renderWidget(window, QSize(1440, 900), Qt::magenta);
        ASSERT_FALSE(image.isNull());
        saveRender(image, QStringLiteral("workspace_status_%1")
                              .arg(scheme == ColorScheme::dark ? "dark" : "light"));
    }
    // Clearing the override gives the window back its default scheme.
    setPreferredColorScheme(&window, std::nullopt);
}

} // namespace workspace_status_line_test
} // namespace kestrevale::testing
