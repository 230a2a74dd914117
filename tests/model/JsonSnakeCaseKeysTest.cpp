// Reading snake_case data finds each declared key without converting the object first. These
// tests hold the reader to the answers of converting first: a reference copy of that conversion
// rewrites every key at every depth, and a reader over its result must see the same values, the
// same winner where several spellings convert to one name, and the same errors.
#include "model/Json.h"
#include "model/ThreadSummary.h"

#include <gtest/gtest.h>

#include <QSet>

#include <variant>

using namespace kestrevale;

namespace json_snake_case_keys_test {

// The conversion as the decoders applied it before the reader learnt to look keys up: every
// key converted, later keys in the object's order overwriting earlier ones of the same name.
QString referenceKey(const QString &key) {
    if (key.isEmpty())
        return key;
    qsizetype first = 0;
    while (first < key.size() && key.at(first) == QLatin1Char('_'))
        ++first;
    if (first == key.size())
        return key;
    qsizetype last = key.size() - 1;
    while (last > first && key.at(last) == QLatin1Char('_'))
        --last;
    const QStringList pieces =
        key.mid(first, last - first + 1).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pieces.size() <= 1)
        return key;
    QString result = key.left(first) + pieces.first().toLower();
    for (qsizetype index = 1; index < pieces.size(); ++index)
        result += pieces.at(index).left(1).toUpper() + pieces.at(index).mid(1).toLower();
    return result + key.mid(last + 1);
}

QJsonValue referenceKeys(const QJsonValue &value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject converted;
        for (auto it = object.begin(); it != object.end(); ++it)
            converted.insert(referenceKey(it.key()), referenceKeys(it.value()));
        return converted;
    }
    if (value.isArray()) {
        QJsonArray converted;
        for (const QJsonValue &element : value.toArray())
            converted.append(referenceKeys(element));
        return converted;
    }
    return value;
}

// What a reader answers for one declared key: the value (nested keys converted), or the error.
using Answer = std::variant<std::optional<QJsonValue>, QString>;

Answer read(const JsonObjectReader &reader, const char *key) {
    try {
        return reader.optional<QJsonValue>(key);
    } catch (const JsonDecodingError &error) {
        return error.path() + QLatin1Char(' ') + error.reason();
    }
}

std::string describe(const Answer &answer) {
    if (const auto *error = std::get_if<QString>(&answer))
        return "error " + error->toStdString();
    const auto &value = std::get<std::optional<QJsonValue>>(answer);
    return value ? serializeJson(*value).toStdString() : std::string("absent");
}

// Every key the reference conversion produces, plus names nobody should find.
QList<QByteArray> namesToTry(const QJsonObject &converted) {
    QList<QByteArray> names{"threadId",  "thread_id", "id",  "appcastURL", "appcastUrl",
                            "line2Text", "a1b",       "URL", "keyId",      "nothing"};
    for (const QString &key : converted.keys()) {
        // Declared keys are plain text; the reader takes them as Latin-1.
        if (std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x80; }))
            names.append(key.toLatin1());
    }
    return names;
}

// Compares the reader on snake_case data with a reader of the reference conversion, for every
// name that could matter; returns the first difference.
std::string firstDifference(const QJsonObject &object) {
    const JsonObjectReader direct(object, JsonPath(JsonKeyDecoding::convertFromSnakeCase));
    const QJsonObject converted = referenceKeys(object).toObject();
    const JsonObjectReader reference(converted, JsonPath());
    for (const QByteArray &name : namesToTry(converted)) {
        const Answer expected = read(reference, name.constData());
        const Answer found = read(direct, name.constData());
        if (describe(expected) != describe(found)) {
            return "\"" + name.toStdString() + "\" in " + serializeJson(object).toStdString() +
                   ": expected " + describe(expected) + ", found " + describe(found);
        }
    }
    return {};
}

