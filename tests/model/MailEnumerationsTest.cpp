/*
 * Tests the enumeration tables shared by the mail and workspace models: raw-value lookup in both
 * directions, mutation inverses, case order, JSON form, hashing, mapping focus targets to zones,
 * and MailboxView equality. Raw values differ in style from enum to enum (snake_case, kebab-case,
 * camelCase). Lookup matches case and spelling exactly, with no normalisation.
 */
#include "model/MailEnumerations.h"
#include "model/MailboxView.h"
#include "model/WorkspaceEnumerations.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace mail_enumerations_test {

// fromRawValue returns nullopt instead of throwing for any spelling but the table's own: changed
// case, hyphen for underscore, a leading blank, camelCase, or empty text.
TEST(MailEnumerations, RawValuesMatchExactly) {
    EXPECT_EQ(fromRawValue<ThreadMutationOperation>(u"mark_read"),
              ThreadMutationOperation::markRead);
    for (const char16_t *bad : {u"Mark_read", u"mark-read", u" mark_read", u"markRead", u""})
        EXPECT_EQ(fromRawValue<ThreadMutationOperation>(bad), std::nullopt);
    EXPECT_EQ(fromRawValue<ScheduledActionType>(u"send_later"), ScheduledActionType::sendLater);
    EXPECT_EQ(fromRawValue<ScheduledActionType>(u"sendLater"), std::nullopt);
    EXPECT_EQ(fromRawValue<AIAction>(u"fix-grammar"), AIAction::fixGrammar);
    EXPECT_EQ(fromRawValue<AIAction>(u"fixGrammar"), std::nullopt);
    EXPECT_EQ(rawValue(LinkedAccountStatus::reauthRequired), QStringLiteral("reauth_required"));
    EXPECT_EQ(rawValue(DesktopFocusTarget::commandPaletteQuery),
              QStringLiteral("commandPaletteQuery"));
    EXPECT_EQ(rawValue(UpdateInstallState::restarting), QStringLiteral("restarting"));
}

// Each of the ten operations must map to another operation and back again, so together they form
// five separate pairs.
TEST(MailEnumerations, InverseIsAnInvolutionOverFivePairs) {
    EXPECT_EQ(inverse(ThreadMutationOperation::markSpam), ThreadMutationOperation::unspam);
    EXPECT_EQ(inverse(ThreadMutationOperation::unspam), ThreadMutationOperation::markSpam);
    EXPECT_EQ(inverse(ThreadMutationOperation::archive), ThreadMutationOperation::unarchive);
    EXPECT_EQ(inverse(ThreadMutationOperation::markUnread), ThreadMutationOperation::markRead);
    const auto all = allCases<ThreadMutationOperation>();
    ASSERT_EQ(all.size(), 10);
    for (const auto operation : all) {
        EXPECT_NE(inverse(operation), operation);
        EXPECT_EQ(inverse(inverse(operation)), operation);
    }
}

// allCases keeps table order, so the first and last raw values are checked. The counts catch a
// case added or removed without this test being updated.
TEST(MailEnumerations, AllCasesInTableOrder) {
    const auto actions = allCases<AIAction>();
    ASSERT_EQ(actions.size(), 8);
    EXPECT_EQ(rawValue(actions.first()), QStringLiteral("rewrite"));
    EXPECT_EQ(rawValue(actions.last()), QStringLiteral("extract-calendar-proposal"));
    const auto zones = allCases<FocusedZone>();
    ASSERT_EQ(zones.size(), 9);
    EXPECT_EQ(rawValue(zones.first()), QStringLiteral("mailboxRail"));
    EXPECT_EQ(rawValue(zones.last()), QStringLiteral("composerBody"));
    EXPECT_EQ(allCases<LinkedAccountStatus>().size(), 6);
    EXPECT_EQ(allCases<DesktopMode>().size(), 5);
}

// An enum's JSON is only its raw string; a different case or a number fails to decode.
TEST(MailEnumerations, JsonIsTheBareRawValue) {
    EXPECT_EQ(encodeJsonBytes(ProviderName::google), QByteArray("\"google\""));
    EXPECT_EQ(decodeJson<ProviderName>(QByteArray("\"google\"")), ProviderName::google);
    EXPECT_THROW(decodeJson<ProviderName>(QByteArray("\"Google\"")), JsonDecodingError);
    EXPECT_THROW(decodeJson<TriageStatus>(QByteArray("0")), JsonDecodingError);
    EXPECT_EQ(encodeJsonBytes(ThreadMutationOperation::markUnread), QByteArray("\"mark_unread\""));
}

// The hash equals qHash of the raw string with the same seed, so an enum and its raw string hash
// alike.
TEST(MailEnumerations, HashIsTheRawValuesHash) {
    EXPECT_EQ(rawValueHash(TriageStatus::done, 3), qHash(QStringLiteral("done"), 3));
}

// A focus target maps to a zone that may have a different name, such as the command palette query
// to the command palette zone.
TEST(MailEnumerations, FocusTargetsMapToZones) {
    EXPECT_EQ(focusedZone(DesktopFocusTarget::commandPaletteQuery), FocusedZone::commandPalette);
    EXPECT_EQ(focusedZone(DesktopFocusTarget::actionPromptInput), FocusedZone::actionPrompt);
    EXPECT_EQ(focusedZone(DesktopFocusTarget::composerBody), FocusedZone::composerBody);
}

// Label views compare the whole MailboxLabel, so a renamed label with the same id is a different
// view. labelValue exposes the stored label, and named() gives the named case.
TEST(MailboxView, EqualityComparesLabelsByAllFields) {
    const MailboxLabel label{QStringLiteral("L1"), QStringLiteral("acc"), QStringLiteral("Work"),
                             QStringLiteral("user")};
    MailboxLabel renamed = label;
    renamed.name = QStringLiteral("Office");
    EXPECT_EQ(MailboxView::inbox(), MailboxView::inbox());
    EXPECT_NE(MailboxView::inbox(), MailboxView::done());
    EXPECT_EQ(MailboxView::label(label), MailboxView::label(label));
    EXPECT_NE(MailboxView::label(label), MailboxView::label(renamed));
    EXPECT_NE(MailboxView::label(label), MailboxView::inbox());
    EXPECT_EQ(MailboxView::label(label).labelValue()->id, QStringLiteral("L1"));
    EXPECT_EQ(MailboxView::starred().named(), MailboxView::Named::starred);
}

} // namespace mail_enumerations_test
