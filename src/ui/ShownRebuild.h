#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

//! How a page follows changes it hears: while it is on screen, a burst of changes rebuilds it once,
//! after the events under way; once it has been shown and is hidden again (another page in front,
//! its window closed), it only notes that it is stale and rebuilds when it is shown again. A page
//! that hears a store's every change then costs nothing while it is not looked at. A page never
//! shown yet (being made, or read by a test) rebuilds at once, as it was asked.
class ShownRebuild final : public QObject
{
    Q_OBJECT
public:
    //! What a change does while the page is on screen.
    enum class WhileShown : quint8 {
        //! Rebuilds once after the events under way, however many changes they bring.
        afterEvents,
        //! Rebuilds at once: the page reads the change the moment it is made (what the user
        //! just did on it shows before the next frame, and readers of the page see it at once).
        atOnce,
    };

    //! Watches `page` (the rebuild's owner); `rebuild` runs on the main thread, never after the
    //! page has gone.
    ShownRebuild(QWidget *page, std::function<void()> rebuild, WhileShown whileShown = WhileShown::afterEvents);

    //! Something the page shows changed.
    void request();
    //! For a signal to call, whatever it carries.
    auto requester()
    {
        return [this](auto &&...) { request(); };
    }
    //! Whether a change waits for the page to be shown.
    bool isStale() const { return m_stale; }
    //! Whether a rebuild waits for the events under way (the page is shown).
    bool isQueued() const { return m_queued; }
    //! How often it rebuilt (for tests and the page walk).
    int rebuilds() const { return m_rebuilds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run();

    QPointer<QWidget> m_page;
    std::function<void()> m_rebuild;
    WhileShown m_whileShown;
    bool m_shown = false;
    bool m_stale = false;
    bool m_queued = false;
    int m_rebuilds = 0;
};
