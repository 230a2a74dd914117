#pragma once

// Readable gtest output for the Qt values these tests compare.

#include <QString>
#include <QUrl>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *out) {
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QUrl &value, std::ostream *out) {
    *out << '<' << value.toString().toStdString() << '>';
}
