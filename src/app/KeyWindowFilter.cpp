#include "app/KeyWindowFilter.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace {

const QWindow *topLevel(const QWindow *window)
{
    while (window && window->parent())
        window = window->parent();
    return window;
}

} // namespace

bool KeyWindowFilter::keeps(bool sent, quintptr target)
{
    if (!sent)
        return true;
    // Without a focused window the key would still go to the one the window system last gave
    // the focus to, not to the one it names: it is kept only for a window not Dovrin's.
    const QWindow *focus = QGuiApplication::focusWindow();
    const QWindowList windows = QGuiApplication::allWindows();
    const auto addressed = std::find_if(windows.cbegin(), windows.cend(), [target](const QWindow *window) {
        return window->handle() && window->winId() == target;
    });
    // A window that is not Dovrin's (an embedded program's) is none of ours to judge.
    if (addressed == windows.cend())
        return true;
    return focus && topLevel(*addressed) == topLevel(focus);
}

bool KeyWindowFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    return !keeps((event->response_type & 0x80) != 0, key->event);
}
