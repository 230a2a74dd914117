/*
 * Collects the parts of a REST gateway query and renders them with queryItems. Each builder method
 * records one part and returns the query, so calls chain. queryItems emits select, then the
 * filters in the order they were added, then order, limit and offset. Filter values become the
 * gateway's "operator.value" text: in and condition quote their values, while eq and gt pass
 * theirs through as given.
 */
#include "services/rest/PostgrestQuery.h"

#include <QStringList>

namespace kestrevale {

PostgrestQuery::PostgrestQuery(QString table) : table_(std::move(table)) {}

PostgrestQuery &PostgrestQuery::select(const QString &columns) {
    QString cleaned;
    bool quoted = false;
    for (const QChar character : columns) {
        // A quote mark toggles the quoted state and is itself kept, so 'a, "b c"' becomes 'a,"b
        // c"'.
        if (character == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && character.isSpace())
            continue;
        cleaned.append(character);
    }
    columns_ = cleaned;
    return *this;
}

PostgrestQuery &PostgrestQuery::eq(const QString &column, const QString &value) {
    filters_.append({column, QStringLiteral("eq.") + value});
    return *this;
}

namespace {

// Inside double quotes the gateway reads a backslash as escaping the character after it.
QString quoted(QString value) {
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again; the value a"b becomes "a\"b".
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

PostgrestQuery &PostgrestQuery::gt(const QString &column, const QString &value) {
    filters_.append({column, QStringLiteral("gt.") + value});
    return *this;
}

PostgrestQuery &PostgrestQuery::isNull(const QString &column) {
    filters_.append({column, QStringLiteral("is.null")});
    return *this;
}

PostgrestQuery &PostgrestQuery::anyOf(const QStringList &conditions) {
    // The conditions go into one "or" item; e.g. {a.eq."1", b.is.null} gives
    // or=(a.eq."1",b.is.null). Each call adds a separate item, and separate items must all hold.
    filters_.append({QStringLiteral("or"),
                     QLatin1Char('(') + conditions.join(QLatin1Char(',')) + QLatin1Char(')')});
    return *this;
}

QString PostgrestQuery::condition(const QString &column, const QString &op, const QString &value) {
    // E.g. condition("id", "gt", "a.b") gives id.gt."a.b".
    return column + QLatin1Char('.') + op + QLatin1Char('.') + quoted(value);
}

QString PostgrestQuery::nullCondition(const QString &column) {
    return column + QStringLiteral(".is.null");
}

QString PostgrestQuery::allOf(const QStringList &conditions) {
    return QStringLiteral("and(") + conditions.join(QLatin1Char(',')) + QLatin1Char(')');
}

PostgrestQuery &PostgrestQuery::in(const QString &column, const QStringList &values) {
    QStringList items;
    items.reserve(values.size());
    for (const QString &value : values)
        items.append(quoted(value));
    // An empty list gives "in.()".
    filters_.append(
        {column, QStringLiteral("in.(") + items.join(QLatin1Char(',')) + QLatin1Char(')')});
    return *this;
}

PostgrestQuery &PostgrestQuery::order(const QString &column, SortDirection direction,
                                      bool nullsFirst) {
    orders_.append({column, direction, nullsFirst});
    return *this;
}

PostgrestQuery &PostgrestQuery::limit(qint64 rows) {
    limit_ = rows;
    return *this;
}

PostgrestQuery &PostgrestQuery::offset(qint64 rows) {
    offset_ = rows;
    return *this;
}

QList<std::pair<QString, QString>> PostgrestQuery::queryItems() const {
    QList<std::pair<QString, QString>> items;
    // Unset until select is called; select("") still sets it and gives an empty select item.
    if (columns_)
        items.append({QStringLiteral("select"), *columns_});
    items.append(filters_);
    if (!orders_.isEmpty()) {
        QStringList terms;
        for (const Order &order : orders_) {
            // E.g. sent_at ascending followed by id descending gives
            // order=sent_at.asc.nullslast,id.desc.nullslast.
            terms.append(QStringLiteral("%1.%2.%3")
                             .arg(order.column,
                                  order.direction == SortDirection::ascending
                                      ? QStringLiteral("asc")
                                      : QStringLiteral("desc"),
                                  order.nullsFirst ? QStringLiteral("nullsfirst")
                                                   : QStringLiteral("nullslast")));
        }
        items.append({QStringLiteral("order"), terms.join(QLatin1Char(','))});
    }
    // Sent only once set, so offset(0) still sends offset=0.
    if (limit_)
        items.append({QStringLiteral("limit"), QString::number(*limit_)});
    if (offset_)
        items.append({QStringLiteral("offset"), QString::number(*offset_)});
    return items;
}

} // namespace kestrevale
