#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace kestrevale::testing {

// Sets (or, given none, unsets) an environment variable for the life of the object, then puts
// back what was there before.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char *name, std::optional<QByteArray> value)
        : name_(name),
          previous_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                    : std::nullopt) {
        set(value);
    }
    ~EnvironmentOverride() { set(previous_); }
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    void set(const std::optional<QByteArray> &value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char *name_;
    std::optional<QByteArray> previous_;
};

} // namespace kestrevale::testing
