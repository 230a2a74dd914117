// Time to turn the five gateway replies of a busy mailbox into a snapshot: JSON parsing, the
// snake-to-camel key matching, strict row decoding, mapping and grouping. The network is not
// part of it. Numbers are tracked, not asserted.
//
// AgainstBareParse puts the decoding next to a bare QJsonDocument parse of the same bytes in
// one loop; its "ratio" counter is the decoding's cost in bare parses, kept at or under 1.6 for
// the busy mailbox. The tiny-bodies variant, whose one-line bodies weigh next to nothing, shows
// what the key handling, the row reader and the mapping add on top of the parser.
#include "BenchSupport.h"

#include "services/rest/MailboxSnapshotBuilder.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace kestrevale;
using kestrevale::bench::timeSideBySide;

namespace {

// Counts back the given minutes from a fixed noon UTC. The format adds the literal digits 123
// after the milliseconds, which are always zero here, and a literal offset. So minutesBefore(90)
// ends in "10:30:00.000123+00:00", a six-digit fraction the decoder has to read.
QString minutesBefore(int minutes) {
    const QDateTime base(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Microseconds and a numeric offset, as the database writes its times.
    return base.addSecs(-60LL * minutes)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz123+00:00"));
}

// A reply body of a few kilobytes, like a real person's mail.
QString htmlBody(int number) {
    // Same output for the same number. Bodies differ only in the digits of `number`, so every
    // message weighs about the same.
    QString html = QStringLiteral("<html><head><style>p{margin:0 0 8px}</style></head><body>"
                                  "<div dir=\"ltr\"><p>Hi team,</p>");
    // Eight paragraphs, each with bold text and a link holding the number, make up most of the
    // body's kilobytes.
    for (int paragraph = 0; paragraph < 8; ++paragraph) {
        html += QStringLiteral("<p>Paragraph %1 of message %2: the <b>release</b> moves to "
                               "Thursday; see <a href=\"https://example.com/plan/%2\">the plan</a> "
                               "and the notes in the shared folder before the review.</p>")
                    .arg(paragraph)
                    .arg(number);
    }
    html += QStringLiteral("<blockquote>On Monday someone wrote:<br>Earlier text.</blockquote>"
                           "<p>-- <br>Grace</p></div></body></html>");
    return html;
}

// The name/email object used for thread participants, senders and recipients alike.
QJsonObject participant(const QString &name, const QString &email) {
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}};
}

// The five gateway replies as compact JSON bytes. Each timed iteration parses them from scratch
// rather than reusing a parsed document.
struct Replies {
    QByteArray accounts, drafts, messages, states, threads;
};

// `reply` uses the multi-kilobyte htmlBody; `oneLine` uses a single short div, leaving the key and
// row handling as most of the cost.
enum class Bodies { reply, oneLine };

