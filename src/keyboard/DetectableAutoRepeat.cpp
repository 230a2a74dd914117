#include "keyboard/DetectableAutoRepeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>

namespace kestrevale {

namespace {

// The one request of the X keyboard extension asked here, laid out as the protocol has it. The
// extension's own C header names a member after a C++ keyword, so the request goes through xcb's
// generic request call instead.
struct PerClientFlagsRequest {
    uint8_t majorOpcode = 0;
    uint8_t minorOpcode = 0;
    uint16_t length = 0;
    uint16_t deviceSpec = 0;
    uint8_t pad0[2] = {};
    uint32_t change = 0;
    uint32_t value = 0;
    uint32_t ctrlsToChange = 0;
    uint32_t autoCtrls = 0;
    uint32_t autoCtrlsValues = 0;
};
static_assert(sizeof(PerClientFlagsRequest) == 28);

struct PerClientFlagsReply {
    uint8_t responseType;
    uint8_t deviceID;
    uint16_t sequence;
    uint32_t length;
    uint32_t supported;
    uint32_t value;
    uint32_t autoCtrls;
    uint32_t autoCtrlsValues;
    uint8_t pad0[8];
};
static_assert(sizeof(PerClientFlagsReply) == 32);

constexpr uint8_t perClientFlagsOpcode = 21;
constexpr uint16_t coreKeyboard = 0x100;
constexpr uint32_t detectableAutoRepeatFlag = 1;

} // namespace

bool enableDetectableAutoRepeat() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // xcb keeps what it learns of an extension in the record it is handed, for the connection's
    // life.
    static xcb_extension_t keyboardExtension{"XKEYBOARD", 0};
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &keyboardExtension);
    // A request to an extension the server lacks would close the connection.
    if (!extension || !extension->present)
        return false;
    // Qt has already taken the keyboard extension into use on its connection (its keymap comes
    // from it); the flag is this client's alone and changes nothing for other programs.
    PerClientFlagsRequest request;
    request.deviceSpec = coreKeyboard;
    request.change = detectableAutoRepeatFlag;
    request.value = detectableAutoRepeatFlag;
    // xcb writes the length and opcodes, and uses the two parts before the request for itself.
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t info{2, &keyboardExtension, perClientFlagsOpcode, 0};
    const unsigned int sequence =
        xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &info);
    xcb_generic_error_t *error = nullptr;
    auto *reply =
        static_cast<PerClientFlagsReply *>(xcb_wait_for_reply(connection, sequence, &error));
    const bool enabled = reply && (reply->value & detectableAutoRepeatFlag);
    std::free(reply);
    std::free(error);
    return enabled;
}

} // namespace kestrevale
