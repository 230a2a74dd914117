// What a screen reader gets from the app, driven by keys as its user would: the interfaces Qt
// hands assistive technologies (roles, names, states, values, text and links) and the events it
// sends them (focus, selection, state, name and alert).

#include "app_model/DesktopAppModel.h"
#include "design/AccessibilityBus.h"
#include "design/AppButton.h"
#include "design/AppMenuButton.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "keyboard/ActionPromptView.h"
#include "keyboard/CommandPaletteView.h"
#include "keyboard/PaletteRowList.h"
#include "model/DisplayFormatting.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "shell/UndoToastView.h"
#include "shell/settings/AppThemePicker.h"
#include "shell/settings/SettingsWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeAccessibilityBus.h"
#include "support/ScreenReaderProbe.h"
#include "support/WidgetRender.h"
#include "workspace/list/ThreadRowDisplay.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/rail/RailLabelsToggle.h"
#include "workspace/rail/RailRowButton.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/QuotedHistoryToggle.h"
#include "workspace/reader/ThreadDetailView.h"
#include "workspace/shell/WorkspaceStatusLine.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace screen_reader_test {

// Who takes part, as a voice reads it: the names without the marks that isolate them on screen.
QString plainParticipants(const ThreadSummary &thread) {
    return participantDisplayList(thread.participants);
}