TEST(JsonSnakeCaseKeys, AwkwardKeysReadAsConvertingFirst) {
    const char *const objects[] = {
        // Canonical, camel and odd spellings of one name, in every sort position.
        R"({"thread_id":1,"threadId":2})",
        R"({"threadId":2,"thread_ID":3})",
        R"({"thread__id":1,"thread_id":2,"thread_ID":3,"threadId":4,"Thread_Id":5})",
        R"({"THREAD_ID":1,"threadId":2})",
        // Non-ASCII letters that case-map onto ASCII: dotless i, Kelvin sign, sharp s.
        "{\"thread_\xc4\xb1"
        "d\":1,\"thread_id\":2}",
        "{\"\xe2\x84\xaa"
        "ey_id\":1,\"key_id\":2,\"keyId\":3}",
        "{\"a_\xc3\x9f"
        "b\":1,\"aSSb\":2}",
        // Leading, trailing, doubled and lone underscores; the empty key.
        R"({"_private_key_":1,"_privateKey_":2,"__a__b":3,"___":4,"_":5,"":6,"a_":7,"_a":8})",
        R"({"a__b":1,"aB":2,"a_b":3})",
        // Digits: an underscore before a digit vanishes, so these collide.
        R"({"address_2":1,"address2":2,"line_2_text":3,"line2_text":4,"line2Text":5})",
        R"({"a_1b":6,"a1b":7,"x_1":8,"x1":9,"_1":10,"1_a":11})",
        // Acronyms: only the exact spelling fills "appcastURL".
        R"({"appcast_url":1,"appcastURL":2})",
        R"({"appcast_u_r_l":3,"appcastURL":2,"appcast_url":1})",
        R"({"ALL_CAPS":1,"allCaps":2,"all_caps":3,"URL":4,"u_r_l":5})",
        // Keys with underscores never read as written.
        R"({"send_as_email":1,"sendAs_email":2,"linked_account_id":"a","id":"b"})",
        R"({"linked_account_id":"a","id":"b","subject":"s"})",
        // Nested values come converted at every depth.
        R"({"outer_key":{"inner_key":1,"innerKey":2,"deep":[{"deep_key":3}]},"outerKey":[]})",
        R"({"outer_key":{"Inner__Key":1},"thread_id":null,"threadId":"x"})",
    };
    for (const char *text : objects) {
        const QJsonValue value = parseJson(QByteArray(text));
        ASSERT_TRUE(value.isObject()) << text;
        EXPECT_EQ(firstDifference(value.toObject()), "");
    }
}

// Every combination of a set of spellings that convert to one name (or nearly): whichever
// subset is present, the same key wins as under the reference conversion.
TEST(JsonSnakeCaseKeys, EverySetOfSpellingsPicksTheSameWinner) {
    const QList<QList<const char *>> families = {
        {"threadId", "thread_id", "thread_ID", "Thread_id", "THREAD_ID", "thread__id", "_thread_id",
         "thread_id_",
         "thread_\xc4\xb1"
         "d",
         "threadid", "thread_Id", "threadID"},
        {"line2Text", "line2_text", "line_2_text", "line_2text", "line2__text", "LINE2_TEXT",
         "line2text", "line_2Text", "Line2_text", "line2_Text"},
    };
    for (const QList<const char *> &family : families) {
        for (quint32 mask = 1; mask < (1u << family.size()); ++mask) {
            QJsonObject object;
            for (qsizetype index = 0; index < family.size(); ++index) {
                if (mask & (1u << index))
                    object.insert(QString::fromUtf8(family.at(index)), int(index));
            }
            const std::string difference = firstDifference(object);
            ASSERT_EQ(difference, "");
        }
    }
}

// Whole records: the same value, or the same error with the same key path.
using Outcome = std::variant<ThreadSummary, QString>;

template <typename Decode> Outcome outcome(Decode decode) {
    try {
        return decode();
    } catch (const JsonDecodingError &error) {
        return error.message();
    }
}

