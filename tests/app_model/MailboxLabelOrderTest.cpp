#include "app_model/MailboxLabelOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrevale {
namespace mailbox_label_order_test {

MailboxLabel label(const QString &id, const QString &account, const QString &name) {
    return MailboxLabel{.id = id, .linkedAccountID = account, .name = name, .type = "user"};
}

QStringList idsOf(const QList<MailboxLabel> &labels) {
    QStringList ids;
    for (const MailboxLabel &entry : labels)
        ids.append(entry.id);
    return ids;
}

QString displayName(const QString &account) {
    if (account == QLatin1String("work"))
        return QStringLiteral("Work");
    if (account == QLatin1String("home"))
        return QStringLiteral("personal");
    if (account == QLatin1String("twin"))
        return QStringLiteral("Work");
    return QStringLiteral("Mailbox");
}

TEST(MailboxLabelOrder, AccountsByPlainNameThenLabelsByCaselessName) {
    const QList<MailboxLabel> labels{
        label("h1", "home", "Travel"),  label("w2", "work", "Billing"),
        label("w1", "work", "archive"), label("u1", "gone", "Zed"),
        label("h2", "home", "bills"),
    };
    // Capitals sort before small letters across accounts; within one, case does not count.
    EXPECT_EQ(idsOf(MailboxLabelOrder::sorted(labels, displayName)),
              (QStringList{"u1", "w1", "w2", "h2", "h1"}));
}

TEST(MailboxLabelOrder, TheResultDoesNotDependOnTheOrderGiven) {
    // Two accounts with one display name and labels that differ only in case: no pair is left
    // unordered, so every arrival order gives one result.
    QList<MailboxLabel> labels{
        label("b", "twin", "news"),  label("a", "work", "News"), label("c", "work", "news"),
        label("d", "twin", "Alpha"), label("e", "home", "x"),
    };
    std::sort(labels.begin(), labels.end(),
              [](const MailboxLabel &x, const MailboxLabel &y) { return x.id < y.id; });
    const QStringList expected = idsOf(MailboxLabelOrder::sorted(labels, displayName));
    EXPECT_EQ(expected, (QStringList{"d", "a", "b", "c", "e"}));
    do {
        EXPECT_EQ(idsOf(MailboxLabelOrder::sorted(labels, displayName)), expected);
    } while (std::next_permutation(
        labels.begin(), labels.end(),
        [](const MailboxLabel &x, const MailboxLabel &y) { return x.id < y.id; }));
}

} // namespace mailbox_label_order_test
} // namespace kestrevale
