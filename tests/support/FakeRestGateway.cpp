/*
 * Serves in-memory tables over a FakeHttpServer, either owned or shared, under "/rest/v1/<table>",
 * reading the gateway's query language for filters, logic trees, ordering, paging and projection.
 * Every routed path goes to handle, which checks the "apikey" header and bearer token, applies any
 * per-table failure or delay, and dispatches: "rpc/" paths to searchThreads, GET to read, POST to
 * upsert and DELETE to remove. Reads go through parseSelection, an optional per-column index,
 * condition tests, sortRows, offset and limit, then project. Writes are checked and answered at
 * once, but their effect goes through land and scheduleWrite, which can wait on a gate, a timer or
 * late-write mode. Every change to a table drops its cached indexes.
 */
#include "support/FakeRestGateway.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>

namespace kestrevale {

namespace {

using std::chrono::milliseconds;

// Each table route and each request lookup is this prefix plus the table name, so "drafts" is
// served at "/rest/v1/drafts".
const QString restPrefix = QStringLiteral("/rest/v1/");
// Query items never read as column filters by parseSelection: the first four it reads by name, and
// "on_conflict" and "columns" are read by upsert. "or" and "and" are handled before this set is
// consulted.
const QSet<QString> reservedItems{QStringLiteral("select"),      QStringLiteral("order"),
                                  QStringLiteral("limit"),       QStringLiteral("offset"),
                                  QStringLiteral("on_conflict"), QStringLiteral("columns")};

// "eq.<v>" gives one value, "in.(…)" any number; a row matches when its column equals one.
struct Filter {
    QString column;
    // A set, so "in.(a,a)" behaves as "eq.a"; an empty set from "in.()" matches no row.
    QSet<QString> values;
};

// Any other test of a column ("gt.5", "is.null", "not.eq.x"), or a tree of them joined by "or"
// and "and" ("or=(a.gt.1,and(b.eq.2,c.gt.3))"), as the gateway's logic trees read.
struct Condition {
    // A test compares one column; any and all combine their children with or and and.
    enum class Kind { test, any, all };
    Kind kind = Kind::test;
    // Applied by holds after the kind's own result, so it also flips a whole any or all group.
    bool negated = false;
    QString column;
    // One of testOperators; parseTest rejects anything else.
    QString op;
    QString value;
    // Filled only for any and all nodes.
    QList<Condition> children;
};

struct Order {
    QString column;
    bool ascending = true;
    // Always set by parseSelection, from an explicit modifier or from the direction's default.
    bool nullsFirst = false;
};

// Every piece of a request that selects rows; `error` holds the reply for a malformed one.
struct RowSelection {
    QList<Filter> filters;
    QList<Condition> conditions;
    QList<Order> orders;
    // Absent means unlimited, though read still caps it at maxRows_ when that is set.
    std::optional<qsizetype> limit;
    qsizetype offset = 0;
    // Absent for "select=*" or no select item, in which case rows are returned whole.
    std::optional<QStringList> columns;
    // parseSelection returns at the first malformed item, so once this is set the other fields may
    // be only partly filled.
    std::optional<FakeHttpReply> error;
};

// The 400 reply with code PGRST100 given to every malformed query item.
FakeHttpReply parseError(const QString &message) {
    return gatewayError(400, QStringLiteral("PGRST100"), message);
}

// Only the first item with the name counts; later duplicates are ignored.
std::optional<QString> item(const FakeHttpRequest &request, const QString &name) {
    for (const auto &[key, value] : request.queryItems) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// The row a write names: the "id" of its one row, or of its "id=eq." filter.
QString rowIDOf(const FakeHttpRequest &request) {
    // The body is checked first, so an object body's "id" wins over any query filter. A body array
    // of two rows falls through to the query, where "id=eq.t7" gives "t7" and a filter without
    // "eq.", such as "in.(a,b)", is returned whole.
    const QJsonValue body = request.jsonBody();
    if (body.isObject())
        return body[QStringLiteral("id")].toString();
    if (body.isArray() && body.toArray().size() == 1)
        return body.toArray().first()[QStringLiteral("id")].toString();
    const QString filter = item(request, QStringLiteral("id")).value_or(QString());
    return filter.startsWith(QLatin1StringView("eq.")) ? filter.mid(3) : filter;
}

// The list of "in.(,\"b,c\",d)": bare values end at a comma; quoted ones may hold the reserved
// characters, with a backslash escaping the character after it.
std::optional<QStringList> parseInList(const QString &list) {
    // Trace of "(,\"b,c\",d)": the first comma appends an empty value, the quote opens, "b,c" is
    // collected including its comma, the closing quote ends it, the next comma appends "b,c", and
    // "d" is appended at the end, giving ["", "b,c", "d"].
    if (!list.startsWith(QLatin1Char('(')) || !list.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const QString inner = list.mid(1, list.size() - 2);
    QStringList values;
    // "()" yields an empty list, which becomes an empty filter set matching nothing.
    if (inner.isEmpty())
        return values;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype index = 0; index < inner.size(); ++index) {
        const QChar character = inner.at(index);
        if (quoted) {
            if (character == QLatin1Char('\\') && index + 1 < inner.size())
                current.append(inner.at(++index));
            else if (character == QLatin1Char('"'))
                quoted = false;
            else
                current.append(character);
        } else if (character == QLatin1Char('"') && current.isEmpty() && !wasQuoted) {
            // A quote opens a value only at its very start and only once; a quote after bare text
            // falls through to the rejection below.
            quoted = wasQuoted = true;
        } else if (character == QLatin1Char(',')) {
            values.append(current);
            current.clear();
            wasQuoted = false;
        } else if (wasQuoted || QStringLiteral("()\"").contains(character)) {
            // Text after a closing quote but before the comma, or a bare parenthesis or quote,
            // makes the list malformed, as in "\"a\"b" or "a(b".
            return std::nullopt;
        } else {
            current.append(character);
        }
    }
    // An unclosed quote fails the whole list.
    if (quoted)
        return std::nullopt;
    // The last value is appended even when empty, so "(a,)" gives ["a", ""].
    values.append(current);
    return values;
}

// "eq" is listed so that "not.eq.x" and logic-tree items parse; a bare "eq." filter never reaches
// parseTest because parseSelection turns it into a Filter first.
const QSet<QString> testOperators{
    QStringLiteral("eq"), QStringLiteral("neq"), QStringLiteral("gt"), QStringLiteral("gte"),
    QStringLiteral("lt"), QStringLiteral("lte"), QStringLiteral("is")};

// "<operator>.<value>" or "not.<operator>.<value>" of one column, the value taken as it stands.
std::optional<Condition> parseTest(const QString &column, const QString &text) {
    // Only the first dot after the operator splits, so "gte.1.5" gives operator "gte" and value
    // "1.5", and "not.gt.5" gives a negated "gt" with value "5". The column name is not checked.
    Condition condition{.column = column};
    QString rest = text;
    if (rest.startsWith(QLatin1StringView("not."))) {
        condition.negated = true;
        rest = rest.mid(4);
    }
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0 || !testOperators.contains(rest.left(dot)))
        return std::nullopt;
    condition.op = rest.left(dot);
    condition.value = rest.mid(dot + 1);
    // "is" accepts only the three literals; "is.maybe" is malformed.
    if (condition.op == QLatin1StringView("is") &&
        !QSet<QString>{QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false")}
             .contains(condition.value))
        return std::nullopt;
    return condition;
}

// A logic tree's text, read from `at`: "(item,item,…)" where an item is "and(…)", "or(…)" (either
// after "not.") or "column.operator.value", a value being quoted ("…", a backslash escaping the
// character after it) or running to the next comma or closing parenthesis.
class LogicTreeReader {
public:
    // Reading starts at position zero, so the whole text must begin with "(".
    explicit LogicTreeReader(QString text) : text_(std::move(text)) {}

    // Reads one parenthesized list of at least one item and leaves the position after its ")";
    // callers check atEnd for trailing text. Nested and(...) and or(...) recurse back into this
    // method through item.
    std::optional<QList<Condition>> list() {
        if (!take(QLatin1Char('(')))
            return std::nullopt;
        QList<Condition> items;
        for (;;) {
            std::optional<Condition> next = item();
            if (!next)
                return std::nullopt;
            items.append(std::move(*next));
            // A comma means another item follows; anything other than "," or ")" after an item
            // fails the list.
            if (take(QLatin1Char(',')))
                continue;
            if (take(QLatin1Char(')')))
                return items;
            return std::nullopt;
        }
    }

    // parseSelection rejects a tree with text after its closing parenthesis, such as "(a.eq.1)x".
    bool atEnd() const { return at_ == text_.size(); }

private:
    // Reads one item at the current position, advancing at_ past it on success.
    std::optional<Condition> item() {
        bool negated = false;
        // A leading "not." before a group negates the whole group; before a test it seeds the
        // test's negation.
        if (text_.mid(at_).startsWith(QLatin1StringView("not."))) {
            negated = true;
            at_ += 4;
        }
        for (const auto &[word, kind] : {std::pair{QStringLiteral("and("), Condition::Kind::all},
                                         std::pair{QStringLiteral("or("), Condition::Kind::any}}) {
            if (!text_.mid(at_).startsWith(word))
                continue;
            // Advances past the word but not its "(", so that list() consumes the parenthesis
            // itself.
            at_ += word.size() - 1;
            std::optional<QList<Condition>> children = list();
            if (!children)
                return std::nullopt;
            return Condition{.kind = kind, .negated = negated, .children = std::move(*children)};
        }
        // The column runs to the next dot, so column names containing dots cannot be expressed.
        const qsizetype columnEnd = text_.indexOf(QLatin1Char('.'), at_);
        if (columnEnd < 0)
            return std::nullopt;
        const QString column = text_.mid(at_, columnEnd - at_);
        at_ = columnEnd + 1;
        QString op;
        bool testNegated = negated;
        // Any number of "not" words may precede the operator, each flipping the negation:
        // "a.not.eq.1" gives a negated "eq", and "a.not.not.eq.1" a plain one.
        for (;;) {
            const qsizetype opEnd = text_.indexOf(QLatin1Char('.'), at_);
            if (opEnd < 0)
                return std::nullopt;
            op = text_.mid(at_, opEnd - at_);
            at_ = opEnd + 1;
            if (op != QLatin1StringView("not"))
                break;
            testNegated = !testNegated;
        }
        // The operator and value are rejoined and handed to parseTest, which checks the operator
        // and the "is" literals.
        const std::optional<QString> value = this->value();
        if (!value)
            return std::nullopt;
        std::optional<Condition> test = parseTest(column, op + QLatin1Char('.') + *value);
        // parseTest never sees "not" here, so its own negation is false and is replaced with the
        // one gathered above.
        if (test)
            test->negated = testNegated;
        return test;
    }

    // A quoted value may hold commas and parentheses; an unquoted one stops before the next "," or
    // ")" without consuming it and may be empty, as in "a.eq.".
    std::optional<QString> value() {
        QString value;
        if (take(QLatin1Char('"'))) {
            while (at_ < text_.size() && text_.at(at_) != QLatin1Char('"')) {
                if (text_.at(at_) == QLatin1Char('\\') && at_ + 1 < text_.size())
                    ++at_;
                value.append(text_.at(at_++));
            }
            // A missing closing quote fails the item.
            if (!take(QLatin1Char('"')))
                return std::nullopt;
            return value;
        }
        while (at_ < text_.size() && text_.at(at_) != QLatin1Char(',') &&
               text_.at(at_) != QLatin1Char(')'))
            value.append(text_.at(at_++));
        return value;
    }

    // Consumes the character only when it matches, so failed checks leave the position unchanged.
    bool take(QChar character) {
        if (at_ >= text_.size() || text_.at(at_) != character)
            return false;
        ++at_;
        return true;
    }

    QString text_;
    // The read position, shared by the recursive list and item calls.
    qsizetype at_ = 0;
};

// Items are read in request order: "eq." values become Filters that read can look up in an index,
// "in." lists become Filters too, and every other test or logic tree becomes a Condition. A later
// "select", "limit" or "offset" overwrites an earlier one, while each "order" item adds more sort
// keys.
RowSelection parseSelection(const FakeHttpRequest &request) {
    RowSelection selection;
    for (const auto &[name, value] : request.queryItems) {
        if (name == QLatin1StringView("select")) {
            // Split without trimming, so "id,subject" works but "id, subject" asks for a column
            // named " subject".
            if (value != QLatin1StringView("*"))
                selection.columns = value.split(QLatin1Char(','));
        } else if (name == QLatin1StringView("order")) {
            // Each term is "column" followed by modifiers in any order, later ones winning.
            // "sent_at.desc" gives descending with nulls first by default;
            // "sent_at.desc.nullslast" puts nulls last.
            for (const QString &term : value.split(QLatin1Char(','))) {
                const QStringList parts = term.split(QLatin1Char('.'));
                Order order{.column = parts.value(0)};
                bool nullsGiven = false;
                for (const QString &modifier : parts.mid(1)) {
                    if (modifier == QLatin1StringView("asc")) {
                        order.ascending = true;
                    } else if (modifier == QLatin1StringView("desc")) {
                        order.ascending = false;
                    } else if (modifier == QLatin1StringView("nullsfirst")) {
                        order.nullsFirst = nullsGiven = true;
                    } else if (modifier == QLatin1StringView("nullslast")) {
                        order.nullsFirst = false;
                        nullsGiven = true;
                    } else {
                        // Any unknown modifier, including a misspelt direction, rejects the whole
                        // query.
                        selection.error =
                            parseError(QStringLiteral("unexpected \"%1\"").arg(modifier));
                        return selection;
                    }
                }
                // PostgreSQL's own default: nulls sort as if larger than any value.
                if (!nullsGiven)
                    order.nullsFirst = !order.ascending;
                selection.orders.append(order);
            }
        } else if (name == QLatin1StringView("limit") || name == QLatin1StringView("offset")) {
            bool ok = false;
            // Non-numeric text fails toLongLong; "limit=-1" is rejected with "\"-1\" is not a
            // valid limit".
            const qsizetype number = value.toLongLong(&ok);
            if (!ok || number < 0) {
                selection.error =
                    parseError(QStringLiteral("\"%1\" is not a valid %2").arg(value, name));
                return selection;
            }
            if (name == QLatin1StringView("limit"))
                selection.limit = number;
            else
                selection.offset = number;
        } else if (name == QLatin1StringView("or") || name == QLatin1StringView("and")) {
            // The value must be exactly one list: "or=(a.eq.1,b.eq.2)" becomes one any node whose
            // children are the two tests.
            LogicTreeReader reader(value);
            std::optional<QList<Condition>> children = reader.list();
            if (!children || !reader.atEnd()) {
                selection.error =
                    parseError(QStringLiteral("failed to parse logic tree (%1)").arg(value));
                return selection;
            }
            selection.conditions.append(Condition{.kind = name == QLatin1StringView("or")
                                                              ? Condition::Kind::any
                                                              : Condition::Kind::all,
                                                  .children = std::move(*children)});
        } else if (!reservedItems.contains(name)) {
            // The raw text after "eq." is compared later with columnText of each row's column.
            if (value.startsWith(QLatin1StringView("eq."))) {
                selection.filters.append({name, {value.mid(3)}});
                continue;
            }
            // Values other than "in." are tried as a single test; a failed test falls to the check
            // below, where the missing list reports the filter as unexpected.
            if (!value.startsWith(QLatin1StringView("in."))) {
                if (std::optional<Condition> test = parseTest(name, value)) {
                    selection.conditions.append(std::move(*test));
                    continue;
                }
            }
            // Only an "in." value reaches parseInList; everything else has no list here.
            const std::optional<QStringList> values = value.startsWith(QLatin1StringView("in."))
                                                          ? parseInList(value.mid(3))
                                                          : std::nullopt;
            if (!values) {
                selection.error = parseError(QStringLiteral("unexpected filter \"%1\"").arg(value));
                return selection;
            }
            // Duplicate list values collapse into the set.
            selection.filters.append({name, QSet<QString>(values->cbegin(), values->cend())});
        }
    }
    return selection;
}

// How the database renders a column for an equality test against query text.
std::optional<QString> columnText(const QJsonValue &value) {
    // A number renders with 17 significant digits, so 42 becomes "42" and matches "eq.42". Null,
    // arrays, objects and missing columns render as nothing, so they never match a Filter and are
    // left out of indexes.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

// Every filter must match; an empty filter list matches every row.
bool matches(const QJsonObject &row, const QList<Filter> &filters) {
    return std::all_of(filters.begin(), filters.end(), [&](const Filter &filter) {
        const std::optional<QString> text = columnText(row.value(filter.column));
        return text && filter.values.contains(*text);
    });
}

// Parses ISO 8601 with optional milliseconds; any other text gives an invalid QDateTime.
QDateTime timeOf(const QString &text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Compares two non-null values: times as times, numbers as numbers, everything else as text.
int compareValues(const QJsonValue &left, const QJsonValue &right) {
    // Both numbers: compared numerically.
    if (left.isDouble() && right.isDouble())
        return left.toDouble() < right.toDouble() ? -1 : left.toDouble() > right.toDouble() ? 1 : 0;
    // Two strings that both parse as times compare as instants, so times written with different
    // offsets order correctly; otherwise they compare as case-sensitive text.
    if (left.isString() && right.isString()) {
        const QDateTime leftTime = timeOf(left.toString());
        const QDateTime rightTime = timeOf(right.toString());
        if (leftTime.isValid() && rightTime.isValid())
            return leftTime < rightTime ? -1 : leftTime > rightTime ? 1 : 0;
        return left.toString().compare(right.toString());
    }
    // false sorts before true.
    if (left.isBool() && right.isBool())
        return int(left.toBool()) - int(right.toBool());
    // Mixed types compare by their columnText, with non-renderable values as the empty string.
    return columnText(left).value_or(QString()).compare(columnText(right).value_or(QString()));
}

// A missing column counts as null, the same as an explicit null.
bool isNull(const QJsonValue &value) {
    return value.isNull() || value.isUndefined();
}

// Whether the row passes the condition, as SQL decides: a comparison with a missing value fails.
bool holds(const QJsonObject &row, const Condition &condition) {
    bool result = false;
    switch (condition.kind) {
    case Condition::Kind::any:
        result = std::any_of(condition.children.cbegin(), condition.children.cend(),
                             [&](const Condition &child) { return holds(row, child); });
        break;
    case Condition::Kind::all:
        result = std::all_of(condition.children.cbegin(), condition.children.cend(),
                             [&](const Condition &child) { return holds(row, child); });
        break;
    case Condition::Kind::test: {
        const QJsonValue value = row.value(condition.column);
        // "is" is the only operator that can pass on a null value; "is.true" needs an actual
        // boolean, not the string "true".
        if (condition.op == QLatin1StringView("is")) {
            if (condition.value == QLatin1StringView("null"))
                result = isNull(value);
            else
                result = value.isBool() &&
                         value.toBool() == (condition.value == QLatin1StringView("true"));
            break;
        }
        // Returns before negation is applied, so "not.eq.x" on a null column also fails, as a NOT
        // of an unknown comparison does in SQL.
        if (isNull(value))
            return false;
        // The query text is converted to the stored value's type: for a stored 5 and "gt.3", 5
        // compares with 3, giving 1, and the test passes. Non-numeric text against a number column
        // becomes 0, and against a boolean only "true" is true.
        const QJsonValue given = value.isDouble() ? QJsonValue(condition.value.toDouble())
                                 : value.isBool()
                                     ? QJsonValue(condition.value == QLatin1StringView("true"))
                                     : QJsonValue(condition.value);
        const int comparison = compareValues(value, given);
        const QString &op = condition.op;
        // The final branch serves "lte", the only operator left after parseTest's check.
        result = op == QLatin1StringView("eq")    ? comparison == 0
                 : op == QLatin1StringView("neq") ? comparison != 0
                 : op == QLatin1StringView("gt")  ? comparison > 0
                 : op == QLatin1StringView("gte") ? comparison >= 0
                 : op == QLatin1StringView("lt")  ? comparison < 0
                                                  : comparison <= 0;
        break;
    }
    }
    return condition.negated ? !result : result;
}

// An empty condition list holds for every row.
bool holdsAll(const QJsonObject &row, const QList<Condition> &conditions) {
    return std::all_of(conditions.cbegin(), conditions.cend(),
                       [&](const Condition &condition) { return holds(row, condition); });
}

// Stable, so rows that tie on every key keep their stored order; each Order is a tie-breaker for
// the ones before it, and an empty list leaves rows unchanged.
void sortRows(QList<QJsonObject> &rows, const QList<Order> &orders) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const QJsonObject &left, const QJsonObject &right) {
                         for (const Order &order : orders) {
                             const QJsonValue a = left.value(order.column);
                             const QJsonValue b = right.value(order.column);
                             // Both null: a tie on this key, so the next key decides.
                             if (isNull(a) && isNull(b))
                                 continue;
                             // Exactly one is null: left sorts first when it is the null and nulls
                             // go first, or when it is the non-null and nulls go last.
                             if (isNull(a) || isNull(b))
                                 return isNull(a) == order.nullsFirst;
                             const int comparison = compareValues(a, b);
                             // A descending key reverses the comparison's sign.
                             if (comparison != 0)
                                 return order.ascending ? comparison < 0 : comparison > 0;
                         }
                         // A full tie must answer false for the strict weak ordering
                         // std::stable_sort needs.
                         return false;
                     });
}

// Requested columns the row lacks come back as null, and a name requested twice appears once.
QJsonObject project(const QJsonObject &row, const std::optional<QStringList> &columns) {
    if (!columns)
        return row;
    QJsonObject projected;
    for (const QString &column : *columns)
        projected.insert(column,
                         row.value(column).isUndefined() ? QJsonValue() : row.value(column));
    return projected;
}

QJsonArray toArray(const QList<QJsonObject> &rows) {
    QJsonArray array;
    for (const QJsonObject &row : rows)
        array.append(row);
    return array;
}

// "Prefer: return=representation, resolution=merge-duplicates" gives both pairs. Entries without
// "=" or with an empty name are skipped, a repeated name keeps its last value, and a missing
// header yields an empty map.
QHash<QString, QString> preferences(const FakeHttpRequest &request) {
    QHash<QString, QString> result;
    for (const QByteArray &entry : request.header("prefer").split(',')) {
        const QString text = QString::fromUtf8(entry).trimmed();
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals > 0)
            result.insert(text.left(equals), text.mid(equals + 1));
    }
    return result;
}

// The stored row that `row` collides with on the conflict columns, or -1.
qsizetype conflictIndex(const QList<QJsonObject> &rows, const QJsonObject &row,
                        const QStringList &conflict) {
    // Returns the first stored row whose every conflict column equals the incoming value. A null
    // or missing conflict column never collides, as nulls never violate a unique key; values
    // compare as JSON, so the number 1 and the string "1" differ.
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const bool same = std::all_of(conflict.begin(), conflict.end(), [&](const QString &column) {
            return !isNull(row.value(column)) && rows[index].value(column) == row.value(column);
        });
        if (same)
            return index;
    }
    return -1;
}