QAccessibleInterface *accessible(QObject *object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The shown one of a window's widgets of a kind (hidden ones are kept for reuse beside it).
template <typename Widget> Widget *shownChild(const QObject *parent) {
    Widget *shown = nullptr;
    for (Widget *each : parent->findChildren<Widget *>()) {
        if (each->isVisible())
            shown = each;
    }
    return shown;
}

// Records the links the desktop is asked to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    LinkCatcher() {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~LinkCatcher() override {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class ScreenReaderTest : public ::testing::Test {
public:
    void SetUp() override {
        AccessibilityBus::setConnectionOverride(bus_.connectClient());
        app_ = &harness_.startApp();
        ASSERT_TRUE(waitUntil([&] { return root().page() == RootPage::workspace; }));
        ASSERT_TRUE(waitUntil(
            [&] { return model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    }

    void TearDown() override { AccessibilityBus::setConnectionOverride(std::nullopt); }

    DesktopAppModel &model() const { return app_->model(); }
    RootView &root() const { return app_->rootView(); }
    QWidget &window() const { return app_->mainWindow(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(window().windowHandle(), Qt::Key(key), modifiers);
    }
    static QWidget *focus() { return QApplication::focusWidget(); }
    static QString focusName() {
        return focus() ? focus()->accessibleName() + QLatin1Char('/') + focus()->objectName()
                       : QStringLiteral("(none)");
    }

    // The demo conversation whose newest message has links and a quoted history.
    QString richThreadID() const {
        const auto &messages = model().messagesByThread();
        for (auto thread = messages.cbegin(); thread != messages.cend(); ++thread) {
            for (const ThreadMessage &message : thread.value()) {
                if (message.htmlBody.contains(QLatin1String("shared brief")))
                    return thread.key();
            }
        }
        return {};
    }

    // Opens the rich conversation with Return from the list.
    ThreadDetailView *openRichThread() {
        const QString id = richThreadID();
        if (id.isEmpty())
            return nullptr;
        model().setSelectedThread(id);
        press(Qt::Key_Return);
        ThreadDetailView *reader = nullptr;
        waitUntil([&] {
            reader = window().findChild<ThreadDetailView *>();
            return reader && reader->isVisible() && model().openThreadID() == id;
        });
        return reader;
    }

    // Opens a reply with `r`; its body once it has the keyboard, else null.
    FocusableTextEditor *openReplyBody() {
        press(Qt::Key_R);
        FocusableTextEditor *body = nullptr;
        const bool focused = waitUntil([&] {
            body = window().findChild<FocusableTextEditor *>(QStringLiteral("composer.body"));
            return body && body->hasFocus();
        });
        return focused ? body : nullptr;
    }

    // Presses Tab until `reached` holds, at most `limit` times; each press must move the focus.
    bool tabUntil(const std::function<bool()> &reached, int limit = 40) {
        for (int count = 0; count < limit; ++count) {
            if (reached())
                return true;
            const QWidget *before = focus();
            const int beforeLink = currentLink();
            press(Qt::Key_Tab);
            if (!waitUntil([&] { return focus() != before || currentLink() != beforeLink; },
                           std::chrono::seconds(5)))
                return false;
        }
        return reached();
    }

    // Where the keyboard is inside a focused message body (Tab moves from link to link there).
    static int currentLink() {
        auto *body = qobject_cast<MessageTextView *>(focus());
        return body ? body->textCursor().selectionStart() : -1;
    }

    ShellHarness harness_{ShellMode::demo};
    KestrevaleMacApp *app_ = nullptr;
    ScreenReaderProbe reader_;
    // What reaches the accessibility bus beside Qt's bridge.
    FakeAccessibilityBus bus_;
};

TEST_F(ScreenReaderTest, OpeningAThreadPutsTheFocusInTheReaderAndTabWalksIt) {
    reader_.clear();
    ThreadDetailView *reader = openRichThread();
    ASSERT_NE(reader, nullptr);
    // The keyboard, and the screen reader with it, is in the reader; the model names no target.
    ASSERT_TRUE(waitUntil([&] { return focus() == reader; })) << focusName().toStdString();
    EXPECT_TRUE(reader_.hearsFocusOn(QStringLiteral("Reader pane"), accessible(reader)->role()))
        << reader_.transcript();
    EXPECT_FALSE(model().activeFocusTarget().has_value());

    // Each Tab is heard as a named control, in reading order: the header's buttons, then the
    // message's link, then its quoted-history toggle.
    struct Stop {
        QString name;
        QAccessible::Role role;
    };
    const QList<Stop> stops{
        {QStringLiteral("Back to inbox"), QAccessible::Button},
        {QStringLiteral("Reply"), QAccessible::Button},
        {QStringLiteral("Archive"), QAccessible::Button},
        {QStringLiteral("More"), QAccessible::Button},
        {QStringLiteral("shared brief"), QAccessible::Link},
        {QStringLiteral("Show quoted history"), QAccessible::Button},
    };
    for (const Stop &stop : stops) {
        reader_.clear();
        const bool heard = tabUntil([&] {
            return std::any_of(reader_.heard.cbegin(), reader_.heard.cend(),
                               [&](const HeardEvent &e) {
                                   return e.type == QAccessible::Focus && e.name == stop.name &&
                                          e.role == stop.role;
                               });
        });
        EXPECT_TRUE(heard) << stop.name.toStdString() << "\n" << reader_.transcript();
        EXPECT_TRUE(focus() && reader->isAncestorOf(focus())) << focusName().toStdString();
    }
    EXPECT_FALSE(model().activeFocusTarget().has_value());
}

// The overlays whose rows are a list that typing filters: how each opens by keys, its row list
// once the field has the keyboard, and a query that changes its top match.
struct RowListSurface {
    const char *surface;
    std::function<void(ScreenReaderTest &)> open;
    std::function<PaletteRowList *(RootView &)> rows;
    QString typed;
};

QList<RowListSurface> rowListSurfaces() {
    return {
        {"command palette",
         [](ScreenReaderTest &test) { test.press(Qt::Key_K, Qt::ControlModifier); },
         [](RootView &root) {
             auto *palette = qobject_cast<CommandPaletteView *>(root.overlayWidget());
             return palette && palette->queryField()->hasFocus() ? palette->rowList() : nullptr;
         },
         QStringLiteral("arch")},
        {"label prompt",
         [](ScreenReaderTest &test) {
             test.press(Qt::Key_G);
             test.press(Qt::Key_L);
         },
         [](RootView &root) {
             auto *prompt = qobject_cast<ActionPromptView *>(root.overlayWidget());
             return prompt && prompt->inputField()->hasFocus() && prompt->rowList()->count() > 1
                        ? prompt->rowList()
                        : nullptr;
         },
         QStringLiteral("inv")},
    };
}

TEST_F(ScreenReaderTest, TheHighlightedRowIsTheListsSelectedItemAndIsAnnounced) {
    for (const RowListSurface &c : rowListSurfaces()) {
        SCOPED_TRACE(c.surface);
        c.open(*this);
        PaletteRowList *rows = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (rows = c.rows(root())) != nullptr; }));
        ASSERT_GT(rows->count(), 1);

        QAccessibleInterface *first = accessible(rows->row(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->role(), QAccessible::ListItem);
        EXPECT_TRUE(first->state().selectable);
        EXPECT_TRUE(first->state().selected);
        EXPECT_EQ(first->text(QAccessible::Name), rows->row(0)->item().title);
        ASSERT_NE(first->parent(), nullptr);
        EXPECT_EQ(first->parent()->role(), QAccessible::List);
        EXPECT_FALSE(accessible(rows->row(1))->state().selected);

        // The overlay is a named dialog and its rows a named list.
        QAccessibleInterface *overlay = accessible(root().overlayWidget());
        EXPECT_EQ(overlay->role(), QAccessible::Dialog);
        EXPECT_FALSE(overlay->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(first->parent()->text(QAccessible::Name).isEmpty());
        QWidget *const field = focus();

        reader_.clear();
        press(Qt::Key_Down);
        // The second row becomes the list's current (active descendant) and selected item, while
        // the focus stays in the field that keeps the keys.
        const QString second = rows->row(1)->item().title;
        EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
            return event.type == QAccessible::ActiveDescendantChanged && event.name == second &&
                   event.role == QAccessible::ListItem;
        })) << reader_.transcript();
        EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
            return event.type == QAccessible::SelectionAdd && event.name == second &&
                   event.state.selected;
        })) << reader_.transcript();
        EXPECT_TRUE(accessible(rows->row(1))->state().selected);
        EXPECT_FALSE(accessible(rows->row(0))->state().selected);
        EXPECT_EQ(focus(), field) << focusName().toStdString();

        // Typing narrows the list and moves the highlight; the reader's focus never leaves the
        // field, so it goes on echoing what is typed.
        press(Qt::Key_E);
        ASSERT_TRUE(waitUntil([&] { return field->property("text").toString().endsWith('e'); }));
        const auto focusOffTheField = [&](const HeardEvent &event) {
            return event.type == QAccessible::Focus && event.object != field;
        };
        EXPECT_FALSE(reader_.heardAlready(focusOffTheField)) << reader_.transcript();
        EXPECT_EQ(focus(), field) << focusName().toStdString();

        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return root().overlayWidget() == nullptr; }));
    }
}

