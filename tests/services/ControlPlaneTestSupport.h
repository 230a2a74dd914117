#pragma once

// Helpers shared by the control-plane client tests: awaiting a task and classifying how it
// failed.

#include "model/Json.h"
#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"

#include "support/AwaitTask.h"

#include <optional>
#include <ostream>

namespace kestrevale {

struct Failure {
    enum class Kind { none, desktop, decoding, transport, other };
    Kind kind = Kind::none;
    // describe() of the error.
    QString description;
    std::optional<DesktopError> desktop;
    QString decodingPath;
    QNetworkReply::NetworkError transportCode = QNetworkReply::NoError;
};

inline std::ostream &operator<<(std::ostream &stream, const Failure &failure) {
    return stream << "failure kind " << int(failure.kind) << ": "
                  << failure.description.toStdString();
}

// Awaits `task` and reports how it failed; the result, if any, goes to `result`.
template <typename T> Failure failureOf(QCoro::Task<T> task, std::optional<T> *result = nullptr) {
    Failure failure;
    try {
        T value = awaitTask(std::move(task));
        if (result)
            *result = std::move(value);
        return failure;
    } catch (const DesktopError &error) {
        failure.kind = Failure::Kind::desktop;
        failure.desktop = error;
        failure.description = describe(error);
    } catch (const JsonDecodingError &error) {
        failure.kind = Failure::Kind::decoding;
        failure.decodingPath = error.path();
        failure.description = describe(error);
    } catch (const NetworkTransportError &error) {
        failure.kind = Failure::Kind::transport;
        failure.transportCode = error.code();
        failure.description = describe(error);
    } catch (const std::exception &error) {
        failure.kind = Failure::Kind::other;
        failure.description = describe(error);
    }
    return failure;
}

} // namespace kestrevale