// With "return=representation" the rows are sent as a JSON array with `status`; otherwise an empty
// reply with `minimalStatus` is sent, 201 for upserts and 204 for deletes.
FakeHttpReply representationOr(const QHash<QString, QString> &prefer, int status,
                               const QList<QJsonObject> &rows, int minimalStatus) {
    if (prefer.value(QStringLiteral("return")) == QLatin1StringView("representation"))
        return FakeHttpReply::json(status, toArray(rows));
    return FakeHttpReply::status(minimalStatus);
}

} // namespace

FakeHttpReply gatewayError(int status, const QString &code, const QString &message,
                           const QJsonValue &details, const QJsonValue &hint) {
    // Error bodies always carry all four fields, so a client can read "code" and "message" from
    // every gateway error.
    return FakeHttpReply::json(status, QJsonObject{{QStringLiteral("code"), code},
                                                   {QStringLiteral("message"), message},
                                                   {QStringLiteral("details"), details},
                                                   {QStringLiteral("hint"), hint}});
}

// Only the owning form installs the 404 "relation does not exist" fallback; the shared form leaves
// the server's fallback as it is.
FakeRestGateway::FakeRestGateway(QString publicKey)
    : ownServer_(std::make_unique<FakeHttpServer>()), server_(ownServer_.get()),
      publicKey_(std::move(publicKey)) {
    server_->setFallback(
        gatewayError(404, QStringLiteral("42P01"), QStringLiteral("relation does not exist")));
    addRoutes();
}

