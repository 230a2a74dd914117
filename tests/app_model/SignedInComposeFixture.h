#pragma once

#include "app_model/AppModelHarness.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrevale::testing {

// A signed-in model over the seeded mailbox (thread "t1" with message "m1" from
// grace@example.com, on account "acc-1"), with the reader open on "t1".
class SignedInComposeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (gatewayTimeout)
            harness.makeSupabaseClient(*gatewayTimeout);
        harness.seedMailbox();
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());
        ASSERT_FALSE(model().threads().isEmpty());
        model().setSelectedThreadID(QStringLiteral("t1"));
        model().setOpenThreadID(QStringLiteral("t1"));
        harness.controlPlane.on(
            "POST", sendPath(),
            FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})"));
    }

    DesktopAppModel &model() { return *harness.model; }

    static QString sendPath() { return QStringLiteral("/api/actions/send-now"); }

    // The backend's copy of a draft; an empty object when it has none.
    QJsonObject storedDraft(const QString &id) const {
        for (const QJsonObject &row : harness.gateway->rows(QStringLiteral("drafts"))) {
            if (row.value(QStringLiteral("id")).toString() == id)
                return row;
        }
        return {};
    }

    // The model's copy of a draft.
    std::optional<Draft> localDraft(const QString &id) const {
        for (const Draft &draft : harness.model->drafts()) {
            if (draft.id == id)
                return draft;
        }
        return std::nullopt;
    }

    qsizetype draftWrites(const QByteArray &method) const {
        qsizetype count = 0;
        for (const FakeHttpRequest &request :
             harness.gateway->requestsTo(QStringLiteral("drafts"))) {
            if (request.method == method)
                ++count;
        }
        return count;
    }

    // Opens a reply on "t1" and records one edit of its body.
    Draft openEditedReply(const QString &html) {
        model().openReply();
        Draft draft = *model().composerDraft();
        draft.htmlBody = html;
        draft.plainTextBody = QStringLiteral("plain ") + html;
        model().editComposerDraft(draft);
        return draft;
    }

    // Set before SetUp for a backend client that gives up on a silent gateway sooner.
    std::optional<std::chrono::milliseconds> gatewayTimeout;
    AppModelHarness harness;
};

} // namespace kestrevale::testing
