#pragma once

#include <QVariant>

namespace kestrevale {

// A setting as the desktop portal hands it over: Read() wraps the value in a variant of its own,
// and the bus may deliver either layer still marshalled. Unwraps whatever nesting arrives.
QVariant unwrapPortalValue(const QVariant &raw);

} // namespace kestrevale