FakeRestGateway::FakeRestGateway(FakeHttpServer &server, QString publicKey)
    : server_(&server), publicKey_(std::move(publicKey)) {
    addRoutes();
}

// Routes the fixed tables and the search function up front, so a read of a table with no rows
// answers 200 with an empty array instead of falling through.
void FakeRestGateway::addRoutes() {
    for (const char *table :
         {"linked_accounts", "drafts", "gmail_messages", "thread_state", "gmail_threads"})
        route(QString::fromLatin1(table));
    route(QStringLiteral("rpc/search_threads"));
}

bool FakeRestGateway::listen() {
    return server_->listen();
}

// Replaces the rows and drops the table's cached indexes, whose positions would otherwise point at
// the old rows.
void FakeRestGateway::setRows(const QString &table, QList<QJsonObject> rows) {
    route(table);
    tables_.insert(table, std::move(rows));
    indexes_.remove(table);
}

// Appending shifts no positions but adds an unindexed row, so the indexes are dropped here too.
void FakeRestGateway::addRow(const QString &table, const QJsonObject &row) {
    route(table);
    tables_[table].append(row);
    indexes_.remove(table);
}

// Checked after the key and token checks, so an unauthenticated request still gets its 401 instead
// of this reply.
void FakeRestGateway::failTable(const QString &table, FakeHttpReply reply) {
    route(table);
    failures_.insert(table, std::move(reply));
}

