#pragma once

#include <QAbstractNativeEventFilter>

//! Keys the window system hands over for a window of Dovrin's other than the one with the focus
//! are dropped. Qt gives every key to the window with the focus and matches its shortcuts there,
//! whichever window the key was addressed to, so a key sent to an issue window in the background
//! (by a tool, through the window system) would work in the window in front: Ctrl+W closing the
//! main window's last tab, and so the main window, for a key meant for an issue window. With no
//! window focused such a key would reach the one that had the focus last, so it goes as well. A
//! key typed on the keyboard always goes to the window with the focus and is never touched.
class KeyWindowFilter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    //! Whether a key event the window system sent (not typed) for the window `target` is kept.
    static bool keeps(bool sent, quintptr target);
};
