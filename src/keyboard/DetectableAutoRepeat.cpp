#include "keyboard/DetectableAutoRepeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The extension's C header names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace kestrevale {

bool enableDetectableAutoRepeat() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Qt has already taken the keyboard extension into use on its connection (its keymap comes
    // from it); the flag is this client's alone and changes nothing for other programs.
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const xcb_xkb_per_client_flags_cookie_t cookie =
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
    xcb_generic_error_t *error = nullptr;
    xcb_xkb_per_client_flags_reply_t *reply =
        xcb_xkb_per_client_flags_reply(connection, cookie, &error);
    const bool enabled = reply && (reply->value & flag);
    std::free(reply);
    std::free(error);
    return enabled;
}

} // namespace kestrevale
