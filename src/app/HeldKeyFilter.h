#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;

//! Keeps a held key's repeats from working shortcuts that act on a press only (closing a tab, a
//! window, quitting). Qt marks a repeat only when the window system's release and press of it
//! arrive together; on X11 the press often comes a moment later and passes for a new one. A key
//! held while its window closes then repeats into the window that takes the focus next: Ctrl+W
//! that closed the sessions window's last tab went on to close the main window's last tab, and
//! with it the application. A press counts as a repeat when it bears the time of the release
//! just before it (the window system's repeat pair), or when the key is still down from a press
//! a moment ago with no release since; such a press reaches the focused widget as a key, never a
//! shortcut. Events without a time (made by a program, not the window system) are left alone.
//! Installed on the application; main thread only.
class HeldKeyFilter final : public QObject
{
    Q_OBJECT

public:
    //! How long a key pressed without a release counts as held: longer than any repeat delay, so
    //! that a release lost to another program blocks no later press for long.
    static constexpr unsigned long heldFor = 1500;

    explicit HeldKeyFilter(QObject *parent = nullptr);

    //! Whether a press of `event`'s key is a repeat of one held; notes presses and releases.
    bool isRepeat(const QKeyEvent &event);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key
    {
        bool down = false;
        unsigned long pressedAt = 0;
        bool repeat = false;
        bool released = false;
        unsigned long releasedAt = 0;
    };
    QHash<int, Key> m_keys;
};