TEST(JsonSnakeCaseKeys, RecordsDecodeAndFailAsConvertingFirst) {
    const QByteArray thread = R"({"id":"t1","linked_account_id":"acc-1","linkedAccountId":"acc-2",
        "provider_thread_id":"gm-1","subject":"Hello","snippet":"Hi",
        "participants":[{"name":"Ada","email":"ada@example.com"},{"Name":"B","e_mail":"b@x"}],
        "unread_count":1,"message_count":2,"last_message_at":"2026-03-01T10:00:00Z",
        "labels":["INBOX"],"triage_status":"pending","pinned":false})";
    using Edits = QList<std::pair<QByteArray, QByteArray>>;
    const struct {
        const char *name;
        Edits edits;
    } cases[] = {
        {"second participant under odd spellings, without an address", {}},
        {"both participants complete", {{R"("Name":"B","e_mail")", R"("name":"B","email")"}}},
        {"wrong type under the winning spelling",
         {{R"("unread_count":1)", R"("unread_count":"1")"}}},
        {"wrong type under the losing spelling",
         {{R"("unread_count":1)", R"("unread_count":1,"unreadCount":"1")"}}},
        {"null under the winning spelling",
         {{R"("message_count":2)", R"("message_count":null,"messageCount":2)"}}},
        {"missing required key", {{R"("subject":"Hello",)", ""}}},
        {"status under an odd spelling", {{R"("triage_status")", R"("Triage__Status")"}}},
        {"rows, one of them no object", {{"{\"id\"", "[{\"id\""}, {"false}", "false},7]"}}},
        {"rows, the second failing deep",
         {{"{\"id\"", "[{\"id\""},
          {R"("Name":"B","e_mail")", R"("name":"B","email")"},
          {"false}", R"(false},{"participants":[{"Email":"x"}]}])"}}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QByteArray text = thread;
        for (const auto &[from, to] : testCase.edits)
            text.replace(from, to);
        const QJsonValue value = parseJson(text);
        const auto decode = [](const QJsonValue &data, JsonKeyDecoding keys) {
            return outcome([&] {
                return data.isArray() ? decodeJson<QList<ThreadSummary>>(data, keys).first()
                                      : decodeJson<ThreadSummary>(data, keys);
            });
        };
        EXPECT_EQ(decode(referenceKeys(value), JsonKeyDecoding::asDeclared),
                  decode(value, JsonKeyDecoding::convertFromSnakeCase));
    }
}

TEST(JsonSnakeCaseKeys, ErrorPathsNameDeclaredKeys) {
    const QByteArray rows = R"([{"outer_key":[{"inner_key":"a"},{"inner_key":1}]}])";
    const QJsonObject row = parseJson(rows).toArray().first().toObject();
    const JsonPath root(JsonKeyDecoding::convertFromSnakeCase);
    const JsonPath first = root.child(qsizetype(0));
    const JsonObjectReader reader(row, first);
    const QJsonArray inner = reader.required<QJsonValue>("outerKey").toArray();
    const JsonPath list = first.child("outerKey");
    EXPECT_EQ(JsonObjectReader(inner.at(0), list.child(qsizetype(0))).required<QString>("innerKey"),
              QStringLiteral("a"));
    try {
        JsonObjectReader(inner.at(1), list.child(qsizetype(1))).required<QString>("innerKey");
        FAIL() << "read a number as text";
    } catch (const JsonDecodingError &error) {
        EXPECT_EQ(error.path(), QStringLiteral("[0].outerKey[1].innerKey"));
        EXPECT_EQ(error.reason(), QStringLiteral("should be text but is a number"));
    }
    try {
        JsonObjectReader(row, JsonPath(QStringLiteral("reply"))).required<QString>("missing");
        FAIL() << "read a missing key";
    } catch (const JsonDecodingError &error) {
        EXPECT_EQ(error.path(), QStringLiteral("reply.missing"));
    }
}

} // namespace json_snake_case_keys_test