// A fixed delay becomes a function that ignores the request.
void FakeRestGateway::delayTable(const QString &table, milliseconds delay) {
    delayTable(table, [delay](const FakeHttpRequest &) { return delay; });
}

// Each call adds another gate for the table and method; the method must match the request's
// exactly.
std::shared_ptr<FakeHttpGate> FakeRestGateway::holdWrites(const QString &table,
                                                          const QByteArray &method) {
    route(table);
    auto gate = std::make_shared<FakeHttpGate>();
    holds_[table].append({method, gate});
    return gate;
}

// Returns the last registered gate for the method that is still closed, or null when none is;
// opened gates stay listed but are skipped.
std::shared_ptr<FakeHttpGate> FakeRestGateway::gateHolding(const QString &table,
                                                           const QByteArray &method) const {
    std::shared_ptr<FakeHttpGate> held;
    for (const auto &[each, gate] : holds_.value(table)) {
        if (each == method && !gate->isOpen())
            held = gate;
    }
    return held;
}

void FakeRestGateway::land(const QString &table, const FakeHttpRequest &request,
                           const Landing &landing, std::function<void()> apply) {
    // Connected before the server waits on the same gate for the reply: the write lands first.
    if (landing.gate && !landing.gate->isOpen()) {
        // Single-shot, so the connection goes away after the first opening; the request and apply
        // are copied into the lambda, and the scheduling starts only once the gate opens.
        QObject::connect(
            landing.gate.get(), &FakeHttpGate::opened, server_,
            [this, table, request, apply = std::move(apply), delay = landing.delay] {
                scheduleWrite(table, request, apply, delay);
            },
            Qt::SingleShotConnection);
        return;
    }
    // With no gate, or one already open, the write is scheduled right away.
    scheduleWrite(table, request, std::move(apply), landing.delay);
}

