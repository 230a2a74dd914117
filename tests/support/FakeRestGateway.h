#pragma once

// The hosted backend's REST gateway as the client sees it, over tables held in memory, on a
// FakeHttpServer (127.0.0.1, port chosen by the OS). It speaks the gateway's wire forms:
//
//   GET    /rest/v1/<table>?select=*&<col>=eq.<v>&<col>=in.(<v>,"<quoted v>")
//          &<col>=[not.]<eq|neq|gt|gte|lt|lte>.<v>&<col>=is.<null|true|false>
//          &or=(<col>.gt."<v>",and(<col>.eq.<v>,<col>.gt.<v>),<col>.is.null)
//          &order=<col>.<asc|desc>.<nullsfirst|nullslast>&limit=<n>&offset=<m>
//                                                                   -> 200, JSON array of rows
//   POST   /rest/v1/<table>?on_conflict=<a,b>[&columns=<a,b,c>]     -> upsert (Prefer:
//          resolution=merge-duplicates|ignore-duplicates, missing=default, return=...); without
//          a resolution a conflicting row is refused with 409
//   DELETE /rest/v1/<table>?<col>=eq.<v>                            -> deletes the matching rows
//   POST   /rest/v1/rpc/search_threads                              -> the search function,
//          answered from the "gmail_threads" and "thread_state" rows
//
// Every request needs the public key as "apikey" and a bearer token: an accepted access token
// sees and writes every row; the public key alone reads no rows and may write none; any other
// token is refused with 401 "JWT expired". Errors are the gateway's error objects.
//
// The gateway runs on a server of its own, or shares one with a fake auth service (whose tokens
// it then accepts through an access-token check), as the hosted project serves both.
//
// Like the hosted gateway, reads can be capped at a number of rows (setMaxRows): a read asking
// for more, or for no limit, gets at most that many rows, with a Content-Range header saying
// which ("0-999/*"), and still status 200.
//
// Tests can fail a table (or "rpc/search_threads") with any reply, and delay it; a delayed write
// takes effect when its reply goes out, as a slow database would. A table can also apply writes
// late (setLateWrites): a write waits before it takes effect and is answered, and a later write
// of the same row that arrives meanwhile takes effect first, the waiting one on top of it, as a
// database that commits out of order would.

#include "support/FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrevale {

class FakeRestGateway {
public:
    using Delay = std::function<std::chrono::milliseconds(const FakeHttpRequest &)>;

    explicit FakeRestGateway(QString publicKey = QStringLiteral("test-public-key"));
    // Adds the gateway's routes to `server`, which must outlive it and is listened on by its
    // owner.
    FakeRestGateway(FakeHttpServer &server, QString publicKey);

    bool listen();
    // The project URL a client is configured with; the gateway lives under "/rest/v1".
    QUrl url() const { return server_->url(); }
    const QString &publicKey() const { return publicKey_; }

    void acceptAccessToken(const QString &token) { accessTokens_.insert(token); }
    // Accepts, besides those given to acceptAccessToken, every token `check` approves.
    void setAccessTokenCheck(std::function<bool(const QString &)> check) {
        accessTokenCheck_ = std::move(check);
    }

    // Rows are stored as given (snake-case columns) and returned in insertion order unless a
    // request orders them.
    void setRows(const QString &table, QList<QJsonObject> rows);
    void addRow(const QString &table, const QJsonObject &row);
    QList<QJsonObject> rows(const QString &table) const { return tables_.value(table); }

    // The most rows one read returns; none (the default) for no cap.
    void setMaxRows(std::optional<qsizetype> rows) { maxRows_ = rows; }

    // Every later request of `table` gets `reply` (after the table's delay, if any).
    void failTable(const QString &table, FakeHttpReply reply);
    void clearFailure(const QString &table) { failures_.remove(table); }
    // Only the next `count` requests of `table` (of that method, when one is given) get `reply`;
    // the ones after are served again.
    void failNext(const QString &table, FakeHttpReply reply, int count = 1,
                  const QByteArray &method = {});
    // Takes back the failures failNext set for `table` (of that method) that are still to come.
    void clearFailNext(const QString &table, const QByteArray &method = {});
    void delayTable(const QString &table, std::chrono::milliseconds delay);
    void delayTable(const QString &table, Delay delay);
    // Writes of `table` wait `hold` before they take effect and are answered, unless a later
    // write of the same row (by "id") comes first: that one takes effect at once, the held one
    // after it. None turns the mode off (writes still held apply when their time comes).
    void setLateWrites(const QString &table, std::optional<std::chrono::milliseconds> hold);
    // Writes that took effect after a later write of the same row.
    int writesAppliedLate() const { return writesAppliedLate_; }
    // Holds every later write of `table` with `method` ("POST", "DELETE") until the returned
    // gate opens: neither its effect nor its reply comes before. Reads go on meanwhile.
    std::shared_ptr<FakeHttpGate> holdWrites(const QString &table, const QByteArray &method);
    // Holds the answer to every later call of `function` ("rpc/search_threads") until the
    // returned gate opens.
    std::shared_ptr<FakeHttpGate> holdCalls(const QString &function) {
        return holdWrites(function, "POST");
    }

