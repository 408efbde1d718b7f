// Keys the window system sends for a window in the background are dropped, so that they cannot
// work in the window in front; keys typed, and keys for the window in front, pass.
#include "app/KeyWindowFilter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

xcb_key_press_event_t keyEvent(bool sent, quintptr window, uint8_t type = XCB_KEY_PRESS)
{
    xcb_key_press_event_t event{};
    event.response_type = uint8_t(type | (sent ? 0x80 : 0));
    event.detail = 25; // w
    event.event = xcb_window_t(window);
    event.state = XCB_MOD_MASK_CONTROL;
    return event;
}

} // namespace

TEST(KeyWindowFilter, AKeySentToAWindowBehindIsDropped)
{
    QWidget front;
    QWidget behind;
    behind.show();
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    ASSERT_NE(front.winId(), behind.winId());
    const quintptr frontId = front.winId();
    const quintptr behindId = behind.winId();

    KeyWindowFilter filter;
    struct Case
    {
        const char *what;
        xcb_key_press_event_t event;
        bool dropped;
    };
    const Case cases[] = {
        {"sent to the window behind", keyEvent(true, behindId), true},
        {"its release too", keyEvent(true, behindId, XCB_KEY_RELEASE), true},
        {"sent to the window in front", keyEvent(true, frontId), false},
        {"typed, whatever window it names", keyEvent(false, behindId), false},
        {"sent to a window that is not ours", keyEvent(true, 0x7fff0001), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        xcb_key_press_event_t event = c.event;
        qintptr result = 0;
        EXPECT_EQ(filter.nativeEventFilter("xcb_generic_event_t", &event, &result), c.dropped);
    }
    // Not a key, or not the window system's events: nothing to judge.
    xcb_key_press_event_t button = keyEvent(true, behindId, XCB_BUTTON_PRESS);
    qintptr result = 0;
    EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", &button, &result));
    xcb_key_press_event_t other = keyEvent(true, behindId);
    EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &other, &result));

    // A native child of the window in front belongs to it.
    QWidget child(&front);
    child.setAttribute(Qt::WA_NativeWindow);
    child.show();
    ASSERT_NE(child.winId(), frontId);
    EXPECT_TRUE(KeyWindowFilter::keeps(true, child.winId()));

    // With no window focused (the focused one just closed) a key sent to one of ours is dropped
    // too: it would reach whichever window last had the focus.
    front.close();
    behind.hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
    EXPECT_FALSE(KeyWindowFilter::keeps(true, behindId));
    EXPECT_TRUE(KeyWindowFilter::keeps(false, behindId));
}
