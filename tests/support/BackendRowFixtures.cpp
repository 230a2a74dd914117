/*
 * Builds JSON rows for the fake REST gateway's tables and fills a gateway with them. Each row
 * factory sets every column to a fixed, plausible value and takes as parameters only the ids,
 * times and flags that tests vary. All timestamps come from minutesBefore, so the age order of
 * rows is known in advance. addInvoices adds threads one row at a time through addRow, while
 * fillBusyMailbox hands each of five tables a complete list through setRows.
 */
#include "support/BackendRowFixtures.h"

#include "support/FakeRestGateway.h"

#include <QDateTime>
#include <QJsonArray>

namespace kestrevale::testing {

// The base is a fixed UTC noon, so results never depend on the clock. For example,
// minutesBefore(90) gives 10:30:00 on the base day, and a UTC QDateTime in ISO format ends in Z. A
// negative count gives a time after the base.
QString minutesBefore(int minutes) {
    const QDateTime base(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // The 60LL literal makes the product 64-bit, so even a minute count near INT_MAX cannot
    // overflow int.
    return base.addSecs(-60LL * minutes).toString(Qt::ISODate);
}

// The provider thread id, subject and snippet are built from the id, so every thread differs in
// those columns. unread_count and message_count stay 1 and 2 however many message rows a test adds
// for the thread.
QJsonObject threadRow(const QString &id, const QString &lastMessageAt, const QString &accountID) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("linked_account_id"), accountID},
        {QStringLiteral("provider_thread_id"), QStringLiteral("gm-") + id},
        {QStringLiteral("subject"), QStringLiteral("Subject of ") + id},
        {QStringLiteral("snippet"), QStringLiteral("Snippet of ") + id},
        {QStringLiteral("participants"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                                {QStringLiteral("email"), QStringLiteral("ada@example.com")}}}},
        {QStringLiteral("unread_count"), 1},
        {QStringLiteral("message_count"), 2},
        {QStringLiteral("last_message_at"), lastMessageAt},
        {QStringLiteral("label_ids"), QJsonArray{QStringLiteral("INBOX")}},
        {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00+00:00")},
    };
}

// The account is always "acc-1", whatever account the thread belongs to. Some list columns are
// JSON null (bcc) and others empty arrays (references, cc, attachments), so a reader of these rows
// meets both forms.
QJsonObject messageRow(const QString &id, const QString &threadID, const QString &sentAt) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("linked_account_id"), QStringLiteral("acc-1")},
        {QStringLiteral("thread_id"), threadID},
        {QStringLiteral("provider_message_id"), QStringLiteral("gm-") + id},
        {QStringLiteral("internet_message_id"), QStringLiteral("<%1@mail.example.com>").arg(id)},
        {QStringLiteral("in_reply_to_message_id"), QJsonValue::Null},
        {QStringLiteral("reference_message_ids"), QJsonArray()},
        {QStringLiteral("subject"), QStringLiteral("Re: message ") + id},
        {QStringLiteral("snippet"), QStringLiteral("Snippet of ") + id},
        {QStringLiteral("from_participant"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Grace Hopper")},
                     {QStringLiteral("email"), QStringLiteral("grace@example.com")}}},
        {QStringLiteral("to_participants"),
         QJsonArray{QJsonObject{{QStringLiteral("email"), QStringLiteral("ada@example.com")}}}},
        {QStringLiteral("cc_participants"), QJsonArray()},
        {QStringLiteral("bcc_participants"), QJsonValue::Null},
        {QStringLiteral("sent_at"), sentAt},
        {QStringLiteral("plain_text_body"), QStringLiteral("Hello,\n\nPlain body of %1.").arg(id)},
        {QStringLiteral("html_body"), QStringLiteral("<p>Hello,</p><p>Body of %1.</p>").arg(id)},
        {QStringLiteral("attachment_metadata"), QJsonArray()},
        {QStringLiteral("label_ids"), QJsonArray{QStringLiteral("INBOX")}},
    };
}

// The user id is the same constant used in accountRow and draftRow. snoozed_until is always null.
QJsonObject stateRow(const QString &threadID, const QString &triageStatus, bool pinned) {
    return QJsonObject{
        {QStringLiteral("thread_id"), threadID},
        {QStringLiteral("user_id"), QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")},
        {QStringLiteral("triage_status"), triageStatus},
        {QStringLiteral("pinned"), pinned},
        {QStringLiteral("snoozed_until"), QJsonValue::Null},
    };
}

QJsonObject accountRow(const QString &id, qint64 order) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")},
        {QStringLiteral("provider"), QStringLiteral("google")},
        {QStringLiteral("provider_account_id"), QStringLiteral("google-") + id},
        {QStringLiteral("email_address"), id + QStringLiteral("@example.com")},
        {QStringLiteral("display_name"), QJsonValue::Null},
        {QStringLiteral("status"), QStringLiteral("active")},
        {QStringLiteral("scopes_granted"), QJsonArray{QStringLiteral("gmail.modify")}},
        {QStringLiteral("account_order"), order},
        {QStringLiteral("primary_calendar_enabled"), false},
        {QStringLiteral("send_as_aliases"),
         QJsonArray{
             QJsonObject{{QStringLiteral("send_as_email"), id + QStringLiteral("@example.com")},
                         {QStringLiteral("is_default"), true}}}},
        {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00+00:00")},
        {QStringLiteral("updated_at"), QStringLiteral("2026-02-01T00:00:00.5+00:00")},
    };
}