// The function is called once per request, at the start of handle.
void FakeRestGateway::delayTable(const QString &table, Delay delay) {
    route(table);
    delays_.insert(table, std::move(delay));
}

QList<FakeHttpRequest> FakeRestGateway::requestsTo(const QString &table) const {
    // Matches by path only, so requests of every method are returned.
    return server_->requestsTo(restPrefix + table);
}

void FakeRestGateway::failNext(const QString &table, FakeHttpReply reply, int count,
                               const QByteArray &method) {
    server_->failNext(method, restPrefix + table, std::move(reply), count);
}

void FakeRestGateway::clearFailNext(const QString &table, const QByteArray &method) {
    server_->clearFailNext(method, restPrefix + table);
}

// A count of zero or less removes the rule; a new rule replaces any earlier one for the table.
void FakeRestGateway::failReads(const QString &table,
                                std::function<bool(const FakeHttpRequest &)> which,
                                FakeHttpReply reply, int count) {
    route(table);
    if (count <= 0) {
        failingReads_.remove(table);
        return;
    }
    failingReads_.insert(table, FailingReads{std::move(which), std::move(reply), count});
}

// Each table is registered once; the handler itself sorts requests by method.
void FakeRestGateway::route(const QString &table) {
    if (routed_.contains(table))
        return;
    routed_.insert(table);
    server_->on(QByteArray(), restPrefix + table,
                [this, table](const FakeHttpRequest &request) { return handle(table, request); });
}