TEST_F(ScreenReaderTest, WhatIsAnnouncedCanStillBeAskedAboutOnceTheChangeIsDone) {
    // A screen reader asks about the object an event named after the event (over AT-SPI, by
    // its path): the row selected after an archive, the tab a theme change selected.
    auto *table = window().findChild<ThreadTableView *>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return focus() == table; }));
    ASSERT_GT(model().visibleThreads().size(), 2);
    const QString archived = *model().selectedThreadID();
    reader_.clear();
    press(Qt::Key_E);
    ASSERT_TRUE(waitUntil([&] {
        return root().undoToast() != nullptr && model().selectedThreadID() &&
               *model().selectedThreadID() != archived &&
               !model().visibleThreadIndex(archived).has_value() &&
               accessible(table)->childCount() == int(model().visibleThreads().size());
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype selectedRow = *model().visibleThreadIndex(*model().selectedThreadID());
    const QString selectedName =
        accessible(table)->child(int(selectedRow))->text(QAccessible::Name);
    for (const QAccessible::Event type : {QAccessible::Focus, QAccessible::SelectionAdd}) {
        const auto announced = std::find_if(
            reader_.heard.crbegin(), reader_.heard.crend(),
            [&](const HeardEvent &event) { return event.type == type && event.object == table; });
        ASSERT_NE(announced, reader_.heard.crend()) << int(type) << "\n" << reader_.transcript();
        EXPECT_EQ(announced->name.toStdString(), selectedName.toStdString())
            << int(type) << "\n"
            << reader_.transcript();
        EXPECT_TRUE(ScreenReaderProbe::stillAnswers(*announced)) << int(type) << "\n"
                                                                 << reader_.transcript();
    }

    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (settings = app_->settingsWindow()) && settings->isVisible(); }));
    AppThemePicker *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = shownChild<AppThemePicker>(settings)); }));
    picker->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return picker->hasFocus(); }));
    reader_.clear();
    QTest::keyClick(settings->windowHandle(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] {
        return reader_.heardAlready([](const HeardEvent &event) {
            return event.type == QAccessible::SelectionAdd && event.name == QStringLiteral("Light");
        });
    })) << reader_.transcript();
    // The settings window catches up with the new theme in a later turn.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const HeardEvent &event : reader_.heard) {
        if (event.type == QAccessible::SelectionAdd || event.type == QAccessible::Focus) {
            EXPECT_TRUE(ScreenReaderProbe::stillAnswers(event)) << event.name.toStdString() << "\n"
                                                                << reader_.transcript();
        }
    }
}

TEST_F(ScreenReaderTest, ARowChangedInPlaceIsAnnouncedAsItselfWithItsNewState) {
    // Starring rebuilds the selected row where it stands; the keyboard stays on it.
    auto *table = window().findChild<ThreadTableView *>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return focus() == table; }));
    ASSERT_GT(model().visibleThreads().size(), 2);
    reader_.clear();
    press(Qt::Key_Down);
    const QString starred = *model().selectedThreadID();
    const int row = int(*model().visibleThreadIndex(starred));
    const QString before = accessible(table)->child(row)->text(QAccessible::Name);
    ASSERT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::Focus && event.object == table && event.name == before;
    })) << reader_.transcript();
    const HeardEvent told = reader_.lastFocus();
    reader_.clear();
    press(Qt::Key_S);
    ASSERT_TRUE(waitUntil(
        [&] { return accessible(table)->child(row)->text(QAccessible::Name) != before; }));
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(model().selectedThreadID(), starred);
    const QString after = accessible(table)->child(row)->text(QAccessible::Name);

    // What the reader was told of before still answers, as the same row in its new state.
    QAccessibleInterface *item = QAccessible::accessibleInterface(told.id);
    EXPECT_TRUE(item && item->isValid() && item->text(QAccessible::Name) == after)
        << reader_.transcript();
    // The row is announced in its new state, and no other row is.
    EXPECT_TRUE(reader_.heardAlready([&](const HeardEvent &event) {
        return event.type == QAccessible::Focus && event.object == table && event.name == after;
    })) << reader_.transcript();
    for (const HeardEvent &event : reader_.heard) {
        if (event.object != table || event.child < 0)
            continue;
        EXPECT_EQ(event.name.toStdString(), after.toStdString()) << reader_.transcript();
        EXPECT_TRUE(ScreenReaderProbe::stillAnswers(event)) << reader_.transcript();
    }
}