// Builds 100 threads, each with one state row and two messages, plus 3 accounts and 10 drafts, all
// with snake_case keys as the gateway sends them.
Replies busyMailbox(Bodies bodies) {
    // Drafts use this too, so the tiny-bodies variant shrinks draft bodies as well as message
    // bodies.
    const auto html = [bodies](int number) {
        return bodies == Bodies::reply
                   ? htmlBody(number)
                   : QStringLiteral("<div dir=\"ltr\">Thanks, see you Thursday (%1).</div>")
                         .arg(number);
    };
    const QStringList triage{QStringLiteral("pending"), QStringLiteral("waiting"),
                             QStringLiteral("done")};
    QJsonArray threads, states, messages, accounts, drafts;
    // Thread ids pad the thread number to 12 digits in the last group, so thread 7 ends in
    // "-000000000007" and all 100 ids are distinct.
    for (int thread = 0; thread < 100; ++thread) {
        const QString id =
            QStringLiteral("5d0c7a3e-0000-4000-8000-%1").arg(thread, 12, 10, QLatin1Char('0'));
        // message_count is 2 to match the two messages appended below. last_message_at steps back
        // 10 minutes per thread, so thread 3 is 30 minutes old. Account is acc-0, acc-1 or acc-2
        // by thread % 3.
        threads.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("linked_account_id"), QStringLiteral("acc-%1").arg(thread % 3)},
            {QStringLiteral("provider_thread_id"), QStringLiteral("18c%1").arg(thread)},
            {QStringLiteral("subject"), QStringLiteral("Quarterly planning, part %1").arg(thread)},
            {QStringLiteral("snippet"), QStringLiteral("Here are the notes from today's review")},
            {QStringLiteral("participants"),
             QJsonArray{
                 participant(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")),
                 participant(QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com"))}},
            {QStringLiteral("unread_count"), thread % 4},
            {QStringLiteral("message_count"), 2},
            {QStringLiteral("last_message_at"), minutesBefore(thread * 10)},
            {QStringLiteral("label_ids"),
             QJsonArray{QStringLiteral("INBOX"), QStringLiteral("Label_7")}},
        });
        // Triage cycles pending, waiting, done by thread % 3. Pinned holds for threads 0, 9, 18
        // and so on. snoozed_until is a JSON null the decoder must accept.
        states.append(QJsonObject{
            {QStringLiteral("thread_id"), id},
            {QStringLiteral("user_id"), QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")},
            {QStringLiteral("triage_status"), triage[thread % 3]},
            {QStringLiteral("pinned"), thread % 9 == 0},
            {QStringLiteral("snoozed_until"), QJsonValue::Null},
        });
        // Message numbers run thread * 2 + reply, so thread 5 holds message-10 and message-11,
        // giving 200 distinct ids. Each reply is sent one minute after its thread's base time.
        for (int reply = 0; reply < 2; ++reply) {
            const int number = thread * 2 + reply;
            // cc is an empty array while bcc is null, so both shapes of an empty participant list
            // go through the row decoder.
            messages.append(QJsonObject{
                {QStringLiteral("id"), QStringLiteral("message-%1").arg(number)},
                {QStringLiteral("linked_account_id"), QStringLiteral("acc-%1").arg(thread % 3)},
                {QStringLiteral("thread_id"), id},
                {QStringLiteral("provider_message_id"), QStringLiteral("18d%1").arg(number)},
                {QStringLiteral("internet_message_id"),
                 QStringLiteral("<%1@mail.example.com>").arg(number)},
                {QStringLiteral("reference_message_ids"),
                 QJsonArray{QStringLiteral("<root@mail.example.com>")}},
                {QStringLiteral("subject"),
                 QStringLiteral("Re: Quarterly planning, part %1").arg(thread)},
                {QStringLiteral("snippet"),
                 QStringLiteral("Here are the notes from today's review")},
                {QStringLiteral("from_participant"),
                 participant(QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com"))},
                {QStringLiteral("to_participants"),
                 QJsonArray{participant(QStringLiteral("Ada Lovelace"),
                                        QStringLiteral("ada@example.com"))}},
                {QStringLiteral("cc_participants"), QJsonArray()},
                {QStringLiteral("bcc_participants"), QJsonValue::Null},
                {QStringLiteral("sent_at"), minutesBefore(thread * 10 + reply)},
                {QStringLiteral("plain_text_body"),
                 QStringLiteral("Hi team,\n\nHere are the notes.")},
                {QStringLiteral("html_body"), html(number)},
                {QStringLiteral("attachment_metadata"),
                 QJsonArray{QJsonObject{
                     {QStringLiteral("attachment_id"), QStringLiteral("att-%1").arg(number)},
                     {QStringLiteral("mime_type"), QStringLiteral("image/png")},
                     {QStringLiteral("filename"), QStringLiteral("chart.png")},
                     {QStringLiteral("is_inline"), true},
                     {QStringLiteral("size"), 48213}}}},
                {QStringLiteral("label_ids"), QJsonArray{QStringLiteral("INBOX")}},
            });
        }
    }
    // Ids acc-0 to acc-2 match the linked_account_id values of threads and messages. account_order
    // equals the index, and only acc-0 has the primary calendar enabled.
    for (int account = 0; account < 3; ++account) {
        accounts.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("acc-%1").arg(account)},
            {QStringLiteral("user_id"), QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")},
            {QStringLiteral("provider"), QStringLiteral("google")},
            {QStringLiteral("provider_account_id"), QStringLiteral("10%1").arg(account)},
            {QStringLiteral("email_address"), QStringLiteral("ada%1@example.com").arg(account)},
            {QStringLiteral("status"), QStringLiteral("active")},
            {QStringLiteral("scopes_granted"), QJsonArray{QStringLiteral("gmail.modify")}},
            {QStringLiteral("account_order"), account},
            {QStringLiteral("primary_calendar_enabled"), account == 0},
            {QStringLiteral("send_as_aliases"),
             QJsonArray{QJsonObject{{QStringLiteral("send_as_email"),
                                     QStringLiteral("ada%1@example.com").arg(account)},
                                    {QStringLiteral("is_default"), true}}}},
            {QStringLiteral("created_at"), minutesBefore(100000)},
            {QStringLiteral("updated_at"), minutesBefore(1000)},
        });
    }
    // Ten drafts, all on acc-0, updated 0 to 9 minutes back.
    for (int draft = 0; draft < 10; ++draft) {
        drafts.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("draft-%1").arg(draft)},
            {QStringLiteral("user_id"), QStringLiteral("8d5f7c1e-2b4a-4f0e-9a1d-3c6b7e8f9012")},
            {QStringLiteral("linked_account_id"), QStringLiteral("acc-0")},
            {QStringLiteral("mode"), QStringLiteral("reply")},
            {QStringLiteral("to_recipients"), QJsonArray{QStringLiteral("grace@example.com")}},
            {QStringLiteral("cc"), QJsonArray()},
            {QStringLiteral("subject"), QStringLiteral("Re: Quarterly planning")},
            {QStringLiteral("html_body"), html(draft)},
            {QStringLiteral("plain_text_body"), QStringLiteral("Sounds good.")},
            {QStringLiteral("updated_at"), minutesBefore(draft)},
        });
    }
    // Compact output has no whitespace, so the byte counts reflect only the content.
    const auto bytes = [](const QJsonArray &rows) {
        return QJsonDocument(rows).toJson(QJsonDocument::Compact);
    };
    // Aggregate initialisation follows the field order of Replies: accounts, drafts, messages,
    // states, threads.
    return Replies{bytes(accounts), bytes(drafts), bytes(messages), bytes(states), bytes(threads)};
}