// Checks run in a fixed order: the delay is computed, then the key, the bearer token, the table
// failure, then dispatch to the function, reads or writes.
FakeHttpReply FakeRestGateway::handle(const QString &table, const FakeHttpRequest &request) {
    // Called in place: a delay function may count the requests it has seen.
    const auto delayOf = delays_.find(table);
    const milliseconds delay =
        delayOf != delays_.end() ? delayOf.value()(request) : milliseconds(0);

    // The key must equal the public key byte for byte.
    if (request.header("apikey") != publicKey_.toUtf8()) {
        return FakeHttpReply::json(401,
                                   QJsonObject{{QStringLiteral("message"),
                                                QStringLiteral("No API key found in request")}})
            .after(delay);
    }
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer ")) {
        return gatewayError(401, QStringLiteral("PGRST302"),
                            QStringLiteral("Anonymous access is disabled"))
            .after(delay);
    }
    // A listed token or one passing accessTokenCheck_ makes a user; the public key itself as the
    // bearer token is let through as an anonymous caller.
    const QString token = QString::fromUtf8(authorization.mid(7));
    const bool user =
        accessTokens_.contains(token) || (accessTokenCheck_ && accessTokenCheck_(token));
    if (!user && token != publicKey_) {
        return gatewayError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired"))
            .withHeader("WWW-Authenticate", "Bearer error=\"invalid_token\"")
            .after(delay);
    }
    // When no delay applies, the stored failure is returned unchanged.
    if (failures_.contains(table)) {
        const FakeHttpReply failure = failures_.value(table);
        return delay.count() > 0 ? failure.after(delay) : failure;
    }

    const Caller caller = user ? Caller::user : Caller::anonymous;
    // Functions answer only POST; searchThreads gives anonymous callers an empty array after
    // validating the arguments.
    if (table.startsWith(QLatin1StringView("rpc/"))) {
        if (request.method != "POST")
            return gatewayError(405, QStringLiteral("PGRST101"),
                                QStringLiteral("Only GET and POST may call a function"));
        return searchThreads(request, caller)
            .after(delay)
            .heldBy(gateHolding(table, request.method));
    }
    if (request.method == "GET") {
        // The table may change between two reads of it, as a database does under its sync.
        if (const auto change = beforeReads_.constFind(table); change != beforeReads_.cend())
            (*change)(request);
        // Only reads the predicate accepts are failed, each one using up the count: with a count
        // of 2, two matching reads fail and the rule is then removed, while other reads pass
        // without using it.
        if (const auto failing = failingReads_.find(table);
            failing != failingReads_.end() && failing->which(request)) {
            const FakeHttpReply reply = failing->reply;
            if (--failing->count <= 0)
                failingReads_.erase(failing);
            return delay.count() > 0 ? reply.after(delay) : reply;
        }
        // The number of rows actually sent, handed to the after-read hook.
        qsizetype served = 0;
        FakeHttpReply reply = read(table, request, caller, &served);
        if (const auto after = afterReads_.constFind(table); after != afterReads_.cend())
            (*after)(request, served);
        return reply.after(delay);
    }
    // Anonymous callers may read and call the function but not write.
    if (caller == Caller::anonymous) {
        return gatewayError(401, QStringLiteral("42501"),
                            QStringLiteral("permission denied for table %1").arg(table))
            .after(delay);
    }
    // A write the late mode holds is answered when it takes effect.
    const milliseconds writeDelay =
        lateWrites_.contains(table) &&
                !heldWrites_.value(table + QLatin1Char('/') + rowIDOf(request)).isEmpty()
            ? delay
            : std::max(delay, lateWrites_.value(table, delay));
    // In late mode, a write to a row that already has a held write uses the plain delay; otherwise
    // it waits the larger of the delay and the hold. Without late mode the default is the delay
    // itself, so nothing changes. With no delay, a 500 ms hold and nothing held, the reply and the
    // effect both wait 500 ms.
    const Landing landing{writeDelay, gateHolding(table, request.method)};
    // The reply waits on the same gate that land waits on, so its scheduling is connected first.
    if (request.method == "POST")
        return upsert(table, request, landing).after(writeDelay).heldBy(landing.gate);
    if (request.method == "DELETE")
        return remove(table, request, landing).after(writeDelay).heldBy(landing.gate);
    // PATCH, PUT and every other method are refused.
    return gatewayError(
        405, QStringLiteral("PGRST117"),
        QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(request.method)));
}

// Built on first use and cached per table and column, the index maps each row's column text to its
// positions in stored order. The returned reference stays good until indexes_ changes, and every
// write drops the table's entry.
const QMultiHash<QString, qsizetype> &FakeRestGateway::indexOf(const QString &table,
                                                               const QString &column) const {
    QHash<QString, QMultiHash<QString, qsizetype>> &columns = indexes_[table];
    if (const auto built = columns.constFind(column); built != columns.cend())
        return *built;
    QMultiHash<QString, qsizetype> &index = columns[column];
    // A copy of the table, so the positions match the rows as they were when the index was built.
    const QList<QJsonObject> stored = tables_.value(table);
    for (qsizetype position = 0; position < stored.size(); ++position) {
        if (const std::optional<QString> text = columnText(stored.at(position).value(column)))
            index.insert(*text, position);
    }
    return index;
}

FakeHttpReply FakeRestGateway::read(const QString &table, const FakeHttpRequest &request,
                                    Caller caller, qsizetype *served) const {
    const RowSelection selection = parseSelection(request);
    if (selection.error)
        return *selection.error;
    QList<QJsonObject> rows;
    if (caller == Caller::user) {
        const QList<QJsonObject> stored = tables_.value(table);
        // Without filters every stored row is scanned against the conditions.
        if (selection.filters.isEmpty()) {
            for (const QJsonObject &row : stored) {
                if (holdsAll(row, selection.conditions))
                    rows.append(row);
            }
        } else {
            // The first filter's column is looked up in an index, as a database would use its
            // key, so that a filtered read does not cost as much as the table is long.
            const Filter &first = selection.filters.first();
            QList<qsizetype> positions;
            const QMultiHash<QString, qsizetype> &index = indexOf(table, first.column);
            // The first filter's values form a set and each row has one text per column, so no
            // position is collected twice.
            for (const QString &value : first.values)
                positions.append(index.values(value));
            // Sorting restores stored order, so an unordered filtered read returns rows in the
            // same order as the full scan.
            std::sort(positions.begin(), positions.end());
            for (const qsizetype position : positions) {
                // Every filter, the first included, is checked again, together with all
                // conditions.
                if (matches(stored.at(position), selection.filters) &&
                    holdsAll(stored.at(position), selection.conditions))
                    rows.append(stored.at(position));
            }
        }
    }
    // Rows are ordered before offset and limit apply, so paging follows the requested order.
    sortRows(rows, selection.orders);
    // An offset past the end gives no rows.
    rows = rows.mid(std::min(selection.offset, rows.size()));
    std::optional<qsizetype> limit = selection.limit;
    // maxRows_ caps the limit: with 100 as the cap, a limit of 500 and no limit both become 100.
    if (maxRows_ && (!limit || *limit > *maxRows_))
        limit = maxRows_;
    if (limit && *limit < rows.size())
        rows = rows.first(*limit);
    QList<QJsonObject> projected;
    for (const QJsonObject &row : rows)
        projected.append(project(row, selection.columns));
    if (served)
        *served = projected.size();
    const QString range = projected.isEmpty() ? QStringLiteral("*/*")
                                              : QStringLiteral("%1-%2/*")
                                                    .arg(selection.offset)
                                                    .arg(selection.offset + projected.size() - 1);
    return FakeHttpReply::json(200, toArray(projected))
        .withHeader("Content-Range", range.toLatin1());
}

