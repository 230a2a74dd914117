// Every record and control-plane body decoder: the first byte picks the type and the key
// handling, the rest is the JSON text. Whatever decodes must re-encode and decode to the same
// value, and encode the same way the second time.
//
// One known exception: reading a content identifier trims blanks and then angle brackets, once
// each, so an identifier such as "< a >" reads as " a " and, written and read again, as "a".
// Values that carry a content identifier must settle after repeated rounds instead.
#include "FuzzSupport.h"

#include "model/AIAssistRequest.h"
#include "model/CalendarProposal.h"
#include "model/CancelScheduledActionRequest.h"
#include "model/ControlPlaneEventLink.h"
#include "model/DesktopUpdateInfo.h"
#include "model/Draft.h"
#include "model/LinkedAccount.h"
#include "model/ListMailboxLabelsRequest.h"
#include "model/MailboxLabel.h"
#include "model/ScheduleActionRequest.h"
#include "model/SupabaseSession.h"
#include "model/ThreadLabelMutationRequest.h"
#include "model/ThreadMessage.h"
#include "model/ThreadMutationRequest.h"
#include "model/ThreadSummary.h"

#include <variant>

using namespace kestrevale;

namespace {

// The value read, or the error's path and reason.
template <typename T> std::variant<QJsonValue, QString> readAs(const auto &decode) {
    try {
        return encodeJson<T>(decode());
    } catch (const JsonDecodingError &error) {
        return error.path() + QLatin1Char('|') + error.reason();
    }
}

template <typename T> void roundTrip(const QByteArray &text, JsonKeyDecoding keys) {
    if (keys == JsonKeyDecoding::convertFromSnakeCase) {
        // Finding declared keys under their snake_case spellings answers exactly as converting
        // every key of the data first would: same value, same winner among spellings, same error.
        QJsonValue parsed;
        try {
            parsed = parseJson(text);
        } catch (const JsonDecodingError &) {
        }
        if (!parsed.isUndefined()) {
            FUZZ_CHECK(readAs<T>([&] { return decodeJson<T>(parsed, keys); }) ==
                       readAs<T>([&] { return decodeJson<T>(convertKeysFromSnakeCase(parsed)); }));
        }
    }
    T decoded;
    try {
        decoded = decodeJson<T>(text, keys);
    } catch (const JsonDecodingError &) {
        return;
    }
    QJsonValue encoded = encodeJson(decoded);
    // Encoded keys are the declared ones, so the next decodes read them as they stand.
    T again = decodeJson<T>(serializeJson(encoded));
    if (serializeJson(encoded).contains(R"("contentId")")) {
        // Every round that changes the value makes an identifier shorter, so it settles within
        // as many rounds as the text has characters.
        const qsizetype rounds = serializeJson(encoded).size();
        for (qsizetype round = 0; round < rounds && encodeJson(again) != encoded; ++round) {
            decoded = again;
            encoded = encodeJson(again);
            again = decodeJson<T>(serializeJson(encoded));
        }
    }
    FUZZ_CHECK(encodeJson(again) == encoded);
    if constexpr (std::equality_comparable<T>)
        FUZZ_CHECK(again == decoded);
}

using Decoder = void (*)(const QByteArray &, JsonKeyDecoding);

constexpr Decoder decoders[] = {
    roundTrip<ThreadSummary>,
    roundTrip<ThreadMessage>,
    roundTrip<MessageParticipant>,
    roundTrip<MessageAttachment>,
    roundTrip<MailboxLabel>,
    roundTrip<LinkedAccount>,
    roundTrip<LinkedAccountAlias>,
    roundTrip<Draft>,
    roundTrip<SupabaseSession>,
    roundTrip<DesktopUpdateInfo>,
    roundTrip<ThreadMutationRequest>,
    roundTrip<ThreadMutationResponse>,
    roundTrip<ThreadLabelMutationRequest>,
    roundTrip<ThreadLabelMutationResponse>,
    roundTrip<ScheduleActionRequest>,
    roundTrip<ScheduleActionResponse>,
    roundTrip<CancelScheduledActionRequest>,
    roundTrip<ListMailboxLabelsRequest>,
    roundTrip<ListMailboxLabelsResponse>,
    roundTrip<AIAssistRequest>,
    roundTrip<AIPatch>,
    roundTrip<CalendarProposal>,
    roundTrip<ControlPlaneEventLink>,
};
constexpr size_t decoderCount = sizeof(decoders) / sizeof(decoders[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const auto keys =
        (selector & 0x80) ? JsonKeyDecoding::convertFromSnakeCase : JsonKeyDecoding::asDeclared;
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    decoders[(selector & 0x7f) % decoderCount](text, keys);

    // The key conversion itself: idempotent on its own output's shape is not promised, but it
    // must never lose a scalar value.
    try {
        const QJsonValue value = parseJson(text);
        const QJsonValue converted = convertKeysFromSnakeCase(value);
        FUZZ_CHECK(value.type() == converted.type());
    } catch (const JsonDecodingError &) {
    }
    return 0;
}