TEST_F(ScreenReaderTest, TheStatusLineTheComposerAndTheWindowsReadAsWhatTheyAre) {
    // The status line's description never lags behind its name nor reads as markup.
    auto *status = window().findChild<WorkspaceStatusLine *>();
    ASSERT_NE(status, nullptr);
    for (const QString &message :
         {QStringLiteral("Archived <b>Quarterly</b> & more."), QStringLiteral("Inbox updated.")}) {
        model().setStatusMessage(message);
        ASSERT_TRUE(
            waitUntil([&] { return accessible(status)->text(QAccessible::Name) == message; }));
        EXPECT_EQ(accessible(status)->text(QAccessible::Description), QString())
            << message.toStdString();
    }

    // The windows are windows named by their titles.
    QAccessibleInterface *main = accessible(&window());
    EXPECT_EQ(main->role(), QAccessible::Window);
    EXPECT_EQ(main->text(QAccessible::Name), QStringLiteral("Kestrevale"));
    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (settings = app_->settingsWindow()) && settings->isVisible(); }));
    EXPECT_EQ(accessible(settings)->role(), QAccessible::Window);
    EXPECT_EQ(accessible(settings)->text(QAccessible::Name), QStringLiteral("Settings"));
    settings->close();
    ASSERT_TRUE(waitUntil([&] { return !settings->isVisible(); }));
    window().activateWindow();

    // In the composer one object holds the focus: the body, not its viewport as well.
    ASSERT_NE(openRichThread(), nullptr);
    FocusableTextEditor *body = openReplyBody();
    ASSERT_NE(body, nullptr);
    QStringList focused;
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node,
                                                                      int depth) {
        if (!node || depth > 40)
            return;
        if (node->state().focused)
            focused.append(node->text(QAccessible::Name) + QLatin1Char('/') +
                           (node->object() ? node->object()->objectName() : QString()));
        for (int index = 0; index < node->childCount(); ++index)
            walk(node->child(index), depth + 1);
    };
    walk(main, 0);
    EXPECT_EQ(focused.join(QLatin1Char(',')).toStdString(), "Message/composer.body");
}

TEST_F(ScreenReaderTest, StatusChangesAndTheUndoToastAreAnnounced) {
    auto *status = window().findChild<WorkspaceStatusLine *>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(accessible(status)->role(), QAccessible::StatusBar);

    reader_.clear();
    press(Qt::Key_E);
    ASSERT_TRUE(waitUntil([&] { return root().undoToast() != nullptr; }));
    const QString message = model().statusMessage();
    ASSERT_FALSE(message.isEmpty());
    // The new status is the status bar's name, and the change is sent.
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::NameChanged && event.role == QAccessible::StatusBar &&
               event.name == message;
    })) << reader_.transcript();
    EXPECT_EQ(accessible(status)->text(QAccessible::Name), message);

    // The toast is an alert that reads its message when it shows.
    // (It lasts ten seconds: a slow failure above may have outlived it.)
    const QPointer<UndoToastView> toast = root().undoToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(accessible(toast)->role(), QAccessible::AlertMessage);
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::Alert && event.role == QAccessible::AlertMessage &&
               event.name == QStringLiteral("Undo archive before it settles.");
    })) << reader_.transcript();

    // Its Undo button is a Tab stop, heard as the button it is.
    reader_.clear();
    EXPECT_TRUE(tabUntil([&] { return toast && focus() == toast->undoButton(); }))
        << focusName().toStdString();
    EXPECT_TRUE(reader_.hearsFocusOn(QStringLiteral("Undo"), QAccessible::Button))
        << reader_.transcript();
}

