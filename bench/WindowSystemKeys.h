#pragma once

// Sends a key press to a window: on an X display through the X server (the XTest extension, as a
// keyboard would), when the program is built with it; otherwise through Qt's own delivery, as a
// test drives it.

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#ifdef KESTREVALE_BENCH_XTEST
#include <QHash>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#endif

namespace kestrevale::bench {

class WindowSystemKeys {
public:
    WindowSystemKeys() {
#ifdef KESTREVALE_BENCH_XTEST
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            connection_ = x11->connection();
        // The extension is looked up here, once: xcb would otherwise look it up, waiting for the
        // server, inside the first press sent.
        const xcb_query_extension_reply_t *xtest =
            connection_ ? xcb_get_extension_data(connection_, &xcb_test_id) : nullptr;
        if (xtest && xtest->present)
            readKeyboardMapping();
#endif
    }

    // Whether keys go through the window system rather than Qt's delivery.
    bool throughWindowSystem() const {
#ifdef KESTREVALE_BENCH_XTEST
        return connection_ && !codes_.isEmpty();
#else
        return false;
#endif
    }

    // Sends the press and release of `key` with `modifiers` (Control and Shift) to `window`;
    // through the window system, the events arrive later on the event loop.
    void click(QWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
#ifdef KESTREVALE_BENCH_XTEST
        if (throughWindowSystem()) {
            const quint8 code = codeOf(key);
            const quint8 control = codes_.value(0xffe3); // Control_L
            const quint8 shift = codes_.value(0xffe1);   // Shift_L
            if (code != 0) {
                if (modifiers & Qt::ControlModifier)
                    fake(XCB_KEY_PRESS, control);
                if (modifiers & Qt::ShiftModifier)
                    fake(XCB_KEY_PRESS, shift);
                fake(XCB_KEY_PRESS, code);
                fake(XCB_KEY_RELEASE, code);
                if (modifiers & Qt::ShiftModifier)
                    fake(XCB_KEY_RELEASE, shift);
                if (modifiers & Qt::ControlModifier)
                    fake(XCB_KEY_RELEASE, control);
                xcb_flush(connection_);
                return;
            }
        }
#endif
        QTest::keyClick(window, key, modifiers);
    }

private:
#ifdef KESTREVALE_BENCH_XTEST
    static quint32 keysymOf(Qt::Key key) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return quint32('a' + (key - Qt::Key_A));
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
            return quint32(key);
        switch (key) {
        case Qt::Key_Escape:
            return 0xff1b;
        case Qt::Key_Return:
            return 0xff0d;
        case Qt::Key_Backspace:
            return 0xff08;
        default:
            return 0;
        }
    }

    quint8 codeOf(Qt::Key key) const {
        return codes_.value(keysymOf(key));
    }

    void readKeyboardMapping() {
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        const xcb_keycode_t first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, first, quint8(count)), nullptr);
        if (!mapping)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        for (int index = 0; index < count; ++index) {
            // The unshifted symbol of each code; the first code wins.
            const xcb_keysym_t sym = perCode > 0 ? syms[index * perCode] : 0;
            if (sym != 0 && !codes_.contains(sym))
                codes_.insert(sym, quint8(first + index));
        }
        free(mapping);
    }

    void fake(quint8 type, quint8 code) {
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t *connection_ = nullptr;
    QHash<quint32, quint8> codes_;
#endif
};

} // namespace kestrevale::bench