// Turning late mode off does not release writes already held; their timers still apply them.
void FakeRestGateway::setLateWrites(const QString &table, std::optional<milliseconds> hold) {
    if (hold)
        lateWrites_.insert(table, *hold);
    else
        lateWrites_.remove(table);
}

void FakeRestGateway::scheduleWrite(const QString &table, const FakeHttpRequest &request,
                                    std::function<void()> apply, milliseconds delay) {
    // Held writes are keyed per row as "table/id".
    const QString row = table + QLatin1Char('/') + rowIDOf(request);
    // Runs this write, then any held writes of the same row that have not yet run, so the earlier
    // write takes effect last and wins.
    const auto applyWithHeld = [this, row, apply] {
        apply();
        // Held writes of the same row that came before this one take effect after it.
        const QList<HeldWrite> held = heldWrites_.take(row);
        for (const HeldWrite &write : held) {
            // Marks the write as applied and skips it when its own timer has already run it.
            if (std::exchange(*write.applied, true))
                continue;
            write.apply();
            ++writesAppliedLate_;
        }
    };
    // Only the first write of a row in late mode is held; writes that arrive while it waits take
    // the path below and apply it right after themselves.
    if (lateWrites_.contains(table) && heldWrites_.value(row).isEmpty()) {
        const HeldWrite write{.apply = apply, .applied = std::make_shared<bool>(false)};
        heldWrites_[row].append(write);
        // The server is the timer's context, so the timer is dropped if the server goes first.
        QTimer::singleShot(delay, server_, [this, row, write] {
            if (std::exchange(*write.applied, true))
                return;
            write.apply();
            // Removing itself and any emptied entry lets the next write of the row be held again.
            heldWrites_[row].removeIf(
                [&](const HeldWrite &other) { return other.applied == write.applied; });
            if (heldWrites_.value(row).isEmpty())
                heldWrites_.remove(row);
        });
        return;
    }
    // With no delay the write lands before the reply is returned.
    if (delay.count() > 0)
        QTimer::singleShot(delay, server_, applyWithHeld);
    else
        applyWithHeld();
}

// Accepts one object or an array of objects; an empty array writes nothing and still answers 201.
FakeHttpReply FakeRestGateway::upsert(const QString &table, const FakeHttpRequest &request,
                                      const Landing &landing) {
    const QJsonValue body = request.jsonBody();
    QList<QJsonObject> incoming;
    if (body.isObject()) {
        incoming.append(body.toObject());
    } else if (body.isArray()) {
        for (const QJsonValue &element : body.toArray()) {
            if (!element.isObject())
                return gatewayError(400, QStringLiteral("PGRST102"),
                                    QStringLiteral("All object keys must match"));
            incoming.append(element.toObject());
        }
    } else {
        return gatewayError(400, QStringLiteral("PGRST102"),
                            QStringLiteral("Empty or invalid json"));
    }

    const QHash<QString, QString> prefer = preferences(request);
    // "merge-duplicates" merges colliding rows; any other non-empty resolution leaves the stored
    // row as it is; none at all makes a collision a 409.
    const QString resolution = prefer.value(QStringLiteral("resolution"));
    const bool missingDefault =
        prefer.value(QStringLiteral("missing")) == QLatin1StringView("default");
    // Defaults to the "id" key; "on_conflict=account_id,thread_id" needs both columns to collide.
    const QStringList conflict = item(request, QStringLiteral("on_conflict"))
                                     .value_or(QStringLiteral("id"))
                                     .split(QLatin1Char(','));
    const std::optional<QString> columnItem = item(request, QStringLiteral("columns"));

    // Without a "columns" item rows are written as sent.
    for (QJsonObject &row : incoming) {
        if (!columnItem)
            continue;
        // Only the named columns are written; with missing=default an absent one takes its
        // default (null for every column of these tables).
        QJsonObject narrowed;
        for (const QString &column : columnItem->split(QLatin1Char(','))) {
            if (row.contains(column))
                narrowed.insert(column, row.value(column));
            else if (missingDefault)
                narrowed.insert(column, QJsonValue::Null);
        }
        row = narrowed;
    }

    // Collisions are checked against the table at request time; one colliding row rejects the
    // whole batch and nothing is written.
    for (const QJsonObject &row : incoming) {
        if (resolution.isEmpty() && conflictIndex(tables_.value(table), row, conflict) >= 0) {
            return gatewayError(
                409, QStringLiteral("23505"),
                QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"")
                    .arg(table),
                QStringLiteral("Key (%1) already exists.").arg(conflict.join(QLatin1Char(','))));
        }
    }

    // Conflicts are looked up again when the write lands, against the table as it is then, so rows
    // appended earlier in the same batch can be hit by later ones. A merge overwrites only the
    // columns the incoming row carries.
    const auto apply = [this, table, incoming, conflict, resolution] {
        indexes_.remove(table);
        QList<QJsonObject> &rows = tables_[table];
        for (const QJsonObject &row : incoming) {
            const qsizetype existing = conflictIndex(rows, row, conflict);
            if (existing < 0) {
                rows.append(row);
            } else if (resolution == QLatin1StringView("merge-duplicates")) {
                for (auto it = row.begin(); it != row.end(); ++it)
                    rows[existing].insert(it.key(), it.value());
            }
        }
    };
    // The reply is built now from the incoming rows, not the merged stored ones, even when the
    // write lands later: a merge of {"id":"d1","subject":"x"} returns just those two fields.
    land(table, request, landing, apply);
    return representationOr(prefer, 201, incoming, 201);
}