TEST_F(ScreenReaderTest, AThreadRowReadsSenderSubjectTimeAndStates) {
    auto *table = window().findChild<ThreadTableView *>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return focus() == table; }));
    ASSERT_GT(model().visibleThreads().size(), 2);

    reader_.clear();
    press(Qt::Key_J);
    const ThreadSummary thread = model().visibleThreads().at(1);
    ASSERT_TRUE(waitUntil([&] { return model().selectedThreadID() == thread.id; }));
    const ThreadRowDisplay display = ThreadRowDisplay::make(thread);
    // Sender, subject and time, then the states the row shows.
    QStringList expected{plainParticipants(thread), display.subject, display.time};
    if (thread.unreadCount > 0)
        expected.append(QStringLiteral("unread"));
    const QString spoken = expected.join(QStringLiteral(", "));
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::Focus && event.name.startsWith(spoken);
    })) << spoken.toStdString()
        << "\n"
        << reader_.transcript();

    // And as the list's selected item.
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::SelectionAdd && event.role == QAccessible::ListItem &&
               event.state.selected && event.name.startsWith(spoken);
    })) << reader_.transcript();

    // The list has one item per conversation, each read the same way, unread and badged ones
    // saying so; the selected one is the list's selected item.
    QAccessibleInterface *list = accessible(table);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), int(model().visibleThreads().size()));
    for (int row = 0; row < int(model().visibleThreads().size()); ++row) {
        const ThreadSummary &each = model().visibleThreads().at(row);
        const ThreadRowDisplay shown = ThreadRowDisplay::make(each);
        QAccessibleInterface *item = list->child(row);
        ASSERT_NE(item, nullptr) << row;
        EXPECT_EQ(item->role(), QAccessible::ListItem) << row;
        EXPECT_EQ(list->indexOfChild(item), row);
        EXPECT_EQ(item->state().selected, each.id == model().selectedThreadID()) << row;
        const QString name = item->text(QAccessible::Name);
        EXPECT_TRUE(name.startsWith(plainParticipants(each) + QStringLiteral(", ") + shown.subject +
                                    QStringLiteral(", ") + shown.time))
            << name.toStdString();
        EXPECT_EQ(name.contains(QStringLiteral(", unread")), each.unreadCount > 0)
            << name.toStdString();
        for (const QString &badge : shown.badges)
            EXPECT_TRUE(name.contains(badge, Qt::CaseInsensitive)) << name.toStdString();
    }

    // Coming back to the list by Tab, the reader lands on its selected conversation.
    ASSERT_TRUE(tabUntil([&] { return focus() != table; }));
    reader_.clear();
    ASSERT_TRUE(tabUntil([&] { return focus() == table; })) << focusName().toStdString();
    const QString selected = list->child(1)->text(QAccessible::Name);
    EXPECT_TRUE(reader_.hearsFocusOn(selected, QAccessible::ListItem)) << reader_.transcript();
    EXPECT_EQ(reader_.lastFocus().name, selected) << reader_.transcript();

    // Nothing in the list reads as a row or column number.
    for (int index = 0; index < std::min(list->childCount(), 12); ++index) {
        QAccessibleInterface *child = list->child(index);
        ASSERT_NE(child, nullptr) << index;
        const QString name = child->text(QAccessible::Name);
        bool number = false;
        name.toInt(&number);
        EXPECT_FALSE(number) << index << " " << name.toStdString();
        EXPECT_NE(child->role(), QAccessible::RowHeader) << index;
        EXPECT_NE(child->role(), QAccessible::ColumnHeader) << index;
    }
}

TEST_F(ScreenReaderTest, LinksInAMessageAreReachedAndFollowedAsLinks) {
    LinkCatcher links;
    ThreadDetailView *reader = openRichThread();
    ASSERT_NE(reader, nullptr);
    MessageTextView *body = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (MessageTextView *view : reader->findChildren<MessageTextView *>()) {
            if (view->isVisible() && view->toPlainText().contains(QLatin1String("shared brief")))
                body = view;
        }
        return body != nullptr;
    }));

    QAccessibleInterface *text = accessible(body);
    ASSERT_NE(text->textInterface(), nullptr);
    QAccessibleTextInterface &reading = *text->textInterface();
    const QString whole = reading.text(0, reading.characterCount());
    EXPECT_TRUE(whole.contains(QLatin1String("Here are the notes"))) << whole.toStdString();
    EXPECT_TRUE(text->state().readOnly);

    // The link is a child of the text: named by its words, pointing where it points, at the
    // place of those words in the text.
    ASSERT_GE(text->childCount(), 1);
    QAccessibleInterface *link = text->child(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("shared brief"));
    EXPECT_EQ(link->parent(), text);
    EXPECT_EQ(text->indexOfChild(link), 0);
    ASSERT_NE(link->hyperlinkInterface(), nullptr);
    EXPECT_EQ(link->hyperlinkInterface()->anchorTarget(),
              QStringLiteral("https://docs.northwindfreight.com/briefs/q2-renewal"));
    const int start = link->hyperlinkInterface()->startIndex();
    const int end = link->hyperlinkInterface()->endIndex();
    EXPECT_EQ(reading.text(start, end), QStringLiteral("shared brief"));
    EXPECT_FALSE(link->rect().isEmpty());

    // A screen reader's press follows it.
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return links.opened.size() == 1; }));
    EXPECT_EQ(links.opened.last(),
              QUrl(QStringLiteral("https://docs.northwindfreight.com/briefs/q2-renewal")));

    // So does Return on it once Tab has reached it, and the reply stays closed.
    reader_.clear();
    ASSERT_TRUE(tabUntil([&] {
        return focus() == body &&
               body->textCursor().selectedText() == QStringLiteral("shared brief");
    })) << focusName().toStdString();
    EXPECT_TRUE(reader_.hearsFocusOn(QStringLiteral("shared brief"), QAccessible::Link))
        << reader_.transcript();
    // The link is where the attention stays, not on the body around it.
    EXPECT_EQ(reader_.lastFocus().role, QAccessible::Link) << reader_.transcript();
    EXPECT_EQ(text->focusChild(), link);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return links.opened.size() == 2; }));
    EXPECT_FALSE(model().composerDraft().has_value());
}

