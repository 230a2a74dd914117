/*
 * Keeps running reads as counts in a map ordered by number, so its first key is the oldest read
 * still running. Ending an unknown or already ended number does nothing.
 */
#include "app_model/BackendWorkNumbers.h"

namespace kestrevale {

BackendWorkNumbers::Number BackendWorkNumbers::beginRead() {
    const Number read = ++last_;
    ++running_[read];
    return read;
}

void BackendWorkNumbers::endRead(Number read) {
    const auto found = running_.find(read);
    if (found != running_.end() && --found->second <= 0)
        running_.erase(found);
}

bool BackendWorkNumbers::readRunningBefore(Number write) const {
    return !running_.empty() && running_.begin()->first < write;
}

} // namespace kestrevale