    // Runs `change` as each read of `table` arrives, before its rows are chosen: the table
    // changes between any two reads as the backend's sync would change it. None stops it.
    void beforeEachRead(const QString &table, std::function<void(const FakeHttpRequest &)> change) {
        route(table);
        if (change)
            beforeReads_.insert(table, std::move(change));
        else
            beforeReads_.remove(table);
    }

    // The next `count` reads of `table` that `which` picks get `reply` instead of their rows;
    // the reads it passes over are served as usual.
    void failReads(const QString &table, std::function<bool(const FakeHttpRequest &)> which,
                   FakeHttpReply reply, int count);
    // Runs `served` after each read of `table` that was given rows, with how many it was given.
    // None stops it.
    void afterEachRead(const QString &table,
                       std::function<void(const FakeHttpRequest &, qsizetype rows)> served) {
        route(table);
        if (served)
            afterReads_.insert(table, std::move(served));
        else
            afterReads_.remove(table);
    }

    // The requests of one table ("drafts") or function ("rpc/search_threads"), in arrival order.
    QList<FakeHttpRequest> requestsTo(const QString &table) const;
    FakeHttpServer &server() { return *server_; }

private:
    enum class Caller { user, anonymous };

    void addRoutes();
    void route(const QString &table);
    FakeHttpReply handle(const QString &table, const FakeHttpRequest &request);
    FakeHttpReply read(const QString &table, const FakeHttpRequest &request, Caller caller,
                       qsizetype *served = nullptr) const;
    // The gate still closed that holds requests of `table` with `method`; none when none does.
    std::shared_ptr<FakeHttpGate> gateHolding(const QString &table, const QByteArray &method) const;
    // When a write takes effect: after its table's delay, once its gate (if any) is open.
    struct Landing {
        std::chrono::milliseconds delay{0};
        std::shared_ptr<FakeHttpGate> gate;
    };
    FakeHttpReply upsert(const QString &table, const FakeHttpRequest &request,
                         const Landing &landing);
    FakeHttpReply remove(const QString &table, const FakeHttpRequest &request,
                         const Landing &landing);
    void land(const QString &table, const FakeHttpRequest &request, const Landing &landing,
              std::function<void()> apply);
    FakeHttpReply searchThreads(const FakeHttpRequest &request, Caller caller) const;
    // Applies a write of one row (by "id") now, after `delay`, or late.
    void scheduleWrite(const QString &table, const FakeHttpRequest &request,
                       std::function<void()> apply, std::chrono::milliseconds delay);
    // Row positions by the text of one column, built on first use and dropped on every write.
    const QMultiHash<QString, qsizetype> &indexOf(const QString &table,
                                                  const QString &column) const;

    std::unique_ptr<FakeHttpServer> ownServer_;
    FakeHttpServer *server_;
    QString publicKey_;
    QSet<QString> accessTokens_;
    std::function<bool(const QString &)> accessTokenCheck_;
    QHash<QString, QList<QJsonObject>> tables_;
    mutable QHash<QString, QHash<QString, QMultiHash<QString, qsizetype>>> indexes_;
    QHash<QString, FakeHttpReply> failures_;
    QHash<QString, Delay> delays_;
    QHash<QString, QList<std::pair<QByteArray, std::shared_ptr<FakeHttpGate>>>> holds_;
    QHash<QString, std::function<void(const FakeHttpRequest &)>> beforeReads_;
    QHash<QString, std::function<void(const FakeHttpRequest &, qsizetype)>> afterReads_;
    struct FailingReads {
        std::function<bool(const FakeHttpRequest &)> which;
        FakeHttpReply reply;
        int count = 0;
    };
    QHash<QString, FailingReads> failingReads_;
    QSet<QString> routed_;
    std::optional<qsizetype> maxRows_;
    QHash<QString, std::chrono::milliseconds> lateWrites_;
    struct HeldWrite {
        std::function<void()> apply;
        std::shared_ptr<bool> applied;
    };
    // Writes held by the late mode, by table and row id, oldest first.
    QHash<QString, QList<HeldWrite>> heldWrites_;
    int writesAppliedLate_ = 0;
};

// The gateway's error object as a reply.
FakeHttpReply gatewayError(int status, const QString &code, const QString &message,
                           const QJsonValue &details = QJsonValue::Null,
                           const QJsonValue &hint = QJsonValue::Null);

} // namespace kestrevale
