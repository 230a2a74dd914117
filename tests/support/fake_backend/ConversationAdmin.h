#pragma once

// The fake backend's admin switches for conversations, as the sync would change them under a
// running app (POST unless said otherwise; every change keeps the thread's count and last message
// with its messages, as the sync does):
//   /messages/remove?id=<id>          the message goes
//   /messages/import-older?thread=<t> a message older than every other of the thread arrives
//   /messages/without-time?thread=<t> a message the sync stored without a time arrives
//   /messages/fail-pages?count=<n>[&after=<m>]
//                                     the next n reads of a conversation's whole messages get 503
//                                     (after m more were answered)
//   /messages/slow?ms=<n>             each read of a conversation is answered n ms late
//   /threads/pin?id=<t>               the user's state row of the thread says it is pinned
//   /threads/archive?id=<t>           the thread leaves the inbox (archived on another device)
//   /threads/remove?id=<t>            the thread's row goes (deleted on another device)
//   /threads/subject?id=<t>&subject=<s>
//                                     the thread's subject becomes s (renamed by the sync)
//   /notice/mailbox                   the user's mailbox channel hears "invalidate"
//   GET /conversations                how many whole messages and keys the reads of each
//                                     conversation were given, and every such read in order
//                                     ("t1 page", "t1 keys", "t1 ids"), as JSON

namespace kestrevale {

class FakeHttpServer;
class FakeRealtimeServer;
class FakeRestGateway;

namespace testing {

void addConversationAdmin(FakeHttpServer &admin, FakeRestGateway &gateway,
                          FakeRealtimeServer &realtime);

} // namespace testing
} // namespace kestrevale
