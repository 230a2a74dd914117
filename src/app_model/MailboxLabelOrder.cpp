#include "app_model/MailboxLabelOrder.h"

#include "model/DisplayFormatting.h"

#include <QCollator>

#include <algorithm>

namespace kestrevale {

QList<MailboxLabel> MailboxLabelOrder::sorted(QList<MailboxLabel> labels,
                                              const AccountDisplayName &accountDisplayName) {
    struct Keyed {
        QString accountName;
        // The name as it reads on screen, direction controls and all control characters gone.
        QString shownName;
        bool nameless;
        MailboxLabel label;
    };
    // Each account's name looked up once, not once per comparison.
    QList<Keyed> keyed;
    keyed.reserve(labels.size());
    for (MailboxLabel &label : labels) {
        QString accountName = accountDisplayName(label.linkedAccountID);
        QString shownName = plainName(label.name);
        const bool nameless = isBlankName(label.name);
        keyed.append({std::move(accountName), std::move(shownName), nameless, std::move(label)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(keyed.begin(), keyed.end(), [&collator](const Keyed &a, const Keyed &b) {
        if (const int byAccount = a.accountName.compare(b.accountName, Qt::CaseSensitive))
            return byAccount < 0;
        // A label without a name reads "(no name)" and goes after the named ones.
        if (a.nameless != b.nameless)
            return b.nameless;
        if (const int byName = collator.compare(a.shownName, b.shownName))
            return byName < 0;
        return a.label.id < b.label.id;
    });
    QList<MailboxLabel> result;
    result.reserve(keyed.size());
    for (Keyed &entry : keyed)
        result.append(std::move(entry.label));
    return result;
}

} // namespace kestrevale