TEST_F(ScreenReaderTest, ComposerFieldsAreNamedByTheirVisibleTitles) {
    ASSERT_NE(openRichThread(), nullptr);
    FocusableTextEditor *body = openReplyBody();
    ASSERT_NE(body, nullptr);
    struct Field {
        const char *objectName;
        QString name;
    };
    const Field fields[] = {
        {"composer.recipients", QStringLiteral("To")},
        {"composer.subject", QStringLiteral("Subject")},
        {"composer.body", QStringLiteral("Message")},
    };
    for (const Field &field : fields) {
        auto *widget = window().findChild<QWidget *>(QString::fromLatin1(field.objectName));
        ASSERT_NE(widget, nullptr) << field.objectName;
        QAccessibleInterface *interface = accessible(widget);
        EXPECT_EQ(interface->text(QAccessible::Name), field.name) << field.objectName;
        EXPECT_EQ(interface->role(), QAccessible::EditableText) << field.objectName;
    }
    // Moving between the fields by keys, each is heard by its title.
    reader_.clear();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::Focus &&
               (event.name == QStringLiteral("Subject") || event.name == QStringLiteral("To"));
    })) << reader_.transcript();
}

TEST_F(ScreenReaderTest, TogglesPickersAndTheRailSayTheirState) {
    // The quoted-history toggle is expandable, closed, and opens by Space.
    ThreadDetailView *reader = openRichThread();
    ASSERT_NE(reader, nullptr);
    QuotedHistoryToggle *toggle = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (toggle = shownChild<QuotedHistoryToggle>(reader)); }));
    QAccessibleInterface *history = accessible(toggle);
    EXPECT_TRUE(history->state().expandable);
    EXPECT_FALSE(history->state().expanded);
    EXPECT_TRUE(history->text(QAccessible::Description).isEmpty());
    ASSERT_TRUE(tabUntil([&] { return focus() == toggle; })) << focusName().toStdString();
    saveRender(window().grab().toImage(),
               QStringLiteral("screen-reader-quoted-history-toggle-focus"));
    reader_.clear();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return toggle->isExpanded(); }));
    EXPECT_TRUE(history->state().expanded);
    EXPECT_EQ(history->text(QAccessible::Name), QStringLiteral("Hide quoted history"));
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::StateChanged && event.changed.expanded &&
               event.object == toggle;
    })) << reader_.transcript();

    // The rail marks the view shown as its selected destination; "g a" moves the mark.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !model().openThreadID().has_value(); }));
    // The rail comes out with Right.
    press(Qt::Key_Right);
    MailboxRail *rail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        rail = window().findChild<MailboxRail *>();
        return rail && rail->isVisible();
    }));
    const auto selectedDestinations = [&] {
        QStringList names;
        for (RailRowButton *row : rail->destinationRows()) {
            QAccessibleInterface *interface = accessible(row);
            EXPECT_EQ(interface->role(), QAccessible::ListItem);
            EXPECT_TRUE(interface->state().selectable);
            if (interface->state().selected)
                names.append(interface->text(QAccessible::Name));
        }
        return names;
    };
    EXPECT_EQ(selectedDestinations(), QStringList{QStringLiteral("Inbox")});
    EXPECT_EQ(accessible(rail->destinationRows().first())->parent()->role(), QAccessible::List);
    reader_.clear();
    press(Qt::Key_G);
    press(Qt::Key_A);
    ASSERT_TRUE(waitUntil([&] {
        return selectedDestinations().size() == 1 &&
               selectedDestinations().first() != QStringLiteral("Inbox");
    })) << selectedDestinations().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::SelectionAdd && event.state.selected &&
               event.role == QAccessible::ListItem;
    })) << reader_.transcript();

    // The labels toggle says whether the labels show as its expanded state and as its value.
    RailLabelsToggle *labels = rail->labelsToggle();
    QAccessibleInterface *labelsToggle = accessible(labels);
    const auto shownWord = [](bool expanded) {
        return expanded ? QStringLiteral("visible") : QStringLiteral("hidden");
    };
    EXPECT_TRUE(labelsToggle->state().expandable);
    EXPECT_EQ(labelsToggle->state().expanded, model().mailboxLabelsExpanded());
    EXPECT_EQ(labelsToggle->text(QAccessible::Value), shownWord(model().mailboxLabelsExpanded()));
    EXPECT_TRUE(labelsToggle->text(QAccessible::Description).isEmpty());
    const bool wasExpanded = model().mailboxLabelsExpanded();
    reader_.clear();
    // A screen reader's press works it.
    ASSERT_NE(labelsToggle->actionInterface(), nullptr);
    labelsToggle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return model().mailboxLabelsExpanded() != wasExpanded; }));
    ASSERT_TRUE(waitUntil([&] { return labelsToggle->state().expanded != wasExpanded; }));
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::StateChanged && event.changed.expanded &&
               event.object == labels;
    })) << reader_.transcript();
    EXPECT_EQ(labelsToggle->text(QAccessible::Value), shownWord(!wasExpanded));
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::ValueChanged && event.object == labels &&
               event.value == shownWord(!wasExpanded);
    })) << reader_.transcript();

    // The theme picker's value is the theme shown, its selected tab too; an arrow moves both.
    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (settings = app_->settingsWindow()) && settings->isVisible(); }));
    // The pane may build its picker anew when the theme changes: it is looked up each time.
    const auto shownPicker = [&] { return shownChild<AppThemePicker>(settings); };
    ASSERT_TRUE(waitUntil([&] { return shownPicker() != nullptr; }));
    AppThemePicker *picker = shownPicker();
    QAccessibleInterface *theme = accessible(picker);
    EXPECT_EQ(theme->role(), QAccessible::PageTabList);
    EXPECT_EQ(theme->text(QAccessible::Name), QStringLiteral("App theme"));
    EXPECT_EQ(theme->text(QAccessible::Value), QStringLiteral("System"));
    ASSERT_EQ(theme->childCount(), 3);
    EXPECT_EQ(theme->child(0)->text(QAccessible::Name), QStringLiteral("System"));
    EXPECT_EQ(theme->child(0)->role(), QAccessible::PageTab);
    EXPECT_TRUE(theme->child(0)->state().selected);
    picker->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return picker->hasFocus(); }));
    reader_.clear();
    QTest::keyClick(settings->windowHandle(), Qt::Key_Right);
    EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
        return event.type == QAccessible::SelectionAdd && event.name == QStringLiteral("Light") &&
               event.state.selected;
    })) << reader_.transcript();
    ASSERT_TRUE(waitUntil([&] {
        return shownPicker() &&
               accessible(shownPicker())->text(QAccessible::Value) == QStringLiteral("Light");
    }));
    theme = accessible(shownPicker());
    EXPECT_TRUE(theme->child(1)->state().selected);
    EXPECT_FALSE(theme->child(0)->state().selected);
    // A press from the screen reader chooses as a click does.
    ASSERT_NE(theme->child(2)->actionInterface(), nullptr);
    theme->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] {
        return shownPicker() &&
               accessible(shownPicker())->text(QAccessible::Value) == QStringLiteral("Dark");
    }));
}