// A compose draft with no thread. Its recipients are plain address strings, not the name/email
// objects that message rows use.
QJsonObject draftRow(const QString &id, const QString &updatedAt) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")},
        {QStringLiteral("linked_account_id"), QStringLiteral("acc-1")},
        {QStringLiteral("thread_id"), QJsonValue::Null},
        {QStringLiteral("mode"), QStringLiteral("compose")},
        {QStringLiteral("to_recipients"), QJsonArray{QStringLiteral("bob@example.com")}},
        {QStringLiteral("cc"), QJsonArray()},
        {QStringLiteral("bcc"), QJsonValue::Null},
        {QStringLiteral("subject"), QStringLiteral("Draft ") + id},
        {QStringLiteral("html_body"), QStringLiteral("<p>Draft %1</p>").arg(id)},
        {QStringLiteral("plain_text_body"), QStringLiteral("Draft ") + id},
        {QStringLiteral("updated_at"), updatedAt},
    };
}

void addInvoices(FakeRestGateway &gateway, int count) {
    for (int index = 0; index < count; ++index) {
        // The index is zero-padded to a minimum width of two, so "invoice-09" sorts before
        // "invoice-10" as text; index 100 still prints as "100". Thread n is 100 + n minutes old,
        // so invoice-00 (10:20) is the newest.
        QJsonObject row = threadRow(QStringLiteral("invoice-%1").arg(index, 2, 10, QChar(u'0')),
                                    minutesBefore(100 + index));
        // The subject overrides threadRow's and uses the unpadded index, e.g. "Invoice 3" for
        // "invoice-03".
        row.insert(QStringLiteral("subject"), QStringLiteral("Invoice %1").arg(index));
        gateway.addRow(QStringLiteral("gmail_threads"), row);
    }
}

void fillBusyMailbox(FakeRestGateway &gateway) {
    // Every message shares this body: a style block, a link, a quote, a table and a signature, so
    // rendering meets real-world HTML structure.
    const QString html = QStringLiteral(
        "<html><head><style>p{margin:0}</style></head><body><div dir=\"ltr\"><p>Hi team,</p>"
        "<p>Here are the notes from today's review. The <b>release</b> moves to Thursday; "
        "see <a href=\"https://example.com/plan\">the plan</a>.</p>"
        "<blockquote>On Monday someone wrote:<br>Earlier text that was quoted.</blockquote>"
        "<table><tr><td>Item</td><td>Owner</td></tr><tr><td>Docs</td><td>Ada</td></tr></table>"
        "<p>-- <br>Grace</p></div></body></html>");
    QList<QJsonObject> threads;
    QList<QJsonObject> states;
    QList<QJsonObject> messages;
    const QStringList accounts{QStringLiteral("acc-1"), QStringLiteral("acc-2"),
                               QStringLiteral("acc-3")};
    const QStringList triage{QStringLiteral("pending"), QStringLiteral("waiting"),
                             QStringLiteral("done")};
    // Counts messages across all threads; the loop below stops adding once it reaches 250.
    int messageNumber = 0;
    for (int thread = 0; thread < 120; ++thread) {
        const QString id = QStringLiteral("thread-%1").arg(thread, 3, 10, QLatin1Char('0'));
        // Thread n's last message is n*10 minutes old, so thread-000 is the newest and ids ascend
        // with age. Accounts rotate acc-1, acc-2, acc-3.
        threads.append(threadRow(id, minutesBefore(thread * 10), accounts[thread % 3]));
        // Triage rotates pending, waiting, done. Pinned goes to every seventh thread (0, 7, …,
        // 119), which is 18 of the 120.
        states.append(stateRow(id, triage[thread % 3], thread % 7 == 0));
        // Even threads get 2 messages and odd threads 3, so each pair of threads takes 5. After
        // thread 99, 50 pairs have used all 250 numbers, and threads 100 to 119 get no messages.
        const int count = thread % 2 == 0 ? 2 : 3;
        for (int reply = 0; reply < count && messageNumber < 250; ++reply, ++messageNumber) {
            QJsonObject message = messageRow(QStringLiteral("message-%1").arg(messageNumber), id,
                                             minutesBefore(thread * 10 + reply));
            message.insert(QStringLiteral("html_body"), html);
            messages.append(message);
        }
    }
    gateway.setRows(QStringLiteral("gmail_threads"), threads);
    gateway.setRows(QStringLiteral("thread_state"), states);
    gateway.setRows(QStringLiteral("gmail_messages"), messages);
    // account_order 0, 1, 2 follows the list order.
    gateway.setRows(QStringLiteral("linked_accounts"),
                    {accountRow(QStringLiteral("acc-1"), 0), accountRow(QStringLiteral("acc-2"), 1),
                     accountRow(QStringLiteral("acc-3"), 2)});
    QList<QJsonObject> drafts;
    // Drafts are 0, 3, …, 21 minutes old, so draft-0 is the newest.
    for (int draft = 0; draft < 8; ++draft)
        drafts.append(draftRow(QStringLiteral("draft-%1").arg(draft), minutesBefore(draft * 3)));
    gateway.setRows(QStringLiteral("drafts"), drafts);
}

} // namespace kestrevale::testing