// Order, limit and select items are parsed but play no part in which rows are deleted.
FakeHttpReply FakeRestGateway::remove(const QString &table, const FakeHttpRequest &request,
                                      const Landing &landing) {
    const RowSelection selection = parseSelection(request);
    if (selection.error)
        return *selection.error;
    // A delete must name at least one filter or condition.
    if (selection.filters.isEmpty() && selection.conditions.isEmpty()) {
        return gatewayError(400, QStringLiteral("21000"),
                            QStringLiteral("DELETE requires a WHERE clause"));
    }
    // The rows to report are chosen at request time.
    QList<QJsonObject> deleted;
    for (const QJsonObject &row : tables_.value(table)) {
        if (matches(row, selection.filters) && holdsAll(row, selection.conditions))
            deleted.append(row);
    }
    // The filters are applied again when the write lands, so it removes whatever rows match at
    // that moment.
    const auto apply = [this, table, filters = selection.filters,
                        conditions = selection.conditions] {
        indexes_.remove(table);
        tables_[table].removeIf([&](const QJsonObject &row) {
            return matches(row, filters) && holdsAll(row, conditions);
        });
    };
    land(table, request, landing, apply);
    return representationOr(preferences(request), 200, deleted, 204);
}

// Any mismatch in the arguments, whether a missing or non-string "search_term", an unknown key or
// a wrongly typed value, answers 404 PGRST202, as when no function of that signature exists.
FakeHttpReply FakeRestGateway::searchThreads(const FakeHttpRequest &request, Caller caller) const {
    const QJsonValue body = request.jsonBody();
    const QJsonObject params = body.toObject();
    const QSet<QString> known{QStringLiteral("account_ids"), QStringLiteral("last_seen"),
                              QStringLiteral("page_limit"), QStringLiteral("search_term")};
    bool valid = body.isObject() && params.value(QStringLiteral("search_term")).isString();
    for (auto it = params.begin(); valid && it != params.end(); ++it)
        valid = known.contains(it.key());
    const QJsonValue accountIDs = params.value(QStringLiteral("account_ids"));
    const QJsonValue lastSeen = params.value(QStringLiteral("last_seen"));
    const QJsonValue pageLimit = params.value(QStringLiteral("page_limit"));
    valid = valid && (accountIDs.isUndefined() || accountIDs.isArray()) &&
            (lastSeen.isUndefined() || lastSeen.isString()) &&
            (pageLimit.isUndefined() || pageLimit.isDouble());
    if (!valid) {
        return gatewayError(404, QStringLiteral("PGRST202"),
                            QStringLiteral("Could not find the function public.search_threads "
                                           "with the given arguments in the schema cache"));
    }
    if (caller == Caller::anonymous)
        return FakeHttpReply::json(200, QJsonArray());

    // Accounts restrict the search only when "account_ids" is given; an empty array then excludes
    // every thread.
    QSet<QString> accounts;
    for (const QJsonValue &account : accountIDs.toArray())
        accounts.insert(account.toString());
    // Keyed by thread; a later state row for the same thread replaces an earlier one.
    QHash<QString, QJsonObject> states;
    for (const QJsonObject &state : tables_.value(QStringLiteral("thread_state")))
        states.insert(state.value(QStringLiteral("thread_id")).toString(), state);

    const QString term = params.value(QStringLiteral("search_term")).toString();
    const QDateTime before = lastSeen.isString() ? timeOf(lastSeen.toString()) : QDateTime();
    QList<QJsonObject> found;
    for (const QJsonObject &thread : tables_.value(QStringLiteral("gmail_threads"))) {
        if (!accountIDs.isUndefined() &&
            !accounts.contains(thread.value(QStringLiteral("linked_account_id")).toString()))
            continue;
        // A case-insensitive substring of the subject or snippet; an empty term matches every
        // thread.
        const bool hit =
            term.isEmpty() ||
            thread.value(QStringLiteral("subject"))
                .toString()
                .contains(term, Qt::CaseInsensitive) ||
            thread.value(QStringLiteral("snippet")).toString().contains(term, Qt::CaseInsensitive);
        if (!hit)
            continue;
        // Keeps only threads strictly older than "last_seen"; a "last_seen" that does not parse
        // gives an invalid time and turns the check off.
        if (before.isValid() &&
            !(timeOf(thread.value(QStringLiteral("last_message_at")).toString()) < before))
            continue;
        found.append(thread);
    }
    // Newest first with "id" breaking ties; these Orders keep nullsFirst false, so threads without
    // "last_message_at" go last.
    sortRows(found, {Order{.column = QStringLiteral("last_message_at"), .ascending = false},
                     Order{.column = QStringLiteral("id"), .ascending = true}});
    // "page_limit" is truncated to a whole number; without it every match is returned.
    const qsizetype limit = pageLimit.isDouble() ? qsizetype(pageLimit.toDouble()) : found.size();
    found = found.first(std::min(limit, found.size()));

    QJsonArray rows;
    for (const QJsonObject &thread : found) {
        // Each result row joins the thread with its thread_state row by id; "labels" comes from
        // the thread's "label_ids", and a thread without state gets nulls for the state columns.
        const QString id = thread.value(QStringLiteral("id")).toString();
        const QJsonObject state = states.value(id);
        QJsonObject row{
            {QStringLiteral("thread_id"), id},
            {QStringLiteral("linked_account_id"),
             thread.value(QStringLiteral("linked_account_id"))},
            {QStringLiteral("provider_thread_id"),
             thread.value(QStringLiteral("provider_thread_id"))},
            {QStringLiteral("subject"), thread.value(QStringLiteral("subject"))},
            {QStringLiteral("snippet"), thread.value(QStringLiteral("snippet"))},
            {QStringLiteral("participants"), thread.value(QStringLiteral("participants"))},
            {QStringLiteral("unread_count"), thread.value(QStringLiteral("unread_count"))},
            {QStringLiteral("message_count"), thread.value(QStringLiteral("message_count"))},
            {QStringLiteral("labels"), thread.value(QStringLiteral("label_ids"))},
            {QStringLiteral("pinned"), state.value(QStringLiteral("pinned"))},
            {QStringLiteral("snoozed_until"), state.value(QStringLiteral("snoozed_until"))},
            {QStringLiteral("triage_status"), state.value(QStringLiteral("triage_status"))},
            {QStringLiteral("last_message_at"), thread.value(QStringLiteral("last_message_at"))},
        };
        // The function's result set has every column; what the row lacks is null.
        for (auto it = row.begin(); it != row.end(); ++it) {
            // Missing values become explicit nulls, so every result row has all thirteen keys.
            if (it.value().isUndefined())
                it.value() = QJsonValue::Null;
        }
        rows.append(row);
    }
    return FakeHttpReply::json(200, rows);
}

} // namespace kestrevale
