/*
 * Keeps the first outcome, stored before the latch opens so resumed waiters read it.
 */
#include "app_model/ActingRequest.h"

namespace kestrevale {

void ActingRequest::settle(bool acted) {
    if (latch_.isOpen())
        return;
    acted_ = acted;
    latch_.open();
}

} // namespace kestrevale
