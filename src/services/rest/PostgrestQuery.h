#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrevale {

enum class SortDirection { ascending, descending };

// Which rows of a REST gateway table a request reads or deletes: the columns, equality filters,
// ordering and row limit, turned into the gateway's query items.
//
//   PostgrestQuery("gmail_messages").eq("thread_id", id).order("sent_at", SortDirection::ascending)
class PostgrestQuery {
public:
    explicit PostgrestQuery(QString table);

    // A comma-separated column list; whitespace outside double quotes is dropped, as the gateway
    // would reject it. Reads ask for every column ("*") unless told otherwise.
    PostgrestQuery &select(const QString &columns);
    PostgrestQuery &eq(const QString &column, const QString &value);
    // Rows whose `column` holds one of `values`. Each value is quoted, so that commas,
    // parentheses, dots, quotes or backslashes in it stay part of that one value.
    PostgrestQuery &in(const QString &column, const QStringList &values);
    // Rows whose `column` is greater than `value` (compared as the column's type compares).
    PostgrestQuery &gt(const QString &column, const QString &value);
    // Rows without a value in `column`.
    PostgrestQuery &isNull(const QString &column);
    // Rows that meet any of `conditions` (made with `condition`, `nullCondition` and `allOf`).
    PostgrestQuery &anyOf(const QStringList &conditions);

    // One condition of a logic tree, "column.operator.value": the value is quoted, so that the
    // commas, dots, colons and parentheses of a time or an identifier stay part of it.
    static QString condition(const QString &column, const QString &op, const QString &value);
    static QString nullCondition(const QString &column);
    // The conditions together: "and(a,b)".
    static QString allOf(const QStringList &conditions);
    // Rows without a value come last unless `nullsFirst`, in either direction.
    PostgrestQuery &order(const QString &column, SortDirection direction, bool nullsFirst = false);
    PostgrestQuery &limit(qint64 rows);
    // Skips this many rows of the ordered result.
    PostgrestQuery &offset(qint64 rows);

    const QString &table() const { return table_; }
    bool hasFilters() const { return !filters_.isEmpty(); }

    // Unencoded names and values in the order the gateway documents them: select, filters,
    // order (several orders joined by commas), limit, offset. The select item is left out when no
    // columns were named.
    QList<std::pair<QString, QString>> queryItems() const;

private:
    struct Order {
        QString column;
        SortDirection direction;
        bool nullsFirst;
    };

    QString table_;
    std::optional<QString> columns_;
    QList<std::pair<QString, QString>> filters_;
    QList<Order> orders_;
    std::optional<qint64> limit_;
    std::optional<qint64> offset_;
};

} // namespace kestrevale
