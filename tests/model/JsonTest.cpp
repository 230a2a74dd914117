/*
 * Tests the JSON layer: snake_case key conversion, strict parsing, typed decoding, the object
 * reader's rules for missing and null keys, error paths, and the writer. Decoding is exact per
 * type, with no coercion between numbers, strings and booleans. Each failure shown here surfaces
 * as JsonDecodingError, which carries the failing key path.
 */
#include "model/Json.h"
#include "model/ThreadSummary.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace json_test {

// One conversion row: the raw key and its expected converted form.
struct SnakeCase {
    const char *input;
    const char *expected;
};

void PrintTo(const SnakeCase &value, std::ostream *out) {
    *out << '"' << value.input << '"';
}

class SnakeCaseConversion : public ::testing::TestWithParam<SnakeCase> {};

TEST_P(SnakeCaseConversion, ConvertsKey) {
    EXPECT_EQ(convertFromSnakeCase(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

// Underscore-separated pieces are joined, lowercase first and capitalised after, and the rest of
// each piece is lowered, so ALL_CAPS and thread_ID both change. Keys without inner underscores,
// such as URL and threadId, pass untouched. Leading and trailing underscores are kept, doubled
// inner ones collapse ("__a__b" gives "__aB"), and empty or all-underscore keys are returned as
// they are.
INSTANTIATE_TEST_SUITE_P(
    Keys, SnakeCaseConversion,
    ::testing::Values(SnakeCase{"linked_account_id", "linkedAccountId"},
                      SnakeCase{"thread_ID", "threadId"}, SnakeCase{"threadId", "threadId"},
                      SnakeCase{"linkedAccountId", "linkedAccountId"}, SnakeCase{"", ""},
                      SnakeCase{"___", "___"}, SnakeCase{"_private_key_", "_privateKey_"},
                      SnakeCase{"__a__b", "__aB"}, SnakeCase{"URL", "URL"},
                      SnakeCase{"appcast_url", "appcastUrl"}, SnakeCase{"a__b", "aB"},
                      SnakeCase{"ALL_CAPS", "allCaps"}));

// Objects nested in objects and in arrays all convert. A string value that contains underscores is
// left as written.
TEST(Json, ConvertsKeysAtEveryDepth) {
    const QJsonValue converted = convertKeysFromSnakeCase(
        parseJson(R"({"outer_key":{"inner_key":[{"deep_key":1}]},"plain":"snake_value"})"));
    const QJsonObject object = converted.toObject();
    ASSERT_TRUE(object.contains(QStringLiteral("outerKey")));
    const QJsonObject inner = object.value(QStringLiteral("outerKey")).toObject();
    ASSERT_TRUE(inner.contains(QStringLiteral("innerKey")));
    EXPECT_TRUE(inner.value(QStringLiteral("innerKey"))
                    .toArray()
                    .first()
                    .toObject()
                    .contains(QStringLiteral("deepKey")));
    // Values are never touched.
    EXPECT_EQ(object.value(QStringLiteral("plain")).toString(), QStringLiteral("snake_value"));
}

TEST(Json, IntegersAreWholeNumbersOnly) {
    EXPECT_EQ(decodeJson<qint64>(QByteArray("42")), 42);
    EXPECT_EQ(decodeJson<qint64>(QByteArray("-9007199254740993")), -9007199254740993LL);
    EXPECT_EQ(decodeJson<qint64>(QByteArray("3.0")), 3);
    for (const char *bad : {"3.5", "\"3\"", "true", "1e40", "9223372036854775808", "[]"})
        EXPECT_THROW(decodeJson<qint64>(QByteArray(bad)), JsonDecodingError) << bad;
}

// Each type accepts only its own JSON kind. A QStringList fails as a whole if any element is null
// or not a string; such elements are not skipped.
TEST(Json, TypesAreExact) {
    EXPECT_THROW(decodeJson<QString>(QByteArray("3")), JsonDecodingError);
    EXPECT_THROW(decodeJson<bool>(QByteArray("1")), JsonDecodingError);
    EXPECT_THROW(decodeJson<bool>(QByteArray("\"true\"")), JsonDecodingError);
    EXPECT_THROW(decodeJson<double>(QByteArray("\"3\"")), JsonDecodingError);
    EXPECT_THROW(decodeJson<QStringList>(QByteArray(R"(["a", null])")), JsonDecodingError);
    EXPECT_THROW(decodeJson<QStringList>(QByteArray(R"(["a", 1])")), JsonDecodingError);
    EXPECT_EQ(decodeJson<QStringList>(QByteArray(R"(["a","b"])")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Empty input, unclosed containers, trailing data after a complete value, two values in a row and
// a truncated literal all throw. Surrounding whitespace is allowed, and a bare string is a valid
// top-level value.
TEST(Json, MalformedTextFails) {
    for (const char *bad : {"", "{", "{\"a\":1}{", "[1,2", "1 2", "nul"})
        EXPECT_THROW(parseJson(QByteArray(bad)), JsonDecodingError) << bad;
    EXPECT_EQ(parseJson(QByteArray(" \"text\" ")).toString(), QStringLiteral("text"));
}

// required throws on a missing or null key. optional maps both to nullopt but still throws on a
// wrong type. defaulted returns the fallback for a missing key and the stored value otherwise.
// Unknown keys are ignored, and building a reader over a non-object throws.
TEST(Json, ReaderRules) {
    const QJsonValue value =
        parseJson(R"({"text":"a","nothing":null,"number":7,"wrong":"x","extra":{"ignored":true}})");
    const JsonObjectReader reader(value, QString());
    EXPECT_EQ(reader.required<QString>("text"), QStringLiteral("a"));
    EXPECT_THROW(reader.required<QString>("missing"), JsonDecodingError);
    EXPECT_THROW(reader.required<QString>("nothing"), JsonDecodingError);
    EXPECT_EQ(reader.optional<QString>("missing"), std::nullopt);
    EXPECT_EQ(reader.optional<QString>("nothing"), std::nullopt);
    EXPECT_THROW(reader.optional<qint64>("wrong"), JsonDecodingError);
    EXPECT_EQ(reader.defaulted<qint64>("missing", 5), 5);
    EXPECT_EQ(reader.defaulted<qint64>("number", 5), 7);
    EXPECT_THROW(JsonObjectReader(parseJson("[]"), QString()), JsonDecodingError);
}

// The second participant lacks email, so the path joins the array key, the element index and the
// missing key. The message repeats that path and says the key is missing.
TEST(Json, ErrorNamesTheFailingKeyPath) {
    const QByteArray thread = R"({"id":"t1","linkedAccountId":"a","providerThreadId":"p",
        "subject":"s","snippet":"n","participants":[{"email":"a@x"},{"name":"B"}],
        "unreadCount":0,"messageCount":1,"lastMessageAt":"2026-01-01T00:00:00Z",
        "labels":[],"triageStatus":"pending","pinned":false})";
    try {
        decodeJson<ThreadSummary>(thread);
        FAIL() << "decoded a thread with a participant without an address";
    } catch (const JsonDecodingError &error) {
        EXPECT_EQ(error.path(), QStringLiteral("participants[1].email"));
        EXPECT_TRUE(error.message().contains(QStringLiteral("participants[1].email")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("missing")));
    }
}

// put with an empty optional writes nothing, while false is still written. serializeJson writes
// compact text with the keys sorted (QJsonObject order) and leaves '/' unescaped.
TEST(Json, WriterLeavesAbsentOptionalsOut) {
    const QJsonObject object = JsonObjectWriter()
                                   .put("present", std::optional<QString>(QStringLiteral("x")))
                                   .put("absent", std::optional<QString>())
                                   .put("flag", false)
                                   .object();
    EXPECT_EQ(object.size(), 2);
    EXPECT_FALSE(object.contains(QStringLiteral("absent")));
    EXPECT_EQ(serializeJson(object), QByteArray(R"({"flag":false,"present":"x"})"));
    EXPECT_EQ(serializeJson(QJsonValue(QStringLiteral("a/b"))), QByteArray(R"("a/b")"));
}

} // namespace json_test
