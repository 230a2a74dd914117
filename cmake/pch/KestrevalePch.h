// Precompiled once per library: the standard library and the Qt and QCoro headers most of our
// translation units include. A module's headers are only taken when the target links it (its
// include folder is then on the path), so nothing here lets code use a library it does not link.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#if __has_include(<qtcoreglobal.h>)
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#endif

#if __has_include(<qtguiglobal.h>)
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#endif

#if __has_include(<qtwidgetsglobal.h>)
#include <QApplication>
#include <QBoxLayout>
#include <QWidget>
#endif

#if __has_include(<qtnetworkglobal.h>)
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#endif

#if __has_include(<qwebsocket.h>)
#include <QWebSocket>
#endif

#if __has_include(<qcorotask.h>)
#include <QCoroTask>
#if __has_include(<qtnetworkglobal.h>)
#include <QCoroNetworkReply>
#endif
#endif
