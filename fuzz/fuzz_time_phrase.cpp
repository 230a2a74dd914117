// The time-phrase parser and the internet date-time reader. Whatever the phrase, the reference
// time and the zone, the result is a well-formed UTC time with whole seconds that reads back to
// itself; a date-time the reader accepts writes back to the same instant.
#include "FuzzSupport.h"

#include "model/InternetDateTime.h"
#include "model/RelativeTime.h"

#include <QTimeZone>

#include <cstring>

using namespace kestrevale;

namespace {

const char *const zoneNames[] = {"UTC",          "Europe/Berlin",    "America/New_York",
                                 "Asia/Kathmandu", "Australia/Lord_Howe", "Pacific/Kiritimati",
                                 "America/Sao_Paulo", "Pacific/Apia"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    qint64 seed = 0;
    std::memcpy(&seed, data, sizeof seed);
    // Reference times across the whole supported range, edges included.
    const qint64 span = latestInternetSecond - earliestInternetSecond + 1;
    const qint64 seconds = earliestInternetSecond + qint64(quint64(seed) % quint64(span));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const QTimeZone zone(zoneNames[data[8] % std::size(zoneNames)]);
    const QString phrase = QString::fromUtf8(fuzz::bytes(data + 9, size - 9));

    const QString result = parseRelativeTime(phrase, now, zone);
    FUZZ_CHECK(result.endsWith(QLatin1Char('Z')));
    const auto instant = parseInternetDateTime(result, FractionalSeconds::rejected);
    FUZZ_CHECK(instant.has_value());
    FUZZ_CHECK(formatInternetDateTime(*instant) == result);

    for (const auto fraction : {FractionalSeconds::rejected, FractionalSeconds::accepted}) {
        if (const auto parsed = parseInternetDateTime(phrase, fraction)) {
            const QString written = formatInternetDateTime(*parsed);
            const auto reread = parseInternetDateTime(written, FractionalSeconds::rejected);
            FUZZ_CHECK(reread.has_value());
            FUZZ_CHECK(wholeSecondsSinceEpoch(*reread) == wholeSecondsSinceEpoch(*parsed));
        }
    }
    return 0;
}