// Sum of the five replies, used for the bytes-per-second figure.
qint64 totalBytes(const Replies &replies) {
    return replies.accounts.size() + replies.drafts.size() + replies.messages.size() +
           replies.states.size() + replies.threads.size();
}

// Parses each reply and hands it to one builder: states, then messages, accounts, drafts and
// threads. take() then yields the grouped snapshot. bareParse walks the same order.
MailboxSnapshot decodeSnapshot(const Replies &replies) {
    MailboxSnapshotBuilder builder;
    builder.takeStates(parseJson(replies.states));
    builder.takeMessages(parseJson(replies.messages));
    builder.takeAccounts(parseJson(replies.accounts));
    builder.takeDrafts(parseJson(replies.drafts));
    builder.takeThreads(parseJson(replies.threads));
    return builder.take();
}

// The comparison floor: the same five buffers through QJsonDocument::fromJson with nothing done to
// the result.
void bareParse(const Replies &replies) {
    for (const QByteArray *bytes : {&replies.states, &replies.messages, &replies.accounts,
                                    &replies.drafts, &replies.threads}) {
        QJsonDocument document = QJsonDocument::fromJson(*bytes);
        // DoNotOptimize keeps the parse from being dropped as unused work.
        benchmark::DoNotOptimize(document);
    }
}

// Replies are built once outside the loop, so only decoding is timed.
void SnapshotDecoding(benchmark::State &state) {
    const Replies replies = busyMailbox(Bodies::reply);
    for (auto _ : state) {
        MailboxSnapshot snapshot = decodeSnapshot(replies);
        benchmark::DoNotOptimize(snapshot);
    }
    // Throughput counts all five replies on every iteration.
    state.SetBytesProcessed(state.iterations() * totalBytes(replies));
}
BENCHMARK(SnapshotDecoding)->Unit(benchmark::kMillisecond);

// timeSideBySide takes two labelled closures and reports them under the names bare_us and
// decode_us. Both closures read the same prebuilt replies.
void AgainstBareParse(benchmark::State &state, Bodies bodies) {
    const Replies replies = busyMailbox(bodies);
    timeSideBySide(
        state, "bare_us", [&] { bareParse(replies); }, "decode_us",
        [&] {
            MailboxSnapshot snapshot = decodeSnapshot(replies);
            benchmark::DoNotOptimize(snapshot);
        });
    state.SetBytesProcessed(state.iterations() * totalBytes(replies));
}
// Registered as AgainstBareParse/BusyMailbox, with full reply bodies.
BENCHMARK_CAPTURE(AgainstBareParse, BusyMailbox, Bodies::reply)->Unit(benchmark::kMillisecond);
// Registered as AgainstBareParse/TinyBodies, with one-line bodies.
BENCHMARK_CAPTURE(AgainstBareParse, TinyBodies, Bodies::oneLine)->Unit(benchmark::kMillisecond);

} // namespace

// The library's standard main parses the benchmark flags and runs every registered case. No Qt
// application object is created, so decoding runs without an event loop.
BENCHMARK_MAIN();