TEST_F(ScreenReaderTest, TypingThatChangesTheTopMatchAnnouncesItAsTheListsSelectedItem) {
    // The highlight stays on the first row while its item changes: what Return runs now is
    // heard as the list's newly selected item, as a move by the arrows is.
    for (const RowListSurface &c : rowListSurfaces()) {
        SCOPED_TRACE(c.surface);
        c.open(*this);
        PaletteRowList *rows = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (rows = c.rows(root())) != nullptr; }));
        QWidget *const field = focus();
        PaletteRow *const top = rows->row(0);
        ASSERT_TRUE(top->item().isSelected);
        const QString before = top->item().title;
        reader_.clear();
        for (const QChar letter : c.typed)
            press(letter.toUpper().unicode());
        ASSERT_TRUE(waitUntil([&] { return field->property("text").toString() == c.typed; }));
        ASSERT_EQ(rows->row(0), top);
        ASSERT_TRUE(top->item().isSelected);
        const QString after = top->item().title;
        ASSERT_NE(after, before) << "the query must change the top match";
        EXPECT_TRUE(reader_.hears([&](const HeardEvent &event) {
            return event.type == QAccessible::SelectionAdd && event.object == top &&
                   event.name == after && event.role == QAccessible::ListItem &&
                   event.state.selected;
        })) << reader_.transcript();
        EXPECT_TRUE(reader_.heardAlready([&](const HeardEvent &event) {
            return event.type == QAccessible::ActiveDescendantChanged && event.name == after;
        })) << reader_.transcript();
        // Still nothing takes the focus from the field.
        EXPECT_FALSE(reader_.heardAlready([&](const HeardEvent &event) {
            return event.type == QAccessible::Focus && event.object != field;
        })) << reader_.transcript();
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return root().overlayWidget() == nullptr; }));
    }
}

