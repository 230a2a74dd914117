/*
 * A table test for inboxLayoutMode. Any open thread ID, even an empty QString, gives the reader
 * whatever the draft; failing that, any draft, even a default Draft{}, gives the composer; with
 * neither, the list. Two SCOPED_TRACE labels name each row's thread and draft, so a failure points
 * at its case.
 */
#include "workspace/shell/InboxLayoutMode.h"

#include <gtest/gtest.h>

namespace kestrevale::testing {
namespace layout_mode_test {

TEST(InboxLayoutModeTest, AnOpenThreadWinsThenADraftThenTheList) {
    const Draft reply{.id = QStringLiteral("d1"), .mode = DraftMode::reply};
    const Draft forward{.id = QStringLiteral("d2"), .mode = DraftMode::forward};
    const Draft compose{.id = QStringLiteral("d3"), .mode = DraftMode::compose};
    struct Row {
        std::optional<QString> openThreadID;
        std::optional<Draft> draft;
        InboxLayoutMode expected;
    };
    // The rows with an empty QString show that the optional's presence decides the result, not the
    // string's content.
    const Row rows[] = {
        {std::nullopt, std::nullopt, InboxLayoutMode::list},
        {QStringLiteral("t1"), std::nullopt, InboxLayoutMode::reader},
        {QString(), std::nullopt, InboxLayoutMode::reader},
        {QStringLiteral("t1"), reply, InboxLayoutMode::reader},
        {QString(), compose, InboxLayoutMode::reader},
        {std::nullopt, compose, InboxLayoutMode::composer},
        {std::nullopt, reply, InboxLayoutMode::composer},
        {std::nullopt, forward, InboxLayoutMode::composer},
        {std::nullopt, Draft{}, InboxLayoutMode::composer},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.openThreadID ? ("open '" + row.openThreadID->toStdString() + "'")
                                      : std::string("nothing open"));
        SCOPED_TRACE(row.draft ? "draft " + row.draft->id.toStdString() : std::string("no draft"));
        EXPECT_EQ(inboxLayoutMode(row.openThreadID, row.draft), row.expected);
    }
}

} // namespace layout_mode_test
} // namespace kestrevale::testing