TEST_F(ScreenReaderTest, SpaceOnADisclosureSendsItsExpandedStateToTheBus) {
    // Qt's bridge passes a name change on but no expanded state: a reader on the bus hears the
    // state from the app itself, each way.
    struct Case {
        const char *toggle;
        std::function<QAbstractButton *(ScreenReaderTest &)> reach;
    };
    const QList<Case> cases{
        {"quoted history toggle",
         [](ScreenReaderTest &test) -> QAbstractButton * {
             ThreadDetailView *reader = test.openRichThread();
             QuotedHistoryToggle *toggle = nullptr;
             if (!reader ||
                 !waitUntil([&] { return (toggle = shownChild<QuotedHistoryToggle>(reader)); }))
                 return nullptr;
             return test.tabUntil([&] { return focus() == toggle; }) ? toggle : nullptr;
         }},
        {"labels toggle",
         [](ScreenReaderTest &test) -> QAbstractButton * {
             // Back from the reader to the list, whose Right brings the rail out.
             test.press(Qt::Key_Escape);
             if (!waitUntil([&] { return !test.model().openThreadID().has_value(); }))
                 return nullptr;
             test.press(Qt::Key_Right);
             MailboxRail *rail = nullptr;
             if (!waitUntil([&] {
                     rail = test.window().findChild<MailboxRail *>();
                     return rail && rail->isVisible();
                 }))
                 return nullptr;
             RailLabelsToggle *labels = rail->labelsToggle();
             return test.tabUntil([&] { return focus() == labels; }) ? labels : nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toggle);
        QAbstractButton *toggle = c.reach(*this);
        ASSERT_NE(toggle, nullptr) << focusName().toStdString();
        QAccessibleInterface *interface = accessible(toggle);
        const QString path = AccessibilityBus::pathOf(toggle);
        for (const bool expanded : {true, false}) {
            bus_.clear();
            press(Qt::Key_Space);
            ASSERT_TRUE(waitUntil([&] { return interface->state().expanded == expanded; }));
            EXPECT_TRUE(bus_.hears([&](const BusEvent &event) {
                return event.path == path && event.member == QStringLiteral("StateChanged") &&
                       event.detail == QStringLiteral("expanded") && event.detail1 == int(expanded);
            })) << expanded
                << "\n"
                << bus_.transcript();
        }
    }
}

// More → Pin in the reader: the menu opened again shows "Unpin", and a screen reader, which knew
// the item by the name it read as Down reached it, hears it by that new name too: it is told of
// the change as it happens, and each item of the open menu answers with the text it shows.
TEST_F(ScreenReaderTest, AMenuItemWhoseTextChangedIsAnnouncedAsItNowReads) {
    const QList<ThreadSummary> &threads = model().visibleThreads();
    const auto unpinned = std::find_if(threads.cbegin(), threads.cend(),
                                       [](const ThreadSummary &thread) { return !thread.pinned; });
    ASSERT_NE(unpinned, threads.cend());
    const QString id = unpinned->id;
    model().setSelectedThread(id);
    press(Qt::Key_Return);
    ThreadDetailView *reader = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        reader = shownChild<ThreadDetailView>(&window());
        return reader && model().openThreadID() == id && focus() == reader;
    }));
    AppMenuButton *more = reader->moreButton();
    QMenu *menu = more->menu();
    QAction *pin = reader->pinAction();
    ASSERT_EQ(pin->text(), QStringLiteral("Pin"));
    ASSERT_TRUE(tabUntil([&] { return focus() == more; })) << focusName().toStdString();
    // Opens the menu from More by keys and goes down to Pin.
    const auto downToPin = [&] {
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && menu->windowHandle(); }));
        for (int step = 0; step < menu->actions().size() && menu->activeAction() != pin; ++step)
            QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), pin);
    };
    const auto heardName = [&](QAccessible::Event type, const QString &name) {
        return [type, name](const HeardEvent &event) {
            return event.type == type && event.role == QAccessible::MenuItem &&
                   event.name == name && ScreenReaderProbe::stillAnswers(event);
        };
    };
    ASSERT_NO_FATAL_FAILURE(downToPin());
    ASSERT_TRUE(reader_.hears(heardName(QAccessible::Focus, QStringLiteral("Pin"))))
        << reader_.transcript();

    reader_.clear();
    QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage() == QStringLiteral("Pinned conversation.") &&
               pin->text() == QStringLiteral("Unpin") && focus() == more;
    })) << focusName().toStdString();
    EXPECT_TRUE(reader_.hears(heardName(QAccessible::NameChanged, QStringLiteral("Unpin"))))
        << reader_.transcript();

    reader_.clear();
    ASSERT_NO_FATAL_FAILURE(downToPin());
    EXPECT_TRUE(reader_.hears(heardName(QAccessible::Focus, QStringLiteral("Unpin"))))
        << reader_.transcript();
    QAccessibleInterface *items = accessible(menu);
    ASSERT_EQ(items->childCount(), menu->actions().size());
    for (int index = 0; index < items->childCount(); ++index) {
        QAction *action = menu->actions().at(index);
        if (!action->isSeparator()) {
            EXPECT_EQ(items->child(index)->text(QAccessible::Name), action->text());
        }
    }
    QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible() && focus() == more; }));
}

} // namespace screen_reader_test

#include "ScreenReaderTest.moc"
